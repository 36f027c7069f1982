#include "records/TextFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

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
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    std::string Path(const std::string& name) const { return folder_.File(name); }
    int EntriesInDir() const { return folder_.Entries(); }

    TempFolder folder_{"tessal-textfile"};
    const std::string& dir_ = folder_.Path();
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
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(Path("target"))));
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

std::string Contents(const std::string& path)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << path << ": " << error;
    return bytes;
}

TEST_F(TextFileOnDisk, StreamedWriteReplacesTheFileWithEveryPieceInOrder)
{
    // Pieces smaller than the writer's buffer, one that overflows it, one of
    // exactly its size, and several times its size.
    constexpr std::size_t Buffer = std::size_t{1} << 18;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("a.txt"), "old", error)) << error;
#if !defined(_WIN32) // Windows keeps no such permissions
    ASSERT_EQ(::chmod(Path("a.txt").c_str(), 0640), 0);
#endif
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
#if !defined(_WIN32)
    struct stat st {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file's permissions are kept";
#endif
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

#if !defined(_WIN32) // no file size limit to lower on Windows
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
#endif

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
