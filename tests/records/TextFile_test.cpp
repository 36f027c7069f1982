#include "records/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SplitRow {
    std::string text;
    TextLines lines;
    const char* why;
};

TEST(TextFileTest, SplitLinesFollowsTheEditorsLineRules)
{
    const SplitRow rows[] = {
        {"", {}, "no text has no lines"},
        {"A", {"A"}, "a last line without a break"},
        {"A\r\n", {"A"}, "a final line break adds no empty line"},
        {"A\r\n\r\nB", {"A", "", "B"}, "an empty line inside is kept"},
        {"A\nB\n", {"A", "B"}, "bare line feeds"},
        {"A\r\r\nB", {"A\r", "B"}, "only one carriage return is dropped"},
        {"A\rB\r\n", {"A\rB"}, "a lone carriage return inside a line is an ordinary byte"},
        {std::string("A\0B\n", 4), {std::string("A\0B", 3)}, "NUL bytes pass"},
        {"\n", {""}, "a single line break is one empty line"},
        {"A\rB\r\rC", {"A", "B", "", "C"}, "no line feed at all: carriage returns end the lines"},
        {"A\rB\r", {"A", "B"}, "a final carriage return adds no empty line"},
        {"\r", {""}, "a single carriage return is one empty line"},
        {"\xEF\xBB\xBF" "1,2,3\r\n", {"1,2,3"}, "a leading UTF-8 byte-order mark is dropped"},
        {"\xEF\xBB\xBF" "A\rB", {"A", "B"}, "also before carriage-return line ends"},
        {"\xEF\xBB\xBF", {}, "a mark alone is no text"},
        {"A\r\n\xEF\xBB\xBF" "B", {"A", "\xEF\xBB\xBF" "B"}, "only at the very start"},
        {"\xEF\xBB" "A", {"\xEF\xBB" "A"}, "part of a mark is text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(SplitLines(row.text), row.lines);
    }
}

std::string Contents(const std::string& path)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << path << ": " << error;
    return bytes;
}

class TextFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tessal-textfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::error_code ignored; std::filesystem::remove_all(dir_, ignored); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    int EntriesInDir() const
    {
        int count = 0;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    ++count;
            ::closedir(d);
        }
        return count;
    }

    std::string dir_;
};

TEST_F(TextFileOnDisk, EveryReaderSplitsLikeSplitLinesAcrossReadPieces)
{
    // The piece reader takes 256 KiB at a time: a CR LF pair cut between the
    // first two pieces, lines longer than a piece (the buffer must grow and
    // keep the start of the line), an empty line right after one, and a last
    // line without a break ending in a carriage return.
    constexpr std::size_t Piece = std::size_t{1} << 18;
    std::string text(Piece - 1, 'a');
    text += "\r\n";
    for (int i = 0; text.size() < 3 * Piece; ++i)
        text += std::string(static_cast<std::size_t>(i * 97 % 70000), 'x') + (i % 3 ? "\r\n" : "\n");
    text += std::string(Piece + 17, 'y') + "\n\n";
    text += "last\r";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("big.txt"), text, error)) << error;
    const TextLines expected = SplitLines(text);

    TextLines lines;
    ASSERT_TRUE(ReadTextLines(Path("big.txt"), lines, error)) << error;
    EXPECT_EQ(lines, expected);

    std::string contents;
    TextLineViews views;
    ASSERT_TRUE(ReadTextLineViews(Path("big.txt"), contents, views, error)) << error;
    EXPECT_EQ(contents, text);
    EXPECT_EQ(TextLines(views.begin(), views.end()), expected);

    TextLineReader reader;
    ASSERT_TRUE(reader.Open(Path("big.txt"), error)) << error;
    EXPECT_EQ(reader.FileSize(), text.size());
    TextLines read;
    std::string_view line;
    while (reader.Next(line))
        read.emplace_back(line);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.BytesRead(), text.size());
    EXPECT_EQ(read, expected);
}

// Every reader of a file, on the rules of SplitLines: a file without any line
// feed has carriage-return line ends (decided only at the end of a file
// longer than one read piece), a leading byte-order mark is not text, and
// 0x1A, which ends a text file for some systems' text mode, is a byte like
// any other.
TEST_F(TextFileOnDisk, EveryReaderKeepsTheLineRulesOfAFile)
{
    std::string crOnly;
    for (int i = 0; crOnly.size() < (std::size_t{3} << 18); ++i)
        crOnly += "P" + std::to_string(i) + ",100,200,,DESC\r";
    TextLines crLines;
    for (std::string_view line : SplitLineViews(std::string_view(crOnly)))
        crLines.emplace_back(line);
    const struct {
        std::string text;
        TextLines lines;
        const char* why;
    } rows[] = {
        {crOnly, crLines, "carriage returns only, over several read pieces"},
        {crOnly + "\n", {crOnly.substr(0, crOnly.size() - 1)},
         "one line feed at the very end: the carriage returns are ordinary bytes, but for the one before it"},
        {"\xEF\xBB\xBF" "1,100,200\r\n2,5,6\r\n", {"1,100,200", "2,5,6"}, "a byte-order mark"},
        {"\xEF\xBB\xBF", {}, "a byte-order mark alone"},
        {"\xEF\xBB", {"\xEF\xBB"}, "two bytes of one are text"},
        {"1,100,200\r\n\x1a\r\n2,5,6,\x1a\x1a\r\nlast\x1a", {"1,100,200", "\x1a", "2,5,6,\x1a\x1a", "last\x1a"},
         "the end-of-file mark ends nothing"},
    };
    ASSERT_EQ(crLines.size(), static_cast<std::size_t>(std::count(crOnly.begin(), crOnly.end(), '\r')));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(Path("rules.crd"), row.text, error)) << error;
        EXPECT_EQ(Contents(Path("rules.crd")), row.text) << "written as bytes";
        EXPECT_EQ(SplitLines(row.text), row.lines);
        TextLines lines;
        ASSERT_TRUE(ReadTextLines(Path("rules.crd"), lines, error)) << error;
        EXPECT_EQ(lines, row.lines);
        std::string contents;
        TextLineViews views;
        ASSERT_TRUE(ReadTextLineViews(Path("rules.crd"), contents, views, error)) << error;
        EXPECT_EQ(TextLines(views.begin(), views.end()), row.lines);
        EXPECT_EQ(contents, row.text) << "the bytes themselves are read as they are";
        TextLineReader reader;
        ASSERT_TRUE(reader.Open(Path("rules.crd"), error)) << error;
        std::string_view line;
        while (reader.Next(line)) {
        }
        EXPECT_EQ(reader.BytesRead(), row.text.size());
    }
    std::string error;
    const TextLines marked = rows[5].lines;
    ASSERT_TRUE(WriteTextLines(Path("rules.crd"), marked, error)) << error;
    EXPECT_EQ(Contents(Path("rules.crd")), JoinLines(marked));
}

TEST_F(TextFileOnDisk, ShortTextsReadAsViewsOfTheirOwnCopy)
{
    // Short enough to live inside the string itself: the views must point
    // into the string handed back, not into the one that was read.
    for (const std::string text : {"", "a", "ab\r\n", "a\r\n\r\nb"}) {
        SCOPED_TRACE(text);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(Path("short.txt"), text, error)) << error;
        std::string contents = "old";
        TextLineViews views;
        ASSERT_TRUE(ReadTextLineViews(Path("short.txt"), contents, views, error)) << error;
        EXPECT_EQ(TextLines(views.begin(), views.end()), SplitLines(text));
        for (std::string_view v : views)
            EXPECT_TRUE(v.data() >= contents.data() && v.data() + v.size() <= contents.data() + contents.size());
    }
}

TEST_F(TextFileOnDisk, WriteReplacesTheFileAndJoinsWithCrLf)
{
    std::string error;
    ASSERT_TRUE(WriteTextLines(Path("a.crd"), {"old"}, error)) << error;
    ASSERT_TRUE(WriteTextLines(Path("a.crd"), {"1,2,3", "", "x"}, error)) << error;
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(Path("a.crd"), bytes, error)) << error;
    EXPECT_EQ(bytes, "1,2,3\r\n\r\nx\r\n");
    EXPECT_EQ(EntriesInDir(), 1) << "no temporary file may be left behind";
}

TEST_F(TextFileOnDisk, FailedWriteLeavesNoTemporaryAndSaysWhy)
{
    // The target is a folder: the rename fails, and the folder and its
    // contents stay as they were.
    ASSERT_EQ(::mkdir(Path("target").c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("target/keep"), "precious", error)) << error;
    EXPECT_FALSE(WriteFileAtomically(Path("target"), "new", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(EntriesInDir(), 1);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(Path("target/keep"), bytes, error));
    EXPECT_EQ(bytes, "precious");

    EXPECT_FALSE(WriteFileAtomically(Path("missing/x.crd"), "data", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(TextFileOnDisk, StreamedWriteReplacesTheFileWithEveryPieceInOrder)
{
    // Pieces smaller than the writer's buffer, one that overflows it, one of
    // exactly its size, and several times its size.
    constexpr std::size_t Buffer = std::size_t{1} << 18;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("a.txt"), "old", error)) << error;
    ASSERT_EQ(::chmod(Path("a.txt").c_str(), 0640), 0);
    std::string expected;
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(Path("a.txt"), error)) << error;
    auto put = [&](std::string piece) {
        writer.Append(piece);
        expected += piece;
    };
    put("first line\r\n");
    put(std::string(Buffer - 5, 'b'));
    put("123456789");
    put(std::string(Buffer, 'c'));
    put(std::string(3 * Buffer + 11, 'd'));
    put("");
    put("end\r\n");
    EXPECT_TRUE(writer.Good());
    EXPECT_EQ(Contents(Path("a.txt")), "old") << "nothing replaces the file before the commit";
    ASSERT_TRUE(writer.Commit(error)) << error;
    EXPECT_FALSE(writer.Good());
    EXPECT_EQ(Contents(Path("a.txt")), expected);
    struct stat st {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file's permissions are kept";
    EXPECT_EQ(EntriesInDir(), 1);
    EXPECT_FALSE(writer.Commit(error)) << "a writer commits once";
}

TEST_F(TextFileOnDisk, WriterWithoutCommitLeavesEverythingAsItWas)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("kept.txt"), "precious", error)) << error;
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(Path("kept.txt"), error)) << error;
        writer.Append(std::string(1 << 20, 'x'));
        AtomicFileWriter fresh;
        ASSERT_TRUE(fresh.Open(Path("new.txt"), error)) << error;
        fresh.Append("never committed");
        EXPECT_EQ(EntriesInDir(), 3) << "each writer has its temporary beside the target";
    }
    EXPECT_EQ(Contents(Path("kept.txt")), "precious");
    EXPECT_EQ(EntriesInDir(), 1) << "the temporaries are gone and no new file appeared";

    AtomicFileWriter unopened;
    unopened.Append("ignored");
    EXPECT_FALSE(unopened.Good());
    EXPECT_FALSE(unopened.Commit(error));
    EXPECT_FALSE(error.empty());

    AtomicFileWriter nowhere;
    error.clear();
    EXPECT_FALSE(nowhere.Open(Path("missing/x.txt"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(nowhere.Commit(error));
    EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(TextFileOnDisk, WritingReplacesOnlyRegularFilesAndWritesThroughLinks)
{
    std::string error;
    ASSERT_EQ(::mkdir(Path("real").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileAtomically(Path("real/a.crd"), "old", error)) << error;
    ASSERT_EQ(::chmod(Path("real/a.crd").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/a.crd", Path("link.crd").c_str()), 0);      // relative to the link's folder
    ASSERT_EQ(::symlink(Path("link.crd").c_str(), Path("chain.crd").c_str()), 0); // a link to a link
    ASSERT_EQ(::symlink("real/new.crd", Path("dangling.crd").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", Path("to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);

    ASSERT_TRUE(WriteFileAtomically(Path("chain.crd"), "through two links", error)) << error;
    EXPECT_EQ(Contents(Path("real/a.crd")), "through two links");
    struct stat st {};
    ASSERT_EQ(::lstat(Path("link.crd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ASSERT_EQ(::lstat(Path("chain.crd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(Path("real/a.crd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the permissions of the file replaced are kept";

    ASSERT_TRUE(WriteFileAtomically(Path("dangling.crd"), "made", error)) << error;
    EXPECT_EQ(Contents(Path("real/new.crd")), "made") << "a link to no file yet makes that file";

    const struct {
        std::string path;
        std::string reason;
    } refused[] = {
        {Path("fifo"), NotRegularFileText},
        {Path("to-fifo"), NotRegularFileText},
        {Path("real"), std::strerror(EISDIR)},
        {Path("loop"), std::strerror(ELOOP)},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.path);
        AtomicFileWriter writer;
        error.clear();
        EXPECT_FALSE(writer.Open(row.path, error));
        EXPECT_EQ(error, row.reason);
    }
    ASSERT_EQ(::lstat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
    EXPECT_EQ(EntriesInDir(), 7) << "no temporary is left behind";
}

TEST_F(TextFileOnDisk, TemporariesOfUnfinishedWritesCanBeRemovedAtOnce)
{
    std::string error;
    AtomicFileWriter first;
    AtomicFileWriter second;
    ASSERT_TRUE(first.Open(Path("a.crd"), error)) << error;
    ASSERT_TRUE(second.Open(Path("b.crd"), error)) << error;
    ASSERT_TRUE(WriteFileAtomically(Path("done.crd"), "kept", error)) << error;
    first.Append("unfinished");
    EXPECT_EQ(EntriesInDir(), 3);
    RemoveTemporaryFiles(); // as the handler of Ctrl+C does
    EXPECT_EQ(EntriesInDir(), 1) << "both temporaries are gone, the finished file stays";
    EXPECT_EQ(Contents(Path("done.crd")), "kept");
}

TEST_F(TextFileOnDisk, AWriteRemovesWhatAKilledWriteLeftInItsFolder)
{
    // A process that has ended, its number not reused yet.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string deadTemp = ".tessal-" + std::to_string(dead) + "-";
    const std::string liveTemp = ".tessal-" + std::to_string(::getpid()) + "-";
    struct Entry {
        std::string name;
        bool folder;
        bool old; // untouched for two minutes
        bool removed;
        const char* why;
    };
    const Entry entries[] = {
        {deadTemp + "aB3xYz", false, true, true, "a killed write's temporary"},
        {".tessal-Qw12eR", false, true, true, "the older form of the name"},
        {deadTemp + "fresh1", false, false, false, "written to within the minute"},
        {liveTemp + "mine01", false, true, false, "its process still runs"},
        {".tessal-notes.txt", false, true, false, "not a name of ours"},
        {deadTemp + "folder", true, true, false, "not a file"},
    };
    for (const Entry& e : entries) {
        if (e.folder)
            ASSERT_EQ(::mkdir(Path(e.name).c_str(), 0755), 0);
        else
            ASSERT_EQ(::close(::open(Path(e.name).c_str(), O_WRONLY | O_CREAT, 0600)), 0);
        if (e.old) {
            const timespec twoMinutesAgo[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, Path(e.name).c_str(), twoMinutesAgo, 0), 0);
        }
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("new.crd"), "data", error)) << error;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.why);
        struct stat st {};
        EXPECT_EQ(::lstat(Path(e.name).c_str(), &st) != 0, e.removed);
    }
}

// Lowers the limit on the size of files this process may write, so that a
// write fails part way as on a full disk; restored on leaving.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool Ok() const { return ok_; }

private:
    rlimit saved_ {};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(TextFileOnDisk, FailedStreamedWriteKeepsTheOldFileAndSaysWhy)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("out.txt"), "the old export", error)) << error;
    AtomicFileWriter writer;
    {
        FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.Ok());
        ASSERT_TRUE(writer.Open(Path("out.txt"), error)) << error;
        for (int i = 0; i < 100; ++i)
            writer.Append(std::string(10000, 'x'));
        EXPECT_FALSE(writer.Good()) << "the failed write is remembered";
        writer.Append("after the failure");
        EXPECT_FALSE(writer.Commit(error));
    }
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(Contents(Path("out.txt")), "the old export");
    EXPECT_EQ(EntriesInDir(), 1) << "no temporary is left behind";

    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(WriteFileAtomically(Path("out.txt"), std::string(1000, 'y'), error));
    }
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(Contents(Path("out.txt")), "the old export");
    EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(TextFileOnDisk, ReadingAMissingFileOrAFolderFailsWithTheReason)
{
    TextLines lines{"untouched"};
    std::string error;
    EXPECT_FALSE(ReadTextLines(Path("nothing.fld"), lines, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadTextLines(dir_, lines, error));
    EXPECT_EQ(lines, TextLines{"untouched"});
}

TEST_F(TextFileOnDisk, EveryReaderRefusesWhatIsNotARegularFileOfAtMostTheLimit)
{
    // A device and a pipe need never end (/dev/zero, a FIFO nobody writes
    // to: opening one must not even wait); a file beyond the limit would
    // take that much memory. A sparse file costs no disk space.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const std::string big = Path("big.FLD");
    {
        int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(MaxInputBytes + 1)), 0);
        ::close(fd);
    }
    const struct {
        std::string path;
        std::string reason;
    } rows[] = {
        {"/dev/null", NotRegularFileText},
        {Path("fifo"), NotRegularFileText},
        {"/dev/zero", NotRegularFileText},
        {big, InputTooLargeText},
    };
    for (const auto& row : rows) {
        // A reader that takes a row would hang on the rows after it.
        if (HasFailure())
            break;
        SCOPED_TRACE(row.path);
        std::string error;
        std::string bytes = "untouched";
        EXPECT_FALSE(ReadFileBytes(row.path, bytes, error));
        EXPECT_EQ(error, row.reason);
        EXPECT_EQ(bytes, "untouched");
        TextLines lines;
        error.clear();
        EXPECT_FALSE(ReadTextLines(row.path, lines, error));
        EXPECT_EQ(error, row.reason);
        TextLineViews views;
        error.clear();
        EXPECT_FALSE(ReadTextLineViews(row.path, bytes, views, error));
        EXPECT_EQ(error, row.reason);
        TextLineReader reader;
        error.clear();
        EXPECT_FALSE(reader.Open(row.path, error));
        EXPECT_EQ(error, row.reason);
    }

    // Exactly the limit is still read (its size alone decides; reading it is
    // left to the command-line tests, which need not hold it).
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(MaxInputBytes)), 0);
    TextLineReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(big, error)) << error;
}

// Standard input on a pipe has no size to check beforehand: it is counted
// as it is read.
class PipedStandardInput {
public:
    explicit PipedStandardInput(const std::string& bytes)
    {
        saved_ = ::dup(STDIN_FILENO);
        int fds[2];
        ok_ = saved_ >= 0 && ::pipe(fds) == 0;
        if (!ok_)
            return;
        ok_ = ::write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fds[1]);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    ~PipedStandardInput()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        }
    }
    bool Ok() const { return ok_; }

private:
    int saved_ = -1;
    bool ok_ = false;
};

TEST(StandardInput, IsReadLikeAFileUpToItsLimit)
{
    const std::string text = "\xEF\xBB\xBF" "1,2,3\r4,5,6\r"; // 15 bytes
    for (std::uint64_t limit : {std::uint64_t{15}, std::uint64_t{14}}) {
        SCOPED_TRACE(limit);
        const bool fits = limit >= text.size();
        {
            PipedStandardInput input(text);
            ASSERT_TRUE(input.Ok());
            std::string contents = "untouched";
            std::string error;
            EXPECT_EQ(ReadStandardInput(contents, error, limit), fits);
            EXPECT_EQ(contents, fits ? text : "untouched");
            EXPECT_EQ(error, fits ? "" : InputTooLargeText);
        }
        {
            PipedStandardInput input(text);
            ASSERT_TRUE(input.Ok());
            TextLineReader reader;
            std::string error;
            ASSERT_TRUE(reader.OpenStandardInput(error, limit)) << error;
            TextLines lines;
            std::string_view line;
            while (reader.Next(line))
                lines.emplace_back(line);
            EXPECT_EQ(reader.Failed(), !fits);
            EXPECT_EQ(reader.Error(), fits ? "" : InputTooLargeText);
            if (fits) {
                EXPECT_EQ(lines, (TextLines{"1,2,3", "4,5,6"}));
            }
        }
    }
}

} // namespace
