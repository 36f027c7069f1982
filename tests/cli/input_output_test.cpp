// What every file command does with input that is not an ordinary file, with
// standard input and output, and with output targets that are not ordinary
// files.
#include "records/TextFile.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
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

// Every command that reads a file, with FILE standing for the input.
std::vector<std::vector<std::string>> ReadingCommands(const std::string& file)
{
    return {
        {"check", file},
        {"export", file},
        {"import", file},
        {"sort", "alpha", file},
        {"inverse", file, "1", "2"},
        {"transform", file, "--base", "1"},
        {"lsa", "2d", file, "-o", "/tmp/never-written.LSA"},
        {"send", "--port", "/dev/null", file},
    };
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const auto& a : args)
        text += a + " ";
    return text;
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
        for (const auto& args : ReadingCommands(input.file)) {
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
    options.addressSpace = rlim_t{300} << 20;
    for (const auto& args : {std::vector<std::string>{"check", line}, {"export", line}, {"lsa", "2d", line}}) {
        SCOPED_TRACE(Joined(args));
        RunResult r = RunTessalWith(args, options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Not enough memory to finish: nothing was written. Close other programs, or split the "
                         "file, and try again.\n");
    }
#endif
}

std::string Fixture(const std::string& name)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(std::string(TESSAL_FIXTURES) + "/" + name, bytes, error)) << name << ": " << error;
    return bytes;
}

bool IsFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// "-" reads standard input, whether it is a file or a pipe, exactly as the
// file would be read; and the messages name it.
TEST(StandardStreams, StandardInputReadsAsTheFileWould)
{
    struct Row {
        std::vector<std::string> args;     // "-" in place of the file
        std::vector<std::string> fromFile; // the same run on the file itself
        std::string file;                  // what standard input holds
        int exitCode;
        std::string err;
        const char* why;
    };
    const Row rows[] = {
        {{"check", "--kind", "crd", "-"}, {"check", "crd_site.CRD"}, "crd_site.CRD", 0, "", "a coordinate file passes"},
        {{"check", "--kind", "FLD", "-"}, {"check", "check_follower.FLD"}, "check_follower.FLD", 1,
         "standard input: Error at line 3\nError\nstandard input: Error at line 2\n", "a failing field file"},
        {{"export", "--type", "fixed", "-"}, {"export", "--type", "fixed", "crd_site.CRD"}, "crd_site.CRD", 0, "",
         "export"},
        {{"import", "--type", "space", "-"}, {"import", "--type", "space", "crd_space.TXT"}, "crd_space.TXT", 0, "",
         "import"},
        {{"import", "--type", "space", "-"}, {"import", "--type", "space", "crd_bad3.TXT"}, "crd_bad3.TXT", 1,
         "standard input: Error at line 3\nno easting: the line has 2 fields\n", "a bad line"},
        {{"sort", "alpha", "-"}, {"sort", "alpha", "crd_site.CRD"}, "crd_site.CRD", 0, "", "sort"},
        {{"inverse", "-", "1", "2"}, {"inverse", "crd_cogo.CRD", "1", "2"}, "crd_cogo.CRD", 0, "", "inverse"},
        {{"transform", "-", "--base", "1", "--scale", "2"}, {"transform", "crd_cogo.CRD", "--base", "1", "--scale", "2"},
         "crd_cogo.CRD", 0, "", "transform"},
        {{"lsa", "2d", "-"}, {"lsa", "2d", "lsa_example.FLD", "-o", "-"}, "lsa_example.FLD", 0, "",
         "lsa: to standard output, there being no name to offer"},
        {{"lsa", "3d", "-", "-o", "-"}, {"lsa", "3d", "lsa_example.FLD", "-o", "-"}, "lsa_example.FLD", 0, "",
         "lsa with -o -"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const RunResult expected = RunTessal(row.fromFile);
        ASSERT_EQ(expected.exitCode, row.exitCode) << expected.err;
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
            const RunResult r = RunTessalWith(row.args, WithInput(Fixture(row.file), pipe));
            EXPECT_EQ(r.exitCode, row.exitCode);
            EXPECT_EQ(r.out, expected.out);
            EXPECT_EQ(r.err, row.err);
        }
    }
    EXPECT_EQ(RunTessalWith({"lsa", "2d", "-"}, WithInput(Fixture("lsa_example.FLD"))).out, Fixture("lsa_example.LSA"));
}

TEST(StandardStreams, StandardInputNeedsItsKindForTheCheck)
{
    const RunResult r = RunTessalWith({"check", "-"}, WithInput(Fixture("crd_site.CRD")));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("standard input (-) needs --kind fld, crd or prj"), std::string::npos) << r.err;
}

TEST(StandardStreams, DashForOutputIsStandardOutputAndAFailingExportWritesNothingThere)
{
    const RunResult byDefault = RunTessal({"export", "--type", "space", "crd_site.CRD"});
    const RunResult dash = RunTessal({"export", "--type", "space", "crd_site.CRD", "-o", "-"});
    EXPECT_EQ(dash.exitCode, 0);
    EXPECT_EQ(dash.out, byDefault.out);
    EXPECT_FALSE(dash.out.empty());

    const RunResult lsa = RunTessal({"lsa", "3d", "lsa_example.FLD", "-o", "-"});
    EXPECT_EQ(lsa.exitCode, 0);
    EXPECT_EQ(lsa.out, Fixture("lsa_example.LS3"));
    EXPECT_EQ(lsa.err, "");

    // The value out of range comes after lines that convert: none of them
    // may have gone out.
    const RunResult huge = RunTessalWith(
        {"lsa", "2d", "-", "-o", "-"},
        WithInput("Tessal 1.05\r\nOC,A,,B\r\nFS,P,0,5,90\r\nFS,Q,0,1e308,90,,F,1.7e308\r\n"));
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_EQ(huge.out, "");
    EXPECT_EQ(huge.err, "standard input: Error at line 4\nValue out of range!\n");
}

// Renaming a file over a device, a pipe or a socket would put a plain file
// in its place (over /dev/null, for one); a link is written through.
TEST(OutputTargets, OnlyARegularFileIsReplacedAndALinkIsWrittenThrough)
{
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", (folder / "to-fifo").c_str()), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"export", "crd_site.CRD"},           {"import", "--type", "space", "crd_space.TXT"},
        {"sort", "reverse", "crd_site.CRD"},  {"transform", "crd_cogo.CRD", "--base", "1"},
        {"lsa", "2d", "lsa_example.FLD"},
    };
    for (const std::string& target : {fifo, folder / "to-fifo"}) {
        for (std::vector<std::string> args : commands) {
            args.push_back("-o");
            args.push_back(target);
            SCOPED_TRACE(Joined(args));
            const RunResult r = RunTessal(args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, target + ": cannot write the file: " + NotRegularFileText + "\n");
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

// Ctrl+C or a kill while an output is written: the temporary must go too
// (it can hold a whole export). The signal is sent the moment the temporary
// appears; the least-squares export makes it before it converts the first
// of many lines.
TEST(Interrupted, AnInterruptedWriteLeavesNoTemporary)
{
    TempFolder in;
    TempFolder out;
    std::string field = "Tessal 1.05\r\nOC,A,,B,,,1.5\r\n";
    for (int i = 0; i < 1500000; ++i)
        field += "FS,P" + std::to_string(i) + ",123.4530,250.125,90.0000,1.5\r\n";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(in / "BIG.FLD", field, error)) << error;
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, out.Path().c_str(), IN_CREATE), 0);
        const std::string program = TESSAL_BINARY_DIR "/src/cli/tessal";
        const std::string input = in / "BIG.FLD";
        const std::string output = out / "OUT.LS3";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execl(program.c_str(), program.c_str(), "lsa", "3d", input.c_str(), "-o", output.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        bool seen = false;
        alignas(inotify_event) char buffer[4096];
        pollfd ready{watch, POLLIN, 0};
        while (!seen && ::poll(&ready, 1, 60000) == 1) {
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen = seen || (event->len > 0 && std::string(event->name).rfind(".tessal-", 0) == 0);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::kill(pid, signalNumber);
        ::close(watch);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "ended by the signal, as before";
        EXPECT_TRUE(std::filesystem::is_empty(out.Path())) << "nothing is left in the output folder";
    }
}

} // namespace
