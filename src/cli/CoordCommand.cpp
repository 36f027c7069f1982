#include "cli/Commands.h"

#include <CLI/CLI.hpp>

void AddCoordCommands(CLI::App&, int&) {}
