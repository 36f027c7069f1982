// Small scans and copies of the bytes of a line, eight at a time: the fields
// of a coordinate line are a few bytes each, and a loop of one byte a step,
// or a library call, costs more than the work on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Sixteen bytes at a time, where the bytes past the end of a field may be
// read (the rest of its block holds them): one load and compare finds the end
// of most fields of a coordinate line, where eight at a time takes two or
// three rounds and their branches. Bit k of a result is byte p[k].
#if defined(__SSE2__)
constexpr bool Sixteen = true;
inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline unsigned EqualBits(__m128i bytes, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
inline unsigned DigitBits(__m128i bytes)
{
    // Each byte less '0', unsigned: a digit is the one left at most 9.
    const __m128i d = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
}
// Copies 16 bytes: for a field of at most 16 whose source and target may
// both be overrun (the bytes past it are written again after).
inline void Copy16(char* out, const char* in) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Load16(in)); }
#else
constexpr bool Sixteen = false;
#endif

// Bits 0 .. n-1 of a sixteen-byte mask, for a field ending within them.
inline unsigned LowBits(std::size_t n) { return n >= 16 ? 0xFFFFu : (1u << n) - 1; }

// The lowest bit set of `bits` (of a 16-byte mask or four of them), which
// must not be 0.
inline unsigned LowestBit(std::uint64_t bits)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned i = 0;
    while (!(bits & 1))
        bits >>= 1, ++i;
    return i;
#endif
}

// Find, where the 16 bytes from p may be read (p + 16 <= readable).
inline const char* FindReadable(const char* p, const char* end, const char* readable, char c)
{
#if defined(__SSE2__)
    if (readable - p >= 16) {
        const unsigned found = EqualBits(Load16(p), c) & LowBits(static_cast<std::size_t>(end - p));
        if (found)
            return p + LowestBit(found);
        if (end - p <= 16)
            return end;
        return Find(p + 16, end, c);
    }
#else
    (void)readable;
#endif
    return Find(p, end, c);
}

} // namespace ByteScan
