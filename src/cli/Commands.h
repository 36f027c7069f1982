// The sub-commands of `tessal`. Each Add function registers its sub-command on
// the application; when that sub-command is chosen its callback runs the work
// and stores the process's exit status in `exitCode`
// (0 success, 1 a check or the work failed, 2 usage or unreadable input).
#pragma once

namespace CLI {
class App;
}

void AddCheckCommand(CLI::App& app, int& exitCode);     // check FILE...
void AddTransferCommands(CLI::App& app, int& exitCode); // send, receive, install
void AddPortCommands(CLI::App& app, int& exitCode);     // ports, check-link
void AddCoordCommands(CLI::App& app, int& exitCode);    // import, export, sort, inverse, transform
void AddLsaCommand(CLI::App& app, int& exitCode);       // lsa 2d|3d
void AddCrsCommand(CLI::App& app, int& exitCode);       // crs CODE | --search WORDS (only with GDAL)
