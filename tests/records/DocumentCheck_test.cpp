/*
 * Feeds whole survey documents to CheckDocument and compares the result and every message, in
 * order, with what each row expects. Most tests pass a table of rows to RunRows, which repeats
 * each row through three call forms. The test of handing lines on makes its own calls, because it
 * looks at the callback's arguments and the field-line flag instead. The recorder is not passed to
 * the check, so it has to exist before the call whose messages it collects. Field and project
 * messages number lines from 1, coordinate messages from 0.
 */
#include "records/SurveyRecords.h"

#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// One document and its full expected outcome. An empty message list is a claim in itself: the
// check must stay silent.
struct CheckRow {
    std::string fileName;
    std::vector<std::string> lines;
    bool passes;
    std::vector<std::string> messages; // exactly these, in this order
    std::string why;
};

// Every row is checked as lines of their own, as views into a file's text,
// and with each line handed on as it passes, which must make no difference.
void RunRows(const std::vector<CheckRow>& rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // The views point into the strings of row.lines, so the rows must stay alive and unchanged
        // while the views are in use. The caller's table does so until RunRows returns.
        const std::vector<std::string_view> views(row.lines.begin(), row.lines.end());
        // Each form gets a new recorder. With a shared one, the second form would be compared
        // against the messages of both runs.
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(form == 0 ? "as lines" : form == 1 ? "as views" : "handing lines on");
            MessageRecorder recorder;
            // Only the third form takes this flag, and its value is not compared here;
            // HandsOnEachFieldLineAsItPasses does that.
            bool fieldLines = false;
            const bool passes = form == 0   ? CheckDocument(row.fileName, row.lines)
                                : form == 1 ? CheckDocument(row.fileName, views)
                                            : CheckDocument(row.fileName, views, [](std::size_t, const FldRecType&) {},
                                                            fieldLines);
            // A mismatch is recorded without ending the run, so the other forms and rows still
            // report, with the two traces telling which one failed.
            EXPECT_EQ(passes, row.passes);
            EXPECT_EQ(recorder.Texts(), row.messages);
            for (const auto& m : recorder.messages)
                EXPECT_EQ(m.kind, MessageKind::Error);
        }
    }
}

const std::string Header = "Tessal 1.05";

// The check is chosen in steps: a document without lines is refused first, then the extension of
// the name part decides, and only then are lines looked at. For "/jobs/v1.FLD/SITE" the name part
// is SITE, which has no point, so the FLD in the folder does not count. For "SITE.FLD.BAK" the
// extension is BAK.
TEST(CheckDocument, ChoosesTheCheckByTheNamePartsExtension)
{
    const std::vector<std::string> badField = {Header, "BAD"};
    const std::string badFieldMessage = "Error at line 2\n\rInvalid data type!";
    RunRows({
        {"SITE.FLD", {}, false, {"No data to send!"}, "no lines, field file"},
        {"SITE.TXT", {}, false, {"No data to send!"}, "no lines comes before the extension"},
        {"SITE.fld", badField, false, {badFieldMessage}, "extension compared without case"},
        {"/home/user/jobs/SITE.Fld", badField, false, {badFieldMessage}, "folder dropped"},
        {"C:\\JOBS\\SITE.FLD", badField, false, {badFieldMessage}, "Windows folder dropped"},
        {"SITE.TXT", badField, false, {"Unrecognized File Extension!"}, "text file"},
        {"SITE", badField, false, {"Unrecognized File Extension!"}, "no extension"},
        {"/jobs/v1.FLD/SITE", badField, false, {"Unrecognized File Extension!"}, "point in the folder only"},
        {"SITE.FLD.BAK", badField, false, {"Unrecognized File Extension!"}, "last point counts"},
        {"SITE.prj", {"anything \" at all", ""}, true, {}, "project lines not read"},
        {"SITE.CRD", {"1,100,200"}, true, {}, "coordinate file"},
        {".FLD", {Header}, true, {}, "name that is only an extension"},
    });
}

// An OCC setup must have a valid observation on the very next line: FS, S, BS or B, with or
// without the X mark. Skipping of blank lines does not apply in that place. If the follower does
// not parse, its own message comes first and the setup's bare "Error at line" second; if it parses
// but is no observation, only the setup's message appears.
TEST(CheckDocument, FieldFileLinesAndTheSetupFollowerRule)
{
    // Valid on its own, so a failure in a row using it comes from what follows it, or from nothing
    // following.
    const std::string setup = "OCC,P1,,P2,,,5.0";
    RunRows({
        {"S.FLD", {Header}, true, {}, "header only"},
        {"S.FLD", {"OCC,P1,,P2,,,abc"}, true, {}, "the first line is never read"},
        {"S.FLD", {Header, setup}, false, {"Error at line 2"}, "setup on the last line"},
        {"S.FLD", {Header, setup, "NTE,HELLO"}, false, {"Error at line 2"}, "a note is no observation"},
        {"S.FLD", {Header, setup, "OC,P3,,P4"}, false, {"Error at line 2"}, "a setup is no observation"},
        {"S.FLD", {Header, setup, "", "FS,101,45"}, false,
         {"Error at line 3\n\rError", "Error at line 2"}, "empty follower: both messages"},
        {"S.FLD", {Header, setup, "  ", "FS,101,45"}, false,
         {"Error at line 3\n\rNo data type.", "Error at line 2"}, "blank follower is not trimmed"},
        {"S.FLD", {Header, "OC,P1,,P2,,,5.0"}, true, {}, "OC setups need no follower"},
        {"S.FLD", {Header, "xocc,P1,,P2"}, false, {"Error at line 2"}, "X-marked setup is an OCC"},
        {"S.FLD", {Header, "OCC,P1,,P2,,,abc", "FS,101,45"}, false,
         {"Error at line 2\n\rInvalid HI!"}, "bad setup: follower not examined"},
        {"S.FLD", {Header, setup, "FS,101,45", "", "BS,10"}, true, {}, "blank lines elsewhere skipped"},
        {"S.FLD", {Header, setup, "  BS,10  ", "   ", "NTE,x"}, true, {}, "padded follower passes"},
        {"S.FLD", {Header, setup, "FS,101,x"}, false,
         {"Error at line 3\n\rInvalid horiz. angle reading!", "Error at line 2"}, "bad follower: both messages"},
        {"S.FLD", {Header, "FS,1,1", "BAD", "ALSO BAD"}, false,
         {"Error at line 3\n\rInvalid data type!"}, "stops at the first bad line"},
        {"S.FLD", {Header, setup, "S,1,1", setup, "xBS,1", setup, "B,1", setup, "FS,1,1"}, true, {},
         "every observation type follows a setup"},
    });
}

// The callback gets indices counted from 0, while the messages for the same lines count from 1. In
// the first row the header (0) and the empty line (3) are left out, giving 1, 2, 4, 5. The line at
// index 2 is examined as the setup's follower and is also a line in its own right, yet it must be
// handed on just once.
TEST(CheckDocument, HandsOnEachFieldLineAsItPasses)
{
    struct Row {
        std::string fileName;
        std::vector<std::string> lines;
        std::vector<std::size_t> handedOn; // indices into lines
        std::vector<std::string> types;    // their records' types
        // Tells whether the document was checked as a field file, not whether it passed: it is
        // true for failing field files too.
        bool fieldLines;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"S.FLD", {Header, "OCC,P1,,P2", "  BS,10  ", "", "NTE,x", "xFS,1,2"}, {1, 2, 4, 5}, {"OCC", "BS", "NTE", "FS"},
         true, "every line read, blank ones skipped, in order, once each"},
        {"S.FLD", {Header, "FS,1,1", "BAD", "FS,2,2"}, {1}, {"FS"}, true, "nothing from the failing line on"},
        {"S.FLD", {Header, "OCC,P1,,P2", "NTE,x"}, {1}, {"OCC"}, true,
         "a setup is handed on before the line after it fails the check"},
        {"P.CRD", {"1,100,200"}, {}, {}, false, "coordinate lines are not field lines"},
        {"J.PRJ", {"OC,A,,B"}, {}, {}, false, "nor are a project's"},
        {"S.FLD", {}, {}, {}, false, "an empty document is checked as no kind"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        MessageRecorder recorder;
        const std::vector<std::string_view> views(row.lines.begin(), row.lines.end());
        std::vector<std::size_t> handedOn;
        std::vector<std::string> types;
        // Starts as the opposite of the expected value, so a call that leaves the flag unset fails
        // the row.
        bool fieldLines = !row.fieldLines;
        // The result is not compared, since some rows fail on purpose. Those rows show that a
        // receiver may already hold lines of a document that is refused in the end.
        CheckDocument(row.fileName, views,
                      [&](std::size_t index, const FldRecType& record) {
                          handedOn.push_back(index);
                          types.push_back(record.DataType);
                      },
                      fieldLines);
        EXPECT_EQ(handedOn, row.handedOn);
        EXPECT_EQ(types, row.types);
        EXPECT_EQ(fieldLines, row.fieldLines);
    }
}

// The number shown is the line's index, blank lines included: in "1,1,1", "", then a quote, the
// quote is reported at 2. Blank lines must be skipped before parsing, because ParseCrdLine itself
// refuses an empty or blank line.
TEST(CheckDocument, CoordinateLinesAreNumberedFromZero)
{
    RunRows({
        {"P.CRD", {"1,100,200", "2,100"}, false, {"Invalid Coordinate!\n\r\n\r1"}, "second line shows 1"},
        {"P.CRD", {"x"}, false, {"Invalid Coordinate!\n\r\n\r0"}, "first line shows 0: there is no header"},
        {"P.CRD", {"", "   ", "1,1,1"}, true, {}, "blank lines skipped"},
        {"P.CRD", {"1,1,1", "", "  \"  "}, false, {"\" not allowed!\n\r2"}, "blank lines still count"},
        {"P.CRD", {"   "}, true, {}, "blank lines only"},
        {"P.CRD", {"  9 ,1,2  "}, true, {}, "padded line trimmed"},
    });
}

// A reading equal to the absent-value marker goes to the calculator as
// absent, and what comes back no longer reads: it is refused, field named.
TEST(CheckDocument, RefusesAReadingThatIsTheAbsentValueMarker)
{
    // The ending shared by the marker messages. The field's name goes in front; coordinate
    // messages add a break and the line's index behind.
    const std::string marks = ": -9999999999 marks an absent value!";
    // The comparison is by value, not spelling: -9.999999999e9 is refused, while -9999999998.9
    // passes. The parser's rules come first. With a marker for the distance only, the parser finds
    // a zenith without a distance and says so; with markers for both, it finds neither and is
    // content, and the marker check then names the slope distance. An offset distance without a
    // direction is not used, so a marker there does no harm.
    RunRows({
        {"S.FLD", {Header, "S,,.,9,0,,F,-9999999999"}, false,
         {"Error at line 2\n\rInvalid offset distance" + marks}, "found by ten minutes of fuzzing"},
        {"S.FLD", {Header, "FS,1,-9999999999"}, false, {"Error at line 2\n\rInvalid horiz. angle reading" + marks},
         "a horizontal angle"},
        {"S.FLD", {Header, "OC,P1,,P2", "BS,0,-9999999999,-9.999999999e9"}, false,
         {"Error at line 3\n\rInvalid slope distance" + marks}, "distance and zenith both, in any spelling"},
        {"S.FLD", {Header, "FS,1,0,5,90,-9999999999"}, false, {"Error at line 2\n\rInvalid target height" + marks},
         "a target height"},
        {"S.FLD", {Header, "OCC,P1,,P2,,,-9999999999", "FS,1,2"}, false, {"Error at line 2\n\rInvalid HI" + marks},
         "an instrument height"},
        {"S.FLD", {Header, "FS,1,0,5,90,,,-9999999999,X", "FS,2,-9999999998.9"}, true, {},
         "an ignored offset distance, and a number near the marker"},
        {"S.FLD", {Header, "FS,1,0,-9999999999,90"}, false, {"Error at line 2\n\rMissing zenith or distance!"},
         "the parser's own message comes first (a marker alone for distance or zenith)"},
        {"S.FLD", {Header, "FS,1,0,5,-9999999999.000"}, false, {"Error at line 2\n\rMissing zenith or distance!"},
         "likewise for a zenith angle"},
        {"P.CRD", {"1,100,200", "2,-9999999999,5"}, false, {"Invalid northing" + marks + "\n\r1"}, "a northing"},
        {"P.CRD", {"1,5,-9.999999999E9,,A"}, false, {"Invalid easting" + marks + "\n\r0"}, "an easting"},
        {"P.CRD", {"1,5,6,-9999999999,A"}, false, {"Invalid elevation" + marks + "\n\r0"}, "an elevation"},
        {"P.CRD", {"1,5,6,,A"}, true, {}, "an absent elevation is absent"},
    });
}

TEST(CheckDocument, RefusesControlCharactersInWhatGoesToTheCalculator)
{
    // A carriage return inside a line (a file with lone CR line ends read
    // as one line) would reach the calculator inside a text.
    RunRows({
        {"S.FLD", {Header, "FS,101,45,,,,,,CURB\rFS,102,46"}, false,
         {"Error at line 2\n\rControl character (carriage return) not allowed!"}, "carriage return in a shot"},
        {"S.FLD", {Header, "NTE,SET\x1b[2J"}, false, {"Error at line 2\n\rControl character (ESC) not allowed!"},
         "escape in a note"},
        {"S.FLD", {Header, "OC,P1,,P2", std::string("FS,1,2,,,,,,A\0B", 16)}, false,
         {"Error at line 3\n\rControl character (NUL) not allowed!"}, "NUL in a description"},
        {"S.FLD", {Header, "OCC,P1,\tPIN,P2", "FS,1,2"}, false,
         {"Error at line 2\n\rControl character (tab) not allowed!"}, "tab in a setup, before its follower"},
        {"S.FLD", {Header, "FS,1,2,,,,,,A\x7f"}, false, {"Error at line 2\n\rControl character (byte 127) not allowed!"},
         "delete"},
        {"S.FLD", {"Tessal 1.05\r", "FS,1,2,,,,,,\xe9t\xe9"}, true, {}, "the header is not read; 8-bit letters pass"},
        {"S.FLD", {Header, "FS,1,2\x1a"}, false, {"Error at line 2\n\rInvalid horiz. angle reading!"},
         "the parser's own message comes first"},
        {"P.CRD", {"1,100,200", "2,100,200,5,PIN\rX"}, false,
         {"Control character (carriage return) not allowed!\n\r1"}, "coordinate line, numbered from 0"},
        {"P.CRD", {"1,100,200,,\x1a"}, false, {"Control character (byte 26) not allowed!\n\r0"},
         "end-of-file mark"},
        {"J.PRJ", {"Tessal 1.05", "[Files]\x1b", "FLDFILE=A.FLD", "CRDFILE=A.CRD", "[end]", "[Point Index]", "P1,1\n",
                   "[end]"},
         false, {"Error at line 7\n\rControl character (line feed) not allowed!"},
         "project lines from the third on are sent as they are"},
    });
}

} // namespace
