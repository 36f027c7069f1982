/*
 * Checks reading and writing of whole files against real files in a folder made fresh for each
 * test. The line rules are first fixed by a hand-written table for SplitLines, which then serves
 * as the reference for the readers that work on files, in pieces or in blocks. The writing tests
 * rest on one order of events: a temporary appears beside the target, and only a commit puts it in
 * the target's place. Counting the entries of the folder shows whether a temporary was left
 * behind. The last tests cover staging folders and the removal of what ended processes left.
 */
#include "records/TextFile.h"

#include "records/FileNames.h"
#include "records/PlatformFiles.h"
#include "support/FileAge.h"
#include "support/RunTessal.h"

#include "TextFileOnDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct SplitRow {
    std::string text;
    TextLines lines;
    const char* why;
};

// One line feed anywhere decides the line ends of the whole text. With it, a line ends at each
// line feed and loses at most one carriage return before it, so "A\rB\r\n" is a single line.
// Without it, each carriage return ends a line, so "A\rB\r\rC" is four.
TEST(TextFileTest, SplitLinesFollowsTheEditorsLineRules)
{
    // The literals are split after the byte-order mark because a hex escape takes in every hex
    // digit that follows: "\xBF" run together with "1" would be read as one number.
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

TEST_F(TextFileOnDisk, EveryReaderSplitsLikeSplitLinesAcrossReadPieces)
{
    // The piece reader takes 256 KiB at a time: a CR LF pair cut between the
    // first two pieces, lines longer than a piece (the buffer must grow and
    // keep the start of the line), an empty line right after one, and a last
    // line without a break ending in a carriage return.
    constexpr std::size_t Piece = std::size_t{1} << 18;
    // The first piece is 262144 bytes, numbered from 0. The letters fill bytes 0 to 262142, so the
    // carriage return is the last byte of that piece and the line feed the first of the next.
    std::string text(Piece - 1, 'a');
    text += "\r\n";
    // Lengths grow by 97, as 0, 97, 194, so the line breaks fall at uneven offsets in the later
    // pieces.
    for (int i = 0; text.size() < 3 * Piece; ++i)
        text += std::string(static_cast<std::size_t>(i * 97 % 70000), 'x') + (i % 3 ? "\r\n" : "\n");
    text += std::string(Piece + 17, 'y') + "\n\n";
    text += "last\r";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("big.txt"), text, error)) << error;
    // The table above vouches for SplitLines, so its result can stand as the expected one for the
    // three readers.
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
    // Each line is copied before the next call, since the view points into a buffer that the
    // reader may refill or move.
    while (reader.Next(line))
        read.emplace_back(line);
    // Next returns false at the end of the file and also after a read error; only Failed tells the
    // two apart.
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
    // The expected lines come from the splitting code itself, so their number is checked by other
    // means: every line built above ends in one carriage return, and both counts must agree.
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
        // Only the byte count matters here. It takes in line breaks and the byte-order mark, so a
        // file of a mark alone gives no line but three bytes.
        while (reader.Next(line)) {
        }
        EXPECT_EQ(reader.BytesRead(), row.text.size());
    }
    std::string error;
    // Taken by index: this is the row with the 0x1A bytes, and a row inserted before it would
    // quietly change what is written below.
    const TextLines marked = rows[5].lines;
    ASSERT_TRUE(WriteTextLines(Path("rules.crd"), marked, error)) << error;
    EXPECT_EQ(Contents(Path("rules.crd")), JoinLines(marked));
}

// Blocks of whole lines hold the lines Next gives, whatever their size:
// blocks smaller than a line, a CR LF pair cut between reads, a file with
// carriage-return line ends (one block at its end), a byte-order mark, and
// lines taken one by one before the blocks.
TEST_F(TextFileOnDisk, BlocksOfLinesHoldTheLinesOfTheReader)
{
    std::string crOnly;
    for (int i = 0; crOnly.size() < (std::size_t{3} << 18); ++i)
        crOnly += "P" + std::to_string(i) + ",100,200,,DESC\r";
    std::string mixed(std::size_t{1} << 18, 'a');
    mixed += "\r\n";
    for (int i = 0; mixed.size() < (std::size_t{3} << 18); ++i)
        mixed += std::string(static_cast<std::size_t>(i * 97 % 70000), 'x') + (i % 3 ? "\r\n" : "\n\n");
    mixed += "last\r";
    const std::string texts[] = {mixed, crOnly, "\xEF\xBB\xBF" "1,2,3\r\n4,5,6", "\xEF\xBB", "", "one\n", "\n\n\r\n"};
    for (const std::string& text : texts) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(Path("blocks.txt"), text, error)) << error;
        // One and seven bytes are less than most lines, so a block must grow to reach a line end.
        // The largest value exceeds each text, so a single block has to hold all that is left.
        for (std::size_t least : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
            // After three calls of Next the reader has already buffered more than it gave out, and
            // the first block must start with exactly that rest. Texts with fewer than three lines
            // end the loop early and must then give no block.
            for (int first : {0, 3}) {
                SCOPED_TRACE(std::to_string(text.size()) + " bytes, blocks of " + std::to_string(least) + ", " +
                             std::to_string(first) + " lines first");
                TextLineReader reader;
                ASSERT_TRUE(reader.Open(Path("blocks.txt"), error)) << error;
                TextLines read;
                std::string_view line;
                for (int k = 0; k < first && reader.Next(line); ++k)
                    read.emplace_back(line);
                std::vector<char> block;
                std::size_t size = 0;
                // The valid bytes are the first size ones; the vector's own length is not relied
                // on, as it may be larger.
                while (reader.NextBlock(block, size, least)) {
                    ASSERT_GT(size, 0U);
                    // Asked only once a block is there, because a long file without line feeds
                    // shows its kind of line end only at the end of the file.
                    const char end = reader.LineEnd();
                    std::string_view rest(block.data(), size);
                    while (!rest.empty()) {
                        std::size_t stop = rest.find(end);
                        std::string_view piece = rest.substr(0, stop);
                        // This also applies to a last piece that no line feed ends, so "last\r" at
                        // the end of the mixed text is read as "last", as SplitLines gives it.
                        if (end == '\n' && !piece.empty() && piece.back() == '\r')
                            piece.remove_suffix(1);
                        read.emplace_back(piece);
                        // The last line may have no end character, and find then returns npos.
                        // Adding 1 to that wraps to 0, which would remove nothing and loop for
                        // ever, so the whole rest is taken instead.
                        rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop + 1);
                    }
                }
                EXPECT_FALSE(reader.Failed());
                EXPECT_EQ(reader.BytesRead(), text.size());
                EXPECT_EQ(read, SplitLines(text));
            }
        }
    }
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
        // Both ends are checked, for empty lines too: the view of the empty line in the last text
        // must still point into contents, not be null.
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
    // Every line gets its own CR LF, the last one included: 5 + 2, 0 + 2 and 1 + 2 make 12 bytes.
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
    // The one entry is the target folder; the file inside it is not counted. A temporary left
    // beside the target would make it two.
    EXPECT_EQ(EntriesInDir(), 1);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(Path("target/keep"), bytes, error));
    EXPECT_EQ(bytes, "precious");

    EXPECT_FALSE(WriteFileAtomically(Path("missing/x.crd"), "data", error));
    EXPECT_FALSE(error.empty());
}

// A received file goes under a name of its own: what is there already, of
// any kind, is never replaced, and nothing but the new file is left.
TEST_F(TextFileOnDisk, ANewFileNeverTakesTheNameOfAnother)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("JOB.FLD"), "my own work", error)) << error;
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(Path("JOB.CRD"))));
    const std::string contents = "Tessal 1.05\r\n" + std::string(300000, 'x') + "\r\n";
    // The rows run in order and build on each other: the last one finds its name taken only
    // because the first has written it.
    const struct {
        std::string name;
        bool written;
        const char* why;
    } rows[] = {
        {"JOB-1.FLD", true, "a free name"},
        {"JOB.FLD", false, "a file's name"},
        {"JOB.CRD", false, "a folder's name"},
        {"JOB-1.FLD", false, "the name just written"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        bool taken = false;
        error.clear();
        EXPECT_EQ(WriteNewFileAtomically(Path(row.name), contents, taken, error), row.written);
        EXPECT_EQ(taken, !row.written);
        EXPECT_EQ(error, row.written ? "" : std::strerror(EEXIST));
    }
    EXPECT_EQ(Contents(Path("JOB-1.FLD")), contents);
    EXPECT_EQ(Contents(Path("JOB.FLD")), "my own work");
    EXPECT_EQ(EntriesInDir(), 3) << "no temporary is left behind";

    // Preset to true so that the call has to clear it. A missing folder is no taken name, and a
    // caller can tell from the flag whether trying another name would help.
    bool taken = true;
    EXPECT_FALSE(WriteNewFileAtomically(Path("missing/JOB.FLD"), contents, taken, error));
    EXPECT_FALSE(taken);
    EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST_F(TextFileOnDisk, StreamedWriteReplacesTheFileWithEveryPieceInOrder)
{
    // Pieces smaller than the writer's buffer, one that overflows it, one of
    // exactly its size, and several times its size.
    constexpr std::size_t Buffer = std::size_t{1} << 18;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("a.txt"), "old", error)) << error;
#if !defined(_WIN32) // Windows keeps no such permissions
    // Set before the writer opens, as the check after the commit expects the mode of the old file
    // on the new one.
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
    // Twelve bytes are already waiting, so this piece brings the total to 262151, 7 more than the
    // buffer holds.
    put(std::string(Buffer - 5, 'b'));
    put("123456789");
    put(std::string(Buffer, 'c'));
    put(std::string(3 * Buffer + 11, 'd'));
    put("");
    put("end\r\n");
    EXPECT_TRUE(writer.Good());
    EXPECT_EQ(Contents(Path("a.txt")), "old") << "nothing replaces the file before the commit";
    ASSERT_TRUE(writer.Commit(error)) << error;
    // Good means that more can be appended, not that the write succeeded, so it turns false after
    // a commit that worked.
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

TEST_F(TextFileOnDisk, ALargeFileFlushedWhileItIsWrittenIsCommittedWholeOrLeftOut)
{
    // Past several of the steps at which the writer hands the file to the
    // disk and flushes it on a thread of its own.
    std::string error;
    std::string expected;
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(Path("big.txt"), error)) << error;
    // No two pieces have the same length, and neighbours differ in letter, so a piece lost,
    // repeated or out of order changes the result. It takes 45 pieces of about 700000 bytes to
    // pass 30 MiB.
    for (int i = 0; expected.size() < (std::size_t{30} << 20); ++i) {
        const std::string piece(std::size_t{700000} + static_cast<std::size_t>(i), static_cast<char>('a' + i % 26));
        writer.Append(piece);
        expected += piece;
    }
    ASSERT_TRUE(writer.Commit(error)) << error;
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 30 MiB.
    EXPECT_TRUE(Contents(Path("big.txt")) == expected);
    {
        // Has a scope of its own because the destructor does the cleaning up, and it must have run
        // before the file and the entries are checked.
        AtomicFileWriter dropped;
        ASSERT_TRUE(dropped.Open(Path("big.txt"), error)) << error;
        dropped.Append(std::string(std::size_t{20} << 20, 'z'));
    }
    EXPECT_TRUE(Contents(Path("big.txt")) == expected) << "a writer dropped while it flushes replaces nothing";
    EXPECT_EQ(EntriesInDir(), 1);
}

TEST_F(TextFileOnDisk, WriterWithoutCommitLeavesEverythingAsItWas)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Path("kept.txt"), "precious", error)) << error;
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(Path("kept.txt"), error)) << error;
        // Four times the writer's buffer, so the writer is dropped after bytes have gone to its
        // temporary, not just while they wait in memory.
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
    // Cleared because the failed commit above left its message here, which would satisfy the check
    // below even if Open gave no reason.
    error.clear();
    EXPECT_FALSE(nowhere.Open(Path("missing/x.txt"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(nowhere.Commit(error));
    EXPECT_EQ(EntriesInDir(), 1);
}


TEST_F(TextFileOnDisk, ReadingAMissingFileOrAFolderFailsWithTheReason)
{
    // Filled beforehand to show that a failed read leaves the caller's lines alone.
    TextLines lines{"untouched"};
    std::string error;
    EXPECT_FALSE(ReadTextLines(Path("nothing.fld"), lines, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadTextLines(dir_, lines, error));
    EXPECT_EQ(lines, TextLines{"untouched"});
}


// Windows' console handler runs on a thread of its own while the program
// goes on: the staging folder goes with what is in it all the same.
TEST_F(TextFileOnDisk, AStagingFolderIsNamedAsTheTemporariesAndGoesWithItsFiles)
{
    std::string error;
    TemporaryFolder staging;
    ASSERT_TRUE(staging.Open(dir_, error)) << error;
    const std::string name = FileNamePart(staging.Path());
    const std::string prefix = ".tessal-" + std::to_string(CurrentProcessId()) + "-";
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    // Six characters follow the process number. The number is what lets a later write see whether
    // the owner of a leftover still runs, so the name must keep this form.
    EXPECT_EQ(name.size(), prefix.size() + 6);
    EXPECT_TRUE(IsFolder(staging.Path()));
    for (const char* file : {"OUT.shp", "OUT.dbf", "OUT.prj"})
        ASSERT_TRUE(WriteFileAtomically(staging.Path() + "/" + file, "part of an export", error)) << error;
    // The staging object is still alive here. Its folder is taken away beneath it, and the object
    // must cope with that when it is opened again below.
    RemoveTemporaryFilesFromThread();
    EXPECT_EQ(EntriesInDir(), 0);

    // Removed as the object goes, when nothing interrupted it.
    {
        TemporaryFolder another;
        ASSERT_TRUE(another.Open(dir_, error)) << error;
        ASSERT_TRUE(WriteFileAtomically(another.Path() + "/OUT.gpkg", "part of an export", error)) << error;
        EXPECT_EQ(EntriesInDir(), 1);
    }
    EXPECT_EQ(EntriesInDir(), 0);
    EXPECT_FALSE(staging.Open(Path("no-such-folder"), error));
    EXPECT_EQ(error, std::strerror(ENOENT));
    // A failed Open also drops the path of the earlier folder, so nobody goes on writing under the
    // old name.
    EXPECT_EQ(staging.Path(), "");
}

// Opening a writer, or a staging folder, removes from the folder it writes
// in what killed writes left there: temporaries of this program's names
// (files, and the folders exports are staged in, with whatever is in them)
// that have been idle for a minute and whose process has ended.
TEST_F(TextFileOnDisk, AWriteRemovesWhatAKilledWriteLeftInItsFolder)
{
    // A process that has ended, its number not reused yet.
    const long long dead = EndedProcessId();
    ASSERT_GT(dead, 0);
    const std::string deadTemp = ".tessal-" + std::to_string(dead) + "-";
    const std::string liveTemp = ".tessal-" + std::to_string(CurrentProcessId()) + "-";
    enum class Kind { File, Folder, FolderOfFiles, FolderWithAFreshFile };
    struct Entry {
        std::string name;
        Kind kind;
        // Tells the age of the entry itself. Files inside a folder get theirs separately, so a
        // folder can be old and still hold a fresh file.
        bool old; // untouched for two minutes
        bool removed;
        const char* why;
    };
    // Removal needs three things at once: a name of the right form, a minute without change, and
    // no running owner. The older form is six characters with no process number, so age alone
    // decides there. "notes" has five characters and "notes.txt" nine, so neither fits, however
    // old they are. For a folder, one fresh file inside is enough to keep it.
    const Entry entries[] = {
        {deadTemp + "aB3xYz", Kind::File, true, true, "a killed write's temporary"},
        {".tessal-Qw12eR", Kind::File, true, true, "the older form of the name"},
        {deadTemp + "fresh1", Kind::File, false, false, "written to within the minute"},
        {liveTemp + "mine01", Kind::File, true, false, "its process still runs"},
        {".tessal-notes.txt", Kind::File, true, false, "not a name of ours"},
        {deadTemp + "stage1", Kind::FolderOfFiles, true, true, "a killed export's staging folder, with its files"},
        {deadTemp + "empty1", Kind::Folder, true, true, "an empty staging folder"},
        {".tessal-Rt56yU", Kind::FolderOfFiles, true, true, "a staging folder of the older form"},
        {deadTemp + "fresh2", Kind::FolderWithAFreshFile, true, false, "a file in it written within the minute"},
        {deadTemp + "fresh3", Kind::Folder, false, false, "made within the minute"},
        {liveTemp + "mine02", Kind::FolderOfFiles, true, false, "its process still runs"},
        {".tessal-notes", Kind::FolderOfFiles, true, false, "a folder not named as ours"},
    };
    namespace fs = std::filesystem;
    const std::function<bool(const std::string&)> writers[] = {
        [](const std::string& folder) {
            std::string error;
            return WriteFileAtomically(folder + "/new.crd", "data", error);
        },
        [](const std::string& folder) {
            TemporaryFolder staging;
            std::string error;
            return staging.Open(folder, error);
        },
    };
    // Each way of writing gets a folder of its own with the full set of entries, since the first
    // would already have removed what the second has to find.
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w == 0 ? "a write" : "a staging folder");
        const std::string folder = Path(w == 0 ? "by-write" : "by-folder");
        ASSERT_TRUE(fs::create_directory(fs::u8path(folder)));
        for (const Entry& e : entries) {
            const std::string path = folder + "/" + e.name;
            if (e.kind == Kind::File) {
                ASSERT_TRUE(std::ofstream(fs::u8path(path)).good());
            } else {
                ASSERT_TRUE(fs::create_directory(fs::u8path(path)));
                for (const char* name : {"OUT.shp", "OUT.dbf"}) {
                    if (e.kind == Kind::Folder)
                        break;
                    // The stream is a temporary that closes at the end of this statement. It has
                    // to, because bytes flushed after MakeOlder would make the file look new
                    // again.
                    ASSERT_TRUE(std::ofstream(fs::u8path(path + "/" + name)) << "part of an export");
                    // The fifth character tells the two names apart: 's' in OUT.shp, 'd' in
                    // OUT.dbf. Only OUT.dbf stays fresh.
                    const bool fresh = e.kind == Kind::FolderWithAFreshFile && name[4] == 'd';
                    if (!fresh) {
                        ASSERT_TRUE(MakeOlder(path + "/" + name, std::chrono::minutes(2)));
                    }
                }
            }
            // Done last, because creating files in a folder renews the folder's own time and would
            // undo an earlier change.
            if (e.old) {
                ASSERT_TRUE(MakeOlder(path, std::chrono::minutes(2))) << e.name;
            }
        }
        ASSERT_TRUE(writers[w](folder));
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.why);
            EXPECT_EQ(!fs::exists(fs::u8path(folder + "/" + e.name)), e.removed);
        }
    }
}

} // namespace
