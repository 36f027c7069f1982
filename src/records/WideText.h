// Conversions between the program's UTF-8 text and the wide text of the
// Windows interfaces; only Windows code uses them.
#pragma once

#include <string>

// `text` as UTF-16. A name that is not UTF-8 (an 8-bit name the calculator
// sent) is taken byte for byte as Latin-1 rather than refused. False only
// when the system cannot convert at all.
bool WidePath(const std::string& text, std::wstring& wide);

// UTF-16 back to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const std::wstring& wide);
