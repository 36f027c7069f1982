// What only POSIX systems have, or what they do their own way: pipes and
// devices in the file system, symbolic links and permissions, a limit on
// the size of files, signals and standard input as a descriptor to replace.
#include "records/TextFile.h"

#include "TextFileOnDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

extern "C" void RemoveTemporariesOnSignal(int) { RemoveTemporaryFiles(); }

TEST_F(TextFileOnDisk, TemporariesOfUnfinishedWritesAreRemovedFromASignalHandler)
{
    std::string error;
    AtomicFileWriter first;
    AtomicFileWriter second;
    ASSERT_TRUE(first.Open(Path("a.crd"), error)) << error;
    ASSERT_TRUE(second.Open(Path("b.crd"), error)) << error;
    ASSERT_TRUE(WriteFileAtomically(Path("done.crd"), "kept", error)) << error;
    first.Append("unfinished");
    // A staging folder with what a library wrote in it, under names the
    // program never chose; more than one reading of the folder takes.
    TemporaryFolder staging;
    ASSERT_TRUE(staging.Open(dir_, error)) << error;
    ASSERT_TRUE(WriteFileAtomically(staging.Path() + "/OUT.gpkg", "part of an export", error)) << error;
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(std::ofstream(staging.Path() + "/.companion-" + std::to_string(i)).good());
    ASSERT_EQ(::mkdir((staging.Path() + "/empty").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Path("done.crd").c_str(), (staging.Path() + "/link").c_str()), 0);
    EXPECT_EQ(EntriesInDir(), 4);

    // As the handler of Ctrl+C does, in a signal handler.
    struct sigaction action {};
    struct sigaction saved {};
    action.sa_handler = RemoveTemporariesOnSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);
    ::raise(SIGUSR1);
    ::sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(EntriesInDir(), 1) << "the temporaries and the staging folder are gone, the finished file stays";
    EXPECT_EQ(Contents(Path("done.crd")), "kept") << "a link in the staging folder is removed, not followed";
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
        // The same once the file is large enough to be flushed beside the
        // writing.
        FileSizeLimit limit(6 << 20);
        ASSERT_TRUE(limit.Ok());
        AtomicFileWriter large;
        ASSERT_TRUE(large.Open(Path("out.txt"), error)) << error;
        for (int i = 0; i < 1000; ++i)
            large.Append(std::string(10000, 'z'));
        EXPECT_FALSE(large.Good());
        EXPECT_FALSE(large.Commit(error));
    }
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(Contents(Path("out.txt")), "the old export");
    EXPECT_EQ(EntriesInDir(), 1);

    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(WriteFileAtomically(Path("out.txt"), std::string(1000, 'y'), error));
    }
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(Contents(Path("out.txt")), "the old export");
    EXPECT_EQ(EntriesInDir(), 1);
}

// A new file that cannot be written whole (a full disk) leaves neither its
// name nor a temporary; a link is a name taken, never written through.
TEST_F(TextFileOnDisk, ANewFileThatFailsLeavesNothing)
{
    std::string error;
    bool taken = true;
    {
        FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(WriteNewFileAtomically(Path("JOB.FLD"), std::string(200000, 'x'), taken, error));
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(EntriesInDir(), 0) << "neither the name nor a temporary is left";

    ASSERT_EQ(::symlink("elsewhere.FLD", Path("JOB.FLD").c_str()), 0);
    EXPECT_FALSE(WriteNewFileAtomically(Path("JOB.FLD"), "received", taken, error));
    EXPECT_TRUE(taken);
    EXPECT_EQ(EntriesInDir(), 1) << "the link's file is not made";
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
