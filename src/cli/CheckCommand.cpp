#include "cli/Commands.h"

#include <CLI/CLI.hpp>

void AddCheckCommand(CLI::App&, int&) {}
