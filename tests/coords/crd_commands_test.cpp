/*
 * Runs the commands that turn text into a list of points and back, and compares return values,
 * lists and the exact wording of messages. The readers answer 0 for success, the number of the bad
 * line counted from 1, or -1 when a file cannot be read. Points live in the fixture's engine and
 * messages gather in its recorder, so loops over a table of rows clear the recorder before the
 * next row runs. Where an engine is filled with a stray point or a result with stale values
 * beforehand, the test shows that the command replaces what was there.
 */
#include "coords/CrdCommands.h"

#include "support/MessageRecorder.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// GoogleTest builds a fresh fixture for each test, so the engine and recorder start empty there,
// but the rows looped over inside one test share them.
class CrdCommandsTest : public ::testing::Test {
protected:
    // The settings belong to the type and not to an object, so a fresh fixture does not undo a
    // change to them. Without the reset, one test's outcome could depend on which tests ran before
    // it.
    void SetUp() override { ValueTypes::HAngle::ResetSettings(); }
    // No test hands the recorder to a command, yet the messages arrive in it. It must therefore be
    // alive whenever a command runs, which being a fixture member ensures.
    MessageRecorder recorder;
    CCrdEngine engine;
};

TEST_F(CrdCommandsTest, RebuildReadsEveryNonEmptyLine)
{
    struct Row {
        TextLines lines;
        int result;
        std::size_t points;
        Texts messages;
        const char* why;
    };
    const Row rows[] = {
        {{"A,1,2", "", "B,3,4"}, 0, 2, {}, "empty lines are skipped"},
        {{}, 0, 0, {}, "no lines"},
        {{"A,1,2", "C,1", "D,5,6"}, 2, 0, {"Error at line 2\n\rno easting: the line has 2 fields"}, "the first bad line, counted from 1"},
        {{"A,1,2", "", " "}, 3, 0, {"Error at line 3\n\rthe line holds only blanks"}, "a line of blanks is read, and fails"},
        {{"A,1,2", "A,3,4"}, 0, 2, {"Duplicate points!\n\rA: lines 1, 2"}, "duplicates warn and are kept"},
        {{"A,1,2", "A,3,4", "x"}, 3, 0, {"Error at line 3\n\rno northing: the line has 1 field"}, "a bad line is reported before duplicates"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        recorder.Clear();
        // This point must vanish in the rebuild. With no lines to read the size is expected to be
        // 0, and it would be 1 if the rebuild added to the old list.
        engine.AddLine("OLD,0,0");
        EXPECT_EQ(RebuildPointList(engine, row.lines), row.result);
        EXPECT_EQ(engine.size(), row.points);
        EXPECT_EQ(recorder.Texts(), row.messages);
        if (!row.messages.empty()) {
            // A result of 0 with a message means that the points were kept and the user was only
            // warned; a line number goes with an error.
            EXPECT_EQ(recorder.messages[0].kind, row.result ? MessageKind::Error : MessageKind::Warning);
        }
    }
}

TEST_F(CrdCommandsTest, APointThatIsNotFiniteIsNamedByItsLine)
{
    // Empty lines are not points but count as lines.
    const TextLines lines = {"", "A,1,2,3", "", "", "B,3,4", "C,5,6,7", "", "D,7,8"};
    PointLines pointLines;
    pointLines.NotePassedLine(); // left from an earlier rebuild
    ASSERT_EQ(RebuildPointList(engine, lines, &pointLines), 0);
    const std::size_t expected[] = {2, 5, 6, 8};
    for (std::size_t i = 0; i < engine.size(); ++i)
        EXPECT_EQ(pointLines.LineOf(i), expected[i]) << engine.points[i].pointId;
    EXPECT_EQ(CheckPointsFinite(engine, pointLines), 0);

    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::size_t point;
        double SurveyPoint::*value;
        double bad;
        int line;
    } rows[] = {
        {1, &SurveyPoint::northing, inf, 5},
        {2, &SurveyPoint::easting, -inf, 6},
        {3, &SurveyPoint::northing, std::nan(""), 8},
        {2, &SurveyPoint::elevation, inf, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // The list is read again on each pass because the last pass left a value that is not
        // finite in it, and that older one could be reported in place of the new one.
        ASSERT_EQ(RebuildPointList(engine, lines, &pointLines), 0);
        engine.points[row.point].*row.value = row.bad;
        recorder.Clear();
        EXPECT_EQ(CheckPointsFinite(engine, pointLines), row.line);
        EXPECT_EQ(recorder.Texts(), Texts{"Error at line " + std::to_string(row.line) + "\n\rValue out of range!"});
    }
    // An elevation that is absent is not looked at.
    ASSERT_EQ(RebuildPointList(engine, lines, &pointLines), 0);
    // B came from "B,3,4" and has no elevation. Writing the number alone leaves hasElevation
    // false, and the check goes by that flag.
    engine.points[1].elevation = inf;
    EXPECT_FALSE(engine.points[1].hasElevation);
    EXPECT_EQ(CheckPointsFinite(engine, pointLines), 0);
}

TEST_F(CrdCommandsTest, LineViewsSplitLikeTextLines)
{
    // The texts cover no text at all, a missing last line break, both kinds of line end, empty
    // lines and carriage returns without a line feed. The expected lines are not written out: the
    // two ways of splitting need only agree.
    for (const std::string text : {"", "a", "a\r\nb\r\n", "a\n\nb", "\r\n", "a\rb\r\r\n", "x\n"}) {
        SCOPED_TRACE(text);
        LineViews views = SplitLineViews(text);
        TextLines lines = SplitLines(text);
        EXPECT_EQ(TextLines(views.begin(), views.end()), lines);
    }
    CCrdEngine fromViews;
    std::string text = "A,1,2\r\n\r\nB,x,2\r\n";
    EXPECT_EQ(RebuildPointList(fromViews, SplitLineViews(text)), 3);
    EXPECT_EQ(RebuildPointListFromText(fromViews, text), 3);
    EXPECT_EQ(RebuildPointListFromText(fromViews, "A,1,2\n\nB,3,4"), 0);
    EXPECT_EQ(fromViews.size(), 2u) << "a last line without a line break is read";
    // The first carriage return has no line feed after it and stays in the description. The second
    // belongs to the line end and is taken off, which leaves x, a carriage return and y.
    EXPECT_EQ(RebuildPointListFromText(fromViews, "A,1,2,3,x\ry\r\n"), 0);
    ASSERT_EQ(fromViews.size(), 1u) << "a lone carriage return splits no line";
    EXPECT_EQ(fromViews.points[0].description, "x\ry");
}

// A folder of its own for files read by the rebuild.
class CrdFileTest : public CrdCommandsTest {
protected:
    // This replaces the fixture's own SetUp, so the base version has to be called by hand or the
    // angle settings would not be reset. A failed assertion here keeps the test body from running
    // without a folder.
    void SetUp() override
    {
        CrdCommandsTest::SetUp();
        ASSERT_TRUE(folder_.Ok());
    }
    // Returns the path so that a call can stand as an argument of the reader. The check is an
    // EXPECT because ASSERT works only in functions that return nothing. Giving the same name
    // again replaces the file, which the rows that share IN.CRD rely on.
    std::string Put(const std::string& name, const std::string& text)
    {
        std::string path = folder_.File(name);
        std::string error;
        EXPECT_TRUE(WriteFileAtomically(path, text, error)) << error;
        return path;
    }
    TempFolder folder_{"tessal-crdfile"};
    // Bound from folder_, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string& dir_ = folder_.Path();
};

TEST_F(CrdFileTest, RebuildFromAFileReadsItLineByLine)
{
    // Long lines first and short ones after, so that the room estimated from
    // the first lines falls short and the list must grow on the way; the file
    // spans several of the reader's pieces.
    std::string text;
    // A long line takes about 170 bytes and a short one about 12. The text is close to 980,000
    // bytes, so going by the first lines it would hold fewer than 6,000 points, while 43,000 come.
    const int longLines = 3000;
    const int shortLines = 40000;
    for (int i = 0; i < longLines; ++i)
        text += "L" + std::to_string(i) + ",1.5,2.5,3.5," + std::string(150, 'd') + "\r\n";
    for (int i = 0; i < shortLines; ++i)
        text += "S" + std::to_string(i) + ",1,2\r\n";
    struct Row {
        std::string text;
        int result;
        std::size_t points;
        Texts messages;
        const char* why;
    };
    const Row rows[] = {
        {text, 0, longLines + shortLines, {}, "every line, however many the first lines suggested"},
        {text + "\r\nS0,5,5", 0, longLines + shortLines + 1, {"Duplicate points!\n\rS0: lines 3001, 43002"}, "duplicates warn once read"},
        {text + "S,x,1\r\n", longLines + shortLines + 1, 0, {"Error at line 43001\n\rnorthing: \"x\" is not a number"}, "a bad line in a late piece"},
        {"A,1,2\n\n  B , 3 , 4", 0, 2, {}, "bare line feeds, an empty line, no final break"},
        {"", 0, 0, {}, "an empty file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        recorder.Clear();
        engine.AddLine("OLD,0,0");
        std::string error;
        EXPECT_EQ(RebuildPointListFromFile(engine, Put("IN.CRD", row.text), error), row.result);
        EXPECT_EQ(engine.size(), row.points);
        EXPECT_EQ(recorder.Texts(), row.messages);
    }
    std::string error;
    ASSERT_EQ(RebuildPointListFromFile(engine, Put("IN.CRD", text), error), 0);
    // Index 2999 is the last long line and the back of the list the last short one, so both sides
    // of the change in length are looked at.
    EXPECT_EQ(engine.points[longLines - 1].pointId, "L2999");
    EXPECT_EQ(engine.points[longLines - 1].description, std::string(150, 'd'));
    EXPECT_EQ(engine.points.back().pointId, "S39999");
    EXPECT_EQ(engine.points.back().easting, 2.0);
}

TEST_F(CrdFileTest, RebuildFromAFileThatCannotBeReadSaysWhyAndShowsNothing)
{
    struct Row {
        std::string path;
        std::string error;
        const char* why;
    };
    // The expected wording is asked of the C library, since it can differ between systems.
    const Row rows[] = {
        {dir_ + "/MISSING.CRD", std::strerror(ENOENT), "no such file"},
        {dir_, std::strerror(EISDIR), "a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        engine.AddLine("OLD,0,0");
        std::string error;
        // -1 cannot be taken for a bad line, because those count from 1. The reason comes back in
        // the string and no message is shown, so telling the user is left to the caller. The old
        // points are gone even though nothing was read.
        EXPECT_EQ(RebuildPointListFromFile(engine, row.path, error), -1);
        EXPECT_EQ(error, row.error);
        EXPECT_TRUE(engine.empty());
        EXPECT_TRUE(recorder.messages.empty());
    }
}

// Collects what a sink is given.
class CollectingSink final : public TextSink {
public:
    using TextSink::Append;
    // May be called many times for one text, so it adds to the end and keeps the pieces in order.
    // An override hides the base's other functions of the same name, which is why the using
    // declaration stands above.
    void Append(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

TEST_F(CrdCommandsTest, PointsTextGoesToASinkWhole)
{
    std::string expected;
    const int count = 50000;
    for (int i = 0; i < count; ++i) {
        engine.AddLine("P" + std::to_string(i) + "," + std::to_string(i) + ",0.25");
        // Three fields go in and five come out: elevation and description are absent and are
        // written as empty fields, so P7,7,0.25 becomes P7,7,0.25 with two commas after it.
        expected += "P" + std::to_string(i) + "," + std::to_string(i) + ",0.25,,\r\n";
    }
    CollectingSink sink;
    AppendPointsText(engine, engine.format, sink);
    EXPECT_EQ(sink.text, expected) << "several pieces' worth, none lost or repeated";

    // An engine without points must write nothing, not even a line break.
    CCrdEngine none;
    CollectingSink empty;
    AppendPointsText(none, none.format, empty);
    EXPECT_EQ(empty.text, "");
}

TEST_F(CrdCommandsTest, PointsBackToLines)
{
    TextLines window = {"P1,100.50000,200,5.000,x", "", "  Q , 1 , 2 "};
    ASSERT_EQ(RebuildPointList(engine, window), 0);
    // The window is replaced as a whole: three lines go in and two come out, since the empty line
    // made no point. Numbers lose trailing zeros and fields lose the blanks around them.
    WritePointsBack(engine, window);
    EXPECT_EQ(window, (TextLines{"P1,100.5,200,5,x", "Q,1,2,,"}));
    EXPECT_EQ(PointsToText(engine), "P1,100.5,200,5,x\r\nQ,1,2,,\r\n");

    // An empty delimiter selects columns of fixed width. The id is filled up on the right to 3
    // characters and the northing on the left to 6 with one decimal, so P1 and 100.5 give "P1 "
    // followed by " 100.5".
    CrdFileFormat fixed;
    fixed.DataDelim = "";
    fixed.Order = "PN";
    fixed.Pwidth = 3;
    fixed.Nwidth = 6;
    fixed.NEprec = 1;
    EXPECT_EQ(PointsToText(engine, fixed), "P1  100.5\r\nQ     1.0\r\n");

    TextLines ids = {"kept"};
    // Adds to the list it is given and does not clear it, so a caller that wants only the ids must
    // pass an empty one.
    GetPointIds(engine, ids);
    EXPECT_EQ(ids, (TextLines{"kept", "P1", "Q"}));
}

TEST_F(CrdCommandsTest, SortCommands)
{
    struct Row {
        TextLines lines;
        SortKind kind;
        bool ok;
        TextLines result;
        Texts messages;
        const char* why;
    };
    // Sorted lines are written anew from the points, so 1,0,0 gains two empty fields. B's
    // elevation of 0 is written as 0, while A's absent one stays empty.
    const Row rows[] = {
        {{"B,1,1,0,x", "", "A,2,2,,y"}, SortKind::Alphabetic, true, {"A,2,2,,y", "B,1,1,0,x"}, {}, "empty line gone"},
        {{"1,0,0", "2,0,0", "3,0,0"}, SortKind::Reverse, true, {"3,0,0,,", "2,0,0,,", "1,0,0,,"}, {}, "rewritten in full"},
        {{"A,1,2", "C,1"}, SortKind::Alphabetic, false, {"A,1,2", "C,1"}, {"Error at line 2\n\rno easting: the line has 2 fields"}, "bad line: text unchanged"},
        {{"A,1,2", "C,1"}, SortKind::Reverse, false, {"A,1,2", "C,1"}, {"Error at line 2\n\rno easting: the line has 2 fields"}, "the same for reverse"},
        {{"A,2,2", "A,1,1"}, SortKind::Alphabetic, true, {"A,2,2,,", "A,1,1,,"}, {"Duplicate points!\n\rA: lines 1, 2"},
         "duplicates warn, then all are sorted"},
        {{}, SortKind::Alphabetic, true, {}, {}, "empty window"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        recorder.Clear();
        // Sorting rewrites the lines it is given. A copy keeps the row intact, and for a bad line
        // the result can then be compared with the text that went in.
        TextLines lines = row.lines;
        EXPECT_EQ(SortLines(engine, lines, row.kind), row.ok);
        // The message text picks out the row with duplicates. A new row whose duplicates are
        // worded differently would take the other branch and be held to one exact order.
        if (row.messages == Texts{"Duplicate points!\n\rA: lines 1, 2"}) {
            // Equal ids may end in either order.
            std::sort(lines.begin(), lines.end());
            TextLines sorted = row.result;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(lines, sorted);
        } else {
            EXPECT_EQ(lines, row.result);
        }
        EXPECT_EQ(recorder.Texts(), row.messages);
    }
}

TEST_F(CrdCommandsTest, SortClosestToAPickedPoint)
{
    // Measured from B at 10,10, C is 2 away, D about 12.2 and A about 14.1, which gives the order
    // B, C, D, A.
    TextLines lines = {"A,0,0", "B,10,10", "C,10,12", "D,0,3"};
    ASSERT_EQ(RebuildPointList(engine, lines), 0);
    EXPECT_FALSE(SortClosestTo(engine, "b")) << "the lookup is exact";
    ASSERT_TRUE(SortClosestTo(engine, "B"));
    // The sort changes the order in the engine only. The text lines follow when the points are
    // written back.
    WritePointsBack(engine, lines);
    EXPECT_EQ(lines, (TextLines{"B,10,10,,", "C,10,12,,", "D,0,3,,", "A,0,0,,"}));
}

TEST_F(CrdCommandsTest, ImportReadsUnderTheLayoutAndRestoresTheFormat)
{
    CrdFileFormat space;
    space.DataDelim = " ";
    // Two blanks between B and 4 count as one separator, so 4 is still the northing. The lines
    // come back in the engine's own comma layout and without the empty one.
    TextLines lines = {"A 1 2 3 desc", "", "B  4 5"};
    EXPECT_EQ(ImportLines(engine, space, lines), 0);
    EXPECT_EQ(lines, (TextLines{"A,1,2,3,desc", "B,4,5,,"}));
    EXPECT_EQ(engine.format.DataDelim, ",");

    // The first two lines are good, but the third fails, and then none of them is rewritten.
    TextLines bad = {"A 1 2", "B 1 2", "C 1"};
    EXPECT_EQ(ImportLines(engine, space, bad), 3);
    EXPECT_EQ(bad, (TextLines{"A 1 2", "B 1 2", "C 1"}));
    EXPECT_EQ(engine.format.DataDelim, ",") << "restored on failure too";
    EXPECT_EQ(recorder.Texts(), (Texts{"Error at line 3\n\rno easting: the line has 2 fields"}));
}

TEST_F(CrdCommandsTest, ExportWritesTheChosenLayout)
{
    TextLines window = {"STA1,12345.987654321,15432.123456789,0,PK NAIL"};
    ASSERT_EQ(RebuildPointList(engine, window), 0);
    CrdFileFormat f;
    f.Order = "NEZPDI";
    f.NEprec = 4;
    // Unlike the list of ids, the output is replaced, so this line must not survive.
    TextLines out = {"stale"};
    ExportLines(engine, f, out);
    EXPECT_EQ(out, (TextLines{"12345.9877,15432.1235,0,STA1,PK NAIL,"}));
    EXPECT_EQ(engine.format.Order, "PNEZD");
}

TEST_F(CrdCommandsTest, FileNameRules)
{
    struct Row {
        const char* in;
        const char* exportName;
        const char* importName;
    };
    // The folder is cut off at the last slash or backslash, and the name then ends at its first
    // dot, so MY.SITE.CRD gives MY. A dot in a folder name does not count. Without a dot in the
    // name, export gives a bare TXT, while import still keeps the name and adds .CRD.
    const Row rows[] = {
        {"SITE.CRD", "SITE.TXT", "SITE.CRD"},
        {"MY.SITE.CRD", "MY.TXT", "MY.CRD"},
        {"SITE", "TXT", "SITE.CRD"},
        {"C:\\JOBS\\JOB.CRD", "JOB.TXT", "JOB.CRD"},
        {"C:\\DATA\\SURVEY.TXT", "SURVEY.TXT", "SURVEY.CRD"},
        {"/home/me/v1.2/PTS", "TXT", "PTS.CRD"},
        {"", "TXT", ".CRD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(ExportFileName(row.in), row.exportName);
        EXPECT_EQ(ImportFileName(row.in), row.importName);
    }
}

TEST_F(CrdCommandsTest, TranslationEntriesAreCheckedInTheDialogsOrder)
{
    const TextLines ids = {"P1", "P2", "P3"};
    struct Row {
        TransRotEntries entries;
        bool ok;
        Texts messages;
        const char* why;
    };
    // Sets the base point alone. The other entries keep their defaults, which must pass as blank
    // with no rotation, so each case below differs from a valid one just by what it changes.
    auto entries = [](const char* base) {
        TransRotEntries e;
        e.baseText = base;
        return e;
    };
    TransRotEntries all = entries("P1");
    TransRotEntries lower = entries("p1");
    TransRotEntries badField = entries("P1");
    badField.eastText = "12,5";
    TransRotEntries space = entries("P1");
    space.scaleText = " ";
    TransRotEntries zero = entries("P1");
    zero.scaleText = "0";
    // A scale of zero is reported without ending the checks, so the from point is still looked at.
    // The to point is a valid one, which leaves exactly two messages.
    TransRotEntries zeroAndFrom = zero;
    zeroAndFrom.rotation = RotationKind::ByAzimuth;
    zeroAndFrom.azimuthText = "45";
    zeroAndFrom.fromText = "<Select Point>";
    zeroAndFrom.toText = "P2";
    TransRotEntries same = entries("P1");
    same.rotation = RotationKind::ByAzimuth;
    same.azimuthText = "45";
    same.fromText = same.toText = "P2";
    // The from point p2 is found as P2, although the base point p1 is refused: the base must match
    // exactly, the other two ignoring case.
    TransRotEntries caseOnly = same;
    caseOnly.fromText = "p2";
    caseOnly.toText = "P3";
    // The azimuth is left blank, so a from point that is in no list does no harm.
    TransRotEntries noAzimuth = entries("P1");
    noAzimuth.rotation = RotationKind::ByAzimuth;
    noAzimuth.fromText = "nonsense";
    TransRotEntries badAngle = entries("P1");
    badAngle.rotation = RotationKind::ByAngle;
    badAngle.rotText = "ten";
    badAngle.scaleText = "0";
    const Row rows[] = {
        {all, true, {}, "every entry blank, no rotation"},
        {entries("P4"), false, {"Invalid Rotation Point ID"}, "base not in the list"},
        {lower, false, {"Invalid Rotation Point ID"}, "base differs in case"},
        {badField, false, {"Invalid Field"}, "a comma is not a decimal point here"},
        {space, false, {"Invalid Field"}, "a single space is not blank"},
        {zero, false, {"Scale by zero!?"}, "scale factor zero"},
        {zeroAndFrom, false, {"Scale by zero!?", "Invalid from Point ID"}, "messages follow one another"},
        {same, false, {"Invalid to Point ID"}, "from and to the same point"},
        {caseOnly, true, {}, "from and to match ignoring case"},
        {noAzimuth, true, {}, "no target azimuth: the points are not looked at"},
        {badAngle, false, {"Scale by zero!?", "Invalid Field"}, "a bad angle ends the checks"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        recorder.Clear();
        TransRotResults results;
        // The function that reads a number is passed in, so the checks themselves do not fix how
        // numbers are written.
        EXPECT_EQ(CheckTransRotEntries(row.entries, ids, ReadEntryNumber, results), row.ok);
        EXPECT_EQ(recorder.Texts(), row.messages);
        for (const auto& m : recorder.messages)
            EXPECT_EQ(m.kind, MessageKind::Error);
    }
}

TEST_F(CrdCommandsTest, TranslationEntriesStoreTheirNumbers)
{
    TransRotResults results;
    results.rotationAngle = 12.0; // from an earlier use
    results.targetAzimuth = 34.0;
    TransRotEntries e;
    e.baseText = "A";
    e.northText = " 100.5 ";
    // A blank entry is stored as NullValue, which keeps "not entered" apart from a number that was
    // typed in.
    e.eastText = "";
    e.elevText = "-2e1";
    e.scaleText = "1.5";
    ASSERT_TRUE(CheckTransRotEntries(e, {"A"}, ReadEntryNumber, results));
    EXPECT_EQ(results.newNorthing, 100.5);
    EXPECT_EQ(results.newEasting, NullValue);
    EXPECT_EQ(results.newElevation, -20.0);
    EXPECT_EQ(results.scaleFactor, 1.5);
    EXPECT_EQ(results.rotationAngle, NullValue) << "no rotation clears the angle";
    // The old azimuth stays although nothing is to be rotated, so code that uses the results must
    // go by the kind of rotation and not by whether an azimuth is there.
    EXPECT_EQ(results.targetAzimuth, 34.0);

    // Numbers before a bad field keep their new values.
    e.northText = "7";
    e.eastText = "8";
    e.elevText = "x";
    // The entries are stored one by one, so a failed check leaves a mixture: 7 and 8 are new,
    // while -20 is from the call before. The results hold together only after the check returns
    // true.
    EXPECT_FALSE(CheckTransRotEntries(e, {"A"}, ReadEntryNumber, results));
    EXPECT_EQ(results.newNorthing, 7.0);
    EXPECT_EQ(results.newEasting, 8.0);
    EXPECT_EQ(results.newElevation, -20.0);

    e.elevText = "";
    e.rotation = RotationKind::ByAngle;
    e.rotText = "90";
    ASSERT_TRUE(CheckTransRotEntries(e, {"A"}, ReadEntryNumber, results));
    // The base id and the kind of rotation come from the entries, the numbers from the results.
    // Both must therefore belong to the same successful check.
    TransformParameters t = MakeTransformParameters(e, results);
    EXPECT_EQ(t.basePointId, "A");
    EXPECT_EQ(t.rotation, RotationKind::ByAngle);
    EXPECT_EQ(t.rotationAngle, 90.0);
    EXPECT_EQ(t.newNorthing, 7.0);
    EXPECT_EQ(t.newElevation, NullValue);
}

TEST_F(CrdCommandsTest, ReadingSkipsHeaderLinesKeepsGoingAndHints)
{
    struct Row {
        TextLines lines;
        PointReadOptions options;
        int result;
        Texts points;
        std::vector<std::pair<int, std::string>> skipped;
        // First and last line of a suspected header, counted in the file. A pair of zeros means
        // that none was found.
        std::pair<int, int> header;
        Texts messages;
        const char* why;
    };
    PointReadOptions skipTwo;
    skipTwo.skipLines = 2;
    // Bad lines are gathered in the report while the rest is read: the result stays 0 and no
    // message about them is shown during reading.
    PointReadOptions keepGoing;
    keepGoing.keepGoing = true;
    // The hint changes only the advice at the end of the message: one form names the command line
    // option, the other speaks of header lines to skip.
    PointReadOptions hint;
    hint.hint = HeaderHint::CommandLine;
    PointReadOptions dialogHint;
    dialogHint.hint = HeaderHint::Dialog;
    PointReadOptions keepGoingHint = keepGoing;
    keepGoingHint.hint = HeaderHint::CommandLine;
    PointReadOptions skipOneHint = hint;
    skipOneHint.skipLines = 1;
    const TextLines header = {"Point,N,E", "A,1,2", "B,3,4"};
    const Row rows[] = {
        {{"TITLE", "id,n,e", "A,1,2", "B,x,4"}, skipTwo, 4, {}, {}, {}, {"Error at line 4\n\rnorthing: \"x\" is not a number"},
         "skipped lines are not read, and numbers stay the file's own"},
        {{"TITLE", "", "A,1,2"}, skipTwo, 0, {"A"}, {}, {}, {}, "an empty line among the skipped ones"},
        {{"A,1,2", "B", "C,3,4", ",5,6"}, keepGoing, 0, {"A", "C"},
         {{2, "no northing: the line has 1 field"}, {4, "empty point id"}}, {}, {}, "keep going: the rest is read"},
        {header, hint, 1, {}, {}, {1, 1},
         {"Error at line 1\n\rnorthing: \"N\" is not a number\n\rlines 1-1 look like a header: try --skip-lines 1"},
         "a header: hinted"},
        {header, dialogHint, 1, {}, {}, {1, 1},
         {"Error at line 1\n\rnorthing: \"N\" is not a number\n\rlines 1-1 look like a header: skip 1 header line"},
         "the dialog's words"},
        {{"JOB 7", "", "Point,N,E", "A,1,2"}, hint, 1, {}, {}, {1, 3},
         {"Error at line 1\n\rno northing: the line has 1 field\n\rlines 1-3 look like a header: try --skip-lines 3"},
         "several header lines"},
        {{"TITLE", "Point,N,E", "A,1,2"}, skipOneHint, 2, {}, {}, {2, 2},
         {"Error at line 2\n\rnorthing: \"N\" is not a number\n\rlines 2-2 look like a header: try --skip-lines 2"},
         "after the lines already skipped"},
        {{"A,1,2", "Point,N,E", "B,1,2"}, hint, 2, {}, {}, {}, {"Error at line 2\n\rnorthing: \"N\" is not a number"},
         "no hint once a point was read"},
        {{"x", "y"}, hint, 1, {}, {}, {}, {"Error at line 1\n\rno northing: the line has 1 field"},
         "no hint when no line reads"},
        {header, keepGoingHint, 0, {"A", "B"}, {{1, "northing: \"N\" is not a number"}}, {1, 1}, {},
         "keep going finds the header too"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        recorder.Clear();
        PointReadReport report;
        report.skipped.push_back({99, "stale"});
        EXPECT_EQ(ReadPointList(engine, row.lines, row.options, report), row.result);
        Texts ids;
        for (const auto& p : engine)
            ids.push_back(p.pointId);
        EXPECT_EQ(ids, row.points);
        std::vector<std::pair<int, std::string>> skipped;
        for (const auto& s : report.skipped)
            skipped.emplace_back(s.line, s.reason);
        EXPECT_EQ(skipped, row.skipped);
        EXPECT_EQ(std::make_pair(report.headerFrom, report.headerTo), row.header);
        EXPECT_EQ(recorder.Texts(), row.messages);
    }

    // What keep going leaves to show, as the command line shows it.
    recorder.Clear();
    PointReadReport report;
    ASSERT_EQ(ReadPointList(engine, header, keepGoingHint, report), 0);
    // Reading with keep going was silent, so the report is turned into messages here: an error for
    // the skipped line, then the hint. With no failure message to join, the hint is a warning of
    // its own.
    ShowSkippedLines(report, HeaderHint::CommandLine);
    EXPECT_EQ(recorder.Texts(), (Texts{"Error at line 1\n\rnorthing: \"N\" is not a number",
                                       "lines 1-1 look like a header: try --skip-lines 1"}));
    EXPECT_EQ(recorder.messages[1].kind, MessageKind::Warning);
}

TEST_F(CrdCommandsTest, DuplicatesAreNamedWithTheirLines)
{
    // Eleven ids repeated, the first of them twelve times, among blank,
    // skipped and bad lines that shift the points against their lines.
    TextLines lines = {"HEADER", ""};
    for (int i = 0; i < 12; ++i)
        lines.push_back("A," + std::to_string(i) + ",0");
    lines.push_back("bad");
    for (int k = 1; k <= 10; ++k) {
        lines.push_back("R" + std::to_string(k) + ",1,1");
        lines.push_back("");
        lines.push_back("R" + std::to_string(k) + ",2,2");
    }
    lines.push_back("SINGLE,0,0");
    PointReadOptions options;
    options.skipLines = 1;
    options.keepGoing = true;
    PointReadReport report;
    ASSERT_EQ(ReadPointList(engine, lines, options, report), 0);
    // At most ten lines are named for an id, so two of A's twelve are only counted. Ten ids are
    // named as well: A and R1 to R9, which leaves R10 as the one more.
    std::string expected = "Duplicate points!\n\rA: lines 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 and 2 more";
    for (int k = 1; k <= 9; ++k)
        expected += "\n\rR" + std::to_string(k) + ": lines " + std::to_string(13 + 3 * k) + ", " +
                    std::to_string(15 + 3 * k);
    expected += "\n\rand 1 more";
    EXPECT_EQ(recorder.Texts(), (Texts{expected}));
    EXPECT_EQ(recorder.messages[0].kind, MessageKind::Warning);
}

TEST_F(CrdCommandsTest, NumberedImportAndLineEnds)
{
    CrdFileFormat noIds;
    noIds.DataDelim = " ";
    noIds.Order = "NEZ";
    // The layout has no id column, so ids are counted up from 1. The empty line uses up no number,
    // and the second point is 2.
    noIds.NumberFrom = 1;
    TextLines lines = {"5000.5 2000 10", "", "5001 2001"};
    ASSERT_EQ(ImportLines(engine, noIds, lines), 0);
    EXPECT_EQ(lines, (TextLines{"1,5000.5,2000,10,", "2,5001,2001,,"}));

    ASSERT_EQ(RebuildPointList(engine, lines), 0);
    CrdFileFormat lf;
    lf.LineEnd = "\n";
    EXPECT_EQ(PointsToText(engine, lf), "1,5000.5,2000,10,\n2,5001,2001,,\n");
    CollectingSink sink;
    AppendPointsText(engine, lf, sink);
    EXPECT_EQ(sink.text, "1,5000.5,2000,10,\n2,5001,2001,,\n");

    // Digits are compared as a number, so P9 comes before P10, where plain text order would put
    // P10 first. Case still counts, which sends p1 to the end.
    TextLines window = {"P10,0,0", "P9,0,0", "p1,0,0"};
    ASSERT_TRUE(SortLines(engine, window, SortKind::Natural));
    EXPECT_EQ(window, (TextLines{"P9,0,0,,", "P10,0,0,,", "p1,0,0,,"}));
}

} // namespace
