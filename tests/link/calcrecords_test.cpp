// The calculator's object texts: number form, the code letters, the record
// encoders from parsed file lines, and the decoder back into file lines.
#include "link/CalcRecords.h"

#include "records/SurveyRecords.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The rows follow one chain: eleven fixed decimals, a cut to 13 characters not counting a minus
// sign, then trailing zeros dropped and a space added. 12.34567890126 is 14 characters long, so
// the cut takes its last digit and gives 12.3456789012. 1e12 fills all 13 places with digits, so
// the point is cut off, nothing protects the integer zeros any more, and only "1 " is left.
TEST(FormatCalcNumber, FixedElevenDecimalsCutToTheCalculatorsWidth)
{
    struct Row {
        double value;
        const char* expected;
        const char* why;
    };
    const Row rows[] = {
        {NullValue, "", "an absent value is left out"},
        {0.0, "0. ", "whole numbers keep their point"},
        {2.0, "2. ", "whole number"},
        {90.0, "90. ", "whole number"},
        {100.0, "100. ", "only trailing zeros after the point go, not those of the integer part"},
        {0.1, "0.1 ", "fraction"},
        {120.55, "120.55 ", "fraction"},
        {123.453, "123.453 ", "fraction"},
        {-12.5, "-12.5 ", "negative"},
        {1234567.891234, "1234567.89123 ", "cut to 13 characters"},
        {-1234567.891234, "-1234567.89123 ", "the minus sign does not count against the width"},
        {12.34567890126, "12.3456789012 ", "the width cuts, it does not round"},
        {0.123456789016, "0.12345678902 ", "the eleventh decimal is rounded"},
        {999999999999.0, "999999999999. ", "twelve integer digits still fit"},
        {-0.0, "0. ", "negative zero is zero"},
        {-1e-13, "0. ", "a negative value that rounds to zero is written as zero"},
        {1e12, "1 ", "thirteen integer digits lose the point and then the zeros"},
    };
    // EXPECT_EQ lets the later rows run after a mismatch, and the trace puts the row's reason into
    // the failure text, since the row number is not shown.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(FormatCalcNumber(row.value), row.expected);
    }
}

// The limit is where FormatCalcNumber stops giving a usable text: 999999999999 and its point fill
// the 13 characters exactly, while one digit more loses the point. The row 999999999999.99987 sits
// just under 1e12 and guards against a check that rounds to fewer decimals and so carries it to
// thirteen digits.
TEST(FitsCalcNumber, TellsWhichValuesKeepTheirMagnitude)
{
    struct Row {
        double value;
        bool expected;
        const char* why;
    };
    const Row rows[] = {
        {NullValue, true, "absent values are simply left out"},
        {0.0, true, "zero"},
        {-999999999999.0, true, "twelve integer digits"},
        {999999999999.99987, true, "still twelve digits after rounding"},
        {1e12, false, "thirteen digits"},
        {-1e15, false, "negative, sixteen digits"},
        {std::numeric_limits<double>::infinity(), false, "infinite"},
        {std::nan(""), false, "not a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(FitsCalcNumber(row.value), row.expected);
    }
}

// Fills a record directly, without ParseFldLine, so that ShotCode is tested alone. Two fields
// follow from others: the zenith is present exactly when the distance is, and the offset distance
// exactly when the direction text is not empty. The first character of offset is read, so pass ""
// for no offset, not a null pointer.
FldRecType Observation(const char* type, double distance, double height, const char* offset, bool xMarked)
{
    FldRecType r;
    r.DataType = type;
    r.HorizAngle = 45.0;
    r.SlopeDist = distance;
    r.ZenithAngle = distance == NullValue ? NullValue : 90.0;
    r.TargetHeight = height;
    r.OffsetDir = offset;
    r.OffsetDist = *offset ? 2.0 : NullValue;
    r.XMarked = xMarked;
    return r;
}

// Absent numbers are left out of the object text, so this letter is what tells the decoder which
// ones follow. Backsights run from A to C and shots from H to L, each step standing for another
// set of numbers; K and L both have an offset and differ in the target height. The X mark changes
// only the case, as in C and c.
TEST(ShotCode, LetterFollowsWhichNumbersArePresent)
{
    const double no = NullValue;
    struct Row {
        FldRecType record;
        char expected;
        const char* why;
    };
    const Row rows[] = {
        {Observation("BS", no, no, "", false), 'A', "backsight, angle only"},
        {Observation("B", 100.0, no, "", false), 'B', "backsight with distance and zenith"},
        {Observation("BS", 100.0, 1.5, "", false), 'C', "backsight with target height"},
        {Observation("BS", 100.0, 1.5, "", true), 'c', "X-marked backsight"},
        {Observation("FS", no, no, "", false), 'H', "shot, angle only"},
        {Observation("S", 100.0, no, "", false), 'I', "shot with distance and zenith"},
        {Observation("FS", 100.0, 1.5, "", false), 'J', "shot with target height"},
        {Observation("FS", 100.0, 1.5, "", true), 'j', "X-marked shot with target height"},
        {Observation("FS", 100.0, no, "R", false), 'K', "offset without target height"},
        {Observation("FS", 100.0, 1.5, "L", false), 'L', "offset after all four numbers"},
        {Observation("S", 100.0, 1.5, "B", true), 'l', "X-marked shot with offset and height"},
        {Observation("FS", no, no, "", true), 'h', "X-marked angle-only shot"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(ShotCode(row.record), row.expected);
    }
}

// Parses the lines as one pass over a field file (the backsight label is
// carried from setup to backsight) and encodes each record.
class EncodeFromLines : public ::testing::Test {
protected:
    // The label in carried outlives the call: a setup line sets it and a later backsight line
    // takes its point label from it. A failed parse is reported but the record is still encoded,
    // because a fatal ASSERT cannot be used in a function that returns a value.
    std::string EncodeFld(const std::string& line)
    {
        FldRecType record;
        EXPECT_TRUE(ParseFldLine(line, 2, carried, record)) << line;
        return EncodeFldRecord(record);
    }
    // Coordinate lines carry nothing from one to the next, so their rows can stand in any order.
    std::string EncodeCrd(const std::string& line)
    {
        CrdRecType record;
        EXPECT_TRUE(ParseCrdLine(line, 1, record)) << line;
        return EncodeCrdRecord(record);
    }

    MessageRecorder messages;
    // Empty at the start of each test, because the framework builds a new fixture object for every
    // one.
    std::string carried;
};

TEST_F(EncodeFromLines, FieldRecords)
{
    struct Row {
        const char* line;
        const char* expected;
        const char* why;
    };
    // The order matters: the first row names P2 as its backsight, and the four backsight rows
    // after it expect that label although their own lines do not hold it. Moving a setup row in
    // between would change their expected texts.
    const Row rows[] = {
        {"OC,P1,IRON PIN,P2,NAIL,,5.25", R"({"P1"{"IRON PIN""P2""NAIL"""5.25 }})", "setup with HI"},
        {"BS,0.0000,120.55,90.0000", R"({"P2"{"B"0. 120.55 90. }})", "backsight takes the carried label P2"},
        {"BS,0.0000", R"({"P2"{"A"0. }})", "absent numbers are left out entirely"},
        {"B,10,120.55,90,1.5", R"({"P2"{"C"10. 120.55 90. 1.5 }})", "backsight with target height"},
        {"xBS,0,120.55,90", R"({"P2"{"b"0. 120.55 90. }})", "X-marked backsight"},
        {"FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB", R"({"101"{"L"123.453 250.125 90. 1.5 "R"2. "CURB"}})",
         "shot with everything"},
        {"FS,101,45,100.5,90,,,,CURB", R"({"101"{"I"45. 100.5 90. "CURB"}})",
         "no offset: no quoted direction, no distance"},
        {"S,101,45", R"({"101"{"H"45. ""}})", "angle only, empty description"},
        {"FS,101,45,100.5,90,,Left,3,FENCE", R"({"101"{"K"45. 100.5 90. "Left"3. "FENCE"}})",
         "the whole direction text travels"},
        {"FS,101,45,100.5,90,1.5,R,0,CURB", R"({"101"{"J"45. 100.5 90. 1.5 "CURB"}})",
         "an offset of 0 is no offset"},
        {"xFS,101,45,100.5,90,1.5,,,CURB", R"({"101"{"j"45. 100.5 90. 1.5 "CURB"}})", "X-marked shot"},
        {"OCC,P3,,P4,,EXTRA", R"({"P3"{"""P4""""EXTRA"}})", "setup without HI, with the extra text"},
        {"NTE,SET IRON PIN", R"({"SET IRON PIN"})", "note"},
        {"NT,", R"({""})", "empty note"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(EncodeFld(row.line), row.expected);
    }
    // No row, not even those with absent numbers or an offset of 0, may cause a message to the
    // user.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(EncodeFromLines, CoordinateRecords)
{
    struct Row {
        const char* line;
        const char* expected;
        const char* why;
    };
    // The separator stands only between two numbers, not before the description: "10000.5 " is
    // followed by a second space when an elevation comes next, but directly by the quote when
    // there is none.
    const Row rows[] = {
        {"101,5000,10000.5,100.25,CURB", R"({"101"{5000.  10000.5  100.25 "CURB"}})",
         "two spaces between numbers: the number's own and the separator"},
        {"101,5000,10000.5,,CURB", R"({"101"{5000.  10000.5 "CURB"}})", "no elevation"},
        {",-5000.25,0", R"({""{-5000.25  0. ""}})", "empty label and description"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(EncodeCrd(row.line), row.expected);
    }
}

// The flag and the line are separate expectations, because an empty line can come with success as
// well as with failure.
struct DecodeRow {
    const char* name;
    const char* text;
    bool success;
    const char* line;
    const char* why;
};

void CheckDecode(const DecodeRow& row)
{
    SCOPED_TRACE(row.why);
    // Starts as the opposite of the expected result, so a decoder that left the flag untouched
    // would fail the row.
    bool success = !row.success;
    EXPECT_EQ(DecodeCalcRecord(row.name, row.text, success), row.line);
    EXPECT_EQ(success, row.success);
}

// The letter decides which field each number goes to, and skipped fields stay as empty ones to
// keep the later columns in place. With K, the text after 90. is the offset direction, so the
// height field before it is left empty: 90.,,Left. Shots give nine fields and backsights five. A
// text that breaks off before its letter's fields are complete fails as a whole and gives no
// partial line.
TEST(DecodeCalcRecord, Observations)
{
    const DecodeRow rows[] = {
        {"OCC", R"({"101"{"L"123.453 250.125 90. 1.5 "R"2. "CURB"}})", true,
         "FS,101,123.453,250.125,90.,1.5,R,2.,CURB", "shot with everything"},
        {"OCC", R"({"101"{"l"123.453 250.125 90. 1.5 "R"2. "CURB"}})", true,
         "xFS,101,123.453,250.125,90.,1.5,R,2.,CURB", "lower-case letter: X-marked"},
        {"OCC", R"({"101"{"K"45. 100.5 90. "Left"3. "FENCE"}})", true, "FS,101,45.,100.5,90.,,Left,3.,FENCE",
         "offset without height"},
        {"OCC", R"({"101"{"J"45. 100.5 90. 1.5 "CURB"}})", true, "FS,101,45.,100.5,90.,1.5,,,CURB",
         "height, no offset"},
        {"OCC", R"({"101"{"I"45. 100.5 90. "CURB"}})", true, "FS,101,45.,100.5,90.,,,,CURB", "distance and zenith"},
        {"OCC", R"({"101"{"H"45. "DESC"}})", true, "FS,101,45.,,,,,,DESC", "angle only: always nine fields"},
        {"OCC", R"({"P2"{"C"0. 120.55 90. 1.5 }})", true, "BS,0.,120.55,90.,1.5",
         "backsight: the label is not part of the line"},
        {"OCC", R"({"P2"{"A"0. }})", true, "BS,0.,,,", "backsight, angle only"},
        {"OCC", R"({"P2"{"b"0. 120.55 90. }})", true, "xBS,0.,120.55,90.,", "X-marked backsight"},
        {"OCC", R"({"101"{"J"45. )", false, "", "ends after the angle: the description is missing"},
        {"OCC", R"({"101"{"K"45. 100.5 90. "Left)", false, "", "offset direction not closed"},
        {"OCC", R"({"101"{""45. "X"}})", false, "", "no letter: the record's shape is unknown"},
        {"OCC", R"({"101)", false, "", "label not closed"},
        {"OCC", "", false, "", "empty text"},
    };
    for (const DecodeRow& row : rows)
        CheckDecode(row);
}

// Success alone does not mean that there is a line: an unknown group name or a point without a
// northing gives an empty line with the flag true, so a caller has to look at both. OC is a record
// type in file lines but not a group name here; setups come under SSHDR. A setup without HI ends
// after its sixth, empty field instead of adding a seventh.
TEST(DecodeCalcRecord, SetupsNotesAndCoordinates)
{
    const DecodeRow rows[] = {
        {"SSHDR", R"({"P1"{"IRON PIN""P2""NAIL"""5.25 }})", true, "OC,P1,IRON PIN,P2,NAIL,,5.25", "setup with HI"},
        {"SSHDR", R"({"P1"{"IRON PIN""P2""NAIL"""}})", true, "OC,P1,IRON PIN,P2,NAIL,", "setup without HI"},
        {"SSHDR", R"({"P1"{"IRON PIN""P2""NAIL)", false, "", "fourth text not closed"},
        {"NT", R"({"SET IRON PIN"})", true, "NT,SET IRON PIN", "note"},
        {"NTE", R"({"SET IRON PIN"})", true, "NT,SET IRON PIN", "note under its long name"},
        {"NT", R"({"SET IRON)", false, "", "note not closed"},
        {"CRD", R"({"101"{5000.  10000.5  100.25 "CURB"}})", true, "101,5000.,10000.5,100.25,CURB", "point"},
        {"CRD", R"({"101"{5000.  10000.5 "CURB"}})", true, "101,5000.,10000.5,,CURB",
         "no elevation leaves an empty field"},
        {"CRDFILE", R"({"7"{1. 2. 3. "X"}})", true, "7,1.,2.,3.,X", "only the first three letters of the name count"},
        {"CRD", R"({"101"{5000.  10000.5 "CURB)", false, "", "description not closed"},
        {"CRD", R"({"101"{"CURB"}})", true, "", "no northing: no line, but no failure"},
        {"OC", R"({"101"{"L"1. 2. 3. 4. "R"2. "CURB"}})", true, "", "an unknown group name gives an empty line"},
        {"occ", R"({"101"{"H"45. "D"}})", true, "", "names are case-sensitive"},
        {"", R"({"A"})", true, "", "empty name"},
    };
    for (const DecodeRow& row : rows)
        CheckDecode(row);
}

// What the PC sends comes back, in the receive transfer's line form, when
// the calculator returns the same object text.
TEST_F(EncodeFromLines, DecodingAnEncodedRecordGivesTheReceivedLineForm)
{
    struct Row {
        const char* line;
        const char* group;
        const char* expected;
    };
    const Row rows[] = {
        {"OCC,P1,IRON PIN,P2,NAIL,,5.25", "SSHDR", "OC,P1,IRON PIN,P2,NAIL,,5.25"},
        {"BS,0.0000,120.55,90.0000,1.6", "OCC", "BS,0.,120.55,90.,1.6"},
        {"FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB", "OCC", "FS,101,123.453,250.125,90.,1.5,R,2.,CURB"},
        {"xFS,102,-10.5,20,88.3,,F,1.25,", "OCC", "xFS,102,-10.5,20.,88.3,,F,1.25,"},
        {"NTE,SET IRON PIN", "NTE", "NT,SET IRON PIN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        bool success = false;
        // The flag is set by this call, so it can be checked only afterwards.
        EXPECT_EQ(DecodeCalcRecord(row.group, EncodeFld(row.line), success), row.expected);
        EXPECT_TRUE(success);
    }
    CrdRecType point;
    // A fatal check here, since encoding a point that did not parse would only add misleading
    // failures. The empty elevation has to survive as an empty field, or MH would move into its
    // column.
    ASSERT_TRUE(ParseCrdLine("12,4500.125,-300,,MH", 1, point));
    bool success = false;
    EXPECT_EQ(DecodeCalcRecord("CRD", EncodeCrdRecord(point), success), "12,4500.125,-300.,,MH");
    EXPECT_TRUE(success);
}

}  // namespace
