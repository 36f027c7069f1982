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

// A tab is a blank, skipped before a field, unless it is the field
// delimiter: then two tabs in a row hold an empty field.
template <bool TabIsBlank>
TESSAL_INLINE bool IsSkipped(char c)
{
    return c == ' ' || (TabIsBlank && c == '\t') || c == '\n' || c == '\r';
}

template <bool TabIsBlank>
TESSAL_INLINE std::size_t FirstNonBlank(std::string_view line, std::size_t from)
{
    for (std::size_t i = from; i < line.size(); ++i)
        if (!IsSkipped<TabIsBlank>(line[i]))
            return i;
    return None;
}

TESSAL_INLINE bool IsOneOf(char c, std::string_view set)
{
    for (char s : set)
        if (c == s)
            return true;
    return false;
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

// The five fields a line can fill, by letter.
enum Slot : std::uint8_t { IdSlot, NorthingSlot, EastingSlot, ElevationSlot, DescriptionSlot, SlotCount, NoSlot };

TESSAL_INLINE Slot SlotOf(char letter)
{
    switch (letter) {
    case 'P': return IdSlot;
    case 'N': return NorthingSlot;
    case 'E': return EastingSlot;
    case 'Z': return ElevationSlot;
    case 'D': return DescriptionSlot;
    default: return NoSlot;
    }
}

constexpr char SlotLetters[] = "PNEZD";

// How the scan met a field: never (the line ended first, or the order has
// no letter for it), read, or stopped at its text delimiters.
enum class Met : std::uint8_t { No, Taken, NoOpening, NoClosing };

struct FieldTexts {
    std::string_view text[SlotCount];
    Met met[SlotCount] = {};
    bool doubled[SlotCount] = {};       // a quoted text holding doubled text delimiters
    std::size_t column[SlotCount];      // fixed width: where a field taken began
    Slot stoppedAt = NoSlot;            // the field whose text delimiters stopped the scan
    std::string_view stoppedText;       // the line from that field on
};

// Returns false when an id text was taken and is empty. Made for each kind
// of blank and with or without text delimiters, so that a plain comma line
// pays for neither.
template <bool TabIsBlank, bool Quotes>
bool DelimitedScan(std::string_view line, const CrdFileFormat& format, FieldTexts& fields)
{
    const std::string_view delims = format.DataDelim;
    const std::string_view quotes = format.StringDelim;
    const bool optionalQuotes = Quotes && format.OptionalQuotes;
    std::size_t cursor = 0;
    std::size_t start = FirstNonBlank<TabIsBlank>(line, 0);
    const std::size_t letters = format.Order.size();
    for (std::size_t k = 0; k < letters; ++k) {
        if (start == None || start >= line.size())
            continue;
        const char letter = format.Order[k];
        const Slot slot = SlotOf(letter);
        if (slot != NoSlot) {
            const bool last = k + 1 == letters;
            // Quoted: the text between two text delimiters, field delimiters
            // and all. Where every id and description is quoted the opening
            // one need not begin the field; where quotes are optional only
            // a field that begins with one is quoted.
            bool quoted = false;
            std::size_t open = None;
            if (!Quotes) {
            } else if (optionalQuotes) {
                quoted = IsOneOf(line[start], quotes);
                open = start;
            } else if (slot == IdSlot || slot == DescriptionSlot) {
                quoted = true;
                open = FindAny(line, quotes, start);
            }
            std::string_view text;
            Met met = Met::Taken;
            bool doubled = false;
            if (quoted) {
                std::size_t close = open == None ? None : FindAny(line, quotes, open + 1);
                // Where quotes are optional, as in a spreadsheet's file, a
                // doubled delimiter inside a quoted text stands for one.
                while (optionalQuotes && close != None && close + 1 < line.size() && line[close + 1] == line[close]) {
                    doubled = true;
                    close = FindAny(line, quotes, close + 2);
                }
                if (close == None) {
                    cursor = None;
                    met = open == None ? Met::NoOpening : Met::NoClosing;
                    fields.stoppedAt = slot;
                    fields.stoppedText = line.substr(start);
                } else {
                    text = line.substr(open + 1, close - open - 1);
                    cursor = FindAny(line, delims, close);
                }
            } else if (last && slot != EastingSlot && slot != ElevationSlot) {
                // A final id, northing or description takes the rest of the
                // line, delimiters and all.
                text = Trimmed(line.substr(start));
            } else {
                cursor = FindAny(line, delims, start);
                text = Trimmed(Slice(line, start, cursor));
            }
            fields.met[slot] = met;
            if (met == Met::Taken) {
                fields.text[slot] = text;
                fields.doubled[slot] = doubled;
                if (slot == IdSlot && text.empty())
                    return false;
            }
        } else if (letter == 'X') {
            // The whole field, up to its delimiter; a quoted one may hold
            // delimiters of its own.
            std::size_t from = start;
            if (Quotes && IsOneOf(line[start], quotes)) {
                std::size_t close = FindAny(line, quotes, start + 1);
                while (optionalQuotes && close != None && close + 1 < line.size() && line[close + 1] == line[close])
                    close = FindAny(line, quotes, close + 2);
                if (close != None)
                    from = close;
            }
            cursor = FindAny(line, delims, from);
        }
        // Any other letter reads nothing and leaves the cursor where it is, so
        // an 'I' passes over one empty field and nothing more.
        if (cursor == None)
            break;
        ++cursor;
        start = FirstNonBlank<TabIsBlank>(line, cursor);
    }
    return true;
}

bool FixedWidthScan(std::string_view line, const CrdFileFormat& format, FieldTexts& fields)
{
    std::size_t column = 0;
    auto take = [&](Slot slot, std::int32_t width) {
        std::size_t w = static_cast<std::size_t>(ClampWidth(width));
        fields.text[slot] = Trimmed(line.substr(column, w));
        fields.met[slot] = Met::Taken;
        fields.column[slot] = column;
        column += w;
    };
    for (char letter : format.Order) {
        if (column >= line.size())
            continue;
        switch (letter) {
        case 'P':
            take(IdSlot, format.Pwidth);
            if (fields.text[IdSlot].empty())
                return false;
            break;
        case 'N': take(NorthingSlot, format.Nwidth); break;
        case 'E': take(EastingSlot, format.Ewidth); break;
        case 'Z': take(ElevationSlot, format.Zwidth); break;
        case 'D': take(DescriptionSlot, format.Dwidth); break;
        case 'I': ++column; break;
        default: break;
        }
    }
    return true;
}

std::int32_t WidthOf(const CrdFileFormat& format, Slot slot)
{
    switch (slot) {
    case IdSlot: return format.Pwidth;
    case NorthingSlot: return format.Nwidth;
    case EastingSlot: return format.Ewidth;
    case ElevationSlot: return format.Zwidth;
    case DescriptionSlot: return format.Dwidth;
    default: return 0;
    }
}

// The fields a delimited line holds, as the user counts them: blanks
// around fields do not count, quoted delimiters do not split, and in a
// space-delimited line a run of blanks is one separator.
std::size_t CountFields(std::string_view line, const CrdFileFormat& format)
{
    const std::string_view delims = format.DataDelim;
    const std::string_view quotes = format.StringDelim;
    const bool tabIsBlank = delims.find('\t') == std::string_view::npos;
    auto skipped = [&](char c) { return tabIsBlank ? IsBlank(c) : c == ' ' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    while (i < line.size() && skipped(line[i]))
        ++i;
    if (i == line.size())
        return 0;
    std::size_t count = 1;
    bool inQuote = false;
    bool separatorIsBlank = false;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (IsOneOf(c, quotes)) {
            inQuote = !inQuote;
        } else if (!inQuote && IsOneOf(c, delims)) {
            // Blanks after a delimiter are skipped, so a blank delimiter in a
            // run of them separates once, and none at the end of the line.
            std::size_t next = i + 1;
            while (next < line.size() && skipped(line[next]))
                ++next;
            separatorIsBlank = skipped(c);
            if (next == line.size()) {
                if (!separatorIsBlank)
                    ++count;
                break;
            }
            ++count;
            i = next - 1;
        }
    }
    return count;
}

// Why a line that failed was not read: the first field, in the order the
// reading checks them, that is missing or wrong.
void Explain(std::string_view line, const CrdFileFormat& format, const FieldTexts& fields, PointReason& reason)
{
    reason = PointReason();
    reason.fixedWidth = format.DataDelim.empty();
    if (line.empty()) {
        reason.fault = PointFault::EmptyLine;
        return;
    }
    if (Trimmed(line).empty()) {
        reason.fault = PointFault::BlankLine;
        return;
    }
    auto setField = [&](Slot slot) {
        reason.field = SlotLetters[slot];
        reason.held = fields.text[slot];
        if (reason.fixedWidth) {
            reason.column = fields.column[slot] + 1;
            reason.width = static_cast<std::size_t>(ClampWidth(WidthOf(format, slot)));
        }
    };
    // A field the scan never met: the order lacks it, the scan stopped at the
    // text delimiters of an earlier field, or the line ended before it.
    auto missing = [&](Slot slot) {
        reason.field = SlotLetters[slot];
        if (format.Order.find(SlotLetters[slot]) == std::string::npos) {
            reason.fault = PointFault::NotInOrder;
            return;
        }
        if (fields.stoppedAt != NoSlot) {
            reason.field = SlotLetters[fields.stoppedAt];
            reason.held = fields.stoppedText;
            reason.fault = fields.met[fields.stoppedAt] == Met::NoOpening ? PointFault::NoOpeningQuote
                                                                           : PointFault::NoClosingQuote;
            return;
        }
        if (reason.fixedWidth) {
            // Where the field would have begun.
            std::size_t column = 0;
            for (char letter : format.Order) {
                if (letter == SlotLetters[slot])
                    break;
                const Slot s = SlotOf(letter);
                column += s != NoSlot ? static_cast<std::size_t>(ClampWidth(WidthOf(format, s))) : letter == 'I';
            }
            reason.fault = PointFault::MissingField;
            reason.column = column + 1;
            reason.fields = line.size();
            return;
        }
        // A line that ends in a delimiter has an empty last field: the first
        // one of the order that the scan did not reach.
        const std::string_view trimmed = Trimmed(line);
        if (IsOneOf(trimmed.back(), format.DataDelim) && !IsBlank(trimmed.back())) {
            for (char letter : format.Order) {
                const Slot s = SlotOf(letter);
                if (s != NoSlot && fields.met[s] == Met::No) {
                    if (s == slot) {
                        reason.fault = PointFault::EmptyField;
                        return;
                    }
                    break;
                }
            }
        }
        reason.fault = PointFault::MissingField;
        reason.fields = CountFields(line, format);
    };
    auto check = [&](Slot slot) {
        if (fields.met[slot] != Met::Taken) {
            missing(slot);
            return true;
        }
        if (fields.text[slot].empty()) {
            reason.fault = PointFault::EmptyField;
            setField(slot);
            return true;
        }
        return false;
    };
    if ((!format.NumberFrom || fields.met[IdSlot] != Met::No) && check(IdSlot))
        return;
    double value = 0.0;
    for (Slot slot : {NorthingSlot, EastingSlot}) {
        if (check(slot))
            return;
        if (!ReadNumberText(fields.text[slot], value)) {
            reason.fault = PointFault::NotANumber;
            setField(slot);
            return;
        }
    }
    reason.fault = PointFault::NotANumber;
    setField(ElevationSlot);
}

// A text from the line, quoted, as a message may show it.
std::string QuotedHeld(std::string_view text)
{
    constexpr std::size_t Longest = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < Longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (text.size() > Longest)
        out += "...";
    out += '"';
    return out;
}

const char* FieldName(char letter)
{
    switch (letter) {
    case 'P': return "point id";
    case 'N': return "northing";
    case 'E': return "easting";
    case 'Z': return "elevation";
    case 'D': return "description";
    default: return "field";
    }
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

// A number field; a delimited layout drops the zeros that only pad, unless
// told to keep them. The room the caller made for the line holds the
// longest number, so the digits are written straight into it, and moved
// only to make room for padding.
TESSAL_INLINE char* PutNumber(char* out, double number, int precision, int width, bool delimited, bool keepZeros)
{
    if (delimited) {
        char* end = WriteFixedShortest(out, number, precision);
        // Only a number printed with decimals has a point.
        if (!keepZeros && ClampPrecision(precision) > 0 && std::isfinite(number)) {
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.')
                --end;
        }
        return end;
    }
    char digits[FixedTextMax];
    const std::size_t length = static_cast<std::size_t>(WriteFixedShortest(digits, number, precision) - digits);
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

// `doubled`: where quotes are optional, as a spreadsheet reads them, a text
// delimiter inside the text is written twice, so that the text reads back
// whole.
char* PutText(char* out, const std::string& text, const std::string& quote, int width, bool delimited, bool doubled)
{
    char* const begin = out;
    out = PutBytes(out, quote);
    if (doubled && text.find_first_of(quote) != std::string::npos) {
        for (char c : text) {
            *out++ = c;
            if (IsOneOf(c, quote))
                *out++ = c;
        }
    } else {
        out = PutBytes(out, text);
    }
    out = PutBytes(out, quote);
    if (!delimited) {
        std::size_t target = static_cast<std::size_t>(ClampWidth(width));
        std::size_t length = static_cast<std::size_t>(out - begin);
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

namespace {

TESSAL_INLINE bool HasTab(const std::string& delims)
{
    return delims.size() == 1 ? delims[0] == '\t' : delims.find('\t') != std::string::npos;
}

// "12"" OAK" read between quotes is 12" OAK.
void Undouble(std::string& text, std::string_view quotes)
{
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from, ++to) {
        text[to] = text[from];
        if (from + 1 < text.size() && text[from + 1] == text[from] && IsOneOf(text[from], quotes))
            ++from;
    }
    text.resize(to);
}

// The whole reading of a line; on failure `explain` is given what the scan
// found, so that the reason costs nothing on lines that read.
template <typename Explain>
bool ReadLine(SurveyPoint& point, std::string_view line, const CrdFileFormat& format, Explain&& explain)
{
    point.Reset();
    if (line.empty()) {
        explain(FieldTexts());
        return false;
    }
    FieldTexts fields;
    bool ok;
    if (format.DataDelim.empty())
        ok = FixedWidthScan(line, format, fields);
    else if (!format.StringDelim.empty())
        ok = HasTab(format.DataDelim) ? DelimitedScan<false, true>(line, format, fields)
                                      : DelimitedScan<true, true>(line, format, fields);
    else
        ok = HasTab(format.DataDelim) ? DelimitedScan<false, false>(line, format, fields)
                                      : DelimitedScan<true, false>(line, format, fields);
    const std::string_view id = fields.text[IdSlot];
    const std::string_view northing = fields.text[NorthingSlot];
    const std::string_view easting = fields.text[EastingSlot];
    const std::string_view elevation = fields.text[ElevationSlot];
    // A point must have an id: lookups, the point pickers and the calculator
    // all go by it, so a line whose id was never reached is refused too,
    // unless the points are to be numbered.
    ok = ok && (!id.empty() || format.NumberFrom);
    ok = ok && !northing.empty() && ReadNumberText(northing, point.northing);
    ok = ok && !easting.empty() && ReadNumberText(easting, point.easting);
    if (ok) {
        if (elevation == std::string_view(format.NullElevStrg)) {
            point.hasElevation = false;
            point.elevation = NullValue;
        } else {
            point.hasElevation = true;
            // An empty elevation that is not the null text reads as zero.
            if (elevation.empty())
                point.elevation = 0.0;
            else
                ok = ReadNumberText(elevation, point.elevation);
        }
    }
    if (!ok) {
        point.Reset();
        explain(fields);
        return false;
    }
    point.pointId.assign(id.data(), id.size());
    if (fields.doubled[IdSlot])
        Undouble(point.pointId, format.StringDelim);
    const std::string_view description = fields.text[DescriptionSlot];
    point.description.assign(description.data(), description.size());
    if (fields.doubled[DescriptionSlot])
        Undouble(point.description, format.StringDelim);
    return true;
}

} // namespace

bool ParsePoint(SurveyPoint& point, std::string_view line, const CrdFileFormat& format)
{
    return ReadLine(point, line, format, [](const FieldTexts&) {});
}

bool ReadPoint(SurveyPoint& point, std::string_view line, const CrdFileFormat& format, PointReason& reason)
{
    return ReadLine(point, line, format,
                    [&](const FieldTexts& fields) { Explain(line, format, fields, reason); });
}

std::string PointReasonText(const PointReason& reason, const CrdFileFormat& format)
{
    const std::string name = FieldName(reason.field);
    const std::string& quotes = format.StringDelim;
    switch (reason.fault) {
    case PointFault::None:
        return std::string();
    case PointFault::EmptyLine:
        return "empty line";
    case PointFault::BlankLine:
        return "the line holds only blanks";
    case PointFault::EmptyField:
        return "empty " + name;
    case PointFault::MissingField:
        if (reason.fixedWidth)
            return "no " + name + ": the line has " + std::to_string(reason.fields) + " characters, the " + name +
                   " begins at column " + std::to_string(reason.column);
        return "no " + name + ": the line has " + std::to_string(reason.fields) +
               (reason.fields == 1 ? " field" : " fields");
    case PointFault::NotInOrder:
        return "no " + name + ": the order has no " + std::string(1, reason.field);
    case PointFault::NotANumber: {
        std::string text = name + ": " + QuotedHeld(reason.held) + " is not a number";
        if (reason.field == 'Z' && !format.NullElevStrg.empty())
            text = name + ": " + QuotedHeld(reason.held) + " is neither a number nor " +
                   QuotedHeld(format.NullElevStrg);
        if (reason.fixedWidth && reason.width > 0)
            text += " (columns " + std::to_string(reason.column) + "-" +
                    std::to_string(reason.column + reason.width - 1) + ")";
        return text;
    }
    case PointFault::NoOpeningQuote:
        return name + ": " + QuotedHeld(reason.held) + " has no opening " + quotes;
    case PointFault::NoClosingQuote:
        return name + ": " + QuotedHeld(reason.held) + " has no closing " + quotes;
    }
    return std::string();
}

std::string LayoutProblem(const CrdFileFormat& format)
{
    const bool hasId = format.Order.find('P') != std::string::npos;
    if (format.DataDelim.empty() && format.Order.find('X') != std::string::npos)
        return "X passes over a field of a delimited line; in the fixed-width layout pass over columns with I";
    if (format.NumberFrom && hasId)
        return "numbered points take no P: the order already reads each point's id";
    return std::string();
}

std::size_t PointLineBound(const SurveyPoint& point, const CrdFileFormat& format)
{
    // Every field as the widest any letter can make it: a delimiter, the
    // widest column, the longest number, either text in its delimiters.
    const std::size_t field = format.DataDelim.size() + 255 + FixedTextMax + format.NullElevStrg.size() +
                              2 * format.StringDelim.size() + 2 * (point.pointId.size() + point.description.size());
    return format.Order.size() * field;
}

char* WritePoint(char* out, const SurveyPoint& point, const CrdFileFormat& format)
{
    const bool delimited = !format.DataDelim.empty();
    const bool keepZeros = format.KeepZeros;
    const bool doubled = format.OptionalQuotes && delimited;
    for (std::size_t i = 0; i < format.Order.size(); ++i) {
        if (delimited && i > 0)
            out = PutBytes(out, format.DataDelim);
        switch (format.Order[i]) {
        case 'P':
            out = PutText(out, point.pointId, format.StringDelim, format.Pwidth, delimited, doubled);
            break;
        case 'D':
            out = PutText(out, point.description, format.StringDelim, format.Dwidth, delimited, doubled);
            break;
        case 'N':
            out = PutNumber(out, point.northing, format.NEprec, format.Nwidth, delimited, keepZeros);
            break;
        case 'E':
            out = PutNumber(out, point.easting, format.NEprec, format.Ewidth, delimited, keepZeros);
            break;
        case 'Z':
            if (point.hasElevation) {
                out = PutNumber(out, point.elevation, format.Zprec, format.Zwidth, delimited, keepZeros);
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
