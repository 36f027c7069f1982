// The layout of a project file (.PRJ): the template of a new project and the
// line rules on which the New Project File command, the send transfer and the
// receive transfer agree. A project file is, line by line:
//   1  the calculator program's version text
//   2  [Files]
//   3  FLDFILE=<field file name>
//   4  CRDFILE=<coordinate file name>
//      further lines of the section, then [end]
//      [Point Index], lines "label,number", [end]
//      [Traverse Labels], one label a line, [end]
// Headings, [end] and the keys are compared trimmed and upper-cased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Line 1 of every project written here, the version the calculator reports.
inline constexpr const char* TessalVersionText = "Tessal 1.05";

// The forms in which headings and keys are written.
inline constexpr const char* FilesHeading = "[Files]";
inline constexpr const char* EndHeading = "[end]";
inline constexpr const char* PointIndexHeading = "[Point Index]";
inline constexpr const char* TraverseLabelsHeading = "[Traverse Labels]";
inline constexpr const char* FldFileKey = "FLDFILE=";
inline constexpr const char* CrdFileKey = "CRDFILE=";

// The calculator keeps file names of at most 12 characters, extension
// included, and without a folder.
inline constexpr std::size_t MaxProjectFileName = 12;

// The nine lines a new project window starts with.
std::vector<std::string> NewProjectTemplate();

// The same as the editor text of a new project window: each line followed
// by a line feed.
std::string NewProjectText();

// Whether `line` is the heading or key `heading` once both are trimmed of
// spaces and upper-cased ("  [END] " is "[end]").
bool IsProjectHeading(const std::string& line, const std::string& heading);

// Reads a file-name line as the send transfer does: the line trimmed and
// upper-cased; the key is everything up to and including the first '=', the
// name what follows it up to the next space. False (key and name untouched)
// when the line has no '='.
bool SplitProjectFileLine(const std::string& line, std::string& key, std::string& name);

// A file-name line that the calculator accepts for `expectedKey`: it has an
// '=', the key is `expectedKey` and the name has at most 12 characters.
bool IsValidProjectFileLine(const std::string& line, const std::string& expectedKey);

// Reads a point index line: trimmed, a label up to the first comma (trimmed,
// case kept), then a whole decimal number, which the calculator keeps as an
// unsigned 16-bit value (70000 is 4464, -1 is 65535). Whatever follows the
// number's digits is not read. False, outputs untouched, for an empty line,
// a missing number or one that is not whole.
bool ParsePointIndexLine(const std::string& line, std::string& label, std::uint16_t& number);
