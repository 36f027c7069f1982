#include "records/TextFile.h"

#include "records/PlatformFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Big enough that the system calls cost nothing beside the work on the
// bytes, small enough to stay in the processor's cache between refills.
constexpr std::size_t ReadPiece = std::size_t{1} << 18;
constexpr std::size_t WritePiece = std::size_t{1} << 18;
// A large output is handed to the disk while it is still being written, so
// that the flush at the end waits only for the last of it.
constexpr std::uint64_t WritebackStep = std::uint64_t{8} << 20;
// The most one read or write call is given: Windows' C library counts in
// 32 bits.
constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

// Asks for huge pages behind a large buffer not yet written to: a file of
// tens of megabytes is otherwise taken in through thousands of page faults.
// Only a hint; nothing changes where it is not available.
void AdviseLargeBuffer(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * HugePage)
        return;
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Opens a file for reading; a folder is refused with the system's own text
// for it. `size` is the file's size when the system knows it, else 0.
int OpenForReading(const std::string& path, std::uint64_t& size, std::string& error)
{
    int fd = OpenFileToRead(path);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    size = 0;
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            error = std::strerror(EISDIR);
            return -1;
        }
        if (S_ISREG(st.st_mode) && st.st_size > 0)
            size = static_cast<std::uint64_t>(st.st_size);
    }
    return fd;
}

// One read, repeated when a signal interrupts it: the count, 0 at the end of
// the file, or -1 with errno set.
ssize_t ReadSome(int fd, char* data, std::size_t size)
{
    for (;;) {
        ssize_t n = ::read(fd, data, std::min(size, MaxTransfer));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// The line at text[start, end), without one carriage return at its end.
std::string_view LineAt(const char* start, const char* end)
{
    std::size_t length = static_cast<std::size_t>(end - start);
    if (length > 0 && start[length - 1] == '\r')
        --length;
    return std::string_view(start, length);
}

} // namespace

TextLines SplitLines(const std::string& text)
{
    TextLines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::size_t len = end - start;
        if (len > 0 && text[start + len - 1] == '\r')
            --len;
        lines.emplace_back(text, start, len);
        start = next;
    }
    return lines;
}

TextLineViews SplitLineViews(std::string_view text)
{
    TextLineViews lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    AdviseLargeBuffer(lines.data(), lines.capacity() * sizeof(std::string_view));
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = lf ? lf : end;
        lines.push_back(LineAt(p, lineEnd));
        p = lf ? lf + 1 : end;
    }
    return lines;
}

std::string JoinLines(const TextLines& lines)
{
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool ReadFileBytes(const std::string& path, std::string& contents, std::string& error)
{
    std::uint64_t size = 0;
    int fd = OpenForReading(path, size, error);
    if (fd < 0)
        return false;
    // Straight into a buffer of the file's size; a file that grows while it
    // is read, or whose size the system does not know, is read on to its end.
    std::string data;
    data.reserve(static_cast<std::size_t>(size));
    AdviseLargeBuffer(data.data(), data.capacity());
    data.resize(static_cast<std::size_t>(size));
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            char probe[1 << 16];
            ssize_t n = ReadSome(fd, probe, sizeof probe);
            if (n < 0) {
                error = std::strerror(errno);
                ::close(fd);
                return false;
            }
            if (n == 0)
                break;
            data.append(probe, static_cast<std::size_t>(n));
            used = data.size();
            continue;
        }
        ssize_t n = ReadSome(fd, &data[used], data.size() - used);
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(used);
    contents.swap(data);
    return true;
}

bool ReadTextLines(const std::string& path, TextLines& lines, std::string& error)
{
    // Split while reading rather than after: holding the whole file and its
    // lines at once would double the memory a large file needs.
    TextLineReader reader;
    if (!reader.Open(path, error))
        return false;
    TextLines result;
    std::string_view line;
    while (reader.Next(line))
        result.emplace_back(line);
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    lines.swap(result);
    return true;
}

bool ReadTextLineViews(const std::string& path, std::string& contents, TextLineViews& lines, std::string& error)
{
    std::string data;
    if (!ReadFileBytes(path, data, error))
        return false;
    TextLineViews views = SplitLineViews(data);
    // The views point into the string's own buffer, which the swap hands
    // over unmoved (a text too short for that has at most a few lines).
    const char* before = data.data();
    contents.swap(data);
    if (contents.data() != before)
        views = SplitLineViews(contents);
    lines.swap(views);
    return true;
}

TextLineReader::~TextLineReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TextLineReader::Open(const std::string& path, std::string& error)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = OpenForReading(path, fileSize_, error);
    begin_ = end_ = 0;
    eof_ = false;
    consumed_ = 0;
    error_.clear();
    if (fd_ < 0)
        return false;
    if (buffer_.size() < ReadPiece)
        buffer_.resize(ReadPiece);
    return true;
}

bool TextLineReader::Fill()
{
    // Keep the start of an unfinished line, at the front.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A line longer than the buffer makes it grow to hold the line whole.
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    ssize_t n = ReadSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (n == 0)
        eof_ = true;
    end_ += static_cast<std::size_t>(n);
    return true;
}

bool TextLineReader::Next(std::string_view& line)
{
    if (fd_ < 0 || !error_.empty())
        return false;
    std::size_t searched = begin_;
    for (;;) {
        const char* base = buffer_.data();
        const char* lf = static_cast<const char*>(std::memchr(base + searched, '\n', end_ - searched));
        if (lf) {
            line = LineAt(base + begin_, lf);
            std::size_t next = static_cast<std::size_t>(lf - base) + 1;
            consumed_ += next - begin_;
            begin_ = next;
            return true;
        }
        if (eof_) {
            if (begin_ == end_)
                return false;
            line = LineAt(base + begin_, base + end_);
            consumed_ += end_ - begin_;
            begin_ = end_;
            return true;
        }
        searched = end_ - begin_;
        if (!Fill())
            return false;
    }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    RemoveFile(tempPath_);
    fd_ = -1;
}

bool AtomicFileWriter::Open(const std::string& path, std::string& error)
{
    Discard();
    failure_ = 0;
    used_ = 0;
    written_ = 0;
    flushedTo_ = 0;
    int fd = CreateTemporaryBeside(path, tempPath_);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    if (buffer_.size() < WritePiece)
        buffer_.resize(WritePiece);
    return true;
}

void AtomicFileWriter::WriteOut(const char* data, std::size_t size)
{
    while (size > 0 && failure_ == 0) {
        ssize_t n = ::write(fd_, data, std::min(size, MaxTransfer));
        if (n < 0) {
            if (errno != EINTR)
                failure_ = errno;
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    // Start writing the finished part back now; the flush in Commit still
    // waits for every byte, so this changes when the disk works, not what
    // is guaranteed.
    if (failure_ == 0 && written_ - flushedTo_ >= WritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(flushedTo_), static_cast<off_t>(written_ - flushedTo_),
                          SYNC_FILE_RANGE_WRITE);
        flushedTo_ = written_;
    }
#endif
}

void AtomicFileWriter::Flush()
{
    if (used_ > 0)
        WriteOut(buffer_.data(), used_);
    used_ = 0;
}

void AtomicFileWriter::Append(const char* data, std::size_t size)
{
    if (fd_ < 0 || failure_ != 0)
        return;
    std::size_t room = buffer_.size() - used_;
    if (size <= room) {
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
        return;
    }
    if (used_ > 0) {
        std::memcpy(buffer_.data() + used_, data, room);
        used_ += room;
        data += room;
        size -= room;
        Flush();
    }
    // A piece as large as the buffer goes out as it is, without a copy.
    if (size >= buffer_.size()) {
        WriteOut(data, size);
        return;
    }
    std::memcpy(buffer_.data(), data, size);
    used_ = size;
}

bool AtomicFileWriter::Commit(std::string& error)
{
    if (fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    Flush();
    if (failure_ == 0 && !SyncFile(fd_))
        failure_ = errno;
    if (failure_ != 0) {
        error = std::strerror(failure_);
        Discard();
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !MoveOver(tempPath_, path_)) {
        error = std::strerror(errno);
        RemoveFile(tempPath_);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error)
{
    AtomicFileWriter writer;
    if (!writer.Open(path, error))
        return false;
    writer.Append(contents);
    return writer.Commit(error);
}

bool WriteTextLines(const std::string& path, const TextLines& lines, std::string& error)
{
    AtomicFileWriter writer;
    if (!writer.Open(path, error))
        return false;
    for (const auto& line : lines) {
        writer.Append(line);
        writer.Append("\r\n", 2);
    }
    return writer.Commit(error);
}
