#include "cli/Commands.h"

#include <CLI/CLI.hpp>

void AddLsaCommand(CLI::App&, int&) {}
