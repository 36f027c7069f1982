// Arbitrary bytes as coordinate file lines, under a layout taken from the
// first bytes (absurd widths and precisions included), through the reader
// and its reasons, the writer, the point list commands and the layout guess.
#include "coords/CrdCommands.h"
#include "coords/CrdDetect.h"
#include "coords/CrdFileFormat.h"
#include "records/UserMessages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class Silent final : public UserMessages {
public:
    void Show(MessageKind, const std::string&) override {}
};

std::int32_t Take32(const std::uint8_t*& data, std::size_t& size)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size)
        v = (v << 8) | *data;
    return static_cast<std::int32_t>(v);
}

CrdFileFormat LayoutFrom(const std::uint8_t*& data, std::size_t& size)
{
    CrdFileFormat f;
    if (size < 4)
        return f;
    std::uint8_t kind = *data++;
    --size;
    static const char* const delims[] = {",", " ", "", ";|"};
    static const char* const quotes[] = {"", "\"", "'", "'\""};
    static const char* const nulls[] = {"", "0", "NULL", "-999"};
    f.DataDelim = delims[kind & 3];
    f.StringDelim = quotes[(kind >> 2) & 3];
    f.NullElevStrg = nulls[(kind >> 4) & 3];
    std::size_t orderLength = *data++ % 9;
    --size;
    f.Order.clear();
    for (; orderLength > 0 && size > 0; --orderLength, ++data, --size)
        f.Order += "PNEZDIXP"[*data & 7];
    f.OptionalQuotes = (kind & 0x80) != 0;
    if (size > 0) {
        const std::uint8_t more = *data++;
        --size;
        static const char* const moreDelims[] = {"\t", ";", "\t,", " \t"};
        if (more & 4)
            f.DataDelim = moreDelims[more & 3];
        if (more & 8)
            f.NumberFrom = more >> 4;
        f.KeepZeros = (more & 16) != 0;
    }
    if (kind & 0x40) {
        f.Pwidth = Take32(data, size);
        f.Nwidth = Take32(data, size);
        f.Ewidth = Take32(data, size);
        f.Zwidth = Take32(data, size);
        f.Dwidth = Take32(data, size);
        f.NEprec = Take32(data, size);
        f.Zprec = Take32(data, size);
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Silent silent;
    SetUserMessages(&silent);

    CrdFileFormat layout = LayoutFrom(data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LineViews lines = SplitLineViews(text);

    for (std::string_view line : lines) {
        SurveyPoint p;
        PointReason reason;
        const bool read = ReadPoint(p, line, layout, reason);
        SurveyPoint plain;
        if (read != ParsePoint(plain, line, layout))
            std::abort(); // the two readings agree
        if (read) {
            if (p.pointId.empty() && !layout.NumberFrom)
                std::abort(); // a point always has an id, or gets a number
            FormatPoint(p, layout);
        } else if (PointReasonText(reason, layout).empty()) {
            std::abort(); // every refused line has its reason
        }
        // A point read in the default layout is always written in a form that
        // reads again.
        SurveyPoint q;
        if (ParsePoint(q, line, CrdFileFormat())) {
            SurveyPoint again;
            if (!ParsePoint(again, FormatPoint(q, CrdFileFormat()), CrdFileFormat()))
                std::abort();
        }
    }

    CCrdEngine engine;
    {
        ScopedCrdFormat scoped(engine, layout);
        if (RebuildPointList(engine, lines) == 0) {
            engine.SortAlphabetic();
            if (!engine.empty())
                SortClosestTo(engine, engine.points.front().pointId);
            engine.Reverse();
            std::vector<std::string> duplicates;
            engine.FindDuplicateIds(duplicates);
            PointsToText(engine);
        }
    }
    PointsToText(engine);

    // Whatever the guess, reading the lines under it reads as many as it
    // counted.
    const TextLineViews sample(lines.begin(), lines.begin() + std::min(lines.size(), DetectSampleLines));
    const CrdLayoutGuess guess = DetectCrdLayout(sample);
    if (guess.found) {
        PointReadReport report;
        ReadGuessedLines(engine, sample, guess, report);
        if (engine.size() != guess.linesRead || report.skipped.size() + engine.size() != guess.dataLines)
            std::abort();
    }
    return 0;
}
