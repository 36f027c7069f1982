#include "cli/CliMessages.h"
#include "cli/Commands.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // Files are read and written the C way whatever the user's locale.
    std::setlocale(LC_ALL, "C");

    CliMessages messages;
    SetUserMessages(&messages);

    CLI::App app{"Tessal T&C: transfer and conversion for Tessal48 field data", "tessal"};
    app.set_version_flag("--version", "Tessal T&C " TESSAL_VERSION);
    app.require_subcommand(1);

    int exitCode = 0;
    AddCheckCommand(app, exitCode);
    AddTransferCommands(app, exitCode);
    AddPortCommands(app, exitCode);
    AddCoordCommands(app, exitCode);
    AddLsaCommand(app, exitCode);
    AddCrsCommand(app, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }
    SetUserMessages(nullptr);
    return exitCode;
}
