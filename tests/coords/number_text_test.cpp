/*
 * Checks the conversion between decimal text and doubles in two ways: tables of chosen inputs with
 * their expected results, and long random runs compared with std::from_chars and std::to_chars.
 * The last test joins both directions: it writes a number from its digits alone, then from the
 * double read from the same text, and wants one result. The generators have fixed seeds, so a
 * failing case comes back on the next run.
 */
#include "coords/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Some rows mark where the grammar differs from the library's: std::from_chars refuses the plus
// sign of "+3", while std::strtod takes "inf", "nan" and "0x1p3". 9007199254740993 lies halfway
// between the doubles ending in 992 and 994, and the one with the even last bit is wanted.
TEST(NumberText, ReadsTheGrammarAndNothingElse)
{
    struct Row {
        const char* text;
        bool ok;
        double value;
        const char* why;
    };
    const Row rows[] = {
        {"12345.987654321", true, 12345.987654321, "nine decimals"},
        {"-0.025", true, -0.025, "sign"},
        {"+3", true, 3.0, "plus sign"},
        {"1.", true, 1.0, "point without decimals"},
        {".5", true, 0.5, "point without integer digits"},
        {"00012.50", true, 12.5, "leading and trailing zeros"},
        {"0.000000000000000000000000000001", true, 1e-30, "many leading zeros"},
        {"1E3", true, 1000.0, "upper-case exponent"},
        {"2e-9", true, 2e-9, "negative exponent"},
        {"1e23", true, 1e23, "beyond the exact powers of ten"},
        {"123456789012345678901234", true, 123456789012345678901234.0, "more digits than a double holds"},
        {"9007199254740993", true, 9007199254740992.0, "2^53 + 1 rounds to even"},
        {"0.1000000000000000055511151231257827", true, 0.1, "long fraction"},
        {"1.7976931348623157e308", true, 1.7976931348623157e308, "largest double"},
        {"4.9e-324", true, 4.9e-324, "smallest subnormal"},
        {"1e-400", true, 0.0, "underflow is zero"},
        {"0e99999999", true, 0.0, "zero with a huge exponent"},
        {"1e400", false, 0, "overflow"},
        {"100000000000000000000e300", false, 0, "overflow by its digits"},
        {"", false, 0, "empty"},
        {"-", false, 0, "sign only"},
        {".", false, 0, "point only"},
        {"1e", false, 0, "exponent without digits"},
        {"1e+", false, 0, "exponent sign without digits"},
        {" 1", false, 0, "leading blank"},
        {"1 ", false, 0, "trailing blank"},
        {"1,5", false, 0, "decimal comma"},
        {"inf", false, 0, "infinity"},
        {"nan", false, 0, "not a number"},
        {"0x1p3", false, 0, "hexadecimal"},
        {"--1", false, 0, "two signs"},
        {"1.2.3", false, 0, "two points"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.why) + ": " + row.text);
        // No row expects 42, so a reader that stored 0 or a partial value before refusing the text
        // would be caught.
        double value = 42.0;
        ASSERT_EQ(ReadNumberText(row.text, value), row.ok);
        if (row.ok)
            EXPECT_EQ(value, row.value);
        else
            EXPECT_EQ(value, 42.0) << "left unchanged";
    }
    // -0.0 == 0.0 holds, so an equality check could not see a lost sign; signbit can.
    double negativeZero = 1.0;
    ASSERT_TRUE(ReadNumberText("-0.000", negativeZero));
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(NumberText, ReadsWhatTheStandardConversionReads)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Coordinates of every size, printed as a file would hold them.
        double magnitude = std::pow(10.0, static_cast<double>(random() % 16) - 6);
        double number = static_cast<double>(random() % 2000000001 - 1000000000) / 1e9 * magnitude;
        char text[64];
        auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, random() % 12).ptr;
        // Printing with at most 11 decimals can drop digits of number, so the value wanted is the
        // one std::from_chars reads from the same text, not number itself. No tolerance is
        // allowed.
        double expected = 0;
        std::from_chars(text, end, expected);
        double value = 0;
        ASSERT_TRUE(ReadNumberText(std::string_view(text, end - text), value)) << text;
        ASSERT_EQ(value, expected) << text;
    }
}

// Ties are judged on the stored binary value. 0.375 is stored exactly, so 0.37 and 0.38 are
// equally near and the even 8 wins; 2.675 is no tie, because the double nearest to it is smaller.
TEST(NumberText, FixedPointRoundsTheExactValueHalfToEven)
{
    struct Row {
        double number;
        int precision;
        // The least number of characters. 12345.987654321 with nine decimals takes 15, so a width
        // of 16 puts one blank in front; a width of 3 leaves the ten characters of 12345.9877
        // whole.
        int width;
        const char* text;
        const char* why;
    };
    const Row rows[] = {
        {0.5, 0, 0, "0", "a half rounds to the even 0"},
        {1.5, 0, 0, "2", "and to the even 2"},
        {2.5, 0, 0, "2", "not up"},
        {0.125, 2, 0, "0.12", "an exact tie in the decimals"},
        {0.375, 2, 0, "0.38", "a tie rounding up to even"},
        {0.1, 20, 0, "0.10000000000000001", "17 decimals at most; the binary value shows"},
        {2.675, 2, 0, "2.67", "2.675 is stored a little below"},
        {0.9999999999, 3, 0, "1.000", "a carry into the integer"},
        {9.9999999999, 0, 0, "10", "a carry that adds a digit"},
        {-0.0, 3, 0, "-0.000", "negative zero keeps its sign"},
        {-0.0001, 3, 0, "-0.000", "so does a negative that rounds to zero"},
        {1e-300, 4, 0, "0.0000", "tiny"},
        {12345.987654321, 9, 16, " 12345.987654321", "padded to the width"},
        {12345.987654321, 4, 3, "12345.9877", "never cut"},
        {9007199254740991.0, 1, 0, "9007199254740991.0", "the largest whole number done exactly in integers"},
        {1e20, 2, 0, "100000000000000000000.00", "beyond"},
        {-5234.873445675, 9, 0, "-5234.873445675", "negative"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The x already there must survive, since AppendFixed adds to the string it is given.
        std::string out = "x";
        AppendFixed(out, row.number, row.precision, row.width);
        EXPECT_EQ(out, std::string("x") + row.text);
    }
}

TEST(NumberText, FixedPointGivesTheStandardDigits)
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 50000; ++i) {
        // Random bit patterns of all magnitudes up to 2^60, and every precision.
        std::uint64_t bits = (random() & 0x800FFFFFFFFFFFFFULL) | ((random() % 1084) << 52);
        double number;
        std::memcpy(&number, &bits, sizeof number);
        int precision = static_cast<int>(random() % 18);
        char expected[400];
        auto end = std::to_chars(expected, expected + sizeof expected, number, std::chars_format::fixed, precision).ptr;
        std::string out;
        AppendFixed(out, number, precision);
        ASSERT_EQ(out, std::string(expected, end)) << "precision " << precision;
    }
}

TEST(NumberText, FixedPointOfShortBinaryFractionsRoundsTiesToEven)
{
    // Coordinates of a few thousand metres whose fractions end within a few
    // dozen binary places, the common case in files: many of them sit
    // exactly halfway between two printed values at some precision.
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        const int places = 1 + static_cast<int>(random() % 52);
        const double whole = static_cast<double>(random() % 100000);
        // Keeps the top bits of a draw, as many as places says, and moves them behind the point:
        // with places 3 and the bits 101 the fraction is 5/8 = 0.625, a tie that must give 0.62 at
        // two decimals. places starts at 1 because a shift by 64 would be undefined.
        const double fraction = std::ldexp(static_cast<double>(random() >> (64 - places)), -places);
        const double number = (random() & 1 ? -1.0 : 1.0) * (whole + fraction);
        const int precision = static_cast<int>(random() % 18);
        char expected[400];
        auto end = std::to_chars(expected, expected + sizeof expected, number, std::chars_format::fixed, precision).ptr;
        std::string out;
        AppendFixed(out, number, precision);
        ASSERT_EQ(out, std::string(expected, end)) << number << " precision " << precision;
    }
}

// A number written from its digits alone is what reading the text and
// writing the value gives, wherever the digits are said to settle it: texts
// of every length up to the limit and beyond, at every precision, with a
// dropped 5 alone and with rounding that carries through every digit.
TEST(NumberText, DigitsThatSettleTheOutputGiveWhatTheValueGives)
{
    std::mt19937_64 random(11);
    const char* const fixed[] = {"0", "-0", "+0", "-0.0", ".5", "5.", "-.5", "007.250", "9.9999999999", "-9.95",
                                 "0.125", "0.0625", "1234567.5", "999999999999999", "0.000000000000001", "12.345",
                                 "8081.255984487", "9102352.781"};
    std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : random() % 9 == 0 ? "+" : "";
        const int integer = static_cast<int>(random() % 10);
        // Two times in three the first digit is 1 to 9; otherwise it may be 0, so that leading
        // zeros come up too.
        for (int k = 0; k < integer; ++k)
            text += static_cast<char>('0' + (k == 0 && random() % 3 ? 1 + random() % 9 : random() % 10));
        const int fraction = static_cast<int>(random() % 12);
        if (fraction > 0 || integer == 0 || random() % 5 == 0)
            text += '.';
        for (int k = 0; k < fraction; ++k) {
            // Many 5s and 9s and zeros: the rounding's own cases.
            const char digits[] = "0123456789559900";
            text += digits[random() % 16];
        }
        // A text without digits, such as "." or "-.", is left out because the loop below asserts
        // that both readers accept what it holds.
        if (integer + fraction > 0)
            texts.push_back(text);
    }
    // Counts the comparisons really made. If DecimalSettlesFixed always said no, the loop would
    // pass without testing anything, so the check after it wants over a million of the roughly 3.6
    // million pairs of text and precision.
    int settled = 0;
    for (const std::string& text : texts) {
        PlainDecimal decimal;
        ASSERT_TRUE(ReadPlainDecimal(text, decimal)) << text;
        double value = 0;
        ASSERT_TRUE(ReadNumberText(text, value)) << text;
        for (int precision = 0; precision <= 17; ++precision) {
            // WriteFixedFromDecimal is called only after this check agrees; for the other pairs
            // the digits do not decide the output and there is nothing to compare.
            if (!DecimalSettlesFixed(decimal, precision))
                continue;
            ++settled;
            char expected[FixedTextMax];
            char got[FixedTextMax];
            const std::string want(expected, WriteFixedShortest(expected, value, precision));
            ASSERT_EQ(std::string(got, WriteFixedFromDecimal(got, decimal, precision)), want)
                << text << " at precision " << precision;
        }
    }
    EXPECT_GT(settled, 1000000);
    // A plain decimal has no exponent: "1e5" is refused here although ReadNumberText takes texts
    // of that kind.
    for (const char* other : {"", "-", ".", "1e5", " 1", "1 ", "0x10", "1.2.3", "inf", "1,5"}) {
        PlainDecimal decimal;
        EXPECT_FALSE(ReadPlainDecimal(other, decimal)) << other;
    }
}

} // namespace
