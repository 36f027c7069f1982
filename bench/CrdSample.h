// Large coordinate files for the benchmarks: the same bytes on every run.
// Points carry 9 decimals, a tenth have no elevation, and about one in a
// hundred repeats an earlier id.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace CrdSample {

inline std::uint64_t Next(std::uint64_t& state)
{
    // xorshift64*: fast, and fixed by its seed.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
}

inline void AppendNumber(std::string& out, double value, int decimals)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
}

// `points` lines of "id,northing,easting,elevation,description" with CR LF,
// or with `separator` ' ' a space-delimited file of the same points.
inline std::string MakeFile(std::size_t points, char separator = ',')
{
    static const char* const descriptions[] = {"IP", "CP", "TREE", "", "MON 5", "FH", "EP", "PK NAIL"};
    std::string out;
    out.reserve(points * 58);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < points; ++i) {
        std::uint64_t r = Next(state);
        std::size_t idNumber = i + 1;
        if (r % 100 == 0 && i > 0)
            idNumber = 1 + (r >> 20) % i; // an id met before
        out += 'P';
        out += std::to_string(idNumber);
        out += separator;
        AppendNumber(out, 1000.0 + static_cast<double>(Next(state) % 9000000000000ULL) / 1e9, 9);
        out += separator;
        AppendNumber(out, 1000.0 + static_cast<double>(Next(state) % 9000000000000ULL) / 1e9, 9);
        out += separator;
        bool hasElevation = r % 10 != 3;
        if (hasElevation)
            AppendNumber(out, static_cast<double>(Next(state) % 900000000000ULL) / 1e9, 9);
        else if (separator == ' ')
            out += "NULL";
        out += separator;
        out += descriptions[(r >> 8) % 8];
        out += "\r\n";
    }
    return out;
}

} // namespace CrdSample
