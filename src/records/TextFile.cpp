#include "records/TextFile.h"

#include "records/PlatformFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

#if defined(__linux__)
#include <fcntl.h> // sync_file_range
#include <sys/mman.h>
#endif

namespace {

// Big enough that the system calls cost nothing beside the work on the
// bytes, small enough to stay in the processor's cache between refills.
constexpr std::size_t ReadPiece = std::size_t{1} << 18;
constexpr std::size_t WritePiece = std::size_t{1} << 18;
// A large output is handed to the disk while it is still being written, so
// that the flush at the end waits only for the last of it: the smaller the
// step, the less is left for that flush (a 78 MB export ended a few
// milliseconds sooner with 2 MB than with 8).
constexpr std::uint64_t WritebackStep = std::uint64_t{2} << 20;
// From this size on, a file is also flushed to disk while it is written,
// by a thread of its own, each time this much more has been written: what
// the disk takes to make the data safe (on a virtual machine's disk, about
// as long as the whole conversion of a large file) then passes while the
// next part is made, and the flush of Commit has only the last part left.
constexpr std::uint64_t FlushBesideFrom = std::uint64_t{4} << 20;
constexpr std::uint64_t FlushBesideStep = std::uint64_t{2} << 20;
// No room is taken ahead for the file (fallocate with FALLOC_FL_KEEP_SIZE):
// that made each write cheaper on ext4, but the room it takes is marked
// unwritten and must be converted as the data reaches the disk, and the
// flushes then took longer than all the writes saved.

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

// Why a file of `kind` and `size` is not read, or nullptr when it is: only
// a regular file of at most `limit` bytes is; a folder is refused with the
// system's own text for it.
const char* RefusalOf(FileKind kind, std::uint64_t size, std::uint64_t limit)
{
    if (kind == FileKind::Folder)
        return std::strerror(EISDIR);
    if (kind != FileKind::Regular)
        return NotRegularFileText;
    if (size > limit)
        return InputTooLargeText;
    return nullptr;
}

// Opens a file for reading. Only a regular file of at most MaxInputBytes is
// opened; a folder is refused with the system's own text for it. `size` is
// the file's size.
int OpenForReading(const std::string& path, std::uint64_t& size, std::string& error)
{
    int fd = OpenFileToRead(path);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    FileKind kind = FileKind::Other;
    if (!DescribeOpenFile(fd, kind, size)) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (const char* refused = RefusalOf(kind, size, MaxInputBytes)) {
        error = refused;
        ::close(fd);
        return -1;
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

// The line at text[start, end) that ends at `lineEnd`: without one carriage
// return at its end when lines end at line feeds.
std::string_view LineAt(const char* start, const char* end, char lineEnd = '\n')
{
    std::size_t length = static_cast<std::size_t>(end - start);
    if (lineEnd == '\n' && length > 0 && start[length - 1] == '\r')
        --length;
    return std::string_view(start, length);
}

char LineEndOf(std::string_view text) { return HasCarriageReturnLineEnds(text) ? '\r' : '\n'; }

// The file that writing to `path` is to replace: a symbolic link is written
// through, the file it points to (which need not exist yet) replaced and the
// link kept. Only a regular file, or nothing yet, may be replaced: renaming
// over a device, a pipe or a socket would put a plain file in its place (over
// /dev/null, for one), and over a folder fails.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error)
{
    FileKind kind = FileKind::Missing;
    if (!FollowLinks(path, target, kind)) {
        error = std::strerror(errno);
        return false;
    }
    if (kind == FileKind::Missing || kind == FileKind::Regular)
        return true;
    error = kind == FileKind::Folder ? std::strerror(EISDIR) : NotRegularFileText;
    return false;
}

// --- the temporaries of unfinished writes ---------------------------------

// Every temporary an AtomicFileWriter holds, so that RemoveTemporaryFiles can
// remove them from a signal handler: a list whose links are atomic, so that
// a handler that interrupts a change still walks whole nodes.
std::atomic<TemporaryFileEntry*> liveTemporaries{nullptr};
std::mutex liveTemporariesMutex;

void RegisterTemporary(TemporaryFileEntry& entry)
{
    std::lock_guard<std::mutex> lock(liveTemporariesMutex);
    entry.next.store(liveTemporaries.load());
    liveTemporaries.store(&entry);
}

void UnregisterTemporary(TemporaryFileEntry& entry)
{
    std::lock_guard<std::mutex> lock(liveTemporariesMutex);
    for (std::atomic<TemporaryFileEntry*>* link = &liveTemporaries; TemporaryFileEntry* at = link->load();
         link = &at->next) {
        if (at == &entry) {
            link->store(entry.next.load());
            return;
        }
    }
}

constexpr const char* TemporaryPrefix = ".tessal-";
// A temporary nobody has written to for this long, whose process has ended,
// is left over from a write that was killed.
constexpr std::time_t StaleAfterSeconds = 60;

// The process that made a temporary named as TemporaryPattern names it, 0 for
// a name of the older form without one, -1 for a name that is not ours.
long long TemporaryOwner(const std::string& name)
{
    const std::size_t prefix = std::strlen(TemporaryPrefix);
    if (name.compare(0, prefix, TemporaryPrefix) != 0)
        return -1;
    const char* rest = name.c_str() + prefix;
    const std::size_t length = std::strlen(rest);
    if (length == 6)
        return 0; // ".tessal-XXXXXX", from before the name carried its process
    long long pid = 0;
    const char* p = rest;
    for (; *p >= '0' && *p <= '9' && pid < 10000000000LL; ++p)
        pid = pid * 10 + (*p - '0');
    if (p == rest || *p != '-' || std::strlen(p + 1) != 6)
        return -1;
    return pid > 0 ? pid : -1;
}

// Removes from `folder` the temporaries of writes that were killed (a kill
// that no handler sees leaves one behind, up to the size of a whole export):
// regular files and folders of this user named as ours, untouched for a
// minute (a folder with everything in it), whose process has ended.
void RemoveStaleTemporaries(const std::string& folder)
{
    const long long self = CurrentProcessId();
    ForEachIdleEntry(folder, TemporaryPrefix, StaleAfterSeconds, [&](const std::string& name, bool isFolder) {
        const long long owner = TemporaryOwner(name);
        if (owner < 0 || owner == self || (owner > 0 && ProcessRuns(owner)))
            return;
        if (isFolder)
            RemoveFolderNow(PathInFolder(folder, name).c_str());
        else
            RemoveFile(PathInFolder(folder, name));
    });
}

// The name a new temporary in `folder` is made from, saying whose it is:
// ".tessal-", the process, '-' and six characters CreateUniqueFile (or
// CreateUniqueFolder) fills in.
std::string TemporaryPattern(const std::string& folder)
{
    return PathInFolder(folder, TemporaryPrefix + std::to_string(CurrentProcessId()) + "-XXXXXX");
}

// Creates the temporary named by `pattern`, whose X's it fills in place.
// Its descriptor, or -1 with the reason.
int CreateTemporary(std::string& pattern, std::string& error)
{
    int fd = CreateUniqueFile(pattern);
    if (fd < 0)
        error = std::strerror(errno);
    return fd;
}

int MakeTemporary(const std::string& folder, std::string& path, std::string& error)
{
    path = TemporaryPattern(folder);
    return CreateTemporary(path, error);
}

} // namespace

void RemoveTemporaryFiles()
{
    // Only calls a signal handler may make: atomic loads, unlink and the
    // folder removal made for handlers.
    for (TemporaryFileEntry* at = liveTemporaries.load(); at; at = at->next.load()) {
        if (at->folder)
            RemoveFolderNow(at->path);
        else
            RemoveFileNow(at->path);
    }
}

void RemoveTemporaryFilesFromThread()
{
    std::lock_guard<std::mutex> lock(liveTemporariesMutex);
    RemoveTemporaryFiles();
}

bool HasCarriageReturnLineEnds(std::string_view text)
{
    return text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos;
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    return text.substr(0, Mark.size()) == Mark ? text.substr(Mark.size()) : text;
}

TextLines SplitLines(const std::string& text)
{
    TextLines lines;
    for (std::string_view line : SplitLineViews(text))
        lines.emplace_back(line);
    return lines;
}

TextLineViews SplitLineViews(std::string_view text)
{
    text = WithoutByteOrderMark(text);
    const char lineEnd = LineEndOf(text);
    TextLineViews lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), lineEnd)) + 1);
    AdviseLargeBuffer(lines.data(), lines.capacity() * sizeof(std::string_view));
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* found = static_cast<const char*>(std::memchr(p, lineEnd, static_cast<std::size_t>(end - p)));
        lines.push_back(LineAt(p, found ? found : end, lineEnd));
        p = found ? found + 1 : end;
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

namespace {

// Reads everything from `fd`, which it closes, beginning with a buffer of
// `size` bytes (what the system says the file holds). Beyond `limit` bytes
// the read fails with InputTooLargeText.
bool ReadAllFrom(int fd, std::uint64_t size, std::uint64_t limit, std::string& contents, std::string& error)
{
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
            // A file that goes on growing is not read without end.
            if (data.size() + static_cast<std::size_t>(n) > limit) {
                error = InputTooLargeText;
                ::close(fd);
                return false;
            }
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

// A descriptor of its own for standard input, which may be a pipe or a
// terminal as well as a file; a file on it is held to `limit` at once.
int OpenStandardInputFd(std::uint64_t limit, std::uint64_t& size, std::string& error)
{
    int fd = DuplicateStandardInput();
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    FileKind kind = FileKind::Other;
    if (!DescribeOpenFile(fd, kind, size)) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // A pipe or a terminal is read to its end, up to the limit; a file on it
    // is held to the limit at once.
    const char* refused = kind == FileKind::Other ? nullptr : RefusalOf(kind, size, limit);
    if (refused) {
        error = refused;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool ReadFileBytes(const std::string& path, std::string& contents, std::string& error)
{
    std::uint64_t size = 0;
    int fd = OpenForReading(path, size, error);
    return fd >= 0 && ReadAllFrom(fd, size, MaxInputBytes, contents, error);
}

bool ReadStandardInput(std::string& contents, std::string& error, std::uint64_t limit)
{
    std::uint64_t size = 0;
    int fd = OpenStandardInputFd(limit, size, error);
    return fd >= 0 && ReadAllFrom(fd, size, limit, contents, error);
}

bool ReadTextLines(const std::string& path, TextLines& lines, std::string& error)
{
    // Split while reading rather than after: holding the whole file and its
    // lines at once would double the memory a large file needs.
    TextLineReader reader;
    return reader.Open(path, error) && ReadAllLines(reader, lines, error);
}

bool ReadAllLines(TextLineReader& reader, TextLines& lines, std::string& error)
{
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
    return Start(MaxInputBytes);
}

bool TextLineReader::OpenStandardInput(std::string& error, std::uint64_t limit)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = OpenStandardInputFd(limit, fileSize_, error);
    return Start(limit);
}

bool TextLineReader::Start(std::uint64_t limit)
{
    limit_ = limit;
    begin_ = end_ = 0;
    eof_ = false;
    startRead_ = false;
    lineFeedSeen_ = false;
    lineEnd_ = '\n';
    consumed_ = 0;
    received_ = 0;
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
    return ReadOnce(buffer_.data() + end_, buffer_.size() - end_, end_);
}

bool TextLineReader::ReadOnce(char* at, std::size_t room, std::size_t& used)
{
    ssize_t n = ReadSome(fd_, at, room);
    if (n < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (n == 0)
        eof_ = true;
    used += static_cast<std::size_t>(n);
    received_ += static_cast<std::uint64_t>(n);
    // A file that goes on growing is not read without end.
    if (received_ > limit_) {
        error_ = InputTooLargeText;
        return false;
    }
    return true;
}

bool TextLineReader::Next(std::string_view& line)
{
    if (fd_ < 0 || !error_.empty())
        return false;
    if (!startRead_) {
        while (end_ - begin_ < 3 && !eof_)
            if (!Fill())
                return false;
        const std::size_t mark = end_ - begin_ - WithoutByteOrderMark({buffer_.data() + begin_, end_ - begin_}).size();
        begin_ += mark;
        consumed_ += mark;
        startRead_ = true;
    }
    std::size_t searched = begin_;
    for (;;) {
        const char* base = buffer_.data();
        const char* found = static_cast<const char*>(std::memchr(base + searched, lineEnd_, end_ - searched));
        if (found) {
            lineFeedSeen_ = true;
            line = LineAt(base + begin_, found, lineEnd_);
            std::size_t next = static_cast<std::size_t>(found - base) + 1;
            consumed_ += next - begin_;
            begin_ = next;
            return true;
        }
        if (eof_) {
            if (begin_ == end_)
                return false;
            // No line feed in the whole file, which is now in the buffer:
            // its lines end at carriage returns, if it has any.
            if (!lineFeedSeen_ && lineEnd_ == '\n' && HasCarriageReturnLineEnds({base + begin_, end_ - begin_})) {
                lineEnd_ = '\r';
                searched = begin_;
                continue;
            }
            line = LineAt(base + begin_, base + end_, lineEnd_);
            consumed_ += end_ - begin_;
            begin_ = end_;
            return true;
        }
        searched = end_ - begin_;
        if (!Fill())
            return false;
    }
}

bool TextLineReader::NextBlock(std::vector<char>& block, std::size_t& size, std::size_t least)
{
    size = 0;
    if (fd_ < 0 || !error_.empty())
        return false;
    // What an earlier call read beyond its last line comes first.
    const std::size_t held = end_ - begin_;
    if (block.size() < std::max(least, held + 1))
        block.resize(std::max(least, 2 * held));
    std::memcpy(block.data(), buffer_.data() + begin_, held);
    begin_ = end_ = 0;
    std::size_t used = held;
    std::size_t searched = 0; // block[0, searched) holds no line end
    for (;;) {
        // As full as the block goes, unless the file ends first.
        while (used < block.size() && !eof_) {
            if (!ReadOnce(block.data() + used, block.size() - used, used))
                return false;
        }
        if (!startRead_ && (used >= 3 || eof_)) {
            const std::size_t mark = used - WithoutByteOrderMark({block.data(), used}).size();
            std::memmove(block.data(), block.data() + mark, used - mark);
            used -= mark;
            consumed_ += mark;
            startRead_ = true;
        }
        // Up to the last line end; the rest is kept for the next call.
        std::size_t last = used;
        while (last > searched && block[last - 1] != lineEnd_)
            --last;
        if (last > searched) {
            lineFeedSeen_ = lineFeedSeen_ || lineEnd_ == '\n';
            const std::size_t rest = used - last;
            if (buffer_.size() < rest)
                buffer_.resize(rest);
            std::memcpy(buffer_.data(), block.data() + last, rest);
            end_ = rest;
            size = last;
            consumed_ += last;
            return true;
        }
        searched = used;
        if (eof_) {
            if (used == 0)
                return false;
            // No line feed in the whole file, which is now in the block: its
            // lines end at carriage returns, if it has any.
            if (!lineFeedSeen_ && lineEnd_ == '\n' && HasCarriageReturnLineEnds({block.data(), used})) {
                lineEnd_ = '\r';
                searched = 0;
                continue;
            }
            size = used;
            consumed_ += used;
            return true;
        }
        // A line longer than the block: the block grows to hold it whole.
        block.resize(block.size() * 2);
    }
}

// Flushes the file to disk whenever FlushBesideStep more bytes were handed
// to the system since its last flush, until it is stopped. The flushes only
// come earlier than Commit's, which still flushes everything: they change
// when the disk works, not what is guaranteed. The first failure is kept
// for Commit.
class AtomicFileWriter::Flusher {
public:
    explicit Flusher(int fd) : fd_(fd), thread_([this] { Loop(); }) {}
    ~Flusher() { Stop(); }
    void Written(std::uint64_t total)
    {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            written_ = total;
            wake = written_ - synced_ >= FlushBesideStep;
        }
        if (wake)
            changed_.notify_one();
    }
    // Returns once the thread has ended; the error number of a failed
    // flush, or 0.
    int Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return failure_;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || written_ - synced_ >= FlushBesideStep; });
            if (stop_)
                return;
            const std::uint64_t target = written_;
            lock.unlock();
            const bool synced = SyncFile(fd_);
            const int error = synced ? 0 : errno;
            lock.lock();
            synced_ = target;
            if (!synced) {
                failure_ = error;
                return;
            }
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;
    std::uint64_t synced_ = 0;
    bool stop_ = false;
    int failure_ = 0;
    std::thread thread_;
};

AtomicFileWriter::AtomicFileWriter() = default;

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::StopFlusher()
{
    if (!flusher_)
        return;
    const int failure = flusher_->Stop();
    flusher_.reset();
    if (failure_ == 0)
        failure_ = failure;
}

void AtomicFileWriter::Discard()
{
    StopFlusher();
    if (fd_ < 0)
        return;
    ::close(fd_);
    RemoveFile(tempPath_);
    UnregisterTemporary(entry_);
    fd_ = -1;
}

bool AtomicFileWriter::Open(const std::string& requestedPath, std::string& error)
{
    Discard();
    failure_ = 0;
    used_ = 0;
    written_ = 0;
    flushedTo_ = 0;
    std::string path;
    if (!ResolveWriteTarget(requestedPath, path, error))
        return false;
    RemoveStaleTemporaries(FolderOf(path));
    // Listed for the signal handlers before it exists: a signal that came
    // between the file's creation and its listing would leave it behind.
    // Until then the handler unlinks a name that is not there, or part of
    // one of ours.
    tempPath_ = TemporaryPattern(FolderOf(path));
    entry_.path = tempPath_.c_str();
    RegisterTemporary(entry_);
    int fd = CreateTemporary(tempPath_, error);
    if (fd < 0) {
        UnregisterTemporary(entry_);
        tempPath_.clear();
        return false;
    }
    fd_ = fd;
    path_ = path;
    if (!CopyPermissions(fd_, path)) {
        error = std::strerror(errno);
        Discard();
        return false;
    }
    if (buffer_.size() < WritePiece)
        buffer_.resize(WritePiece);
    return true;
}

int WriteAllTo(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, std::min(size, MaxTransfer));
        if (n < 0) {
            if (errno != EINTR)
                return errno;
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void AtomicFileWriter::WriteOut(const char* data, std::size_t size)
{
    if (failure_ != 0)
        return;
    failure_ = WriteAllTo(fd_, data, size);
    if (failure_ == 0)
        written_ += static_cast<std::uint64_t>(size);
    if (failure_ == 0 && written_ >= FlushBesideFrom) {
        if (!flusher_) {
            try {
                flusher_.reset(new Flusher(fd_));
            } catch (const std::system_error&) {
                // No thread to be had: Commit flushes it all.
            }
        }
        if (flusher_)
            flusher_->Written(written_);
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
    // A large piece with nothing held back before it goes out as it is:
    // a copy would cost more than the call it saves.
    if (used_ == 0 && size >= buffer_.size() / 4) {
        WriteOut(data, size);
        return;
    }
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

void AtomicFileWriter::Sync()
{
    if (fd_ < 0)
        return;
    // The flush beside the writing may still be waiting on the disk: this
    // one starts on what is left at once instead of after it.
    Flush();
    const bool synced = failure_ != 0 || SyncFile(fd_);
    const int error = errno;
    StopFlusher();
    if (failure_ == 0 && !synced)
        failure_ = error;
}

bool AtomicFileWriter::Commit(std::string& error)
{
    if (fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    StopFlusher();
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
    // From the rename on, the reserved name holds the new file: a handler
    // must no longer remove it. (A signal just before the rename leaves the
    // empty file, never a part of one.)
    if (reservation_)
        UnregisterTemporary(*reservation_);
    const bool renamed = ::close(fd) == 0 && MoveOver(tempPath_, path_);
    if (!renamed) {
        error = std::strerror(errno);
        RemoveFile(tempPath_);
    }
    UnregisterTemporary(entry_);
    return renamed;
}

TemporaryFolder::~TemporaryFolder() { Remove(); }

bool TemporaryFolder::Open(const std::string& folder, std::string& error)
{
    Remove();
    RemoveStaleTemporaries(folder);
    // Listed before it exists, as a writer's temporary is.
    path_ = TemporaryPattern(folder);
    entry_.path = path_.c_str();
    entry_.folder = true;
    RegisterTemporary(entry_);
    if (!CreateUniqueFolder(path_)) {
        error = std::strerror(errno);
        UnregisterTemporary(entry_);
        path_.clear();
        return false;
    }
    return true;
}

void TemporaryFolder::Remove()
{
    if (path_.empty())
        return;
    RemoveFolderNow(path_.c_str());
    UnregisterTemporary(entry_);
    path_.clear();
}

bool CanCreateFilesIn(const std::string& folder, std::string& error)
{
    std::string path;
    int fd = MakeTemporary(folder, path, error);
    if (fd < 0)
        return false;
    ::close(fd);
    RemoveFile(path);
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

bool WriteNewFileAtomically(const std::string& path, std::string_view contents, bool& taken, std::string& error)
{
    taken = false;
    const int reserved = CreateNewFile(path);
    if (reserved < 0) {
        taken = errno == EEXIST;
        error = std::strerror(errno);
        return false;
    }
    // Listed only once it is ours: listed before, a signal could have the
    // handler remove a file of that name that was there already.
    const std::string reservedPath = path;
    TemporaryFileEntry reservation;
    reservation.path = reservedPath.c_str();
    RegisterTemporary(reservation);
    ::close(reserved);
    AtomicFileWriter writer;
    writer.reservation_ = &reservation;
    bool written = writer.Open(path, error);
    if (written) {
        writer.Append(contents.data(), contents.size());
        written = writer.Commit(error);
    }
    if (!written) {
        const int saved = errno;
        RemoveFile(path);
        errno = saved;
    }
    UnregisterTemporary(reservation);
    return written;
}
