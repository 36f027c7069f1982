#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "records/TextFile.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <new>
#include <stdexcept>

namespace {

const char* const OutOfMemoryText
    = "Not enough memory to finish: nothing was written. Close other programs, or split the file, and try again.";
constexpr int OutOfMemoryExit = 2;

// Ctrl+C, a kill or a closed terminal while an output is being written: the
// temporary goes, then the signal ends the program as it would have.
extern "C" void RemoveTemporariesAndEnd(int signalNumber)
{
    RemoveTemporaryFiles();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void RemoveTemporariesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Files are read and written the C way whatever the user's locale.
    std::setlocale(LC_ALL, "C");

    RemoveTemporariesOnSignals();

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
