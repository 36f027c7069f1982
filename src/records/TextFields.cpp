/*
 * Cuts lines of text into fields by walking a caller's cursor through them, with a few byte-wise
 * helpers beside. Each tokenizer does its work in a std::size_t form, and its TextCursor overload
 * runs that form through Narrow. Comma and space fields share FindSeparatedField, which only works
 * out bounds, so they differ just in separator and trimming. Nothing is remembered between calls
 * except the cursor, so fields must be read in order with the same one.
 */
#include "records/TextFields.h"

#include <algorithm>

namespace {

constexpr char Quote = '"';
constexpr std::size_t MaxCursor = 0xFFFF;

bool IsNumberChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Tabs and carriage returns are not skipped: a number behind one reads as empty.
bool IsNumberLead(char c) { return c == '\n' || c == ' ' || c == '{'; }

// The 16-bit forms run the wide ones and stop the cursor at its limit.
template <typename Wide>
std::string Narrow(TextCursor& cursor, Wide&& wide)
{
    std::size_t pos = cursor;
    std::string result = wide(pos);
    // Clamped before the cast: 65536 would become 0, which reads as position 1 again.
    cursor = static_cast<TextCursor>(std::min(pos, MaxCursor));
    return result;
}

// Finds the field at the cursor, up to `separator` or the end, as 0-based
// [first, last) bounds, and moves the cursor past it and its separator.
void FindSeparatedField(std::string_view text, std::size_t& cursor, char separator,
                        std::size_t& first, std::size_t& last)
{
    // With "ab,c" and cursor 1 the bounds are [0, 2) and the cursor becomes 4, the position of
    // 'c'; the next call gives [3, 4) and cursor 5. Both "a" and "a," leave the cursor at length +
    // 1 after their first field, so a trailing empty field looks the same as the end.
    const std::size_t length = text.size();
    std::size_t start = cursor == 0 ? 1 : cursor;
    if (start > length) {
        cursor = start + 1;
        // Equal bounds at the length keep the callers' substr valid; a start beyond it would
        // throw.
        first = last = length;
        return;
    }
    std::size_t sep = text.find(separator, start - 1);
    first = start - 1;
    last = sep == std::string_view::npos ? length : sep;
    cursor = sep == std::string_view::npos ? length + 1 : sep + 2;
}

} // namespace

std::string TrimBlanks(const std::string& text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string PadToWidth(const std::string& text, std::uint8_t width)
{
    std::string result = text.substr(0, width);
    result.resize(width, ' ');
    return result;
}

std::string GetQuotedString(const std::string& text, std::size_t& cursor, bool& closed)
{
    const std::size_t length = text.size();
    closed = false;
    std::size_t start = cursor == 0 ? 1 : cursor;
    if (start > length) {
        // After a pair closing on the last character this moves the cursor back by one, so a loop
        // has to watch `closed`, not the cursor.
        cursor = length;
        return std::string();
    }
    std::size_t open = text.find(Quote, start - 1); // 0-based
    if (open == std::string::npos || open + 1 == length) {
        cursor = length;
        return std::string();
    }
    std::size_t close = text.find(Quote, open + 1);
    if (close == std::string::npos) {
        cursor = length;
        return text.substr(open + 1);
    }
    closed = true;
    // For "ab",5 with its quotes, `close` is 3 and the cursor 5, on the comma: a GetCommaField
    // called next returns an empty field and consumes that comma.
    cursor = close + 2; // 1-based position after the closing quote
    return text.substr(open + 1, close - open - 1);
}

std::string GetQuotedString(const std::string& text, TextCursor& cursor, bool& closed)
{
    return Narrow(cursor, [&](std::size_t& pos) { return GetQuotedString(text, pos, closed); });
}

std::string GetNumberString(const std::string& text, std::size_t& cursor)
{
    const std::size_t length = text.size();
    std::size_t pos = cursor == 0 ? 1 : cursor;
    if (pos > length)
        return std::string();
    // Stops on the last character so that the loop below can still take it: two spaces and a 7
    // give "7" and cursor 4.
    while (pos < length && IsNumberLead(text[pos - 1]))
        ++pos;
    std::size_t start = pos;
    while (pos <= length && IsNumberChar(text[pos - 1]))
        ++pos;
    cursor = pos;
    return text.substr(start - 1, pos - start);
}

std::string GetNumberString(const std::string& text, TextCursor& cursor)
{
    return Narrow(cursor, [&](std::size_t& pos) { return GetNumberString(text, pos); });
}

std::string_view CommaFieldView(std::string_view text, std::size_t& cursor)
{
    std::size_t first, last;
    FindSeparatedField(text, cursor, ',', first, last);
    // The cursor has already moved, so trimming narrows only the view.
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.substr(first, last - first);
}

std::string GetCommaField(const std::string& text, std::size_t& cursor)
{
    return std::string(CommaFieldView(text, cursor));
}

std::string GetCommaField(const std::string& text, TextCursor& cursor)
{
    return Narrow(cursor, [&](std::size_t& pos) { return GetCommaField(text, pos); });
}

std::string GetSpaceField(const std::string& text, std::size_t& cursor)
{
    std::size_t first, last;
    FindSeparatedField(text, cursor, ' ', first, last);
    // Two spaces in a row enclose an empty field: "a  b" reads as "a", "" and "b".
    return text.substr(first, last - first);
}

std::string GetSpaceField(const std::string& text, TextCursor& cursor)
{
    return Narrow(cursor, [&](std::size_t& pos) { return GetSpaceField(text, pos); });
}

std::string UpCaseAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
    }
    return result;
}

std::string StripQuotes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != Quote)
            result += c;
    }
    return result;
}

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
// The range of `code` is left to the caller.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
