// Reading and writing the program's text files as lists of 8-bit lines, and
// replacing a file so that a failure never leaves it half written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TextLines = std::vector<std::string>;
// Lines as views into a text that the caller keeps alive.
using TextLineViews = std::vector<std::string_view>;

// The line rule of every reader here: lines end at line feeds, each
// dropping one carriage return at its end; a final line break adds no empty
// last line, and empty text has no lines. A text that holds carriage returns
// but no line feed at all (a file from an old Mac) has its lines end at the
// carriage returns instead, by the same rule.
bool HasCarriageReturnLineEnds(std::string_view text);

// A text that begins with the UTF-8 byte-order mark (EF BB BF), as some
// editors save a file, is read without it: otherwise it would become part of
// the first point's id. Every reader here drops it.
std::string_view WithoutByteOrderMark(std::string_view text);

TextLines SplitLines(const std::string& text);
// The same lines as views into `text`.
TextLineViews SplitLineViews(std::string_view text);

// Joins with carriage return and line feed after every line.
std::string JoinLines(const TextLines& lines);

// The most a file or standard input may hold for the program to read it:
// 2 GiB, far beyond any survey file, short of what a machine runs out of.
inline constexpr std::uint64_t MaxInputBytes = std::uint64_t{2} << 30;
inline constexpr const char* MaxInputSizeText = "2 GiB";

// Every reader below refuses, with one of these as its reason, anything but
// a regular file (a device such as /dev/zero, a pipe, a socket: none of them
// need ever end) and a file larger than MaxInputBytes.
inline constexpr const char* NotRegularFileText = "Not a regular file (a device, a pipe or a socket)";
inline constexpr const char* InputTooLargeText = "Larger than 2 GiB, the most the program reads";

// Reads a whole file. On failure returns false and puts the reason
// (the system's error text, or one of the two above) into `error`;
// `contents` is then unchanged.
bool ReadFileBytes(const std::string& path, std::string& contents, std::string& error);
// The same for standard input (a pipe, a terminal or a file), whose end may
// never come: more than `limit` bytes fail with InputTooLargeText.
bool ReadStandardInput(std::string& contents, std::string& error, std::uint64_t limit = MaxInputBytes);
bool ReadTextLines(const std::string& path, TextLines& lines, std::string& error);
// The whole file into `contents` and its lines, as SplitLines makes them, as
// views into it: a large file is held once, without a string per line. Both
// are unchanged on failure.
bool ReadTextLineViews(const std::string& path, std::string& contents, TextLineViews& lines, std::string& error);

// Reads a file's lines one after another through a buffer of its own, so that
// a large file is never held whole. Lines are split as SplitLines splits (a
// file with carriage-return line ends, having no line feed, is one line for
// the buffer until its end, and is then split).
class TextLineReader {
public:
    TextLineReader() = default;
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // False, with the reason in `error`, when the file cannot be opened, is
    // not a regular file or is too large. A file that grows beyond
    // MaxInputBytes while it is read fails then, with InputTooLargeText.
    bool Open(const std::string& path, std::string& error);
    // Reads standard input instead (a pipe, a terminal or a file), up to
    // `limit` bytes; more fail with InputTooLargeText. Standard input itself
    // stays open.
    bool OpenStandardInput(std::string& error, std::uint64_t limit = MaxInputBytes);

    // The next line, valid until the next call. False at the end of the file
    // and after a read error; Failed() tells them apart.
    bool Next(std::string_view& line);

    // The next run of whole lines, for work on many lines at once: the
    // bytes go into `block` from its start, as many as it holds (it is
    // grown to `least` bytes first, and further for a line longer than
    // that), and `size` says how many were put there. The lines are those
    // Next would give: each ends at LineEnd(), dropping one carriage return
    // before a line feed, and only the last line of the file may lack its
    // line end. False at the end of the file and after a read error, as Next.
    bool NextBlock(std::vector<char>& block, std::size_t& size, std::size_t least);
    // What ends the lines handed out so far: a line feed, or for a file with
    // carriage returns and no line feed at all, a carriage return.
    char LineEnd() const { return lineEnd_; }

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // The file's size when opened (0 when the system does not know it), and
    // the bytes handed out as lines so far, line breaks included.
    std::uint64_t FileSize() const { return fileSize_; }
    std::uint64_t BytesRead() const { return consumed_; }

private:
    bool Start(std::uint64_t limit);
    bool Fill();
    // One read of at most `room` bytes to `at`, counted into `used`.
    bool ReadOnce(char* at, std::size_t room, std::size_t& used);

    int fd_ = -1;
    std::uint64_t limit_ = MaxInputBytes;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // the unread bytes are buffer_[begin_, end_)
    std::size_t end_ = 0;
    bool eof_ = false;
    bool startRead_ = false; // the byte-order mark has been looked for
    bool lineFeedSeen_ = false;
    char lineEnd_ = '\n';
    std::uint64_t fileSize_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t received_ = 0; // from the file, handed out or not
    std::string error_;
};

// Writes all `size` bytes to the open descriptor `fd`, as many writes as it
// takes; 0, or the system's error number of the write that failed.
int WriteAllTo(int fd, const char* data, std::size_t size);

// Every line of an opened reader, into `lines`; false, with the reason in
// `error` and `lines` unchanged, after a read error.
bool ReadAllLines(TextLineReader& reader, TextLines& lines, std::string& error);

// Somewhere text goes piece by piece: a file being written, a string.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Append(const char* data, std::size_t size) = 0;
    void Append(std::string_view text) { Append(text.data(), text.size()); }
};

// One temporary of an unfinished write, as RemoveTemporaryFiles finds it.
struct TemporaryFileEntry {
    const char* path = nullptr;
    bool folder = false; // a TemporaryFolder, removed with what is in it
    std::atomic<TemporaryFileEntry*> next{nullptr};
};

// Removes the temporary of every write not yet committed (and every
// TemporaryFolder with its files), for a handler of a signal that ends the
// program (Ctrl+C, a kill): otherwise each would stay behind. Safe in a
// signal handler; the writers are not to be used after.
void RemoveTemporaryFiles();
// The same for a handler that runs on a thread of its own while the program
// goes on (Windows' console control handler): it holds the list's lock, so
// that no writer changes the list meanwhile. Not for a signal handler.
void RemoveTemporaryFilesFromThread();

// Replaces a file with text written to it piece by piece: the pieces go to a
// temporary file in the target's folder, and only Commit puts it in the
// target's place, flushed to disk. Until then the old file stays as it was,
// and a writer destroyed without a successful Commit removes its temporary.
// A failed write is remembered: later appends are ignored and Commit fails
// with the first error.
//
// The temporary is named ".tessal-" followed by the writing process's number,
// a '-' and six random characters. Opening a writer also removes, from the
// target's folder, temporaries of that form (or of the older ".tessal-XXXXXX")
// that belong to this user (on Windows: that no program holds open), have not
// been written for a minute and whose process has ended: what a killed write
// left behind.
class AtomicFileWriter final : public TextSink {
public:
    using TextSink::Append;

    AtomicFileWriter();
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary for `path`. False, with the reason in `error`,
    // when it cannot be created; nothing is left behind then. Only a regular
    // file is replaced: any other target (a device, a pipe, a socket) is
    // refused with NotRegularFileText, a folder with the system's text for
    // one. A symbolic link is written through: the file it points to is
    // replaced, and the link stays.
    bool Open(const std::string& path, std::string& error);
    // Ignored before a successful Open and after a failure.
    void Append(const char* data, std::size_t size) override;

    // Writes what is held back and flushes the file to disk now, so that
    // Commit, which does the same and then renames, has little left to wait
    // for: a caller with other work to do before it commits (a check of
    // what was written) can have the disk busy meanwhile, on another thread.
    // A failure is kept for Commit.
    void Sync();

    // Writes what is held back, flushes the file to disk and renames it over
    // the target, keeping the permissions of the file it replaces. False, with
    // the reason in `error`, after any failure since Open, or without an open
    // temporary; the target is then untouched and the temporary gone. Once is
    // all: afterwards the writer is closed.
    bool Commit(std::string& error);

    // True from a successful Open until Commit, while no write has failed.
    bool Good() const { return fd_ >= 0 && failure_ == 0; }

private:
    friend bool WriteNewFileAtomically(const std::string& path, std::string_view contents, bool& taken,
                                       std::string& error);

    class Flusher;

    void Flush();
    void WriteOut(const char* data, std::size_t size);
    void Discard();
    // Ends the flushing beside the writing, keeping what it met.
    void StopFlusher();

    int fd_ = -1;
    int failure_ = 0;
    std::string path_;
    std::string tempPath_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t flushedTo_ = 0; // written back to disk in the background up to here
    // A large file is flushed to disk on a thread of its own while it is
    // still being written (see WriteOut).
    std::unique_ptr<Flusher> flusher_;
    TemporaryFileEntry entry_;
    // The empty file that holds a new file's name (WriteNewFileAtomically),
    // no longer the signal handlers' to remove once the rename begins.
    TemporaryFileEntry* reservation_ = nullptr;
};

// A folder of its own beside an output, for a writer that makes the output's
// files under names of its own (GDAL writes a file and its companions there,
// and the caller moves them into place). It follows the rules of the
// writers' temporaries: named ".tessal-", the process's number, '-' and six
// characters; listed for RemoveTemporaryFiles before it exists, so that
// Ctrl+C or a kill removes it with whatever is in it; removed with its files
// when the object goes; and opening one removes from the folder it is made
// in what killed writes left (AtomicFileWriter's rule, for folders too: a
// stale folder is one in which nothing has been written for a minute).
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Makes the folder inside `folder`. False, with the reason in `error`,
    // when it cannot be made; nothing is left behind then.
    bool Open(const std::string& folder, std::string& error);
    // Removes the folder with what is in it; nothing to do when none is open.
    void Remove();

    // Empty when none is open.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    TemporaryFileEntry entry_;
};

// Whether files can be made in `folder`, found by making one (a temporary of
// the writers' form, removed at once), since permissions alone do not tell
// (a read-only file system, a folder that is gone). False with the reason.
bool CanCreateFilesIn(const std::string& folder, std::string& error);

// Writes `contents` to a temporary file in the target's folder, flushes it to
// disk and renames it over `path`. On failure the old file is untouched, no
// temporary is left behind, and `error` says why.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);
bool WriteTextLines(const std::string& path, const TextLines& lines, std::string& error);

// Writes `contents` as a new file at `path`, never in the place of one:
// false with `taken` set when something has that name already (a file, a
// link, a folder). The name is taken first by an empty file made there
// exclusively; the contents go to a temporary beside it, flushed to disk,
// which is then renamed over the empty file. So the name holds either
// nothing yet or the whole file, never a part, and on file systems without
// hard links too (a FAT memory stick). On failure both are removed and
// `error` says why; Ctrl+C or a kill removes both as well (a kill -9 may
// leave the empty file).
bool WriteNewFileAtomically(const std::string& path, std::string_view contents, bool& taken, std::string& error);
