// What every file command does with input that is not an ordinary file, with
// standard input and output, and with output targets that are not ordinary
// files.
#include "records/TextFile.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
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

} // namespace
