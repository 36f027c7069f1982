#include "coords/CrdFileFormat.h"

#include "coords/ByteScan.h"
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
        // Fields are short: a scan of its own beats a library call here.
        const char* const end = line.data() + line.size();
        const char* found = ByteScan::Find(line.data() + from, end, set[0]);
        return found == end ? None : static_cast<std::size_t>(found - line.data());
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

// The delimited scan of the plainest layouts, which most files have: one
// delimiter that is not a blank, no text delimiters, and an order of P, N,
// E, Z, D and X only. A field then runs from the first character that is
// not a blank after one delimiter to the next, without its blanks at the
// end: the same texts as DelimitedScan, with less to look at.
bool PlainScan(std::string_view line, const CrdFileFormat& format, FieldTexts& fields)
{
    const char delimiter = format.DataDelim[0];
    const char* p = line.data();
    const char* const end = p + line.size();
    const std::size_t letters = format.Order.size();
    auto trimmed = [](const char* from, const char* to) {
        while (to != from && IsBlank(to[-1]))
            --to;
        return std::string_view(from, static_cast<std::size_t>(to - from));
    };
    for (std::size_t k = 0; k < letters; ++k) {
        while (p != end && IsBlank(*p))
            ++p;
        if (p == end)
            break;
        const Slot slot = SlotOf(format.Order[k]);
        if (slot != NoSlot && k + 1 == letters && slot != EastingSlot && slot != ElevationSlot) {
            // A final id, northing or description takes the rest of the
            // line, delimiters and all.
            fields.text[slot] = trimmed(p, end);
            fields.met[slot] = Met::Taken;
            return slot != IdSlot || !fields.text[slot].empty();
        }
        const char* const stop = ByteScan::Find(p, end, delimiter);
        if (slot != NoSlot) {
            fields.text[slot] = trimmed(p, stop);
            fields.met[slot] = Met::Taken;
            if (slot == IdSlot && fields.text[slot].empty())
                return false;
        }
        if (stop == end)
            break;
        p = stop + 1;
    }
    return true;
}

TESSAL_INLINE bool HasTab(const std::string& delims)
{
    return delims.size() == 1 ? delims[0] == '\t' : delims.find('\t') != std::string::npos;
}

// Which of the scans a layout's lines take.
enum class ScanKind : std::uint8_t { FixedWidth, Plain, Delimited, DelimitedTab, Quoted, QuotedTab };

ScanKind ScanKindOf(const CrdFileFormat& format)
{
    if (format.DataDelim.empty())
        return ScanKind::FixedWidth;
    const bool tab = HasTab(format.DataDelim);
    if (!format.StringDelim.empty())
        return tab ? ScanKind::QuotedTab : ScanKind::Quoted;
    if (format.DataDelim.size() == 1 && !IsBlank(format.DataDelim[0])
        && format.Order.find_first_not_of("PNEZDX") == std::string::npos)
        return ScanKind::Plain;
    return tab ? ScanKind::DelimitedTab : ScanKind::Delimited;
}

bool FixedWidthScan(std::string_view line, const CrdFileFormat& format, FieldTexts& fields);

bool Scan(ScanKind kind, std::string_view line, const CrdFileFormat& format, FieldTexts& fields)
{
    switch (kind) {
    case ScanKind::FixedWidth: return FixedWidthScan(line, format, fields);
    case ScanKind::Plain: return PlainScan(line, format, fields);
    case ScanKind::Delimited: return DelimitedScan<true, false>(line, format, fields);
    case ScanKind::DelimitedTab: return DelimitedScan<false, false>(line, format, fields);
    case ScanKind::Quoted: return DelimitedScan<true, true>(line, format, fields);
    case ScanKind::QuotedTab: return DelimitedScan<false, true>(line, format, fields);
    }
    return false;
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
    ByteScan::Copy(out, text, length);
    return out + length;
}

char* PutBytes(char* out, std::string_view text) { return PutBytes(out, text.data(), text.size()); }

TESSAL_INLINE char* PutSpaces(char* out, std::size_t count)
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

// At most 17 zeros, the most decimals a number has.
TESSAL_INLINE char* PutZeros(char* out, std::size_t count)
{
    static constexpr char Zeros[17] = {'0', '0', '0', '0', '0', '0', '0', '0', '0',
                                       '0', '0', '0', '0', '0', '0', '0', '0'};
    std::memcpy(out, Zeros, sizeof Zeros);
    return out + count;
}

// The end of a number printed with decimals, without the zeros after its
// point that only pad, and without the point where nothing is left after it.
TESSAL_INLINE char* DropPaddingZeros(char* end)
{
    while (end[-1] == '0')
        --end;
    return end[-1] == '.' ? end - 1 : end;
}

// The length of a decimal's digits written at `places` decimals, every one
// of them, where none is rounded away or the rounding adds no digit.
TESSAL_INLINE std::size_t PaddedLength(const PlainDecimal& decimal, std::size_t places)
{
    const std::size_t integer = decimal.integer.size();
    return (decimal.negative ? 1 : 0) + (integer == 0 ? 1 : integer) + (places > 0 ? places + 1 : 0);
}

// A number field; a delimited layout drops the zeros that only pad, unless
// told to keep them. The room the caller made for the line holds the
// longest number, so the digits are written straight into it, and moved
// only to make room for padding.
template <typename Digits>
TESSAL_INLINE char* PutNumberDigits(char* out, Digits&& digits, int precision, int width, bool delimited,
                                    bool keepZeros, bool finite)
{
    if (delimited) {
        char* end = digits(out);
        // Only a number printed with decimals has a point.
        if (!keepZeros && ClampPrecision(precision) > 0 && finite)
            end = DropPaddingZeros(end);
        return end;
    }
    char text[FixedTextMax];
    const std::size_t length = static_cast<std::size_t>(digits(text) - text);
    const std::size_t target = static_cast<std::size_t>(ClampWidth(width));
    if (length < target)
        out = PutSpaces(out, target - length);
    // A copy of fixed size compiles to a few moves; the line's room has
    // space for it past the number.
    constexpr std::size_t Short = 32;
    if (length <= Short) {
        std::memcpy(out, text, Short);
        return out + length;
    }
    return PutBytes(out, text, length);
}

TESSAL_INLINE char* PutNumber(char* out, double number, int precision, int width, bool delimited, bool keepZeros)
{
    return PutNumberDigits(
        out, [&](char* at) { return WriteFixedShortest(at, number, precision); }, precision, width, delimited,
        keepZeros, std::isfinite(number));
}

// A number field of a line being converted: its text, its value worked out
// only where the text does not settle what is written.
struct FieldNumber {
    std::string_view text;
    PlainDecimal plain;
    bool isPlain = false;
    bool zero = false; // an empty elevation, which reads as 0
    double value = 0.0;

    bool Read(std::string_view field)
    {
        text = field;
        zero = false;
        isPlain = ReadPlainDecimal(field, plain);
        return isPlain || ReadNumberText(field, value);
    }
    void Zero()
    {
        zero = true;
        isPlain = true;
        plain = PlainDecimal();
    }
    double Value() const
    {
        if (zero)
            return 0.0;
        double v = value;
        if (isPlain)
            ReadNumberText(text, v);
        return v;
    }
};

TESSAL_INLINE char* PutNumber(char* out, const FieldNumber& number, int precision, int width, bool delimited,
                              bool keepZeros)
{
    if (!number.isPlain || !DecimalSettlesFixed(number.plain, precision))
        return PutNumber(out, number.Value(), precision, width, delimited, keepZeros);
    const PlainDecimal& decimal = number.plain;
    const std::size_t places = static_cast<std::size_t>(ClampPrecision(precision));
    const std::size_t integer = decimal.integer.size();
    const std::size_t fraction = decimal.fraction.size();
    if (fraction <= places) {
        // Nothing to round away: the text's own digits, their length known
        // before they are written, so that they go straight to their place.
        if (!delimited || keepZeros) {
            // Every decimal of the precision: padded with zeros.
            const std::size_t length = PaddedLength(decimal, places);
            const std::size_t target = delimited ? 0 : static_cast<std::size_t>(ClampWidth(width));
            if (length < target)
                out = PutSpaces(out, target - length);
            if (decimal.negative)
                *out++ = '-';
            if (integer == 0)
                *out++ = '0';
            out = PutBytes(out, decimal.integer);
            if (places > 0) {
                *out++ = '.';
                out = PutBytes(out, decimal.fraction);
                out = PutZeros(out, places - fraction);
            }
            return out;
        }
        // Without the zeros that only pad.
        std::size_t kept = fraction;
        while (kept > 0 && decimal.fraction[kept - 1] == '0')
            --kept;
        if (decimal.negative)
            *out++ = '-';
        if (integer == 0)
            *out++ = '0';
        out = PutBytes(out, decimal.integer);
        if (kept > 0) {
            *out++ = '.';
            out = PutBytes(out, decimal.fraction.data(), kept);
        }
        return out;
    }
    return PutNumberDigits(
        out, [&](char* at) { return WriteFixedFromDecimal(at, decimal, precision); }, precision, width, delimited,
        keepZeros, true);
}

// `doubled`: where quotes are optional, as a spreadsheet reads them, a text
// delimiter inside the text is written twice, so that the text reads back
// whole.
char* PutText(char* out, std::string_view text, std::string_view quote, int width, bool delimited, bool doubled)
{
    if (quote.empty()) {
        out = PutBytes(out, text);
        const std::size_t target = delimited ? 0 : static_cast<std::size_t>(ClampWidth(width));
        return text.size() < target ? PutSpaces(out, target - text.size()) : out;
    }
    char* const begin = out;
    out = PutBytes(out, quote);
    if (doubled && text.find_first_of(quote) != std::string_view::npos) {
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

// "12"" OAK" read between quotes is 12" OAK: written over itself, as the
// text never grows.
void Undouble(std::string& text, std::string_view quotes)
{
    text.resize(static_cast<std::size_t>(PutUndoubled(text.data(), text, quotes) - text.data()));
}

// A number field read to its value.
struct NumberValue {
    double value = 0.0;
    bool Read(std::string_view text) { return ReadNumberText(text, value); }
    void Zero() { value = 0.0; }
};

// The whole reading of a line into its numbers and the views of its texts;
// on failure `explain` is given what the scan found, so that the reason costs
// nothing on lines that read. The numbers are left as they were on failure.
template <typename Number, typename Explain>
bool ReadFields(std::string_view line, const CrdFileFormat& format, ScanKind kind, FieldTexts& fields, Number& north,
                Number& east, Number& elev, bool& hasElevation, Explain&& explain)
{
    if (line.empty()) {
        explain(FieldTexts());
        return false;
    }
    bool ok = Scan(kind, line, format, fields);
    const std::string_view id = fields.text[IdSlot];
    const std::string_view northing = fields.text[NorthingSlot];
    const std::string_view easting = fields.text[EastingSlot];
    const std::string_view elevation = fields.text[ElevationSlot];
    // A point must have an id: lookups, the point pickers and the calculator
    // all go by it, so a line whose id was never reached is refused too,
    // unless the points are to be numbered.
    ok = ok && (!id.empty() || format.NumberFrom);
    ok = ok && !northing.empty() && north.Read(northing);
    ok = ok && !easting.empty() && east.Read(easting);
    hasElevation = false;
    if (ok && elevation != std::string_view(format.NullElevStrg)) {
        hasElevation = true;
        // An empty elevation that is not the null text reads as zero.
        if (elevation.empty())
            elev.Zero();
        else
            ok = elev.Read(elevation);
    }
    if (!ok) {
        explain(fields);
        return false;
    }
    return true;
}

template <typename Explain>
bool ReadLine(PointView& point, std::string_view line, const CrdFileFormat& format, Explain&& explain)
{
    FieldTexts fields;
    NumberValue north;
    NumberValue east;
    NumberValue elev;
    bool hasElevation = false;
    if (!ReadFields(line, format, ScanKindOf(format), fields, north, east, elev, hasElevation,
                    std::forward<Explain>(explain)))
        return false;
    point.northing = north.value;
    point.easting = east.value;
    point.elevation = hasElevation ? elev.value : NullValue;
    point.hasElevation = hasElevation;
    point.pointId = fields.text[IdSlot];
    point.description = fields.text[DescriptionSlot];
    point.idDoubled = fields.doubled[IdSlot];
    point.descriptionDoubled = fields.doubled[DescriptionSlot];
    return true;
}

template <typename Explain>
bool ReadLine(SurveyPoint& point, std::string_view line, const CrdFileFormat& format, Explain&& explain)
{
    PointView view;
    if (!ReadLine(view, line, format, std::forward<Explain>(explain))) {
        point.Reset();
        return false;
    }
    point.northing = view.northing;
    point.easting = view.easting;
    point.elevation = view.elevation;
    point.hasElevation = view.hasElevation;
    point.pointId.assign(view.pointId.data(), view.pointId.size());
    if (view.idDoubled)
        Undouble(point.pointId, format.StringDelim);
    point.description.assign(view.description.data(), view.description.size());
    if (view.descriptionDoubled)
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

bool ReadPointView(PointView& point, std::string_view line, const CrdFileFormat& format)
{
    return ReadLine(point, line, format, [](const FieldTexts&) {});
}

bool ReadPointView(PointView& point, std::string_view line, const CrdFileFormat& format, PointReason& reason)
{
    return ReadLine(point, line, format,
                    [&](const FieldTexts& fields) { Explain(line, format, fields, reason); });
}

std::size_t UndoubledLength(std::string_view text, std::string_view quotes)
{
    std::size_t length = 0;
    for (std::size_t from = 0; from < text.size(); ++from, ++length)
        if (from + 1 < text.size() && text[from + 1] == text[from] && IsOneOf(text[from], quotes))
            ++from;
    return length;
}

char* PutUndoubled(char* out, std::string_view text, std::string_view quotes)
{
    for (std::size_t from = 0; from < text.size(); ++from) {
        *out++ = text[from];
        if (from + 1 < text.size() && text[from + 1] == text[from] && IsOneOf(text[from], quotes))
            ++from;
    }
    return out;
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

namespace {

template <typename Point>
std::size_t LineBound(const Point& point, const CrdFileFormat& format)
{
    // Every field as the widest any letter can make it: a delimiter, the
    // widest column, the longest number, either text in its delimiters.
    const std::size_t field = format.DataDelim.size() + 255 + FixedTextMax + format.NullElevStrg.size() +
                              2 * format.StringDelim.size() + 2 * (point.pointId.size() + point.description.size());
    return format.Order.size() * field;
}

template <typename Point>
char* WriteLine(char* out, const Point& point, const CrdFileFormat& format)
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

} // namespace

std::size_t PointLineBound(const SurveyPoint& point, const CrdFileFormat& format) { return LineBound(point, format); }

std::size_t PointLineBound(const PointView& point, const CrdFileFormat& format) { return LineBound(point, format); }

char* WritePoint(char* out, const SurveyPoint& point, const CrdFileFormat& format)
{
    return WriteLine(out, point, format);
}

char* WritePoint(char* out, const PointView& point, const CrdFileFormat& format)
{
    return WriteLine(out, point, format);
}

struct PointLineConverter::Converted {
    FieldNumber northing;
    FieldNumber easting;
    FieldNumber elevation;
    bool hasElevation = false;
    std::string_view pointId;
    std::string_view description;
};

PointLineConverter::PointLineConverter(const CrdFileFormat& from, const CrdFileFormat& to)
    : from_(from), to_(to), point_(new Converted), scan_(static_cast<std::uint8_t>(ScanKindOf(from)))
{
    // LineBound of any point a line can give (its id and description are
    // never longer than the line), and room for the 16-byte copies of
    // WritePlainLine past the end of a field.
    boundPerByte_ = 2 * to.Order.size();
    bound_ = to.Order.size() * (to.DataDelim.size() + 255 + FixedTextMax + to.NullElevStrg.size() +
                                2 * to.StringDelim.size()) + 64;
    // Lines of one delimiter that is no blank, without text delimiters, in an
    // order of P, N, E and any of Z and D, each once, N not last: most files.
    // Their fields are read as they are met, the numbers with them.
    if (static_cast<ScanKind>(scan_) != ScanKind::Plain || from.NumberFrom || from.Order.size() > 5)
        return;
    bool seen[SlotCount] = {};
    for (std::size_t k = 0; k < from.Order.size(); ++k) {
        const Slot slot = SlotOf(from.Order[k]);
        if (slot == NoSlot || seen[slot])
            return;
        seen[slot] = true;
        plainSlots_[k] = slot;
    }
    if (!seen[IdSlot] || !seen[NorthingSlot] || !seen[EastingSlot] || from.Order.back() == 'N')
        return;
    plainCount_ = static_cast<std::uint8_t>(from.Order.size());
    if (std::string_view(SlotLetters).substr(0, from.Order.size()) == from.Order)
        inOrder_ = plainCount_;
    // Such points are written from their lines' own bytes, with each field's
    // settings taken once, where the layout written has no text delimiters
    // and a delimiter of one byte, if any: most layouts written.
    if (!to.StringDelim.empty() || to.DataDelim.size() > 1)
        return;
    for (char letter : to.Order) {
        const Slot slot = letter == 'I' ? SlotCount : SlotOf(letter);
        Step step{static_cast<std::uint8_t>(slot), 0, 0};
        switch (letter) {
        case 'P': step.width = static_cast<std::uint16_t>(ClampWidth(to.Pwidth)); break;
        case 'D': step.width = static_cast<std::uint16_t>(ClampWidth(to.Dwidth)); break;
        case 'N':
            step.width = static_cast<std::uint16_t>(ClampWidth(to.Nwidth));
            step.places = static_cast<std::uint8_t>(ClampPrecision(to.NEprec));
            break;
        case 'E':
            step.width = static_cast<std::uint16_t>(ClampWidth(to.Ewidth));
            step.places = static_cast<std::uint8_t>(ClampPrecision(to.NEprec));
            break;
        case 'Z':
            step.width = static_cast<std::uint16_t>(ClampWidth(to.Zwidth));
            step.places = static_cast<std::uint8_t>(ClampPrecision(to.Zprec));
            break;
        default: break;
        }
        steps_.push_back(step);
    }
    if (to.Order == "PNEZD")
        stepOrder_ = StepOrder::CoordinateFile;
    else if (to.Order == "NEZPD")
        stepOrder_ = StepOrder::NorthingsFirst;
}

PointLineConverter::~PointLineConverter() = default;

template <std::size_t InOrder>
TESSAL_INLINE bool PointLineConverter::ReadPlainLine(std::string_view line, const char* readable)
{
    // What the full reading gives for the lines taken here; every other
    // line (a blank around a field, a field missing or empty, a number that
    // is no plain decimal) is left to it, which sets every part of the
    // point anew.
    const char* p = line.data();
    const char* const end = p + line.size();
    const char delimiter = from_.DataDelim[0];
    Converted& point = *point_;
    FieldNumber* const numbers[SlotCount] = {nullptr, &point.northing, &point.easting, &point.elevation, nullptr};
    std::string_view texts[SlotCount];
    // In the usual orders the fields are known here, and the loop unrolled.
    const std::size_t count = InOrder != 0 ? InOrder : plainCount_;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 5
#endif
    for (std::size_t k = 0; k < count; ++k) {
        const Slot slot = static_cast<Slot>(InOrder != 0 ? k : plainSlots_[k]);
        const bool optional = slot == ElevationSlot || slot == DescriptionSlot;
        // An elevation or description that is empty, or not there at all,
        // reads as empty either way (the others fail).
        if (p == end) {
            if (!optional)
                return false;
            continue;
        }
        if (IsBlank(*p))
            return false;
        if (optional && *p == delimiter && k + 1 != count) {
            ++p;
            continue;
        }
        const char* stop;
        if (slot == IdSlot || slot == DescriptionSlot) {
            // A final one takes the rest of the line, delimiters and all.
            stop = k + 1 == count ? end : ByteScan::FindReadable(p, end, readable, delimiter);
            if (stop == p || IsBlank(stop[-1]))
                return false;
        } else {
            stop = TakePlainDecimal(p, end, readable, numbers[slot]->plain);
            if (!stop || (stop != end && *stop != delimiter))
                return false;
        }
        texts[slot] = std::string_view(p, static_cast<std::size_t>(stop - p));
        p = stop == end ? end : stop + 1;
    }
    auto take = [&](FieldNumber& number, Slot slot) {
        number.text = texts[slot];
        number.isPlain = true;
        number.zero = false;
    };
    take(point.northing, NorthingSlot);
    take(point.easting, EastingSlot);
    // As the full reading: the null text is no elevation, and an empty
    // elevation (the order has none) that is not the null text reads as 0.
    const std::string_view elevation = texts[ElevationSlot];
    point.hasElevation = elevation != std::string_view(from_.NullElevStrg);
    if (point.hasElevation) {
        if (elevation.empty())
            point.elevation.Zero();
        else
            take(point.elevation, ElevationSlot);
    }
    point.pointId = texts[IdSlot];
    point.description = texts[DescriptionSlot];
    return true;
}

char* PointLineConverter::Convert(std::string_view line, const char* readable, char* out, std::string_view& id)
{
    bool plain;
    switch (inOrder_) {
    case 3: plain = ReadPlainLine<3>(line, readable); break;
    case 4: plain = ReadPlainLine<4>(line, readable); break;
    case 5: plain = ReadPlainLine<5>(line, readable); break;
    default: plain = plainCount_ != 0 && ReadPlainLine<0>(line, readable); break;
    }
    if (plain) {
        id = point_->pointId;
        // Every field lies within the line: 16 bytes from any of them can
        // be read where 16 past the line can.
        const char* const end = line.data() + line.size();
        if (steps_.empty() || readable - end < 16)
            return WriteLine(out, *point_, to_);
        const bool fixed = to_.DataDelim.empty();
        if (to_.KeepZeros)
            return fixed ? WritePlainLine<true, true>(out) : WritePlainLine<false, true>(out);
        constexpr std::uint8_t P = IdSlot, N = NorthingSlot, E = EastingSlot, Z = ElevationSlot, D = DescriptionSlot;
        switch (stepOrder_) {
        case StepOrder::CoordinateFile:
            return fixed ? WritePlainLine<true, false, P, N, E, Z, D>(out) : WritePlainLine<false, false, P, N, E, Z, D>(out);
        case StepOrder::NorthingsFirst:
            return fixed ? WritePlainLine<true, false, N, E, Z, P, D>(out) : WritePlainLine<false, false, N, E, Z, P, D>(out);
        default: return fixed ? WritePlainLine<true, false>(out) : WritePlainLine<false, false>(out);
        }
    }
    FieldTexts fields;
    Converted& point = *point_;
    if (!ReadFields(line, from_, static_cast<ScanKind>(scan_), fields, point.northing, point.easting, point.elevation,
                    point.hasElevation, [](const FieldTexts&) {}))
        return nullptr;
    auto text = [&](Slot slot, std::string& scratch) {
        const std::string_view read = fields.text[slot];
        if (!fields.doubled[slot])
            return read;
        scratch.resize(read.size());
        scratch.resize(static_cast<std::size_t>(PutUndoubled(scratch.data(), read, from_.StringDelim) - scratch.data()));
        return std::string_view(scratch);
    };
    point.pointId = text(IdSlot, id_);
    point.description = text(DescriptionSlot, description_);
    id = point.pointId;
    return WriteLine(out, point, to_);
}

namespace {

// A text of a line read by ReadPlainLine: 16 bytes past it can be read, and
// written (they are written again after).
TESSAL_INLINE char* PutLineText(char* out, std::string_view text, std::size_t width)
{
    // An empty text may have no bytes to point at.
    if (ByteScan::Sixteen && text.size() - 1 < 16)
        ByteScan::Copy16(out, text.data());
    else
        ByteScan::Copy(out, text.data(), text.size());
    out += text.size();
    return text.size() < width ? PutSpaces(out, width - text.size()) : out;
}

// A number of such a line: where its digits settle what is written, they
// are copied as they stand, 16 bytes at a time, and rounded in place; any
// other number is written by PutNumber.
TESSAL_INLINE char* PutLineNumber(char* out, const FieldNumber& number, std::size_t places, std::size_t width,
                                  bool fixed, bool keepZeros)
{
    const PlainDecimal& decimal = number.plain;
    if (!ByteScan::Sixteen || number.zero || !DecimalSettlesFixed(decimal, static_cast<int>(places)))
        return PutNumber(out, number, static_cast<int>(places), static_cast<int>(width), !fixed, keepZeros);
    // From here on at most 15 digits on either side of the point.
    const std::size_t integer = decimal.integer.size();
    const std::size_t fraction = decimal.fraction.size();
    // A number at as many decimals as it was read with, whose text is as
    // long as what is written (so with no plus sign or leading zero to drop,
    // and a zero before a bare point), is written as it was read: most
    // numbers of a file converted at its own decimals.
    if (fraction == places) {
        const std::size_t length = PaddedLength(decimal, places);
        if (number.text.size() == length && length <= 16 && number.text[0] != '+') {
            if (fixed && length < width)
                out = PutSpaces(out, width - length);
            ByteScan::Copy16(out, number.text.data());
            out += length;
            return fixed || keepZeros || places == 0 ? out : DropPaddingZeros(out);
        }
    }
    const bool up = fraction > places && decimal.fraction[places] >= '5';
    char* const start = out;
    if (fixed) {
        const std::size_t length = PaddedLength(decimal, places);
        if (length < width)
            out = PutSpaces(out, width - length);
    }
    *out = '-';
    out += decimal.negative ? 1 : 0;
    char* const digits = out;
    *out = '0';
    out += integer == 0 ? 1 : 0;
    ByteScan::Copy16(out, decimal.integer.data());
    out += integer;
    if (places > 0) {
        *out++ = '.';
        if (fraction > 0)
            ByteScan::Copy16(out, decimal.fraction.data());
        const std::size_t kept = std::min(fraction, places);
        PutZeros(out + kept, places - kept);
        out += places;
    }
    // Nines only, rounded up: the number gains a digit, and a fixed-width
    // field its padding one less; PutNumber writes that.
    if (up && !CarryOne(digits, out))
        return PutNumber(start, number, static_cast<int>(places), static_cast<int>(width), !fixed, keepZeros);
    if (!fixed && !keepZeros && places > 0)
        out = DropPaddingZeros(out);
    return out;
}

} // namespace

template <bool Fixed, bool KeepZeros, std::uint8_t Slot>
TESSAL_INLINE char* PointLineConverter::WritePlainField(char* out, const Step& step, bool first) const
{
    const Converted& point = *point_;
    const std::size_t width = Fixed ? step.width : 0;
    if (!Fixed && !first)
        *out++ = to_.DataDelim[0];
    if constexpr (Slot == IdSlot) {
        return PutLineText(out, point.pointId, width);
    } else if constexpr (Slot == DescriptionSlot) {
        return PutLineText(out, point.description, width);
    } else if constexpr (Slot == NorthingSlot) {
        return PutLineNumber(out, point.northing, step.places, width, Fixed, KeepZeros);
    } else if constexpr (Slot == EastingSlot) {
        return PutLineNumber(out, point.easting, step.places, width, Fixed, KeepZeros);
    } else if constexpr (Slot == ElevationSlot) {
        if (point.hasElevation)
            return PutLineNumber(out, point.elevation, step.places, width, Fixed, KeepZeros);
        if (to_.NullElevStrg.size() < width)
            out = PutSpaces(out, width - to_.NullElevStrg.size());
        return PutBytes(out, to_.NullElevStrg);
    } else {
        // A column passed over: a blank in a fixed-width line.
        if (Fixed)
            *out++ = ' ';
        return out;
    }
}

template <bool Fixed, bool KeepZeros, std::uint8_t... Slots>
TESSAL_INLINE char* PointLineConverter::WritePlainLine(char* out) const
{
    // The steps' ends held here: the bytes written could be any memory as
    // far as the compiler knows, the vector's fields too.
    const Step* const first = steps_.data();
    if constexpr (sizeof...(Slots) != 0) {
        // The fields one after the other, with no choice of field to make.
        const Step* at = first;
        ((out = WritePlainField<Fixed, KeepZeros, Slots>(out, *at, at == first), ++at), ...);
        return out;
    } else {
        const Step* const last = first + steps_.size();
        for (const Step* at = first; at != last; ++at) {
            switch (at->slot) {
            case IdSlot: out = WritePlainField<Fixed, KeepZeros, IdSlot>(out, *at, at == first); break;
            case NorthingSlot: out = WritePlainField<Fixed, KeepZeros, NorthingSlot>(out, *at, at == first); break;
            case EastingSlot: out = WritePlainField<Fixed, KeepZeros, EastingSlot>(out, *at, at == first); break;
            case ElevationSlot: out = WritePlainField<Fixed, KeepZeros, ElevationSlot>(out, *at, at == first); break;
            case DescriptionSlot:
                out = WritePlainField<Fixed, KeepZeros, DescriptionSlot>(out, *at, at == first);
                break;
            default: out = WritePlainField<Fixed, KeepZeros, SlotCount>(out, *at, at == first); break;
            }
        }
        return out;
    }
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
