// What the command line needs of its console and process that differs
// between Linux and Windows: one source per platform (ConsolePosix.cpp,
// ConsoleWin32.cpp). Ctrl+C is in Interrupt.h.
#pragma once

#include <string>
#include <vector>

// Puts the standard streams in binary mode (a line end written is the line
// end the file has) and, on a Windows console, UTF-8 output. Called once,
// first thing.
void PrepareStandardStreams();

// The command line's arguments as UTF-8 (Windows hands main() the ANSI code
// page, in which most names from other languages are lost).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// How progress can be shown on standard error.
enum class ProgressStyle {
    None,  // not a terminal: status lines only
    Lines, // a terminal that cannot redraw a line: a line at each tenth
    Bar,   // a terminal that can: a bar redrawn in place
};
// Asks the Windows console for its virtual-terminal mode where it has one.
ProgressStyle StandardErrorProgressStyle();

// Where an installed copy keeps the calculator program, the help and the
// examples: beside tessal.exe on Windows, ../share/tessal-tc from the
// program's folder on Linux. Empty when that is not known.
std::string InstalledDataFolder();
