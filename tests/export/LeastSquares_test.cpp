/*
 * Exercises the least squares export from field records to finished text, together with the file
 * naming and angle helpers it is used with. Small builders put together expected distance and
 * direction lines column by column, so a case can state its result as labels and numbers. The
 * cases sit in tables; a loop runs the rows, and the row's description is traced so that a failure
 * names it. Whole outputs are compared with fixture files, while single rules are checked on short
 * record lists behind a header line. Messages are caught by a recorder that has to exist before
 * the call under test, because it is not passed in.
 */
#include "export/LeastSquares.h"

#include "records/TextFile.h"
#include "support/MessageRecorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace {

// TESSAL_FIXTURES has to be defined by the build as a string naming the fixture folder; the slash
// is added here.
std::string Fixture(const std::string& name) { return std::string(TESSAL_FIXTURES) + "/" + name; }

std::string ReadBytes(const std::string& path)
{
    std::string contents;
    std::string error;
    // A failed read is reported without stopping the test, so the caller goes on to compare
    // whatever is in contents. The path and reason printed here explain the mismatch that may
    // follow.
    EXPECT_TRUE(ReadFileBytes(path, contents, error)) << path << ": " << error;
    return contents;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> FieldFile(std::vector<std::string> records)
{
    records.insert(records.begin(), "Tessal 1.05");
    return records;
}

// The lines between the header and the fixed lines at the end: the distance
// block, then the direction block.
std::vector<std::string> BlockLines(const std::string& text, LeastSquaresLayout layout)
{
    TextLines lines = SplitLines(text);
    // The 3-D layout ends in three fixed lines and the 2-D layout in two. If the writer's closing
    // lines change in number, this must change too, or block lines are lost or fixed lines are
    // taken for observations.
    const std::size_t tail = layout == LeastSquaresLayout::Ls3D ? 3 : 2;
    // Text too short to hold the header and the tail would put the start of the range below past
    // its end. Returning no lines makes the comparison fail in the ordinary way instead.
    if (lines.size() < 1 + tail)
        return {};
    return std::vector<std::string>(lines.begin() + 1, lines.end() - static_cast<std::ptrdiff_t>(tail));
}

// The text may not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count. Labels that the export cuts must therefore be given here already cut.
std::string Pad(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// A 2-D distance line and a direction line, assembled from their columns.
std::string Dist2D(const std::string& from, const std::string& to, const std::string& number, char flag)
{
    // The number is set to the right in 13 columns, but a longer one gets no padding and pushes
    // the flag along. The 1e20 case needs this, as its number takes 25 characters.
    const std::string padding(number.size() < 13 ? 13 - number.size() : 0, ' ');
    return " " + Pad(from, 25) + " " + Pad(to, 25) + " " + padding + number + "    " + flag;
}

std::string Dist3D(const std::string& from, const std::string& to, const std::string& slope, const std::string& zenith,
                   const std::string& hi, const std::string& th, char flag)
{
    // Sets a value to the right of its column. As with Pad, a value wider than the column would
    // wrap the count, so this is for values that fit.
    auto right = [](const std::string& s, std::size_t w) { return std::string(w - s.size(), ' ') + s; };
    // The zenith goes in as given, so callers must pass it already in the twelve-character form,
    // such as " 90  0  0.00". Labels have 16 columns here, against 25 in the 2-D line and 18 in a
    // direction line.
    return " " + Pad(from, 16) + " " + Pad(to, 16) + " " + right(slope, 10) + " " + zenith + " " + right(hi, 8) + " " +
           right(th, 8) + " " + flag;
}

std::string Dir(const std::string& bs, const std::string& occ, const std::string& shot, const std::string& angle, char flag)
{
    return " " + Pad(bs, 18) + " " + Pad(occ, 18) + " " + Pad(shot, 18) + " " + angle + " " + flag;
}

// A block without observations still holds one line, with 0 for labels and value and the flag 1
// that a last line carries. Cases with angle-only shots expect it in place of distances.
const std::string kNoDistance2D = " 0                           0                                 0.000    1";
const std::string kNoDirection = " 0                  0                  0                    0  0  0.00 1";

TEST(LeastSquaresFile, WholeFilesComeOutByteForByte)
{
    struct Row {
        const char* why;
        const char* field;
        LeastSquaresLayout layout;
        const char* expected;
    };
    const Row rows[] = {
        {"setup, backsight, shots with and without offset, X-marked and angle-only shots, 2-D", "lsa_example.FLD",
         LeastSquaresLayout::Lsa2D, "lsa_example.LSA"},
        {"the same file in 3-D", "lsa_example.FLD", LeastSquaresLayout::Ls3D, "lsa_example.LS3"},
        {"every observation X-marked, notes and blank lines: placeholders, 2-D", "lsa_all_xmarked.FLD",
         LeastSquaresLayout::Lsa2D, "lsa_all_xmarked.LSA"},
        {"placeholders in 3-D", "lsa_all_xmarked.FLD", LeastSquaresLayout::Ls3D, "lsa_all_xmarked.LS3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new folder for each row keeps one row's output from being mistaken for another's.
        TempFolder folder;
        TextLines lines;
        std::string error;
        ASSERT_TRUE(ReadTextLines(Fixture(row.field), lines, error)) << error;
        // The lines as views into the file's text, as the command line holds them.
        std::string contents;
        TextLineViews views;
        ASSERT_TRUE(ReadTextLineViews(Fixture(row.field), contents, views, error)) << error;
        const std::string expected = ReadBytes(Fixture(row.expected));
        // Both overloads must give the same bytes. The second pass writes over the file left by
        // the first, so replacing an existing export is covered as well.
        for (bool asViews : {false, true}) {
            SCOPED_TRACE(asViews ? "from views" : "from lines");
            // Made anew for each pass, so the count of one below refers to a single export.
            MessageRecorder recorder;
            const std::string out = folder.File("OUT.TXT");
            EXPECT_TRUE(asViews ? WriteLeastSquaresFile(views, row.layout, out)
                                : WriteLeastSquaresFile(lines, row.layout, out));
            EXPECT_EQ(ReadBytes(out), expected);
            // This has to stop the test when it fails, since the next lines index the first
            // message.
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].kind, MessageKind::Information);
            EXPECT_EQ(recorder.messages[0].text, "Conversion Complete!");
        }
        std::string text;
        // The text built in memory must equal the file, which shows that writing adds nothing and
        // translates no line ends.
        ASSERT_TRUE(BuildLeastSquaresText(lines, row.layout, text));
        EXPECT_EQ(text, expected);
    }
}

TEST(LeastSquaresFile, ObservationLines)
{
    struct Row {
        const char* why;
        LeastSquaresLayout layout;
        std::vector<std::string> records;
        // The blocks are joined without a separator. The flag is '1' on the last line of a block
        // and '0' on those before it, so adding an observation to a case also means changing the
        // flag of the line that used to be last.
        std::vector<std::string> expected; // distance block, then direction block
    };
    const auto L2 = LeastSquaresLayout::Lsa2D;
    const auto L3 = LeastSquaresLayout::Ls3D;
    // At 26 letters it is longer than any label column of the 3-D layout: a distance line keeps A
    // to P, a direction line A to R.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Directions are the shot reading less the backsight reading, brought into a turn: 10 - 350 =
    // -340, which becomes 20. A side offset works on the horizontal distance: 100 with 100 to the
    // right gives 141.421 and turns 45 degrees, so 10 becomes 55, and to the left 325. In 3-D,
    // slope 100 at zenith 95 is 99.619 across and 8.716 down; 10 to the left makes it 100.120
    // across, hence slope 100.499 and zenith 94 58 30.45. A back offset of 15 on 9.848 leaves
    // -5.152 across, which is why that zenith passes 180.
    const Row rows[] = {
        {"second-face zenith angles give positive horizontal distances", L2,
         {"OC,A,,B,,,1.5", "BS,0.0000,100.00,270.0000", "FS,P,20.0000,100.00,265.0000"},
         {Dist2D("A", "B", "100.000", '0'), Dist2D("A", "P", "99.619", '1'), Dir("B", "A", "P", " 20  0  0.00", '1')}},
        {"a negative difference of readings is brought into 0..360; angle-only backsight", L2,
         {"OC,A,,B", "BS,350.0000", "FS,P,10.0000"},
         {kNoDistance2D, Dir("B", "A", "P", " 20  0  0.00", '1')}},
        {"a shot before any backsight reads from 0; a new setup forgets the old backsight", L2,
         {"OC,A,,B", "FS,P1,45.3000", "BS,10.0000", "FS,P2,20.0000", "OC,C,,D", "S,P3,20.0000"},
         {kNoDistance2D, Dir("B", "A", "P1", " 45 30  0.00", '0'), Dir("B", "A", "P2", " 10  0  0.00", '0'),
          Dir("D", "C", "P3", " 20  0  0.00", '1')}},
        {"an X-marked backsight neither sets the reading nor gives a distance", L2,
         {"OC,A,,B", "BS,10.0000,50.00,90.0000", "xBS,30.0000,60.00,90.0000", "FS,P,40.0000"},
         {Dist2D("A", "B", "50.000", '1'), Dir("B", "A", "P", " 30  0  0.00", '1')}},
        {"a shot before any setup has empty setup labels", L2, {"FS,P,45.0000,10,90"},
         {Dist2D("", "P", "10.000", '1'), Dir("", "", "P", " 45  0  0.00", '1')}},
        {"a direction of exactly 0", L2, {"OC,A,,B", "BS,15.0000", "FS,P,15.0000"},
         {kNoDistance2D, Dir("B", "A", "P", "  0  0  0.00", '1')}},
        {"back and front offsets shorten and lengthen, and do not turn", L2,
         {"OC,A,,B", "FS,P1,10.0000,100,90,,B,2.5", "FS,P2,10.0000,100,90,,F,2.5"},
         {Dist2D("A", "P1", "97.500", '0'), Dist2D("A", "P2", "102.500", '1'), Dir("B", "A", "P1", " 10  0  0.00", '0'),
          Dir("B", "A", "P2", " 10  0  0.00", '1')}},
        {"side offsets lengthen and turn right or left", L2,
         {"OC,A,,B", "FS,P1,10.0000,100,90,,R,100", "FS,P2,10.0000,100,90,,L,100"},
         {Dist2D("A", "P1", "141.421", '0'), Dist2D("A", "P2", "141.421", '1'), Dir("B", "A", "P1", " 55  0  0.00", '0'),
          Dir("B", "A", "P2", "325  0  0.00", '1')}},
        {"a side offset on a shot of no length points square to that side", L2,
         {"OC,A,,B", "FS,P1,30.0000,0,90.0000,,L,2.0", "FS,P2,30.0000,0,90.0000,,R,2.0"},
         {Dist2D("A", "P1", "2.000", '0'), Dist2D("A", "P2", "2.000", '1'), Dir("B", "A", "P1", "300  0  0.00", '0'),
          Dir("B", "A", "P2", "120  0  0.00", '1')}},
        {"labels are cut to their columns", L3, {"OC," + alphabet + ",,B,,,1.5", "BS,0,10,90", "FS," + alphabet + ",5,20,90"},
         {Dist3D("ABCDEFGHIJKLMNOP", "B", "10.000", " 90  0  0.00", "1.500", "0.000", '0'),
          Dist3D("ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", "20.000", " 90  0  0.00", "1.500", "0.000", '1'),
          Dir("B", "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR", "  5  0  0.00", '1')}},
        {"absent instrument and target heights are written as 0", L3, {"OC,A,,B", "FS,P,0,12.5,80.1530"},
         {Dist3D("A", "P", "12.500", " 80 15 30.00", "0.000", "0.000", '1'), Dir("B", "A", "P", "  0  0  0.00", '1')}},
        {"a falling offset shot takes the true zenith of the corrected line, over 90", L3,
         {"OC,A,,B,,,1.5", "FS,P,0,100,95.0000,1.2,L,10"},
         {Dist3D("A", "P", "100.499", " 94 58 30.45", "1.500", "1.200", '1'), Dir("B", "A", "P", "354 16  3.86", '1')}},
        {"a level offset shot keeps 90 and adds the offset", L3, {"OC,A,,B", "FS,P,0,100,90.0000,,F,5"},
         {Dist3D("A", "P", "105.000", " 90  0  0.00", "0.000", "0.000", '1'), Dir("B", "A", "P", "  0  0  0.00", '1')}},
        {"a side offset on a shot of no length is level, a back one lies behind", L3,
         {"OC,A,,B", "FS,P1,30.0000,0,90.0000,,L,2.0", "FS,P2,30.0000,0,90.0000,,B,2.0"},
         {Dist3D("A", "P1", "2.000", " 90  0  0.00", "0.000", "0.000", '0'),
          Dist3D("A", "P2", "2.000", "270  0  0.00", "0.000", "0.000", '1'), Dir("B", "A", "P1", "300  0  0.00", '0'),
          Dir("B", "A", "P2", " 30  0  0.00", '1')}},
        {"a back offset past the instrument on a rising shot gives a whole angle, not mixed d.mmss", L3,
         {"OC,A,,B", "FS,P,0,10,80.0000,,B,15"},
         {Dist3D("A", "P", "5.437", "288 37 35.95", "0.000", "0.000", '1'), Dir("B", "A", "P", "  0  0  0.00", '1')}},
        {"a back offset longer than the distance is negative; rounded to zero it has no sign", L2,
         {"OC,A,,B", "FS,P1,0,10,90,,B,12", "FS,P2,0,10,90,,B,10.0001"},
         {Dist2D("A", "P1", "-2.000", '0'), Dist2D("A", "P2", "0.000", '1'), Dir("B", "A", "P1", "  0  0  0.00", '0'),
          Dir("B", "A", "P2", "  0  0  0.00", '1')}},
        {"a number wider than its column is written whole", L2, {"OC,A,,B", "FS,P,0,1e20,90"},
         {Dist2D("A", "P", "100000000000000000000.000", '1'), Dir("B", "A", "P", "  0  0  0.00", '1')}},
        {"a runaway reading is reduced by whole turns", L2, {"OC,A,,B", "FS,P,1e20"},
         {kNoDistance2D, Dir("B", "A", "P", "280  0  0.00", '1')}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        MessageRecorder recorder;
        std::string text;
        ASSERT_TRUE(BuildLeastSquaresText(FieldFile(row.records), row.layout, text));
        // Comparing whole lists also catches a surplus, missing or misplaced line, such as a
        // direction written for a backsight.
        EXPECT_EQ(BlockLines(text, row.layout), row.expected);
        // Building the text is silent on success; "Conversion Complete!" is expected from the call
        // that writes the file.
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST(LeastSquaresFile, FailuresWriteNothing)
{
    struct Row {
        const char* why;
        std::vector<std::string> records;
        bool missingFolder;
        std::string message;
    };
    const Row rows[] = {
        {"a line that does not parse stops the export with the parser's message", {"OC,A,,B", "FS,P,10,5,x"}, false,
         "Error at line 3\n\rInvalid zenith angle!"},
        {"a distance beyond the range of numbers", {"OC,A,,B", "FS,P,0,1e308,90,,F,1.7e308"}, false,
         "Error at line 3\n\rValue out of range!"},
        {"the file cannot be created", {"OC,A,,B", "FS,P,10,5,90"}, true, "File Error"},
        {"a conversion failure is told rather than a file that could not have been written either",
         {"OC,A,,B", "FS,P,0,1e308,90,,F,1.7e308"}, true, "Error at line 3\n\rValue out of range!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempFolder folder;
        // The subfolder is not created, so the output cannot be opened there.
        const std::string out = row.missingFolder ? folder.File("missing/OUT.LSA") : folder.File("OUT.LSA");
        // An earlier export is put in place first, so the test can tell an untouched file from one
        // that was emptied or partly written.
        const std::string old = "the old export\r\n";
        if (!row.missingFolder) {
            std::string error;
            ASSERT_TRUE(WriteFileAtomically(out, old, error)) << error;
        }
        const std::vector<std::string> lines = FieldFile(row.records);
        // These views refer to the strings in lines, which must outlive them and not be changed.
        const std::vector<std::string_view> views(lines.begin(), lines.end());
        for (bool asViews : {false, true}) {
            SCOPED_TRACE(asViews ? "from views" : "from lines");
            MessageRecorder recorder;
            EXPECT_FALSE(asViews ? WriteLeastSquaresFile(views, LeastSquaresLayout::Lsa2D, out)
                                 : WriteLeastSquaresFile(lines, LeastSquaresLayout::Lsa2D, out));
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(recorder.messages[0].text, row.message);
            if (row.missingFolder)
                EXPECT_FALSE(Exists(out));
            else
                EXPECT_EQ(ReadBytes(out), old);
            // The one permitted entry is the old export. A temporary file left after a failure
            // would raise the count even though the export itself is intact.
            EXPECT_EQ(folder.Entries(), row.missingFolder ? 0 : 1) << "no temporary is left behind";
        }
    }
}

// Collects what a sink is given.
class CollectingSink final : public TextSink {
public:
    using TextSink::Append;
    // Declaring Append here hides the base class's functions of that name, so the using line
    // brings them back for calls on this type. Pieces are joined in the order they arrive, and the
    // size is explicit, so they need no terminating zero.
    void Append(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

TEST(LeastSquaresFile, CheckAndConversionInOneReadingSayWhatEachWouldSay)
{
    struct Row {
        const char* why;
        std::string fileName;
        // Complete documents, header included, unlike the records of the other tables: the empty
        // document and the project need a different beginning.
        std::vector<std::string> lines;
        bool converts;
        // The full list in order; an empty one demands silence.
        std::vector<std::string> messages;
    };
    const std::string header = "Tessal 1.05";
    const Row rows[] = {
        {"a value out of range before a line the check refuses: only the check speaks", "A.FLD",
         {header, "OC,A,,B", "FS,P,0,1e308,90,,F,1.7e308", "FS,Q,1,2,x"}, false,
         {"Error at line 4\n\rInvalid zenith angle!"}},
        {"a value out of range in a file that passes the check: told after it", "A.FLD",
         {header, "OC,A,,B", "FS,P,0,1e308,90,,F,1.7e308", "FS,Q,1,2,90"}, false,
         {"Error at line 3\n\rValue out of range!"}},
        {"a setup followed by a note", "A.FLD", {header, "OCC,A,,B", "NT,hello", "FS,P,1,2,90"}, false,
         {"Error at line 2"}},
        {"a project passes its check, and its lines are then no field lines", "A.PRJ",
         {"JOB", "OC,A,,B", "something else"}, false, {"Error at line 3\n\rInvalid data type!"}},
        {"an empty document", "A.FLD", {}, false, {"No data to send!"}},
        {"lines with spaces around them", "A.FLD", {header, "  OC,A,,B  ", " BS,0,10,90 ", "FS , P1 , 10 , 20 , 90 , 1.5 , L , 2 "},
         true, {}},
        {"blank lines only: the placeholders", "A.FLD", {header, "", "   "}, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::vector<std::string_view> views(row.lines.begin(), row.lines.end());
        MessageRecorder recorder;
        CollectingSink sink;
        EXPECT_EQ(CheckAndBuildLeastSquaresText(row.fileName, views, LeastSquaresLayout::Ls3D, sink), row.converts);
        EXPECT_EQ(recorder.Texts(), row.messages);
        // What the sink holds after a failure is not compared, so a caller may not rely on it
        // being empty.
        if (row.converts) {
            // The same text as the conversion alone, of the lines without
            // their surrounding spaces.
            std::vector<std::string> trimmed;
            for (const std::string& line : row.lines) {
                const std::size_t first = line.find_first_not_of(' ');
                // For "  OC,A,,B  " the first character is at 2 and the last at 8, so 8 - 2 + 1 =
                // 7 characters are kept. A line of spaces has no first character and becomes empty
                // rather than being cut at npos. Spaces around the commas stay, so both
                // conversions have to cope with those themselves.
                trimmed.push_back(first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(' ') - first + 1));
            }
            std::string text;
            ASSERT_TRUE(BuildLeastSquaresText(trimmed, LeastSquaresLayout::Ls3D, text));
            EXPECT_EQ(sink.text, text);
        }
    }

    // The examples, whole.
    for (const auto& [field, layout, expected] :
         {std::tuple{"lsa_example.FLD", LeastSquaresLayout::Lsa2D, "lsa_example.LSA"},
          std::tuple{"lsa_example.FLD", LeastSquaresLayout::Ls3D, "lsa_example.LS3"},
          std::tuple{"lsa_all_xmarked.FLD", LeastSquaresLayout::Ls3D, "lsa_all_xmarked.LS3"}}) {
        SCOPED_TRACE(expected);
        std::string contents;
        TextLineViews lines;
        std::string error;
        ASSERT_TRUE(ReadTextLineViews(Fixture(field), contents, lines, error)) << error;
        MessageRecorder recorder;
        CollectingSink sink;
        // The bare fixture name is passed as the document's name, while the lines come from the
        // full path opened above.
        EXPECT_TRUE(CheckAndBuildLeastSquaresText(field, lines, layout, sink));
        EXPECT_EQ(sink.text, ReadBytes(Fixture(expected)));
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST(LeastSquaresFileName, KeepsTheNameUpToItsFirstPoint)
{
    struct Row {
        const char* input;
        LeastSquaresLayout layout;
        const char* expected;
    };
    // The folder is dropped before the point is looked for, with either kind of slash, so the
    // point in jobs.2024 does not count. A.B.FLD is cut at its first point and gives A.LSA. A name
    // without a point keeps nothing of itself: the result is the bare extension, without a point
    // in front.
    const Row rows[] = {
        {"NONAME1.FLD", LeastSquaresLayout::Lsa2D, "NONAME1.LSA"},
        {"A.B.FLD", LeastSquaresLayout::Lsa2D, "A.LSA"},
        {"NOPOINT", LeastSquaresLayout::Lsa2D, "LSA"},
        {"NOPOINT", LeastSquaresLayout::Ls3D, "LS3"},
        {"/home/jobs/SITE.FLD", LeastSquaresLayout::Ls3D, "SITE.LS3"},
        {"/home/jobs.2024/SITE", LeastSquaresLayout::Lsa2D, "LSA"},
        {"C:\\JOBS\\SITE.FLD", LeastSquaresLayout::Lsa2D, "SITE.LSA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(LeastSquaresFileName(row.input, row.layout), row.expected);
    }
}

// Both conversions carry small nudges (1e-8 and 1e-6) against values that sit
// just under a whole minute, so they are compared within a few thousandths of
// a second.
TEST(AngleConversion, DmsAndDegreesBothWays)
{
    struct Row {
        double dms;
        double degrees;
        const char* why;
    };
    // The packed form puts minutes in the first two decimals and seconds in the next two: 10.3 is
    // 10 degrees 30 minutes, or 10.5 degrees. The sign belongs to the whole angle, so -45.3 is
    // -45.5 and not -44.5.
    const Row rows[] = {
        {10.3, 10.5, "thirty minutes"},
        {-45.3, -45.5, "the sign is kept in front"},
        {0.0001, 1.0 / 3600, "one second"},
        {10.595999, 10 + 59.0 / 60 + 59.99 / 3600, "just under eleven degrees"},
        {359.5959, 359 + 59.0 / 60 + 59.0 / 3600, "just under a full turn"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_NEAR(DmsToDegrees(row.dms), row.degrees, 0.005 / 3600);
        // The same 0.005 of a second needs another scale here: a second is 0.0001 in packed form,
        // but 1/3600 in degrees.
        EXPECT_NEAR(DegreesToDms(row.degrees), row.dms, 0.005 / 10000);
    }
    // 75 minutes are taken as they stand: 10 + 75 / 60 = 11.25.
    EXPECT_NEAR(DmsToDegrees(10.75), 11.25, 0.005 / 3600) << "minutes past 59 are not range-checked";
}

TEST(AngleConversion, Normalize360ByWholeTurns)
{
    struct Row {
        double input;
        double expected;
        const char* why;
    };
    // Both 0 and 360 can come out, so callers may not assume a result below 360. For 1e20 the
    // remainder is 280, and for -1e20 it is 360 - 280 = 80. Taking off 360 at a time would not get
    // there, because at that size a double does not change when 360 is subtracted.
    const Row rows[] = {
        {-10, 350, "negative"},
        {370, 10, "past a turn"},
        {360, 360, "a full turn stays"},
        {720, 360, "positive whole turns end on 360"},
        {-360, 0, "negative whole turns end on 0"},
        {0, 0, "zero"},
        {1e20, 280, "far too large: reduced at once, not turn by turn"},
        {-1e20, 80, "far too small"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_DOUBLE_EQ(Normalize360(row.input), row.expected);
    }
    // Infinity has no remainder, so it is expected back as it is; the call must return rather than
    // keep reducing.
    EXPECT_TRUE(std::isinf(Normalize360(HUGE_VAL)));
}

TEST(AngleConversion, DmsTextColumns)
{
    struct Row {
        double dms;
        const char* expected;
        const char* why;
    };
    // Turns are added in degrees, not in packed form: -10.3 is -10.5 degrees, which gives 349.5
    // and so 349 30. Adding 360 to the packed number would give 349.7, which reads as 70 minutes.
    // Seconds are rounded to two places last, so 59.996 prints as 60.00 while the minutes stay 59.
    // Not-a-number fills the columns with blanks, which keeps the line's later columns in place.
    const Row rows[] = {
        {45.3, " 45 30  0.00", "minutes padded with a space"},
        {120.053, "120  5 30.00", "single-digit minutes"},
        {0, "  0  0  0.00", "zero"},
        {360, "360  0  0.00", "a full turn stays 360"},
        {370.3, " 10 30  0.00", "past a turn"},
        {10.595999, " 10 59 59.99", "just under a minute"},
        {10.5959996, " 10 59 60.00", "seconds that round to 60 do not carry"},
        {-10.3, "349 30  0.00", "a negative angle is brought round as an angle"},
        {std::nan(""), "            ", "not a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(DmsText(row.dms), row.expected);
    }
}

} // namespace
