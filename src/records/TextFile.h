// Reading and writing the program's text files as lists of 8-bit lines, and
// replacing a file so that a failure never leaves it half written.
#pragma once

#include <string>
#include <vector>

using TextLines = std::vector<std::string>;

// Splits at line feeds and drops one carriage return at the end of each line;
// a final line break adds no empty last line, and empty text has no lines.
TextLines SplitLines(const std::string& text);

// Joins with carriage return and line feed after every line.
std::string JoinLines(const TextLines& lines);

// Reads a whole file. On failure returns false and puts the reason
// (the system's error text) into `error`; `contents` is then unchanged.
bool ReadFileBytes(const std::string& path, std::string& contents, std::string& error);
bool ReadTextLines(const std::string& path, TextLines& lines, std::string& error);

// Writes `contents` to a temporary file in the target's folder, flushes it to
// disk and renames it over `path`. On failure the old file is untouched, no
// temporary is left behind, and `error` says why.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);
bool WriteTextLines(const std::string& path, const TextLines& lines, std::string& error);
