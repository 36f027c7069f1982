// What every file command does with input that is not an ordinary file and
// with output targets that are not ordinary files, and what an interrupted
// write leaves: the POSIX side (FIFOs, /dev/zero, symbolic links, limits on
// memory, signals).
#include "records/TextFile.h"
#include "support/InterruptedRun.h"
#include "support/RunTessal.h"

#include "FileCommands.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TESSAL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSAL_UNDER_ASAN 1
#endif
#endif

namespace {

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/tessal-io-XXXXXX";
        if (::mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file of `size` zero bytes that takes no room on the disk.
bool MakeSparseFile(const std::string& path, off_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

TEST(EndlessInput, WhatIsNotARegularFileOrIsTooLargeIsRefusedAtOnce)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string fifo = folder / "fifo.FLD";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = folder / "big.FLD";
    ASSERT_TRUE(MakeSparseFile(big, static_cast<off_t>(MaxInputBytes + 1)));
    const std::string notRegular = std::string("cannot read the file: ") + NotRegularFileText + "\n";
    const std::string tooLarge = std::string("cannot read the file: ") + InputTooLargeText + "\n";
    // /dev/null first: a command that reads it reads nothing and ends, and
    // gives away that it would also read the endless ones after it.
    const struct {
        std::string file;
        std::string reason;
    } inputs[] = {
        {"/dev/null", notRegular}, {fifo, notRegular}, {"/dev/zero", notRegular},
        {"/dev/urandom", notRegular}, {big, tooLarge},
    };
    for (const auto& input : inputs) {
        for (const auto& args : ReadingCommands(input.file, "/dev/null", "/tmp/never-written.LSA")) {
            if (HasFailure())
                return;
            SCOPED_TRACE(Joined(args));
            RunResult r = RunTessal(args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, input.file + ": " + input.reason);
        }
    }
}

TEST(EndlessInput, RunningOutOfMemoryIsAMessageNotAnAbort)
{
#if defined(TESSAL_UNDER_ASAN)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // One line of a gigabyte of NUL bytes under an address space of 300 MiB.
    TempFolder folder;
    const std::string line = folder / "line.FLD";
    ASSERT_TRUE(MakeSparseFile(line, off_t{1} << 30));
    RunOptions options;
    options.addressSpace = std::uint64_t{300} << 20;
    for (const auto& args : {std::vector<std::string>{"check", line}, {"export", line}, {"lsa", "2d", line}}) {
        SCOPED_TRACE(Joined(args));
        RunResult r = RunTessalWith(args, options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Not enough memory to finish: nothing was written. Close other programs, or split the "
                         "file, and try again.\n");
    }
#endif
}

bool IsFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Renaming a file over a device, a pipe or a socket would put a plain file
// in its place (over /dev/null, for one); a link is written through.
TEST(OutputTargets, OnlyARegularFileIsReplacedAndALinkIsWrittenThrough)
{
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", (folder / "to-fifo").c_str()), 0);
    const std::vector<std::vector<std::string>> commands = WritingCommands();
    for (const std::string& target : {fifo, folder / "to-fifo"}) {
        for (const std::vector<std::string>& args : commands) {
            ExpectTargetRefused(args, target);
            EXPECT_TRUE(IsFifo(fifo)) << "the pipe is still a pipe";
        }
    }

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder / "real.CRD", "OLD,1,2\r\n", error)) << error;
    ASSERT_EQ(::symlink("real.CRD", (folder / "link.CRD").c_str()), 0);
    const RunResult r = RunTessal({"sort", "alpha", "crd_site.CRD", "-o", folder / "link.CRD"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string written;
    ASSERT_TRUE(ReadFileBytes(folder / "real.CRD", written, error)) << error;
    EXPECT_EQ(written, RunTessal({"sort", "alpha", "crd_site.CRD"}).out);
    struct stat st {};
    ASSERT_EQ(::lstat((folder / "link.CRD").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

// The first entry in `folder` whose name begins with ".tessal-", or "".
std::string TemporaryIn(const std::string& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().filename().string().rfind(".tessal-", 0) == 0)
            return entry.path().string();
    return std::string();
}

// Ctrl+C, a kill or a closed terminal while an output is written: the
// temporary must go too (it can hold a whole export). The least-squares
// export makes it before it converts the first of many lines; the program
// is interrupted once the temporary is there.
TEST(Interrupted, AnInterruptedWriteLeavesNoTemporary)
{
    TempFolder in;
    TempFolder out;
    std::string field = "Tessal 1.05\r\nOC,A,,B,,,1.5\r\n";
    for (int i = 0; i < 1500000; ++i)
        field += "FS,P" + std::to_string(i) + ",123.4530,250.125,90.0000,1.5\r\n";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(in / "BIG.FLD", field, error)) << error;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const InterruptedRunResult run = RunTessalAndSignal({"lsa", "3d", in / "BIG.FLD", "-o", out / "OUT.LS3"},
                                                            signalNumber,
                                                            [&] { return !TemporaryIn(out.Path()).empty(); });
        ASSERT_TRUE(run.reached) << "the temporary appeared";
        ASSERT_TRUE(run.stillRunning) << "the export was still running when the signal came";
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << "ended by the signal, as before";
        EXPECT_TRUE(std::filesystem::is_empty(out.Path())) << "nothing is left in the output folder";
    }
}

} // namespace
