#include "cli/Commands.h"

#include <CLI/CLI.hpp>

void AddTransferCommands(CLI::App&, int&) {}
