// CAD and GIS files on the command line: `--format` and its options on
// `tessal import` and `tessal export`, and `tessal crs`. Without GDAL in the
// build only `--format csv` is taken, as the text layouts, and every other
// format says why it is not there.
#pragma once

#include <string>

namespace CLI {
class App;
}
class CCrdEngine;

struct ExchangeArgs {
    std::string format;
    std::string crs;
    std::string layer;
    std::string idField;
    std::string descriptionField;
    bool vertices = false;
};

// Adds --format, --crs and --layer (and for an import --id-field,
// --description-field and --vertices) to `command`, and checks them once the
// command line is read: a format writes its own columns, so the layout
// options go without it; an export needs -o; a CRS must be one for northings
// and eastings.
void AddExchangeOptions(CLI::App& command, ExchangeArgs& args, bool import);

// True when the command is to read or write a CAD or GIS file rather than a
// text layout.
bool UsesExchange(const ExchangeArgs& args);

// The points of `engine` (read from the coordinate file) into `outFile`:
// 0 done, 1 failed, with the messages shown.
int ExportExchange(const ExchangeArgs& args, const CCrdEngine& engine, const std::string& outFile);
// The points of `file` into `engine`: 0 done, 1 failed, 2 unreadable.
int ImportExchange(const ExchangeArgs& args, const std::string& file, CCrdEngine& engine);
