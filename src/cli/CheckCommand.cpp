// tessal check FILE...: the document check that a send runs, on files.
#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "records/SurveyRecords.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CheckFailed = 1;
constexpr int Unreadable = 2;

int CheckFiles(const std::vector<std::string>& files)
{
    int status = 0;
    for (const auto& file : files) {
        FilePrefix prefix(file);
        TextLines lines;
        std::string error;
        if (!ReadTextLines(file, lines, error)) {
            ShowError("cannot read the file: " + error);
            status = Unreadable;
            continue;
        }
        // The file's name part decides its kind, as for a send.
        if (!CheckDocument(file, lines) && status == 0)
            status = CheckFailed;
    }
    return status;
}

} // namespace

void AddCheckCommand(CLI::App& app, int& exitCode)
{
    CLI::App* check = app.add_subcommand(
        "check", "Check field (.FLD), coordinate (.CRD) and project (.PRJ) files as a send would");
    auto files = std::make_shared<std::vector<std::string>>();
    check->add_option("FILE", *files, "Files to check; the extension decides the kind")->required();
    check->footer("Exit status: 0 every file passes, 1 a file fails its check, 2 usage error or unreadable file.");
    check->callback([files, &exitCode]() { exitCode = CheckFiles(*files); });
}
