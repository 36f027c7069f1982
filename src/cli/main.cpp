#include "cli/CliMessages.h"
#include "cli/Commands.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

const char* const OutOfMemoryText
    = "Not enough memory to finish: nothing was written. Close other programs, or split the file, and try again.";
constexpr int OutOfMemoryExit = 2;

} // namespace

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
    AddCoordCommands(app, exitCode);
    AddLsaCommand(app, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : 2;
    } catch (const std::bad_alloc&) {
        // Every output is written to a temporary first, which is removed on
        // the way out here: running out of memory costs no file.
        ShowError(OutOfMemoryText);
        exitCode = OutOfMemoryExit;
    } catch (const std::length_error&) {
        ShowError(OutOfMemoryText);
        exitCode = OutOfMemoryExit;
    }
    SetUserMessages(nullptr);
    return exitCode;
}
