// The options that describe a coordinate interchange layout on the command
// line, as the format dialog offers them: field order, file type or
// delimiter, text delimiter, null-elevation text, column widths and
// decimals; and what an import or an export adds to them.
#pragma once

#include "coords/CrdFileFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

struct LayoutOptions {
    std::string order = "PNEZD";
    std::string type = "comma";  // comma, space, tab, semicolon or fixed
    std::string delimiter;       // one character, in place of the type's
    std::string quote = "none";  // none, double or single
    bool optionalQuotes = false; // ids and descriptions quoted or not, field by field
    std::string nullText;
    std::vector<int> widths = {12, 16, 16, 12, 20}; // P, N, E, Z, D; fixed width only
    std::vector<int> precisions = {9, 9};           // N and E, Z
};

// What an import adds: header lines to skip, numbered points, reading past
// bad lines, or only guessing the layout.
struct TextImportOptions {
    int skipLines = 0;
    bool numbered = false;
    std::uint64_t numberFrom = 1;
    bool keepGoing = false;
    bool detect = false;
};

// What an export adds: every decimal kept, the line ends.
struct TextExportOptions {
    bool keepZeros = false;
    std::string eol = "crlf"; // crlf or lf
};

// Adds --order, --type, --delimiter, --quote, --quote-optional, --null,
// --widths and --prec to `command`, each checked within the ranges the
// format dialog allows.
void AddLayoutOptions(CLI::App& command, LayoutOptions& options);
// --skip-lines, --number-from, --keep-going and --detect.
void AddImportOptions(CLI::App& command, TextImportOptions& options);
// --keep-zeros and --eol.
void AddExportOptions(CLI::App& command, TextExportOptions& options);

CrdFileFormat MakeLayout(const LayoutOptions& options);
void ApplyImportOptions(const TextImportOptions& options, CrdFileFormat& layout);
void ApplyExportOptions(const TextExportOptions& options, CrdFileFormat& layout);

// Throws CLI::ValidationError when the options together make no layout
// that can read a file (an X in fixed width, numbers and a P, a quote
// delimiter that is also the field delimiter, optional quotes without any).
void CheckLayoutOptions(const LayoutOptions& options, const CrdFileFormat& layout);

// The options that give `layout` after `skipLines` header lines, as one line
// a shell takes: "--skip-lines 1 --type semicolon --order PENZD".
std::string LayoutOptionsText(const CrdFileFormat& layout, int skipLines);
