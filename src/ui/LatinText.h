// The editor holds the 8-bit text of a file as Latin-1 characters, so every
// byte 0x00..0xFF comes back unchanged when the file is saved. Line breaks
// are the editor's paragraphs; a carriage return inside a line (one that is
// not part of a line break) is shown as the symbol U+240D and written back
// as the byte it was.
#pragma once

#include "records/TextFile.h"

#include <QString>

#include <cstddef>
#include <string>

inline constexpr char16_t LoneCarriageReturn = 0x240D;

// File bytes to editor text: each line followed by '\n'.
QString EditorTextFromBytes(const char* bytes, std::size_t size);
inline QString EditorTextFromBytes(const std::string& bytes) { return EditorTextFromBytes(bytes.data(), bytes.size()); }
QString EditorTextFromLines(const TextLines& lines);

// Editor text (plain or the document's raw text with its paragraph and line
// separators) back to bytes with '\n' line breaks. A character that an 8-bit
// file cannot hold becomes '?' and sets `lossy`.
std::string BytesFromEditorText(const QString& text, bool* lossy = nullptr);
TextLines LinesFromEditorText(const QString& text, bool* lossy = nullptr);
