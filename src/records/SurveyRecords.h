// Field and coordinate file records: the line parsers, the number-text rule
// and the whole-document check run before a file is sent or exported.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Stands in every numeric field a line leaves empty; presence is tested by
// exact equality.
inline constexpr double NullValue = -9999999999.0;

// One parsed field-file line.
struct FldRecType {
    std::string DataType;   // the type as written, without the X mark
    std::string OccLabel;   // at most 30 characters
    std::string OccDesc;    // at most 80
    std::string BsLabel;    // at most 30; on a backsight line the carried label
    std::string BsDesc;     // at most 80
    std::string ShotLabel;  // at most 30
    std::string ShotDesc;   // at most 80
    std::string SetupExtra; // no limit, passed on to the calculator unchecked
    double HorizAngle = 0.0;
    double SlopeDist = NullValue;
    double ZenithAngle = NullValue;
    double HI = NullValue;
    double TargetHeight = NullValue;
    std::string OffsetDir;  // first character B, F, L or R; empty for no offset
    double OffsetDist = NullValue;
    std::string Note;       // at most 90
    bool XMarked = false;
};

// One parsed coordinate-file line.
struct CrdRecType {
    std::string PointId;    // at most 30 characters, may be empty
    double Northing = NullValue;
    double Easting = NullValue;
    double Elevation = NullValue;
    std::string Description;
};

// The number-text grammar of the survey files: optional leading spaces, an
// optional sign, digits with at most one point (either may be missing, so "."
// reads 0), an optional exponent with at least one digit, nothing after.
// Not strtod: "inf", "nan", hexadecimal and trailing blanks are not numbers,
// nor is a value beyond the range of a double ("1e999"). Independent of the
// locale. False leaves `value` unchanged.
bool ConvertNumberText(const std::string& text, double& value);

// Reads one field-file record line; `carriedBsLabel` is owned by the caller
// for one pass over a file (a setup line stores into it, a backsight reads it).
// On a bad line shows "Error at line N\n\r<message>" and returns false.
bool ParseFldLine(std::string_view line, int lineNumber, std::string& carriedBsLabel, FldRecType& record);

// Reads one coordinate-file line. On a bad line shows "<message>\n\r<N>" and
// returns false.
bool ParseCrdLine(std::string_view line, int lineNumber, CrdRecType& record);

// Checks a whole document before it is sent or exported; the kind comes from
// the extension of the name part of `fileName`. False after a message.
bool CheckDocument(const std::string& fileName, const std::vector<std::string>& lines);
// The same for lines held as views into a file's text.
bool CheckDocument(const std::string& fileName, const std::vector<std::string_view>& lines);
// The same, handing each line of a field file to `passed` as soon as it has
// been read (its index in `lines` and its record), so that the caller need
// not read the lines a second time; lines already handed on may still fail
// the check after them. `fieldLines` tells whether the name made the lines a
// field file's, the only kind whose lines are handed on.
using FieldLineVisitor = std::function<void(std::size_t index, const FldRecType& record)>;
bool CheckDocument(const std::string& fileName, const std::vector<std::string_view>& lines,
                   const FieldLineVisitor& passed, bool& fieldLines);
