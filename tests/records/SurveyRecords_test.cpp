/*
 * Tests the parsers that turn one line of a field or coordinate file into a record, and the number
 * reader whose grammar those files follow. Bad lines must produce exactly one message, so the
 * tables also fix the order in which a line's problems are looked for. ParseFldLine takes the
 * backsight label as an in-out argument that links calls: a setup stores it and later backsights
 * read it. The records are reused between calls to show that nothing is left over from the line
 * before.
 */
#include "records/SurveyRecords.h"

#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Texts exactly at the length limits and one character past them: 30 is the longest label, 80 the
// longest description.
const std::string L30(30, 'L');
const std::string L31(31, 'L');
const std::string D80(80, 'D');
const std::string D81(81, 'D');

// Spaces may lead but not trail. A point or an exponent with digits is enough to make a number
// even without mantissa digits, so "." and "E5" both read 0, while a sign alone or an exponent
// without digits is refused.
TEST(ConvertNumberText, FollowsTheFileGrammar)
{
    struct Row {
        std::string text;
        bool valid;
        double value;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"12", true, 12.0, "whole"},
        {"12.5", true, 12.5, "decimal"},
        {".5", true, 0.5, "no digits before the point"},
        {"12.", true, 12.0, "no digits after the point"},
        {"1e3", true, 1000.0, "exponent"},
        {"2.5E-2", true, 0.025, "upper-case exponent with sign"},
        {"1e+2", true, 100.0, "exponent with plus"},
        {"-.5", true, -0.5, "negative fraction"},
        {"+2", true, 2.0, "plus sign"},
        {"  7", true, 7.0, "leading spaces skipped"},
        {".", true, 0.0, "a point alone reads 0"},
        {"E5", true, 0.0, "an exponent without a mantissa reads 0"},
        {"-.", true, 0.0, "signed point"},
        {"0005.2500", true, 5.25, "leading and trailing zeros"},
        {"123.4530", true, 123.453, "angle in d.mmss"},
        {"0.1", true, 0.1, "nearest double to a tenth"},
        {"0.000001234", true, 0.000001234, "leading zeros of a fraction"},
        {"1234567.891e-5", true, 12.34567891, "exponent and fraction together"},
        {"1e22", true, 1e22, "largest exact power of ten"},
        {"1e23", true, 1e23, "beyond the exact powers"},
        {"9007199254740993", true, 9007199254740993.0, "more digits than a double holds"},
        {"123456789012345678", true, 123456789012345678.0, "18 digits"},
        {"0.12345678901234567890123", true, 0.12345678901234567890123, "long fraction"},
        {"1e-320", true, 1e-320, "tiny but representable"},
        {"1e", false, 0, "exponent without digits"},
        {"1e+", false, 0, "exponent sign without digits"},
        {"E", false, 0, "exponent letter alone"},
        {"-", false, 0, "a sign alone"},
        {"+", false, 0, "plus alone"},
        {"", false, 0, "empty"},
        {"   ", false, 0, "spaces only"},
        {"1.2.3", false, 0, "second point"},
        {"5m", false, 0, "trailing letter"},
        {"5 ", false, 0, "trailing space"},
        {"1,5", false, 0, "comma decimal is no number here"},
        {"--5", false, 0, "two signs"},
        {"\t5", false, 0, "tab is no blank"},
        {"inf", false, 0, "no infinity"},
        {"nan", false, 0, "no nan"},
        {"0x1A", false, 0, "no hexadecimal"},
        {"1e999", false, 0, "beyond the range of a double"},
        {"1d3", false, 0, "no other exponent letter"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why + ": " + row.text);
        // Must survive a refused text. For valid ones the comparison is exact, so the reader has
        // to arrive at the same double as the compiler does for the literal in the row; a result
        // off by the last bit fails.
        double value = 42.0;
        EXPECT_EQ(ConvertNumberText(row.text, value), row.valid);
        EXPECT_EQ(value, row.valid ? row.value : 42.0);
    }
}

TEST(ConvertNumberText, NegativeZeroAndLongTexts)
{
    double value = 1.0;
    ASSERT_TRUE(ConvertNumberText("-0", value));
    // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(value));
    // The 1 stands in decimal place 5001, so the value is 1e-5001 * 1e5002 = 10. Working out the
    // fraction as a double before applying the exponent would underflow to 0.
    ASSERT_TRUE(ConvertNumberText("0." + std::string(5000, '0') + "1e5002", value));
    EXPECT_DOUBLE_EQ(value, 10.0);
}

// The message for a bad line, or "" for a valid one.
struct FldRow {
    std::string line;
    std::string message;
    std::string why;
};

// Builds the form shared by the field-line messages, with the line number the caller gave to the
// parser.
std::string FldError(int lineNumber, const std::string& message)
{
    return "Error at line " + std::to_string(lineNumber) + "\n\r" + message;
}

// The order of the checks matters as much as the checks. A quote anywhere in the line is found
// before the data type is judged. In a setup, labels come before descriptions and descriptions
// before the HI; in a shot, the label comes before the angle. Correcting one problem may therefore
// bring up the next message.
TEST(ParseFldLine, ReportsTheFirstProblemOfALine)
{
    // A shot's fields are label, angle, slope distance, zenith, target height, offset direction,
    // offset distance, description. A backsight has no label field, so in "BS,1,2,3,h" the angle
    // is 1 and h is the target height. Of the offset direction only the first character counts, in
    // upper case: Left passes and l does not. With no direction the offset distance is skipped,
    // which is why abc there is accepted.
    const std::vector<FldRow> rows = {
        {"OC,P1,IRON PIN,P2,NAIL,,5.25", "", "setup"},
        {"OCC,P1,,P2", "", "setup without HI"},
        {"BS,0.0000,120.55,90.0000", "", "backsight"},
        {"B,0", "", "backsight with angle only"},
        {"FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB", "", "shot with offset"},
        {"S,101,45", "", "shot with angle only"},
        {"FS,101,123.4530,,,,,abc,CURB", "", "no offset: its distance field is never read"},
        {"FS,101,1,2,3,4,Left,2.0", "", "offset direction by its first character"},
        {"xfs,101,45", "", "X-marked lower-case type"},
        {"NTE,SET IRON PIN, 2 FT DEEP", "", "note"},
        {"NT", "", "empty note"},
        {"OCC," + L30 + ",,x", "", "30-character label"},
        {"FS," + L30 + ",1", "", "30-character shot label"},
        {"OC,P1," + D80 + ",P2," + D80, "", "80-character descriptions"},
        {"FS,1,1,,,,,," + D80, "", "80-character shot description"},
        {"NTE," + std::string(90, 'N'), "", "90-character note"},
        {"OC,P1,,P2,,,5.0,anything", "", "fields beyond the type's are ignored"},

        {"", "Error", "empty line"},
        {"  ", "No data type.", "spaces only"},
        {",1,2", "No data type.", "empty type field"},
        {"NTE,say \"hi\"", "\" not allowed!", "quote in a note"},
        {"\"", "\" not allowed!", "quote before anything else"},
        {"fs,101,45", "Invalid data type!", "lower case only after an X"},
        {"X", "Invalid data type!", "X alone"},
        {"OCCX,1", "Invalid data type!", "unknown type"},
        {"NTE," + std::string(91, 'N'), "Note greater than 90 characters!", "91-character note"},
        {"OCC," + L31 + ",,P2", "Label greater than 30 characters!", "31-character occupied label"},
        {"OCC,P1,,"+ L31, "Label greater than 30 characters!", "31-character backsight label"},
        {"OCC," + L31 + "," + D81 + ",P2,,,abc", "Label greater than 30 characters!", "labels checked before descriptions"},
        {"OC,P1," + D81 + ",P2", "Description greater than 80 characters!", "81-character occupied description"},
        {"OC,P1,,P2," + D81, "Description greater than 80 characters!", "81-character backsight description"},
        {"OC,P1," + D81 + ",P2,,,abc", "Description greater than 80 characters!", "descriptions checked before HI"},
        {"OCC,P1,,P2,,,abc", "Invalid HI!", "bad HI"},
        {"FS," + L31 + ",x", "Label greater than 30 characters!", "31-character shot label before the angle"},
        {"FS,101,,250.125,90", "No horiz. angle reading!", "no angle"},
        {"BS", "No horiz. angle reading!", "backsight without fields"},
        {"FS,101,12a", "Invalid horiz. angle reading!", "bad angle"},
        {"FS,101,1,x,y,z", "Invalid slope distance!", "all four read; slope distance first"},
        {"FS,101,1,2,y", "Invalid zenith angle!", "bad zenith"},
        {"BS,1,2,3,h", "Invalid target height!", "bad target height"},
        {"FS,101,123.4530,250.125", "Missing zenith or distance!", "distance without zenith"},
        {"FS,101,123.4530,,90", "Missing zenith or distance!", "zenith without distance"},
        {"FS,101,123.4530,,,1.5", "Missing slope distance!", "target height without distance"},
        {"FS,101,1,2,3,4,l,2.0", "Invalid offset direction!", "lower-case direction"},
        {"FS,101,1,2,3,4,X,2.0", "Invalid offset direction!", "unknown direction"},
        {"FS,101,1,2,3,4,R", "Invalid offset distance!", "offset without distance"},
        {"FS,101,1,2,3,4,R,2m", "Invalid offset distance!", "bad offset distance"},
        {"FS,101,123.4530,,,,R,2.0,CURB", "Missing distance!", "offset on an angle-only shot"},
        {"FS,101,1,2,3,4,,," + D81, "Description greater than 80 characters!", "81-character shot description"},
        {"BS,1,2,3,4,X,y," + D81, "", "a backsight reads no offset and no description"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why + ": " + row.line);
        MessageRecorder recorder;
        std::string carried;
        FldRecType record;
        // The number 12 is passed in and must come back in the message, because a single line
        // cannot know its place in the file.
        const bool ok = ParseFldLine(row.line, 12, carried, record);
        EXPECT_EQ(ok, row.message.empty());
        if (row.message.empty()) {
            EXPECT_TRUE(recorder.messages.empty());
        } else {
            // Must stop the row if nothing was recorded, as the next lines read messages[0].
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].kind, MessageKind::Error);
            EXPECT_EQ(recorder.messages[0].text, FldError(12, row.message));
        }
    }
}

// The steps depend on their order: carried and r pass from one call to the next, and several
// expectations hold only because of the line parsed before.
TEST(ParseFldLine, FillsTheRecordOfEachType)
{
    MessageRecorder recorder;
    std::string carried = "OLD";
    FldRecType r;

    ASSERT_TRUE(ParseFldLine("OC,P1,IRON PIN,P2,NAIL,,5.25", 2, carried, r));
    EXPECT_EQ(r.DataType, "OC");
    EXPECT_EQ(r.OccLabel, "P1");
    EXPECT_EQ(r.OccDesc, "IRON PIN");
    EXPECT_EQ(r.BsLabel, "P2");
    EXPECT_EQ(r.BsDesc, "NAIL");
    EXPECT_EQ(r.SetupExtra, "");
    EXPECT_EQ(r.HI, 5.25);
    EXPECT_FALSE(r.XMarked);
    EXPECT_EQ(carried, "P2");

    // The line holds no label; P2 comes from the setup above through carried. The HI of 5.25 from
    // that setup must be gone, replaced by the marker for an absent value.
    ASSERT_TRUE(ParseFldLine("BS,0.0000,120.55,90.0000", 3, carried, r));
    EXPECT_EQ(r.DataType, "BS");
    EXPECT_EQ(r.BsLabel, "P2");
    EXPECT_EQ(r.OccLabel, "");
    EXPECT_EQ(r.HI, NullValue);
    EXPECT_EQ(r.HorizAngle, 0.0);
    EXPECT_EQ(r.SlopeDist, 120.55);
    EXPECT_EQ(r.ZenithAngle, 90.0);
    EXPECT_EQ(r.TargetHeight, NullValue);

    // Spaces around a field are dropped. The angle is stored as the number written, 123.4530
    // becoming 123.453, with no conversion to decimal degrees.
    ASSERT_TRUE(ParseFldLine("FS, 101 ,123.4530,250.125,90.0000,1.5,R,2.0,CURB", 4, carried, r));
    EXPECT_EQ(r.DataType, "FS");
    EXPECT_EQ(r.ShotLabel, "101");
    EXPECT_EQ(r.BsLabel, "");
    EXPECT_EQ(r.HorizAngle, 123.453);
    EXPECT_EQ(r.SlopeDist, 250.125);
    EXPECT_EQ(r.ZenithAngle, 90.0);
    EXPECT_EQ(r.TargetHeight, 1.5);
    EXPECT_EQ(r.OffsetDir, "R");
    EXPECT_EQ(r.OffsetDist, 2.0);
    EXPECT_EQ(r.ShotDesc, "CURB");

    // The distance of 0 clears the direction as well, so the two offset fields are either both set
    // or both absent.
    ASSERT_TRUE(ParseFldLine("FS,101,123.4530,250.125,90.0000,1.5,Left,0,CURB", 5, carried, r));
    EXPECT_EQ(r.OffsetDir, "") << "an offset of 0 is no offset";
    EXPECT_EQ(r.OffsetDist, NullValue);
    EXPECT_EQ(r.ShotDesc, "CURB");

    // The leading x goes into XMarked and is removed from the type. An angle-only line leaves
    // distance and zenith absent rather than 0, which would be a real reading.
    ASSERT_TRUE(ParseFldLine("xBS,10", 6, carried, r));
    EXPECT_TRUE(r.XMarked);
    EXPECT_EQ(r.DataType, "BS");
    EXPECT_EQ(r.BsLabel, "P2");
    EXPECT_EQ(r.SlopeDist, NullValue);
    EXPECT_EQ(r.ZenithAngle, NullValue);

    // The sixth field of a setup is kept as text, and the HI is the seventh; here it is missing
    // and so absent.
    ASSERT_TRUE(ParseFldLine("OCC,A,,B,,extra text", 7, carried, r));
    EXPECT_EQ(r.SetupExtra, "extra text");
    EXPECT_EQ(r.HI, NullValue);
    EXPECT_EQ(carried, "B");

    // The comma ends the note, so the words after it are not stored.
    ASSERT_TRUE(ParseFldLine("NTE,SET IRON PIN, 2 FT DEEP", 8, carried, r));
    EXPECT_EQ(r.DataType, "NTE");
    EXPECT_EQ(r.Note, "SET IRON PIN");
    EXPECT_EQ(r.BsLabel, "") << "every call starts from a reset record";
    EXPECT_EQ(carried, "B") << "a note leaves the carried label alone";

    ASSERT_TRUE(ParseFldLine("xocc,P9,,P8", 9, carried, r));
    EXPECT_TRUE(r.XMarked);
    EXPECT_EQ(r.DataType, "OCC");
    EXPECT_TRUE(recorder.messages.empty());
}

// The label is handed on right after the label lengths pass and before descriptions and HI are
// checked. A caller that goes on after a failed setup therefore already has the new backsight: P2
// despite the bad HI, P3 despite the long description.
TEST(ParseFldLine, SetupHandsOnItsBacksightEvenWhenItFailsLater)
{
    MessageRecorder recorder;
    FldRecType r;
    std::string carried = "OLD";
    EXPECT_FALSE(ParseFldLine("OCC,P1,," + L31, 2, carried, r));
    EXPECT_EQ(carried, "OLD") << "a too-long label is never carried";
    EXPECT_FALSE(ParseFldLine("OCC,P1,,P2,,,abc", 3, carried, r));
    EXPECT_EQ(carried, "P2");
    EXPECT_FALSE(ParseFldLine("OCC,P1," + D81 + ",P3", 4, carried, r));
    EXPECT_EQ(carried, "P3");
}

TEST(ParseFldLine, ReadsLinesLongerThanASixteenBitCursor)
{
    MessageRecorder recorder;
    FldRecType r;
    std::string carried;
    // Longer than 65535, the largest value 16 bits can hold, so a position of that size would wrap
    // before reaching the HI behind this field.
    const std::string extra(70000, 'E');
    ASSERT_TRUE(ParseFldLine("OCC,P1,,P2,," + extra + ",5.5", 2, carried, r));
    EXPECT_EQ(r.SetupExtra, extra);
    EXPECT_EQ(r.HI, 5.5);
    // Shows that the last field is really read at that distance: if it were passed over, the x
    // would go unnoticed.
    EXPECT_FALSE(ParseFldLine("OCC,P1,,P2,," + extra + ",x", 2, carried, r));
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{FldError(2, "Invalid HI!")});
}

// The checks run in the order empty line, quote, label length, numbers. Northing and easting are
// required and elevation may be left out, but one that is given must be a number. Unlike field
// messages, the line number is appended at the end.
TEST(ParseCrdLine, ReportsMessageThenLineNumber)
{
    struct Row {
        std::string line, message, why;
    };
    const std::vector<Row> rows = {
        {"101,5000.000,2000.000,100.25,IRON PIN", "", "full point"},
        {"101,5000,2000,,IRON PIN", "", "no elevation"},
        {"101,5000,2000", "", "no elevation, no description"},
        {",5000,2000", "", "empty label"},
        {L30 + ",1,2", "", "30-character label"},
        {"1,1,2,3," + std::string(500, 'D'), "", "description of any length"},
        {"", "Missing Coordinate", "empty line"},
        {"1,\"5\",2", "\" not allowed!", "quote"},
        {"\"" + L31, "\" not allowed!", "quote checked before the label"},
        {L31 + ",1,2", "Point Label greater than\n\r30 characters!", "31-character label"},
        {L31 + ",x", "Point Label greater than\n\r30 characters!", "label checked before numbers"},
        {"101,5000", "Invalid Coordinate!\n\r", "empty easting"},
        {"101,,2000", "Invalid Coordinate!\n\r", "empty northing"},
        {"101,5000,2000,1O0", "Invalid Coordinate!\n\r", "letter O in the elevation"},
        {"101,5000,x,1", "Invalid Coordinate!\n\r", "bad easting"},
        {"   ", "Invalid Coordinate!\n\r", "blanks only: empty label and no numbers"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why + ": " + row.line);
        MessageRecorder recorder;
        CrdRecType record;
        const bool ok = ParseCrdLine(row.line, 7, record);
        EXPECT_EQ(ok, row.message.empty());
        if (row.message.empty()) {
            EXPECT_TRUE(recorder.messages.empty());
        } else {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].kind, MessageKind::Error);
            // The coordinate message already ends in a break, so with the one added here a blank
            // line stands before the number.
            EXPECT_EQ(recorder.messages[0].text, row.message + "\n\r7");
        }
    }
}

// Leading and trailing spaces go from each field, while the space inside IRON PIN stays.
TEST(ParseCrdLine, FillsTheRecord)
{
    MessageRecorder recorder;
    CrdRecType r;
    ASSERT_TRUE(ParseCrdLine(" 101 , 5000.000 ,2000.5, 100.25 ,IRON PIN, ROD", 0, r));
    EXPECT_EQ(r.PointId, "101");
    EXPECT_EQ(r.Northing, 5000.0);
    EXPECT_EQ(r.Easting, 2000.5);
    EXPECT_EQ(r.Elevation, 100.25);
    EXPECT_EQ(r.Description, "IRON PIN") << "a comma ends the description";

    // The first call left an elevation of 100.25 and a description in r; both must be cleared
    // although this line has no such fields.
    ASSERT_TRUE(ParseCrdLine("7,-1e3,.5", 1, r));
    EXPECT_EQ(r.PointId, "7");
    EXPECT_EQ(r.Northing, -1000.0);
    EXPECT_EQ(r.Easting, 0.5);
    EXPECT_EQ(r.Elevation, NullValue) << "every call starts from a reset record";
    EXPECT_EQ(r.Description, "");
}

} // namespace
