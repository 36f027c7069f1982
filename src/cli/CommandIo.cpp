/*
 * Lets commands read and write without caring whether a name means a file or a standard stream.
 * The read functions choose the source by the name and hand a failure back in the error string.
 * Command outputs take text piece by piece and settle it in Finish, which shows the message if
 * writing failed. The streamed ones may be written before the input is fully read: a file is put
 * in place only by Commit, and standard output is cut back to its starting length by Discard.
 */
#include "cli/CommandIo.h"

#include "cli/CliMessages.h"
#include "records/UserMessages.h"

#include <cstring>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As large as a file writer's pieces: few system calls for a large output.
constexpr std::size_t OutputPiece = std::size_t{1} << 18;

} // namespace

bool IsStandardStream(const std::string& name) { return name == StandardStreamName; }

std::string InputDisplayName(const std::string& name) { return IsStandardStream(name) ? "standard input" : name; }

bool ReadInputLines(const std::string& name, TextLines& lines, std::string& error)
{
    if (!IsStandardStream(name))
        return ReadTextLines(name, lines, error);
    TextLineReader reader;
    return reader.OpenStandardInput(error) && ReadAllLines(reader, lines, error);
}

bool ReadInputLineViews(const std::string& name, std::string& contents, TextLineViews& lines, std::string& error)
{
    if (!IsStandardStream(name))
        return ReadTextLineViews(name, contents, lines, error);
    std::string data;
    if (!ReadStandardInput(data, error))
        return false;
    contents.swap(data);
    // Split only after the swap: the views point into contents, which must stay unchanged while
    // they are used.
    lines = SplitLineViews(contents);
    return true;
}

bool OpenInput(const std::string& name, TextLineReader& reader, std::string& error)
{
    return IsStandardStream(name) ? reader.OpenStandardInput(error) : reader.Open(name, error);
}

void StandardOutputSink::WriteOut(const char* data, std::size_t size)
{
    if (failure_ == 0)
        failure_ = WriteAllTo(STDOUT_FILENO, data, size);
}

void StandardOutputSink::Append(const char* data, std::size_t size)
{
    if (failure_ != 0)
        return;
    // What is held goes out first, which keeps the order. With 200000 bytes held, a piece of
    // 100000 would pass 262144, so the 200000 are written and the piece is buffered; a piece of
    // 262144 or more is written directly, the buffer being empty by then.
    if (buffer_.size() + size > OutputPiece && !buffer_.empty()) {
        WriteOut(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    if (size >= OutputPiece)
        WriteOut(data, size);
    else
        buffer_.insert(buffer_.end(), data, data + size);
}

bool StandardOutputSink::Flush(std::string& error)
{
    if (!buffer_.empty())
        WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (failure_ != 0)
        error = std::strerror(failure_);
    return failure_ == 0;
}

bool CommandOutput::Open(const std::string& name, const std::function<void()>& beforeMessage)
{
    name_ = name;
    standard_ = name.empty() || IsStandardStream(name);
    if (standard_)
        return true;
    std::string error;
    if (file_.Open(name, error))
        return true;
    if (beforeMessage)
        beforeMessage();
    // Set only after beforeMessage, which may use a FilePrefix of its own: the end of one clears
    // the prefix instead of restoring the former.
    FilePrefix prefix(name);
    ShowError("cannot write the file: " + error);
    return false;
}

TextSink& CommandOutput::Sink()
{
    if (standard_)
        return out_;
    return file_;
}

bool CommandOutput::Finish()
{
    std::string error;
    if (standard_) {
        if (out_.Flush(error))
            return true;
        ShowError("cannot write to standard output: " + error);
        return false;
    }
    if (file_.Commit(error))
        return true;
    FilePrefix prefix(name_);
    ShowError("cannot write the file: " + error);
    return false;
}

bool StreamedFileOutput::Open()
{
    // The file is opened at most once; a failure stays in openError_, so later pieces are dropped
    // and Finish can still give the reason.
    if (!tried_) {
        tried_ = true;
        file_.Open(name_, openError_);
    }
    return openError_.empty();
}

void StreamedFileOutput::Append(const char* data, std::size_t size)
{
    if (Open())
        file_.Append(data, size);
}

void StreamedFileOutput::StartFlush()
{
    // A second call must not assign over a running thread, which would end the program.
    if (!Open() || flushing_.joinable())
        return;
    try {
        flushing_ = std::thread([this] { file_.Sync(); });
    } catch (const std::system_error&) {
        // No thread to be had: Finish flushes.
    }
}

StreamedFileOutput::~StreamedFileOutput()
{
    if (flushing_.joinable())
        flushing_.join();
}

bool StreamedFileOutput::Finish()
{
    // Sync must be over before Commit works on the same file_.
    if (flushing_.joinable())
        flushing_.join();
    std::string error;
    if (!Open())
        error = openError_;
    else if (file_.Commit(error))
        return true;
    FilePrefix prefix(name_);
    ShowError("cannot write the file: " + error);
    return false;
}

namespace {

bool StandardOutputEnd(long long& end)
{
    struct stat out {};
    struct stat err {};
    if (::fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode))
        return false;
    if (::fstat(STDERR_FILENO, &err) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino)
        return false;
    // Writing must start at the very end: in a file of 100 bytes, starting at 40 would overwrite
    // bytes that cutting it back could not restore.
    const off_t at = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    end = static_cast<long long>(out.st_size);
    return at == out.st_size;
}

} // namespace

bool StreamedStandardOutput::Possible()
{
    long long end = 0;
    return StandardOutputEnd(end);
}

// Needs Possible() to have held, and must run before anything is written, as Discard cuts back to
// this length.
StreamedStandardOutput::StreamedStandardOutput() { StandardOutputEnd(start_); }

bool StreamedStandardOutput::Finish()
{
    std::string error;
    if (out_.Flush(error))
        return true;
    ShowError("cannot write to standard output: " + error);
    return false;
}

void StreamedStandardOutput::Discard()
{
    std::string error;
    out_.Flush(error);
    // Truncating does not move the position; left past the end, a later write would leave a gap of
    // zero bytes.
    if (::ftruncate(STDOUT_FILENO, static_cast<off_t>(start_)) == 0)
        ::lseek(STDOUT_FILENO, static_cast<off_t>(start_), SEEK_SET);
}
