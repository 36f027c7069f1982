// Small scans and copies of the bytes of a line, eight at a time: the fields
// of a coordinate line are a few bytes each, and a loop of one byte a step,
// or a library call, costs more than the work on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ByteScan {

constexpr std::uint64_t Ones = 0x0101010101010101ULL;
constexpr std::uint64_t Highs = 0x8080808080808080ULL;

inline std::uint64_t Load8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The position of the lowest byte flagged by its high bit, in memory order.
inline std::size_t FirstFlagged(std::uint64_t flags)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
#else
    std::size_t i = 0;
    while (!(flags & 0x80))
        flags >>= 8, ++i;
    return i;
#endif
}

constexpr bool Wordwise =
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    true;
#else
    false;
#endif

// The first `c` in [p, end), or end.
inline const char* Find(const char* p, const char* end, char c)
{
    if (Wordwise) {
        const std::uint64_t pattern = Ones * static_cast<unsigned char>(c);
        for (; end - p >= 8; p += 8) {
            const std::uint64_t x = Load8(p) ^ pattern;
            // A zero byte of x is a match; the lowest flag is always one.
            const std::uint64_t found = (x - Ones) & ~x & Highs;
            if (found)
                return p + FirstFlagged(found);
        }
    }
    for (; p != end; ++p)
        if (*p == c)
            return p;
    return end;
}

// The end of the run of decimal digits that starts at p.
inline const char* SkipDigits(const char* p, const char* end)
{
    if (Wordwise) {
        for (; end - p >= 8; p += 8) {
            // Each byte minus '0' by exclusive or: below 10 exactly for a digit.
            const std::uint64_t x = Load8(p) ^ (Ones * '0');
            const std::uint64_t other = (((x & ~Highs) + Ones * (0x80 - 10)) | x) & Highs;
            if (other)
                return p + FirstFlagged(other);
        }
    }
    while (p != end && static_cast<unsigned char>(*p - '0') < 10)
        ++p;
    return p;
}

// Copies n bytes with a few loads and stores where n is small.
inline void Copy(char* out, const char* in, std::size_t n)
{
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(out, in, n);
            return;
        }
        const std::uint64_t head = Load8(in);
        const std::uint64_t tail = Load8(in + n - 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
        return;
    }
    if (n >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + n - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
        return;
    }
    if (n > 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

} // namespace ByteScan
