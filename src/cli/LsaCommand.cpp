// tessal lsa 2d|3d FILE.FLD [-o OUT]: the field file is checked as before a
// send, then converted to the least-squares program's input file.
#include "cli/CliMessages.h"
#include "cli/CommandIo.h"
#include "cli/Commands.h"

#include "export/LeastSquares.h"
#include "records/PlatformFiles.h"
#include "records/SurveyRecords.h"
#include "records/TextFile.h"
#include "records/TextFields.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace {

struct LsaOptions {
    std::string layout;
    std::string input;
    std::string output;
};

// The text of an export that is not written, converted only for what the
// conversion may have to say.
class DiscardingSink final : public TextSink {
public:
    using TextSink::Append;
    void Append(const char*, std::size_t) override {}
};

int RunLsa(const LsaOptions& options)
{
    const LeastSquaresLayout layout = UpCaseAscii(options.layout) == "3D" ? LeastSquaresLayout::Ls3D : LeastSquaresLayout::Lsa2D;
    const bool fromStandardInput = IsStandardStream(options.input);
    // Standard input has no name to tell its kind: it is a field file.
    const std::string checkName = fromStandardInput ? ".FLD" : options.input;

    // The field file is held once, its lines as views into it.
    std::string contents;
    TextLineViews lines;
    {
        FilePrefix prefix(options.input);
        std::string error;
        if (!ReadInputLineViews(options.input, contents, lines, error)) {
            ShowError("cannot read the file: " + error);
            return 2;
        }
    }

    // Standard input has no name to offer for the output: it goes to
    // standard output then, as with -o -.
    if (IsStandardStream(options.output) || (options.output.empty() && fromStandardInput)) {
        // Nothing of a failing export may reach standard output: the check
        // and the conversion run once into nothing, then the conversion again
        // into the output.
        {
            FilePrefix prefix(options.input);
            DiscardingSink none;
            if (!CheckAndBuildLeastSquaresText(checkName, lines, layout, none))
                return 1;
        }
        CommandOutput output;
        output.Open(StandardStreamName);
        return BuildLeastSquaresText(lines, layout, output.Sink()) && output.Finish() ? 0 : 1;
    }

    // Without -o the file goes into the current folder under the name the
    // desktop program offers.
    const std::string output = options.output.empty() ? LeastSquaresFileName(options.input, layout) : options.output;
    // A mistyped -o must not replace the field data being exported.
    const bool sameFile = !fromStandardInput && SameFile(options.input, output);

    // The export goes into the temporary file as it is made, each line
    // converted as the check passes it. What the check and the conversion
    // have to say comes before anything about the output.
    AtomicFileWriter writer;
    std::string error;
    const bool opened = !sameFile && writer.Open(output, error);
    {
        FilePrefix prefix(options.input);
        DiscardingSink none;
        if (!CheckAndBuildLeastSquaresText(checkName, lines, layout, opened ? static_cast<TextSink&>(writer) : none))
            return 1;
    }
    FilePrefix prefix(output);
    if (sameFile) {
        ShowError("is the field file being exported; choose another output name");
        return 1;
    }
    if (!opened) {
        ShowError("cannot write the file: " + error);
        return 1;
    }
    return CommitLeastSquaresFile(writer) ? 0 : 1;
}

} // namespace

void AddLsaCommand(CLI::App& app, int& exitCode)
{
    auto options = std::make_shared<LsaOptions>();
    CLI::App* lsa = app.add_subcommand("lsa", "Export a field file as least-squares input (2d: CMM LSA, 3d: CMM LS3)");
    lsa->add_option("layout", options->layout, "2d (horizontal distances and directions) or 3d (slope distances, zenith angles, heights)")
        ->required()
        ->check(CLI::IsMember({"2d", "3d", "2D", "3D"}));
    lsa->add_option("file", options->input, "the field file (.FLD), or - for standard input")->required();
    lsa->add_option("-o,--output", options->output, "the file to write, or - for standard output (default: the field file's name with LSA or LS3 in place of its extension, in the current folder; standard output for standard input)");
    lsa->callback([options, &exitCode]() { exitCode = RunLsa(*options); });
}
