/*
 * Pins down the helpers that cut one line of text into fields, and the small ones that trim, pad,
 * upcase and encode. Cursor positions count from 1, so a cursor of 1 stands on the first byte. A
 * tokenizer takes the cursor by reference and leaves it where the next call goes on, but the rule
 * for where that is differs from one tokenizer to the next. The tables therefore check the cursor
 * after a call as strictly as the token itself.
 */
#include "records/TextFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TrimBlanks, RemovesOnlySpacesAtBothEnds)
{
    struct Row {
        std::string input, expected, why;
    };
    const std::vector<Row> rows = {
        {"  A B  ", "A B", "inner space kept"},
        {"    ", "", "spaces only"},
        {"", "", "empty"},
        {"\tA ", "\tA", "a tab is no blank"},
        {" A\r", "A\r", "a carriage return is no blank"},
        {"A", "A", "nothing to trim"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(TrimBlanks(row.input), row.expected);
    }
}

TEST(PadToWidth, PadsOrCuts)
{
    struct Row {
        std::string input;
        // Held as int and narrowed to 8 bits at the call, so rows must stay within 0 to 255: a
        // width of 256 would arrive as 0.
        int width;
        std::string expected, why;
    };
    const std::vector<Row> rows = {
        {"ABC", 5, "ABC  ", "padded with spaces"},
        {"ABC", 3, "ABC", "exact width"},
        {"ABC", 2, "AB", "cut, never widened"},
        {"ABC", 0, "", "width 0"},
        {"", 255, std::string(255, ' '), "largest width"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(PadToWidth(row.input, static_cast<std::uint8_t>(row.width)), row.expected);
    }
}

TEST(UpCaseAndStripQuotes, TouchOnlyTheirCharacters)
{
    EXPECT_EQ(UpCaseAscii("fs1"), "FS1");
    EXPECT_EQ(UpCaseAscii("az{`@Z\xe9"), "AZ{`@Z\xe9"); // neighbours of a..z and accents stay
    EXPECT_EQ(StripQuotes("\"P1\""), "P1");
    EXPECT_EQ(StripQuotes("a\"b\"\"c"), "abc");
    // The explicit lengths carry the NUL into the strings; built from the bare literal, the input
    // would end after the first letter.
    EXPECT_EQ(StripQuotes(std::string("a\0\"b", 4)), std::string("a\0b", 3));
}

// One step of a tokenizer: the cursor before, the token and the cursor after.
struct Step {
    int cursorIn;
    std::string token;
    int cursorOut;
};

struct TokenRow {
    std::string text;
    std::vector<Step> steps;
    std::string why;
};

TEST(GetCommaField, ReadsTrimmedFieldsAndAlwaysAdvances)
{
    // The cursor ends one past the comma, or at length + 1 when the field runs to the end. In the
    // first row the commas are bytes 2, 6, 7 and 9: from 3 the field " B " is trimmed to "B" and
    // the cursor becomes 7, which is itself a comma, hence the empty field after it.
    const std::vector<TokenRow> rows = {
        {"A, B ,,C,", {{1, "A", 3}, {3, "B", 7}, {7, "", 8}, {8, "C", 10}, {10, "", 11}}, "a trailing comma gives one more empty field"},
        {"", {{1, "", 2}, {2, "", 3}}, "past the end advances by one"},
        {"\"A,B\"", {{1, "\"A", 4}, {4, "B\"", 6}}, "quotes do not protect a comma"},
        {"  ", {{1, "", 3}}, "blanks only"},
        {"AB", {{0, "AB", 3}}, "cursor 0 reads from the start"},
        {"A,B", {{3, "B", 4}}, "starting on the last character"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        for (const auto& step : row.steps) {
            TextCursor cursor = static_cast<TextCursor>(step.cursorIn);
            EXPECT_EQ(GetCommaField(row.text, cursor), step.token) << "from " << step.cursorIn;
            EXPECT_EQ(cursor, step.cursorOut) << "from " << step.cursorIn;
        }
    }
}

TEST(GetSpaceField, SplitsAtEverySingleSpaceUntrimmed)
{
    const std::vector<TokenRow> rows = {
        {"A  B", {{1, "A", 3}, {3, "", 4}, {4, "B", 5}}, "two spaces give an empty field"},
        {"job1.fld old", {{1, "job1.fld", 10}, {10, "old", 13}}, "name ends at the space"},
        {"A,B C", {{1, "A,B", 5}}, "a comma is an ordinary character"},
        {"x", {{2, "", 3}}, "past the end advances by one"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        for (const auto& step : row.steps) {
            TextCursor cursor = static_cast<TextCursor>(step.cursorIn);
            EXPECT_EQ(GetSpaceField(row.text, cursor), step.token) << "from " << step.cursorIn;
            EXPECT_EQ(cursor, step.cursorOut) << "from " << step.cursorIn;
        }
    }
}

TEST(GetNumberString, SkipsLeadCharactersAndTakesNumberRuns)
{
    // Here the cursor stops on the byte that ended the number, not past it. In the first row the
    // number fills bytes 3 to 6 and the cursor is left on the space at 7. An empty token can leave
    // the cursor where it was, as with ",5", so a loop over numbers cannot count on progress.
    const std::vector<TokenRow> rows = {
        {"{ 12.5 -3 }", {{1, "12.5", 7}, {7, "-3", 10}, {10, "", 11}}, "stops on the closing brace"},
        {",5", {{1, "", 1}}, "a comma is not skipped"},
        {"P7", {{3, "", 3}}, "past the end: not moved"},
        {"", {{1, "", 1}}, "empty text"},
        {"1-2.3.x", {{1, "1-2.3.", 7}}, "not validated"},
        {"\n\n{7", {{1, "7", 5}}, "line feeds and braces skipped, token to the end"},
        {"12 ", {{3, "", 3}}, "a space at the very end is not skipped past"},
        {"   ", {{1, "", 3}}, "skipping stops on the last character"},
        {"+5e3", {{1, "", 1}}, "no plus sign"},
        {"5e3", {{1, "5", 2}}, "no exponent letter"},
        {"\t5", {{1, "", 1}}, "a tab is not skipped"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        for (const auto& step : row.steps) {
            TextCursor cursor = static_cast<TextCursor>(step.cursorIn);
            EXPECT_EQ(GetNumberString(row.text, cursor), step.token) << "from " << step.cursorIn;
            EXPECT_EQ(cursor, step.cursorOut) << "from " << step.cursorIn;
        }
    }
}

TEST(GetQuotedString, TakesTheTextBetweenTheNextQuotes)
{
    struct Row {
        std::string text;
        int cursorIn;
        std::string token;
        bool closed;
        int cursorOut;
        std::string why;
    };
    // After a closing quote the cursor is one past it: the quotes of "P1" are bytes 1 and 4,
    // giving 5. Without a closing quote it is set to the length, which can move it backwards, as
    // from 4 to 3 in the row past the end.
    const std::vector<Row> rows = {
        {"\"P1\",\"P2\"", 1, "P1", true, 5, "first of two"},
        {"\"P1\",\"P2\"", 5, "P2", true, 10, "skips the comma, ends one past the length"},
        {"{ 12 \"AB C\" }", 1, "AB C", true, 12, "anything before the quote skipped"},
        {"no quote", 1, "", false, 8, "no quote: cursor at the length"},
        {"\"ABC", 1, "ABC", false, 4, "not closed"},
        {"AB\"", 1, "", false, 3, "opening quote is the last character"},
        {"\"\"", 1, "", true, 3, "empty but closed"},
        {"", 1, "", false, 0, "empty text"},
        {"\"A\"", 4, "", false, 3, "past the end"},
        {"\"A\"x\"B\"", 3, "x", true, 6, "the cursor on a quote opens there"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TextCursor cursor = static_cast<TextCursor>(row.cursorIn);
        // Starts as the opposite of what is expected, so a call that never sets the flag fails the
        // row.
        bool closed = !row.closed;
        EXPECT_EQ(GetQuotedString(row.text, cursor, closed), row.token);
        EXPECT_EQ(closed, row.closed);
        EXPECT_EQ(cursor, row.cursorOut);
    }
}

// The 16-bit cursor must never wrap round to the start of a long text,
// where it would read the same fields again.
TEST(SixteenBitCursor, StopsAtItsLimitInsteadOfWrapping)
{
    const std::string longField(70000, 'A');
    TextCursor cursor = 1;
    // The comma is byte 70001, so the next field starts at 70002. Cut to 16 bits that would be
    // 4466, back inside the first field. The cursor is held at 65535 instead, while the token
    // still comes back whole.
    EXPECT_EQ(GetCommaField(longField + ",B", cursor).size(), 70000u);
    EXPECT_EQ(cursor, 65535);

    TextCursor atLimit = 65535;
    EXPECT_EQ(GetCommaField("A", atLimit), "");
    EXPECT_EQ(atLimit, 65535);

    // The wide form walks the same text exactly.
    std::size_t wide = 1;
    const std::string text = longField + ",B";
    EXPECT_EQ(GetCommaField(text, wide).size(), 70000u);
    EXPECT_EQ(wide, 70002u);
    EXPECT_EQ(GetCommaField(text, wide), "B");
    EXPECT_EQ(wide, 70003u);
}

TEST(AppendUtf8, EachLengthOfSequence)
{
    // The code points need one, two, three, three and four bytes. 0xE9 is 11101001 in binary: its
    // top two bits go into C3 and its low six into A9.
    const struct {
        char32_t code;
        const char* utf8;
    } rows[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},             // é, as code page 1252 and Latin-1 hold it
        {0x20AC, "\xE2\x82\xAC"},       // €, byte 0x80 of code page 1252
        {0xFFFF, "\xEF\xBF\xBF"},       // the most a settings escape gives
        {0x1F4CD, "\xF0\x9F\x93\x8D"},  // beyond the 16-bit characters
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<unsigned>(row.code));
        std::string one = "x";
        AppendUtf8(one, row.code);
        EXPECT_EQ(one, std::string("x") + row.utf8);
    }
}

} // namespace
