// Large, valid field files for the benchmarks: setup groups of a backsight
// and shots (some with offsets, target heights or the X mark), notes and
// blank lines, about 50 characters a line, the same for the same seed.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

// Builds the text of a field file from one pseudo-random stream. Lines puts down the header, then
// adds notes and setups until the asked count is reached, with Shot, Number and Label forming the
// fields; Text joins the same lines with CR LF. The random choices come from state_, which moves
// on with each draw, so a second call on one object gives other lines. To get the same file again,
// start a new object with the same seed.
class FldGenerator {
public:
    explicit FldGenerator(std::uint32_t seed = 1) : state_(seed) {}

    // `count` lines, the header included.
    std::vector<std::string> Lines(std::size_t count)
    {
        std::vector<std::string> lines;
        lines.reserve(count);
        // The header goes in before the count is looked at, so a count of 0 still gives one line.
        lines.push_back("Tessal 1.05");
        std::uint32_t station = 1;
        while (lines.size() < count) {
            const std::size_t room = count - lines.size();
            if (room >= 2 && Next() % 4 == 0) {
                lines.push_back("");
                lines.push_back("NT,STATION " + std::to_string(station) + " SET ON IRON PIN WITH CAP");
                continue;
            }
            // A setup needs three lines (blank, OCC and BS), so the last one or two are filled
            // with shots and no setup is cut off before its backsight.
            if (room < 3) {
                lines.push_back(Shot(station, 0));
                continue;
            }
            lines.push_back("");
            lines.push_back("OCC," + Label(station) + ",IRON PIN," + Label(station + 1) + ",NAIL,," +
                            Number(5000 + Next() % 1000, 3));
            lines.push_back("BS," + Number(Next() % 3600000, 4) + "," + Number(100000 + Next() % 400000, 3) + "," +
                            Number(880000 + Next() % 40000, 4) + "," + Number(1500, 3));
            const std::size_t shots = 5 + Next() % 40;
            for (std::size_t i = 0; i < shots && lines.size() < count; ++i)
                lines.push_back(Shot(station, i));
            ++station;
        }
        return lines;
    }

    std::string Text(std::size_t count)
    {
        std::string text;
        for (const auto& line : Lines(count)) {
            text += line;
            text += "\r\n";
        }
        return text;
    }

private:
    std::uint32_t Next()
    {
        // The low bits of such a generator repeat after a few steps, which Next() % 4 would show,
        // so the lowest eight are dropped. Results stay below 16777216.
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }

    // value / 10^decimals, written with exactly `decimals` decimals.
    static std::string Number(std::uint32_t value, int decimals)
    {
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        std::string text(digits, end);
        // Zeros go in front until a digit stands before the point: 5 with 3 decimals becomes 0005,
        // then 0.005.
        while (static_cast<int>(text.size()) <= decimals)
            text.insert(text.begin(), '0');
        text.insert(text.end() - decimals, '.');
        return text;
    }

    static std::string Label(std::uint32_t station) { return "CP" + std::to_string(station); }

    std::string Shot(std::uint32_t station, std::size_t i)
    {
        std::string line = Next() % 50 == 0 ? "xFS," : "FS,";
        line += std::to_string(station * 100 + i) + ',' + Number(Next() % 3600000, 4) + ',' +
                Number(1000 + Next() % 300000, 3) + ',' + Number(850000 + Next() % 100000, 4) + ',';
        // Each case leaves nine fields, with commas holding the places of an absent height or
        // offset.
        switch (Next() % 4) {
        case 0:
            line += Number(1500, 3) + ",R," + Number(500 + Next() % 2000, 3) + ",CURB";
            break;
        case 1:
            line += ",,,EDGE OF PAVEMENT";
            break;
        default:
            line += Number(2000, 3) + ",,,TOP BANK";
            break;
        }
        return line;
    }

    std::uint32_t state_;
};
