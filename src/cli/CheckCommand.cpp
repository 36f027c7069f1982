// tessal check FILE...: the checks that a send runs (CheckDocumentForSend),
// on files: what passes here is what `tessal send` and the window's Send
// take, and what fails here fails there with the same messages.
#include "cli/CliMessages.h"
#include "cli/CommandIo.h"
#include "cli/Commands.h"
#include "link/SendTransfer.h"
#include "records/TextFields.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CheckFailed = 1;
constexpr int Unreadable = 2;

// The name a file is checked under: its own, or for standard input one that
// is only the extension of the kind given.
std::string CheckedName(const std::string& file, const std::string& kind)
{
    return IsStandardStream(file) ? "." + UpCaseAscii(kind) : file;
}

int CheckFiles(const std::vector<std::string>& files, const std::string& kind)
{
    int status = 0;
    for (const auto& file : files) {
        FilePrefix prefix(file);
        TextLines lines;
        std::string error;
        if (!ReadInputLines(file, lines, error)) {
            ShowError("cannot read the file: " + error);
            status = Unreadable;
            continue;
        }
        // The file's name part decides its kind, as for a send. A coordinate
        // file is read as points first, with the reason of a line that cannot
        // be, and a number the calculator cannot hold is refused.
        if (!CheckDocumentForSend(CheckedName(file, kind), lines) && status == 0)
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
    auto kind = std::make_shared<std::string>();
    check->add_option("FILE", *files, "Files to check; the extension decides the kind; - for standard input")->required();
    check->add_option("--kind", *kind, "The kind of standard input, which has no extension to tell it: fld, crd or prj")
        ->check(CLI::IsMember({"fld", "crd", "prj", "FLD", "CRD", "PRJ"}));
    check->footer("Exit status: 0 every file passes, 1 a file fails its check, 2 usage error or unreadable file.");
    check->callback([files, kind, &exitCode]() {
        bool standardInput = false;
        for (const auto& file : *files)
            standardInput = standardInput || IsStandardStream(file);
        if (standardInput && kind->empty())
            throw CLI::ValidationError("--kind", "standard input (-) needs --kind fld, crd or prj");
        exitCode = CheckFiles(*files, *kind);
    });
}
