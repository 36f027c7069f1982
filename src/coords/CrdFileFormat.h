// The layout of a coordinate interchange file (field order, separator, text
// delimiter, null-elevation text, column widths, decimals) and the two
// routines that read one line into a point and write a point as one line.
// The default layout is also the line form of every coordinate file.
#pragma once

#include "coords/SurveyPoint.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Letters of Order: P id, N northing, E easting, Z elevation, D description,
// I an ignored field (delimited) or one ignored column (fixed width). Any
// other letter reads nothing and writes an empty field.
struct CrdFileFormat {
    std::string Order = "PNEZD";
    std::string StringDelim;    // any one of its characters opens and closes a quoted id or description
    std::string DataDelim = ","; // empty: fixed width; otherwise any one of its characters ends a field
    std::string NullElevStrg;   // the text of an absent elevation
    std::int32_t Pwidth = 12;   // column widths, fixed width only
    std::int32_t Nwidth = 16;
    std::int32_t Ewidth = 16;
    std::int32_t Zwidth = 12;
    std::int32_t Dwidth = 20;
    std::int32_t NEprec = 9;    // decimals written
    std::int32_t Zprec = 9;
};

// Reads one line under `format`. False (the point reset) for an empty line, an
// empty id, a northing or easting that is empty or not wholly a number, or an
// elevation that is neither the null text nor a number. Surplus fields are
// ignored and missing ones stay empty. Widths outside 0..255 are taken as the
// nearest end.
bool ParsePoint(SurveyPoint& point, std::string_view line, const CrdFileFormat& format);

// The line of `point` under `format`, without a line terminator. Nothing in
// an id or description is escaped. Precisions are taken within 0..17 and
// widths within 0..255, so an edited settings store cannot make absurd lines.
std::string FormatPoint(const SurveyPoint& point, const CrdFileFormat& format);
// The same, appended to `out`.
void AppendPoint(std::string& out, const SurveyPoint& point, const CrdFileFormat& format);
// The same written into `out`, which has room for at least PointLineBound
// characters; returns the end of the line.
char* WritePoint(char* out, const SurveyPoint& point, const CrdFileFormat& format);
std::size_t PointLineBound(const SurveyPoint& point, const CrdFileFormat& format);

// Removes leading and trailing blanks (space, tab, line feed, carriage return).
void TrimWhitespace(std::string& text);
std::string_view TrimWhitespace(std::string_view text);

// Removes trailing zeros after a decimal point, then a trailing point:
// "100.500" -> "100.5", "0.000" -> "0", "-0.000" -> "-0"; "12300" stays.
void StripTrailingZeros(std::string& text);
