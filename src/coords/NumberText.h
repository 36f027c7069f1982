// Numbers in coordinate files, read and printed the C-locale way whatever the
// user's locale: the decimal point is always '.', and there is no grouping.
#pragma once

#include "coords/ByteScan.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// Reads a whole text as a decimal number: an optional sign, digits with an
// optional '.' (at least one digit on either side), and an optional exponent
// 'e' or 'E' with an optional sign and at least one digit. Nothing may come
// before or after: no blanks, no "inf" or "nan", no hexadecimal. A magnitude
// too large for a double is not a number; one too small reads as zero.
// The empty text is refused here; callers decide what empty means.
// False leaves `value` unchanged.
bool ReadNumberText(std::string_view text, double& value);

// Appends `number` in fixed-point notation with exactly `precision` decimals,
// rounded (no decimal point at precision 0), right-aligned with leading
// spaces to at least `width` characters and never cut. The same digits as the
// C format "%*.*f". Precision is taken within 0..17 and width within 0..255.
void AppendFixed(std::string& out, double number, int precision, int width = 0);

// The digits alone, without padding, into `out`, which has room for at least
// FixedTextMax characters; returns the end of what was written.
constexpr std::size_t FixedTextMax = 340;
char* WriteFixed(char* out, double number, int precision);

// As WriteFixed, except where the shortest text that reads back as `number`
// has at most `precision` decimals: then that text, padded with zeros to
// `precision` decimals. The two differ only where the spacing of doubles
// reaches the last decimal (at 9 decimals from 2^23 = 8388608 on), where
// rounding the binary value shows its noise: 9102352.781 is stored as
// 9102352.78099999949..., which WriteFixed gives as "9102352.780999999".
char* WriteFixedShortest(char* out, double number, int precision);

// A number's text seen as a plain decimal: [+-]digits[.digits] with at least
// one digit (either side of the point may be empty) and at most 300 before
// the point. Every such text reads as a number (ReadNumberText), and most
// can be written at a precision from their digits alone, without the value.
struct PlainDecimal {
    bool negative = false;
    std::string_view integer;  // the digits before the point, without leading zeros: empty for 0
    std::string_view fraction; // the digits after it, as written
};
// False for any other text (an exponent, blanks, a letter), which
// ReadNumberText is to judge.
bool ReadPlainDecimal(std::string_view text, PlainDecimal& number);
// The plain decimal that begins at `p` (before `end`), as long as it goes:
// where it ends, or nullptr where none begins there (no digit, or more than
// 300 before the point). ReadPlainDecimal is this over the whole text.
// For a scan that reads a line's numbers as it meets them.
inline const char* TakePlainDecimal(const char* p, const char* end, PlainDecimal& number)
{
    number.negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        number.negative = *p == '-';
        ++p;
    }
    const char* const intStart = p;
    while (p != end && *p == '0')
        ++p;
    const char* const sigStart = p;
    p = ByteScan::SkipDigits(p, end);
    const bool anyInteger = p != intStart;
    number.integer = std::string_view(sigStart, static_cast<std::size_t>(p - sigStart));
    number.fraction = std::string_view();
    if (p != end && *p == '.') {
        ++p;
        const char* const fracStart = p;
        p = ByteScan::SkipDigits(p, end);
        number.fraction = std::string_view(fracStart, static_cast<std::size_t>(p - fracStart));
    }
    // Beyond 300 digits a value may be too large for a double: the full
    // reading tells.
    if ((!anyInteger && number.fraction.empty()) || number.integer.size() > 300)
        return nullptr;
    return p;
}
// The same where the 16 bytes after the sign may be read (up to `readable`):
// most numbers of a coordinate line, sign and point and all, are settled by
// one load.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const char* TakePlainDecimal(const char* p, const char* end, const char* readable, PlainDecimal& number)
{
#if defined(__SSE2__)
    const char* const q = p + (p != end && (*p == '+' || *p == '-') ? 1 : 0);
    if (readable - q >= 16) {
        const __m128i bytes = ByteScan::Load16(q);
        const unsigned inside = ByteScan::LowBits(static_cast<std::size_t>(end - q));
        const unsigned digits = ByteScan::DigitBits(bytes) & inside;
        // The first byte that is no digit (or past the field): 16 where
        // the window holds digits only, which the plain scan goes on with.
        const unsigned first = ByteScan::LowestBit(~digits);
        if (first < 16) {
            // Zeros are digits, so the leading ones end at `first` at the latest.
            const unsigned zeros = ByteScan::EqualBits(bytes, '0') & inside;
            const unsigned lead = ByteScan::LowestBit(~zeros);
            number.negative = *p == '-';
            number.integer = std::string_view(q + lead, first - lead);
            const char* const point = q + first;
            if (point == end || *point != '.') {
                number.fraction = std::string_view();
                return first == 0 ? nullptr : point;
            }
            const unsigned more = ByteScan::LowestBit(~digits >> (first + 1));
            const char* stop = point + 1 + more;
            if (first + 1 + more >= 16)
                stop = ByteScan::SkipDigits(stop, end);
            number.fraction = std::string_view(point + 1, static_cast<std::size_t>(stop - point - 1));
            return first == 0 && number.fraction.empty() ? nullptr : stop;
        }
    }
#else
    (void)readable;
#endif
    return TakePlainDecimal(p, end, number);
}

// Whether what WriteFixedShortest writes at `precision` for the number the
// decimal reads as follows from its digits alone: not beyond 15 significant
// places, nor where a dropped 5 (with nothing after it) is to be rounded on
// the binary value. Where it does not, the value must be read and written.
inline bool DecimalSettlesFixed(const PlainDecimal& number, int precision);
// Those digits, into `out` (room for FixedTextMax characters); returns the
// end. Only where DecimalSettlesFixed.
char* WriteFixedFromDecimal(char* out, const PlainDecimal& number, int precision);
// Adds one in the last place of the digits from `first` to `end` (a point
// among them passed over), carried over the nines before it: false where
// every digit was a nine, which are all zeros then, and the number needs one
// digit more in front.
inline bool CarryOne(char* first, char* end)
{
    while (end != first) {
        --end;
        if (*end == '.')
            continue;
        if (*end != '9') {
            ++*end;
            return true;
        }
        *end = '0';
    }
    return false;
}

// The same clamps, for the callers that need them before printing.
inline int ClampPrecision(int precision) { return precision < 0 ? 0 : precision > 17 ? 17 : precision; }
inline int ClampWidth(int width) { return width < 0 ? 0 : width > 255 ? 255 : width; }

// Inline: a conversion asks it of every number it writes.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool DecimalSettlesFixed(const PlainDecimal& number, int precision)
{
    // With at most 15 significant places, doubles near the number are closer
    // together than a tenth of its last place, so the number read and
    // rounded to `precision` decimals is its own digits, rounded as decimal
    // digits are (a dropped 5 alone aside: the binary value then decides),
    // and below 2^53 the shortest-text rule changes nothing.
    const std::size_t places = static_cast<std::size_t>(ClampPrecision(precision));
    if (number.integer.size() + std::max(number.fraction.size(), places) > 15)
        return false;
    if (number.fraction.size() <= places)
        return true;
    const std::string_view dropped = number.fraction.substr(places);
    return dropped[0] != '5' || dropped.find_first_not_of('0', 1) != std::string_view::npos;
}
