// Guessing the layout of a point file from its first lines: the delimiter,
// the header lines above the points, what each column holds, fixed-width
// columns, and whether the points need numbers. The import command and the
// import dialog both start from this guess.
#pragma once

#include "coords/CrdCommands.h"
#include "coords/CrdFileFormat.h"
#include "records/TextFile.h"

#include <cstddef>
#include <string>
#include <vector>

// As many of a file's first lines as a guess looks at.
inline constexpr std::size_t DetectSampleLines = 500;

struct CrdLayoutGuess {
    bool found = false;    // some layout reads lines of the sample; otherwise `layout` is the default
    CrdFileFormat layout;  // NumberFrom set when no column holds ids
    int skipLines = 0;     // lines above the points (a header, a title, blank lines)
    // The header's names of the columns, when the last skipped line names them.
    std::vector<std::string> columnNames;
    // Something the user should know before importing, or empty: two columns
    // that look like latitude and longitude.
    std::string warning;
    std::size_t dataLines = 0; // non-empty lines of the sample after skipLines
    std::size_t linesRead = 0; // how many of those the layout reads
};

// The layout that reads most of `lines` (the first lines of a file, say
// DetectSampleLines of them, in file order). Delimiters tried: tab,
// semicolon, comma, bar and runs of spaces, and fixed-width columns aligned
// on blanks. Columns are named by a header (id/point/name/pt, N/northing/Y/
// lat, E/easting/X/lon, Z/H/elev/height, desc/code/description, others
// passed over) or, without one, told by their contents: a text id, numbers,
// northings and eastings told apart by UTM-like sizes where they can be.
CrdLayoutGuess DetectCrdLayout(const TextLineViews& lines);

// `lines` read as an import with the guess's layout and skipped lines reads
// them, but past every bad line: what a preview shows. The points go into
// `engine` (its format is left as it was), the lines not read into `report`;
// a warning of repeated ids is shown as an import shows it.
void ReadGuessedLines(CCrdEngine& engine, const TextLineViews& lines, const CrdLayoutGuess& guess,
                      PointReadReport& report);
