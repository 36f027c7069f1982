// The small string routines with which every line of a survey file, and every
// text received from the calculator, is taken apart. Text is 8-bit bytes;
// positions are 1-based; the tokenizers advance a caller-owned 16-bit cursor.
#pragma once

#include <cstdint>
#include <string>

using TextCursor = std::uint16_t;

// Removes leading and trailing spaces (character 32 only).
std::string TrimBlanks(const std::string& text);

// Exactly `width` characters: padded with spaces, or cut.
std::string PadToWidth(const std::string& text, std::uint8_t width);

// The characters between the next pair of double quotes at or after `cursor`.
// `closed` tells whether the closing quote was found.
std::string GetQuotedString(const std::string& text, TextCursor& cursor, bool& closed);

// The next run of '-', '.' and digits, after skipping line feeds, spaces and '{'.
std::string GetNumberString(const std::string& text, TextCursor& cursor);

// The next comma-separated field, trimmed; always consumes at least one position.
std::string GetCommaField(const std::string& text, TextCursor& cursor);

// The next space-separated field, untrimmed.
std::string GetSpaceField(const std::string& text, TextCursor& cursor);

// a..z to A..Z; every other byte unchanged.
std::string UpCaseAscii(const std::string& text);

// Removes every double quote.
std::string StripQuotes(const std::string& text);
