#include "coords/NumberText.h"

#include "coords/ByteScan.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t PowersOfTen[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL};

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                             "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                             "8081828384858687888990919293949596979899";

#if defined(__SIZEOF_INT128__)
int DigitCount(std::uint64_t v)
{
    // From the number of bits, then one comparison (1233 / 4096 is just
    // under log10(2)). Odd or even makes no difference against a power of
    // ten above 1, and keeps 0 at one digit.
    const std::uint64_t u = v | 1;
    const int bits = 64 - __builtin_clzll(u);
    const int t = (bits * 1233) >> 12;
    return t + 1 - (u < PowersOfTen[t]);
}

void PutPair(char* at, std::uint32_t v) { std::memcpy(at, DigitPairs + 2 * v, 2); }

// Eight digits as four independent pairs, rather than one long chain of
// divisions each waiting for the one before.
void PutEight(char* at, std::uint32_t v)
{
    const std::uint32_t high = v / 10000;
    const std::uint32_t low = v % 10000;
    PutPair(at, high / 100);
    PutPair(at + 2, high % 100);
    PutPair(at + 4, low / 100);
    PutPair(at + 6, low % 100);
}

// `v` in exactly `width` digits, with leading zeros, ending at `end`.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void PutDigits(char* end, std::uint64_t v, int width)
{
    while (width >= 8) {
        end -= 8;
        PutEight(end, static_cast<std::uint32_t>(v % 100000000));
        v /= 100000000;
        width -= 8;
    }
    // Fewer than eight digits are left, which 32 bits hold.
    std::uint32_t rest = static_cast<std::uint32_t>(v);
    while (width >= 2) {
        end -= 2;
        PutPair(end, rest % 100);
        rest /= 100;
        width -= 2;
    }
    if (width == 1)
        end[-1] = static_cast<char>('0' + rest % 10);
}

// Exact fixed-point digits of |number| < 2^53 with 0..17 decimals, rounded
// half to even on the exact binary value as the C library does, by integer
// arithmetic: several times faster than the general conversion, which is
// the hot path of writing a large file. Writes into `out` (at least 40
// bytes) and returns the end.
char* FixedDigits(char* out, double number, int precision)
{
    double magnitude = std::fabs(number);
    // Truncation is floor here, and cheaper than a call to it.
    std::uint64_t integer = static_cast<std::uint64_t>(magnitude);
    double fraction = magnitude - static_cast<double>(integer); // exact
    const std::uint64_t scale = PowersOfTen[precision];
    std::uint64_t decimals = 0;
    if (fraction != 0.0) {
        // fraction = bits / 2^shift exactly, read from its binary form.
        std::uint64_t raw;
        std::memcpy(&raw, &fraction, sizeof raw);
        int biased = static_cast<int>((raw >> 52) & 0x7FF);
        std::uint64_t bits = raw & ((1ULL << 52) - 1);
        int shift = 1074;
        if (biased != 0) {
            bits |= 1ULL << 52;
            shift = 1075 - biased; // at least 53, as the fraction is below 1
        }
        bool up = false;
        if (shift <= 64) {
            // The usual case: the fraction is exactly a 64-bit binary
            // fraction, and one 64-bit product gives the decimals and what
            // is left below the last one.
            const std::uint64_t fixed = bits << (64 - shift);
            const unsigned __int128 product = static_cast<unsigned __int128>(fixed) * scale;
            decimals = static_cast<std::uint64_t>(product >> 64);
            const std::uint64_t rest = static_cast<std::uint64_t>(product);
            constexpr std::uint64_t half = std::uint64_t{1} << 63;
            const bool lastOdd = precision == 0 ? (integer & 1) != 0 : (decimals & 1) != 0;
            up = rest > half || (rest == half && lastOdd);
        } else if (shift < 128) {
            unsigned __int128 product = static_cast<unsigned __int128>(bits) * scale;
            decimals = static_cast<std::uint64_t>(product >> shift);
            unsigned __int128 rest = product - (static_cast<unsigned __int128>(decimals) << shift);
            unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            bool lastOdd = precision == 0 ? (integer & 1) != 0 : (decimals & 1) != 0;
            up = rest > half || (rest == half && lastOdd);
        } // else the fraction is below 2^-18 of the last place: it rounds to 0
        if (up && ++decimals == scale) {
            decimals = 0;
            ++integer;
        }
    }
    if (std::signbit(number))
        *out++ = '-';
    int integerDigits = DigitCount(integer);
    PutDigits(out + integerDigits, integer, integerDigits);
    out += integerDigits;
    if (precision > 0) {
        *out++ = '.';
        PutDigits(out + precision, decimals, precision);
        out += precision;
    }
    return out;
}
#endif

// Reads the run of decimal digits at `p` (stopping at `end`) into `value`,
// which becomes value * 10^n + the digits' value (wrapping past 19 digits,
// when the caller no longer uses it); returns the end of the run. Eight
// bytes are looked at together where eight remain, so that a number's
// digits take no branch each.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const char* TakeDigits(const char* p, const char* end, std::uint64_t& value)
{
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__))
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // Each byte minus '0' by exclusive or: below 10 exactly for a digit.
        std::uint64_t x = word ^ 0x3030303030303030ULL;
        std::uint64_t over = (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
        const int n = over == 0 ? 8 : __builtin_ctzll(over) / 8;
        if (n == 0)
            return p;
        // The first byte is the leading digit; the bytes past the run are
        // shifted out and zero digits shifted in before the number.
        x <<= 8 * (8 - n);
        x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;
        x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;
        x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;
        static constexpr std::uint64_t Scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        value = value * Scale[n] + x;
        p += n;
        if (n < 8)
            return p;
    }
#endif
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    return p;
}

} // namespace

bool ReadNumberText(std::string_view text, double& value)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const mantissaStart = p;

    // The significant digits as one integer (exact while there are at most
    // 19 of them), and where the leading one stands, to tell an overflow
    // from an underflow when the general conversion reports the value out
    // of range.
    std::uint64_t digits = 0;
    const char* intStart = p;
    while (p != end && *p == '0')
        ++p;
    const char* sigStart = p;
    p = TakeDigits(p, end, digits);
    const std::size_t intSignificant = static_cast<std::size_t>(p - sigStart);
    const std::size_t intDigits = static_cast<std::size_t>(p - intStart);
    std::size_t fracDigits = 0;
    std::size_t fracSignificant = 0;
    long leadExponent = static_cast<long>(intSignificant);
    if (p != end && *p == '.') {
        ++p;
        const char* fracStart = p;
        if (intSignificant == 0) {
            while (p != end && *p == '0')
                ++p;
            leadExponent = -static_cast<long>(p - fracStart);
        }
        const char* fracSig = p;
        p = TakeDigits(p, end, digits);
        fracSignificant = static_cast<std::size_t>(p - fracSig);
        fracDigits = static_cast<std::size_t>(p - fracStart);
    }
    if (intDigits + fracDigits == 0)
        return false;
    const std::size_t significant = intSignificant + fracSignificant;
    const long fracScale = static_cast<long>(fracDigits);
    long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == end || !IsDigit(*p))
            return false;
        while (p != end && IsDigit(*p)) {
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (p != end)
        return false;

    double result = 0.0;
    long scale10 = exponent - fracScale;
    if (significant == 0) {
        result = 0.0;
    } else if (significant <= 19 && digits <= (1ULL << 53) && scale10 >= -22 && scale10 <= 22) {
        // Both operands are exact, so one correctly rounded operation gives
        // the correctly rounded value.
        double d = static_cast<double>(digits);
        result = scale10 < 0 ? d / ExactPowersOfTen[-scale10] : d * ExactPowersOfTen[scale10];
    } else {
        auto [ptr, ec] = std::from_chars(mantissaStart, end, result, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            if (leadExponent + exponent > 0)
                return false; // beyond the largest double
            result = 0.0;     // below the smallest: zero, as the C conversion gives
        } else if (ec != std::errc() || ptr != end) {
            return false;
        }
    }
    value = negative ? -result : result;
    return true;
}

char* WriteFixed(char* out, double number, int precision)
{
    precision = ClampPrecision(precision);
#if defined(__SIZEOF_INT128__)
    if (std::fabs(number) < 9007199254740992.0) // 2^53; false for NaN
        return FixedDigits(out, number, precision);
#endif
    // 309 integer digits, a sign, a point and 17 decimals at most.
    auto result = std::to_chars(out, out + FixedTextMax, number, std::chars_format::fixed, precision);
    return result.ec == std::errc() ? result.ptr : out;
}

namespace {

// Below 2^e the spacing of doubles is under 10^-precision, so a shortest text
// with no more decimals than that is the rounded one already (both lie within
// half a last decimal of the number). The smallest e with 2^(e-52) >=
// 10^-precision, for precisions 0 to 17; all below 2^53.
constexpr double ShortestFrom[] = {4503599627370496.0, 562949953421312.0, 70368744177664.0, 8796093022208.0,
                                   549755813888.0,     68719476736.0,     8589934592.0,     536870912.0,
                                   67108864.0,         8388608.0,         524288.0,         65536.0,
                                   8192.0,             512.0,             64.0,             8.0,
                                   0.5,                0.0625};

char* WriteShortestFixed(char* out, double number, int precision)
{
    // NaN and the infinities print as WriteFixed prints them.
    if (!std::isfinite(number))
        return WriteFixed(out, number, precision);
    char shortest[FixedTextMax];
    auto result = std::to_chars(shortest, shortest + FixedTextMax, number, std::chars_format::fixed);
    if (result.ec != std::errc())
        return WriteFixed(out, number, precision);
    const std::size_t length = static_cast<std::size_t>(result.ptr - shortest);
    const char* point = static_cast<const char*>(std::memchr(shortest, '.', length));
    const std::size_t decimals = point ? static_cast<std::size_t>(result.ptr - point - 1) : 0;
    if (decimals > static_cast<std::size_t>(precision))
        return WriteFixed(out, number, precision);
    std::memcpy(out, shortest, length);
    out += length;
    if (precision > 0) {
        if (!point)
            *out++ = '.';
        for (std::size_t i = decimals; i < static_cast<std::size_t>(precision); ++i)
            *out++ = '0';
    }
    return out;
}

} // namespace

char* WriteFixedShortest(char* out, double number, int precision)
{
    precision = ClampPrecision(precision);
    // The usual case costs one comparison more than WriteFixed.
    if (std::fabs(number) < ShortestFrom[precision]) { // false for NaN
#if defined(__SIZEOF_INT128__)
        return FixedDigits(out, number, precision);
#else
        return WriteFixed(out, number, precision);
#endif
    }
    return WriteShortestFixed(out, number, precision);
}

void AppendFixed(std::string& out, double number, int precision, int width)
{
    char buffer[FixedTextMax];
    std::size_t length = static_cast<std::size_t>(WriteFixed(buffer, number, precision) - buffer);
    std::size_t target = static_cast<std::size_t>(ClampWidth(width));
    if (length < target)
        out.append(target - length, ' ');
    out.append(buffer, length);
}

bool ReadPlainDecimal(std::string_view text, PlainDecimal& number)
{
    const char* const end = text.data() + text.size();
    const char* const stop = TakePlainDecimal(text.data(), end, number);
    return stop != nullptr && stop == end;
}

char* WriteFixedFromDecimal(char* out, const PlainDecimal& number, int precision)
{
    const std::size_t places = static_cast<std::size_t>(ClampPrecision(precision));
    const std::size_t integer = number.integer.size();
    const std::size_t fraction = number.fraction.size();
    if (number.negative)
        *out++ = '-';
    // The digits kept, padded with zeros to `places`, written in place.
    char* const first = out;
    if (integer == 0)
        *out++ = '0';
    ByteScan::Copy(out, number.integer.data(), integer);
    out += integer;
    if (places > 0) {
        *out++ = '.';
        const std::size_t kept = std::min(fraction, places);
        ByteScan::Copy(out, number.fraction.data(), kept);
        for (std::size_t k = kept; k < places; ++k)
            out[k] = '0';
        out += places;
    }
    // Rounded: one more where the first dropped digit is 5 or more, carried
    // over the nines before it; only where every digit is a nine does the
    // carry make one digit more.
    if (fraction > places && number.fraction[places] >= '5' && !CarryOne(first, out)) {
        std::memmove(first + 1, first, static_cast<std::size_t>(out - first));
        *first = '1';
        ++out;
    }
    return out;
}
