#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/GisHelper.h"
#include "cli/Interrupt.h"
#include "records/TextFile.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const OutOfMemoryText
    = "Not enough memory to finish: nothing was written. Close other programs, or split the file, and try again.";
constexpr int OutOfMemoryExit = 2;

} // namespace

int main(int argc, char** argv)
{
    if (HandsOnGisCommands() && NeedsGis(argc, argv))
        return RunGisProgram(argv);

    // Files are read and written the C way whatever the user's locale.
    std::setlocale(LC_ALL, "C");
    PrepareStandardStreams();
    // File names are UTF-8 from here on.
    std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (std::string& argument : arguments)
        utf8Argv.push_back(argument.data());
    utf8Argv.push_back(nullptr);

    RemoveTemporariesWhenInterrupted();

    CliMessages messages;
    SetUserMessages(&messages);

    CLI::App app{"Tessal T&C: transfer and conversion for Tessal48 field data", "tessal"};
    app.set_version_flag("--version", "Tessal T&C " TESSAL_VERSION);
    app.require_subcommand(1);
    // Options are -x and --name everywhere: on Windows a path may begin with
    // '/' too, and must stay a path. (Set before the sub-commands, which
    // take it over.)
    app.allow_windows_style_options(false);

    int exitCode = 0;
    AddCheckCommand(app, exitCode);
    AddTransferCommands(app, exitCode);
    AddPortCommands(app, exitCode);
    AddCoordCommands(app, exitCode);
    AddLsaCommand(app, exitCode);
    AddCrsCommand(app, exitCode);

    try {
        app.parse(static_cast<int>(arguments.size()), utf8Argv.data());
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
