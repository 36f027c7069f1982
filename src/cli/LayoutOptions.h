// The options that describe a coordinate interchange layout on the command
// line, as the format dialog offers them: field order, file type, text
// delimiter, null-elevation text, column widths and decimals.
#pragma once

#include "coords/CrdFileFormat.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

struct LayoutOptions {
    std::string order = "PNEZD";
    std::string type = "comma";  // comma, space or fixed
    std::string quote = "none";  // none, double or single
    std::string nullText;
    std::vector<int> widths = {12, 16, 16, 12, 20}; // P, N, E, Z, D; fixed width only
    std::vector<int> precisions = {9, 9};           // N and E, Z
};

// Adds --order, --type, --quote, --null, --widths and --prec to `command`,
// each checked within the ranges the format dialog allows.
void AddLayoutOptions(CLI::App& command, LayoutOptions& options);

CrdFileFormat MakeLayout(const LayoutOptions& options);
