#include "coords/NumberText.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
    const char* const mantissa = p;

    // Decimal position of the leading significant digit, to tell an overflow
    // from an underflow when the conversion reports the value out of range.
    long leadExponent = 0;
    bool seenSignificant = false;
    std::size_t intDigits = 0;
    while (p != end && IsDigit(*p)) {
        if (*p != '0')
            seenSignificant = true;
        if (seenSignificant)
            ++leadExponent;
        ++intDigits;
        ++p;
    }
    std::size_t fracDigits = 0;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && IsDigit(*p)) {
            if (!seenSignificant) {
                if (*p != '0')
                    seenSignificant = true;
                else
                    --leadExponent;
            }
            ++fracDigits;
            ++p;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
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
    auto [ptr, ec] = std::from_chars(mantissa, end, result, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (!seenSignificant || leadExponent + exponent > 0)
            return false; // beyond the largest double
        result = 0.0;     // below the smallest: zero, as the C conversion gives
    } else if (ec != std::errc() || ptr != end) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

int ClampPrecision(int precision) { return precision < 0 ? 0 : precision > 17 ? 17 : precision; }

int ClampWidth(int width) { return width < 0 ? 0 : width > 255 ? 255 : width; }

void AppendFixed(std::string& out, double number, int precision, int width)
{
    // 309 integer digits, a sign, a point and 17 decimals at most.
    char buffer[340];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed,
                                ClampPrecision(precision));
    std::size_t length = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0;
    std::size_t target = static_cast<std::size_t>(ClampWidth(width));
    if (length < target)
        out.append(target - length, ' ');
    out.append(buffer, length);
}
