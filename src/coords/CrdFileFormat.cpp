#include "coords/CrdFileFormat.h"

#include "coords/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t None = std::string_view::npos;

// The helpers of the line scans below run a few times for every line of a
// file; calls of their own would cost as much as their work.
#if defined(__GNUC__)
#define TESSAL_INLINE inline __attribute__((always_inline))
#else
#define TESSAL_INLINE inline
#endif

TESSAL_INLINE bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

TESSAL_INLINE std::size_t FirstNonBlank(std::string_view line, std::size_t from)
{
    for (std::size_t i = from; i < line.size(); ++i)
        if (!IsBlank(line[i]))
            return i;
    return None;
}

// The first character at or after `from` that is one of `set`.
TESSAL_INLINE std::size_t FindAny(std::string_view line, std::string_view set, std::size_t from)
{
    if (from >= line.size())
        return None;
    if (set.size() == 1) {
        // Fields are short: a plain loop beats a library call here.
        const char c = set[0];
        for (std::size_t i = from; i < line.size(); ++i)
            if (line[i] == c)
                return i;
        return None;
    }
    return line.find_first_of(set, from);
}

// Up to `count` characters from `from`, or the rest of the line.
TESSAL_INLINE std::string_view Slice(std::string_view line, std::size_t from, std::size_t end)
{
    if (end == None || end > line.size())
        end = line.size();
    return line.substr(from, end - from);
}

TESSAL_INLINE std::string_view Trimmed(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

struct FieldTexts {
    std::string_view id, northing, easting, elevation, description;
};

// Returns false when an id text was taken and is empty.
bool DelimitedScan(std::string_view line, const CrdFileFormat& format, FieldTexts& fields)
{
    const std::string_view delims = format.DataDelim;
    const std::string_view quotes = format.StringDelim;
    std::size_t cursor = 0;
    std::size_t start = FirstNonBlank(line, 0);
    const std::size_t letters = format.Order.size();
    for (std::size_t k = 0; k < letters; ++k) {
        if (start == None || start >= line.size())
            continue;
        const char letter = format.Order[k];
        const bool last = k + 1 == letters;
        std::string_view text;
        bool taken = false;
        if ((letter == 'P' || letter == 'D') && !quotes.empty()) {
            // The text between two text delimiters, which need not open the
            // field; field delimiters inside it belong to it.
            std::size_t open = FindAny(line, quotes, start);
            std::size_t close = open == None ? None : FindAny(line, quotes, open + 1);
            if (close == None) {
                cursor = None;
            } else {
                text = line.substr(open + 1, close - open - 1);
                taken = true;
                cursor = FindAny(line, delims, close);
            }
        } else if (letter == 'N' || letter == 'P' || letter == 'D') {
            // A final id, northing or description takes the rest of the line,
            // delimiters and all.
            if (last) {
                text = Trimmed(line.substr(start));
            } else {
                cursor = FindAny(line, delims, start);
                text = Trimmed(Slice(line, start, cursor));
            }
            taken = true;
        } else if (letter == 'E' || letter == 'Z') {
            cursor = FindAny(line, delims, start);
            text = Trimmed(Slice(line, start, cursor));
            taken = true;
        }
        // Any other letter reads nothing and leaves the cursor where it is, so
        // an 'I' passes over one empty field and nothing more.
        if (taken) {
            switch (letter) {
            case 'P':
                fields.id = text;
                if (text.empty())
                    return false;
                break;
            case 'N': fields.northing = text; break;
            case 'E': fields.easting = text; break;
            case 'Z': fields.elevation = text; break;
            case 'D': fields.description = text; break;
            default: break;
            }
        }
        if (cursor == None)
            break;
        ++cursor;
        start = FirstNonBlank(line, cursor);
    }
    return true;
}

bool FixedWidthScan(std::string_view line, const CrdFileFormat& format, FieldTexts& fields)
{
    std::size_t column = 0;
    auto take = [&](std::int32_t width) {
        std::size_t w = static_cast<std::size_t>(ClampWidth(width));
        std::string_view text = Trimmed(line.substr(column, w));
        column += w;
        return text;
    };
    for (char letter : format.Order) {
        if (column >= line.size())
            continue;
        switch (letter) {
        case 'P':
            fields.id = take(format.Pwidth);
            if (fields.id.empty())
                return false;
            break;
        case 'N': fields.northing = take(format.Nwidth); break;
        case 'E': fields.easting = take(format.Ewidth); break;
        case 'Z': fields.elevation = take(format.Zwidth); break;
        case 'D': fields.description = take(format.Dwidth); break;
        case 'I': ++column; break;
        default: break;
        }
    }
    return true;
}

// Writing a line: each part goes straight into a buffer that the caller
// made large enough for the whole line (PointLineBound), so no part checks
// for room or costs a call of its own.
char* PutBytes(char* out, const char* text, std::size_t length)
{
    // Most parts are a few bytes: a delimiter, an id.
    if (length <= 16) {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = text[i];
        return out + length;
    }
    std::memcpy(out, text, length);
    return out + length;
}

char* PutBytes(char* out, const std::string& text) { return PutBytes(out, text.data(), text.size()); }

char* PutSpaces(char* out, std::size_t count)
{
    // Padding is mostly a few columns: a copy of fixed size, into room the
    // line has anyway, costs less than a call.
    static constexpr char Blanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (count <= sizeof Blanks) {
        std::memcpy(out, Blanks, sizeof Blanks);
        return out + count;
    }
    std::memset(out, ' ', count);
    return out + count;
}

// A number field; a delimited layout drops the zeros that only pad. The
// room the caller made for the line holds the longest number, so the digits
// are written straight into it, and moved only to make room for padding.
char* PutNumber(char* out, double number, int precision, int width, bool delimited)
{
    if (delimited) {
        char* end = WriteFixed(out, number, precision);
        // Only a number printed with decimals has a point.
        if (ClampPrecision(precision) > 0 && std::isfinite(number)) {
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.')
                --end;
        }
        return end;
    }
    char digits[FixedTextMax];
    const std::size_t length = static_cast<std::size_t>(WriteFixed(digits, number, precision) - digits);
    const std::size_t target = static_cast<std::size_t>(ClampWidth(width));
    if (length < target)
        out = PutSpaces(out, target - length);
    // A copy of fixed size compiles to a few moves; the line's room has
    // space for it past the number.
    constexpr std::size_t Short = 32;
    if (length <= Short) {
        std::memcpy(out, digits, Short);
        return out + length;
    }
    return PutBytes(out, digits, length);
}

char* PutText(char* out, const std::string& text, const std::string& quote, int width, bool delimited)
{
    out = PutBytes(out, quote);
    out = PutBytes(out, text);
    out = PutBytes(out, quote);
    if (!delimited) {
        std::size_t target = static_cast<std::size_t>(ClampWidth(width));
        std::size_t length = text.size() + 2 * quote.size();
        if (length < target)
            out = PutSpaces(out, target - length);
    }
    return out;
}

} // namespace

std::string_view TrimWhitespace(std::string_view text) { return Trimmed(text); }

void TrimWhitespace(std::string& text)
{
    std::string_view trimmed = TrimWhitespace(std::string_view(text));
    std::size_t first = static_cast<std::size_t>(trimmed.data() - text.data());
    text = std::string(text, first, trimmed.size());
}

void StripTrailingZeros(std::string& text)
{
    if (text.empty())
        return;
    if (text.find('.') != std::string::npos)
        while (!text.empty() && text.back() == '0')
            text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

bool ParsePoint(SurveyPoint& point, std::string_view line, const CrdFileFormat& format)
{
    point.Reset();
    if (line.empty())
        return false;
    FieldTexts fields;
    bool ok = format.DataDelim.empty() ? FixedWidthScan(line, format, fields)
                                       : DelimitedScan(line, format, fields);
    // A point must have an id: lookups, the point pickers and the calculator
    // all go by it, so a line whose id was never reached is refused too.
    ok = ok && !fields.id.empty();
    ok = ok && !fields.northing.empty() && ReadNumberText(fields.northing, point.northing);
    ok = ok && !fields.easting.empty() && ReadNumberText(fields.easting, point.easting);
    if (ok) {
        if (fields.elevation == std::string_view(format.NullElevStrg)) {
            point.hasElevation = false;
            point.elevation = NullValue;
        } else {
            point.hasElevation = true;
            // An empty elevation that is not the null text reads as zero.
            if (fields.elevation.empty())
                point.elevation = 0.0;
            else
                ok = ReadNumberText(fields.elevation, point.elevation);
        }
    }
    if (!ok) {
        point.Reset();
        return false;
    }
    point.pointId.assign(fields.id.data(), fields.id.size());
    point.description.assign(fields.description.data(), fields.description.size());
    return true;
}

std::size_t PointLineBound(const SurveyPoint& point, const CrdFileFormat& format)
{
    // Every field as the widest any letter can make it: a delimiter, the
    // widest column, the longest number, either text in its delimiters.
    const std::size_t field = format.DataDelim.size() + 255 + FixedTextMax + format.NullElevStrg.size() +
                              2 * format.StringDelim.size() + point.pointId.size() + point.description.size();
    return format.Order.size() * field;
}

char* WritePoint(char* out, const SurveyPoint& point, const CrdFileFormat& format)
{
    const bool delimited = !format.DataDelim.empty();
    for (std::size_t i = 0; i < format.Order.size(); ++i) {
        if (delimited && i > 0)
            out = PutBytes(out, format.DataDelim);
        switch (format.Order[i]) {
        case 'P':
            out = PutText(out, point.pointId, format.StringDelim, format.Pwidth, delimited);
            break;
        case 'D':
            out = PutText(out, point.description, format.StringDelim, format.Dwidth, delimited);
            break;
        case 'N':
            out = PutNumber(out, point.northing, format.NEprec, format.Nwidth, delimited);
            break;
        case 'E':
            out = PutNumber(out, point.easting, format.NEprec, format.Ewidth, delimited);
            break;
        case 'Z':
            if (point.hasElevation) {
                out = PutNumber(out, point.elevation, format.Zprec, format.Zwidth, delimited);
            } else {
                std::size_t target = delimited ? 0 : static_cast<std::size_t>(ClampWidth(format.Zwidth));
                if (format.NullElevStrg.size() < target)
                    out = PutSpaces(out, target - format.NullElevStrg.size());
                out = PutBytes(out, format.NullElevStrg);
            }
            break;
        case 'I':
            if (!delimited)
                *out++ = ' ';
            break;
        default:
            break;
        }
    }
    return out;
}

void AppendPoint(std::string& out, const SurveyPoint& point, const CrdFileFormat& format)
{
    const std::size_t bound = PointLineBound(point, format);
    char local[4096];
    std::vector<char> large;
    char* buffer = local;
    if (bound > sizeof local) {
        large.resize(bound);
        buffer = large.data();
    }
    out.append(buffer, static_cast<std::size_t>(WritePoint(buffer, point, format) - buffer));
}

std::string FormatPoint(const SurveyPoint& point, const CrdFileFormat& format)
{
    std::string line;
    AppendPoint(line, point, format);
    return line;
}
