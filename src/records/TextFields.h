// The small string routines with which every line of a survey file, and every
// text received from the calculator, is taken apart. Text is 8-bit bytes;
// positions are 1-based; the tokenizers advance a caller-owned 16-bit cursor.
//
// A cursor of 0 reads as position 1. The 16-bit cursor cannot count past
// 65535: the 16-bit forms stop it there instead of letting it wrap round to
// the start of the text (which would read the same characters again). Texts
// longer than 65534 characters are walked with the std::size_t forms, which
// follow the same rules with a cursor that cannot overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using TextCursor = std::uint16_t;

// Removes leading and trailing spaces (character 32 only).
std::string TrimBlanks(const std::string& text);

// Exactly `width` characters: padded with spaces, or cut.
std::string PadToWidth(const std::string& text, std::uint8_t width);

// The characters between the next pair of double quotes at or after `cursor`;
// whatever stands before the opening quote is skipped. `closed` tells whether
// the closing quote was found: then the cursor is just after it; otherwise the
// result is everything after the opening quote (empty without one) and the
// cursor is left at the text's length.
std::string GetQuotedString(const std::string& text, TextCursor& cursor, bool& closed);
std::string GetQuotedString(const std::string& text, std::size_t& cursor, bool& closed);

// The next run of '-', '.' and digits, after skipping line feeds, spaces and
// '{' (never past the last character). Not validated: "1-2.3." is one token.
// The cursor ends on the first character not taken; when no number character
// stands there the result is empty and the cursor stays on that character.
// A cursor past the end gives an empty result and is not moved.
std::string GetNumberString(const std::string& text, TextCursor& cursor);
std::string GetNumberString(const std::string& text, std::size_t& cursor);

// The next comma-separated field, trimmed; the comma is consumed. Always
// consumes at least one position: past the end it returns an empty field and
// advances the cursor by one.
std::string GetCommaField(const std::string& text, TextCursor& cursor);
std::string GetCommaField(const std::string& text, std::size_t& cursor);
// The same field as a view into `text`, for readers that only look at it.
std::string_view CommaFieldView(std::string_view text, std::size_t& cursor);

// The next field up to a single space, untrimmed; otherwise as GetCommaField.
std::string GetSpaceField(const std::string& text, TextCursor& cursor);
std::string GetSpaceField(const std::string& text, std::size_t& cursor);

// a..z to A..Z; every other byte unchanged.
std::string UpCaseAscii(const std::string& text);

// Removes every double quote.
std::string StripQuotes(const std::string& text);

// Appends the UTF-8 form of the character numbered `code` (up to U+10FFFF),
// for the places where the program's 8-bit text meets UTF-8: GIS files, the
// escapes of the desktop program's settings.
void AppendUtf8(std::string& out, char32_t code);
