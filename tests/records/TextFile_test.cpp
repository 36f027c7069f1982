#include "records/TextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(SplitLines(row.text), row.lines);
    }
}

class TextFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tessal-textfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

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

TEST_F(TextFileOnDisk, ReadingSplitsLikeSplitLinesAcrossReadChunks)
{
    // Lines that straddle the reader's 64 KiB chunks, with a CR LF pair cut
    // between two chunks, must come out as SplitLines makes them.
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += std::string(static_cast<std::size_t>(i % 70000), 'x') + "\r\n";
    text.insert(65535, "\r");
    text += "last\r";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("big.txt"), text, error)) << error;
    TextLines lines;
    ASSERT_TRUE(ReadTextLines(Path("big.txt"), lines, error)) << error;
    EXPECT_EQ(lines, SplitLines(text));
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

TEST_F(TextFileOnDisk, ReadingAMissingFileOrAFolderFailsWithTheReason)
{
    TextLines lines{"untouched"};
    std::string error;
    EXPECT_FALSE(ReadTextLines(Path("nothing.fld"), lines, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadTextLines(dir_, lines, error));
    EXPECT_EQ(lines, TextLines{"untouched"});
}

} // namespace
