// tessal import, export, sort, inverse and transform: the coordinate window's
// tools on files, through the same steps the window runs.
#include "cli/CliMessages.h"
#include "cli/CommandIo.h"
#include "cli/Commands.h"
#include "cli/ExchangeCommand.h"
#include "cli/LayoutOptions.h"
#include "coords/Cogo.h"
#include "coords/CrdCommands.h"
#include "coords/CrdDetect.h"
#include "coords/PointStream.h"
#include "coords/PointTable.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Unreadable = 2;

// Reads `file` (standard input for "-") into the point list under `layout`:
// Done, Failed after a bad line (with `options.keepGoing`, after listing the
// lines not read), or Unreadable. The file is read piece by piece, never held
// whole.
int LoadPoints(const std::string& file, const CrdFileFormat& layout, CCrdEngine& engine,
               PointLines* pointLines = nullptr, const PointReadOptions& options = PointReadOptions())
{
    std::string error;
    ScopedCrdFormat scoped(engine, layout);
    TextLineReader reader;
    PointReadReport report;
    int result = OpenInput(file, reader, error)
                     ? ReadPointListFromReader(engine, reader, options, report, error, pointLines)
                     : -1;
    if (result < 0) {
        ShowError("cannot read the file: " + error);
        return Unreadable;
    }
    if (options.keepGoing)
        ShowSkippedLines(report, options.hint);
    return result == 0 && report.skipped.empty() ? Done : Failed;
}

// The same into a table, for the commands that need every point at once.
int LoadTable(const std::string& file, const CrdFileFormat& layout, PointTable& table,
              PointLines* pointLines = nullptr, const PointReadOptions& options = PointReadOptions())
{
    std::string error;
    TextLineReader reader;
    PointReadReport report;
    int result = -1;
    if (OpenInput(file, reader, error)) {
        ReaderBlocks blocks(reader);
        result = ReadPointTable(table, blocks, layout, options, report, pointLines);
        if (result < 0)
            error = reader.Error();
    }
    if (result < 0) {
        ShowError("cannot read the file: " + error);
        return Unreadable;
    }
    if (options.keepGoing)
        ShowSkippedLines(report, options.hint);
    return result == 0 && report.skipped.empty() ? Done : Failed;
}

// The points of `file` as the lines of the coordinate file's own layout.
int LoadLines(const std::string& file, LineTable& table, PointLines& pointLines, IdCheck check)
{
    std::string error;
    TextLineReader reader;
    PointReadReport report;
    int result = -1;
    if (OpenInput(file, reader, error)) {
        ReaderBlocks blocks(reader);
        result = ReadLineTable(table, blocks, PointReadOptions(), report, &pointLines, check);
        if (result < 0)
            error = reader.Error();
    }
    if (result < 0) {
        ShowError("cannot read the file: " + error);
        return Unreadable;
    }
    return result == 0 ? Done : Failed;
}

int WriteText(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        ShowError("cannot write to standard output");
        return Failed;
    }
    return Done;
}

// The points under `layout` on standard output without an output file or
// with "-"; otherwise the file is replaced whole, or left as it was. The text
// goes out as it is made, never held whole.
int WriteOutput(const std::string& outFile, const CCrdEngine& engine, const CrdFileFormat& layout)
{
    CommandOutput output;
    if (!output.Open(outFile))
        return Failed;
    AppendPointsText(engine, layout, output.Sink());
    return output.Finish() ? Done : Failed;
}

// The same for a table, its points in `order` when given.
int WriteTable(const std::string& outFile, const PointTable& table, const CrdFileFormat& layout,
               const std::vector<std::uint32_t>* order = nullptr)
{
    CommandOutput output;
    if (!output.Open(outFile))
        return Failed;
    WritePointTable(table, order, layout, output.Sink());
    return output.Finish() ? Done : Failed;
}

bool WritesFile(const std::string& outFile) { return !outFile.empty() && !IsStandardStream(outFile); }

// Reads `file` under `from` and writes its points under `to` into the file
// `outFile` while it reads, never holding the points: Done, Failed or
// Unreadable, with the messages of LoadPoints and WriteOutput in the same
// order. With `options.keepGoing` the points read are written all the same.
template <typename Output>
int Convert(const std::string& file, const CrdFileFormat& from, const PointReadOptions& options,
            const CrdFileFormat& to, Output& output)
{
    int status;
    {
        FilePrefix prefix(file);
        std::string error;
        TextLineReader reader;
        PointReadReport report;
        int result = -1;
        if (OpenInput(file, reader, error)) {
            ReaderBlocks blocks(reader);
            result = ConvertPointLines(blocks, from, options, report, to, output, [&] { output.StartFlush(); });
            if (result < 0)
                error = reader.Error();
        }
        if (result < 0) {
            output.Discard();
            ShowError("cannot read the file: " + error);
            return Unreadable;
        }
        if (options.keepGoing)
            ShowSkippedLines(report, options.hint);
        status = result == 0 && report.skipped.empty() ? Done : Failed;
        if (status == Failed && !options.keepGoing) {
            output.Discard();
            return status;
        }
    }
    return std::max(status, output.Finish() ? Done : Failed);
}

// Convert into the file `outFile`, or onto standard output where it can be
// taken back; false where neither can be, and the points are to be held.
bool Converts(const std::string& outFile, const CrdFileFormat& from)
{
    return !from.NumberFrom && (WritesFile(outFile) || StreamedStandardOutput::Possible());
}

int Convert(const std::string& file, const CrdFileFormat& from, const PointReadOptions& options,
            const CrdFileFormat& to, const std::string& outFile)
{
    if (WritesFile(outFile)) {
        StreamedFileOutput output(outFile);
        return Convert(file, from, options, to, output);
    }
    StreamedStandardOutput output;
    return Convert(file, from, options, to, output);
}

void AddOutputOption(CLI::App& command, std::string& outFile)
{
    command.add_option("-o,--output", outFile,
                       "Output file, - for standard output (the default); a file is replaced only when all is well");
}

const char* const StandardInputHelp = "The coordinate file (- for standard input)";

const char* const ExitFooter = "Exit status: 0 done, 1 a bad line, a bad entry or a write failure (no output is "
                               "written), 2 usage error or unreadable file.";

struct ConvertArgs {
    LayoutOptions layout;
    TextImportOptions import;
    TextExportOptions export_;
    ExchangeArgs exchange;
    std::string file;
    std::string outFile;
};

// The first lines of `file` (standard input for "-"), as many as a guess
// looks at.
bool ReadFirstLines(const std::string& file, TextLines& lines, std::string& error)
{
    TextLineReader reader;
    if (!OpenInput(file, reader, error))
        return false;
    std::string_view line;
    while (lines.size() < DetectSampleLines && reader.Next(line))
        lines.emplace_back(line);
    error = reader.Error();
    return !reader.Failed();
}

// tessal import --detect: the options first, then the first points as the
// import would write them, then the lines of the sample they do not read.
int Detect(const std::string& file)
{
    FilePrefix prefix(file);
    TextLines lines;
    std::string error;
    if (!ReadFirstLines(file, lines, error)) {
        ShowError("cannot read the file: " + error);
        return Unreadable;
    }
    const TextLineViews views(lines.begin(), lines.end());
    const CrdLayoutGuess guess = DetectCrdLayout(views);
    if (!guess.found) {
        ShowError("no layout found that reads this file's lines: a point line needs a northing and an easting");
        return Failed;
    }
    if (!guess.warning.empty())
        ShowWarning(guess.warning);
    CCrdEngine engine;
    PointReadReport report;
    ReadGuessedLines(engine, views, guess, report);
    std::string text = LayoutOptionsText(guess.layout, guess.skipLines) + "\n";
    constexpr std::size_t Preview = 10;
    for (std::size_t i = 0; i < engine.size() && i < Preview; ++i)
        text += FormatPoint(engine.points[i], engine.format) + "\n";
    for (const SkippedLine& skipped : report.skipped)
        text += "line " + std::to_string(skipped.line) + ": " + skipped.reason + "\n";
    return WriteText(text);
}

// Each command reads its file and works on the points with the file's name
// on every message, then writes its output.
int Import(const ConvertArgs& args)
{
    if (args.import.detect)
        return Detect(args.file);
    CrdFileFormat layout = MakeLayout(args.layout);
    ApplyImportOptions(args.import, layout);
    PointReadOptions options;
    options.skipLines = args.import.skipLines;
    options.keepGoing = args.import.keepGoing;
    options.hint = HeaderHint::CommandLine;
    if (UsesExchange(args.exchange)) {
        CCrdEngine engine;
        {
            FilePrefix prefix(args.file);
            if (int exchanged = ImportExchange(args.exchange, args.file, engine); exchanged != Done)
                return exchanged;
        }
        return WriteOutput(args.outFile, engine, engine.format);
    }
    const CrdFileFormat coordinateFile;
    // Numbered points take their numbers in the order they are kept.
    if (Converts(args.outFile, layout))
        return Convert(args.file, layout, options, coordinateFile, args.outFile);
    PointTable table;
    int status;
    {
        FilePrefix prefix(args.file);
        status = LoadTable(args.file, layout, table, nullptr, options);
        // With --keep-going the lines that were read are written all the same.
        if (status == Unreadable || (status == Failed && !args.import.keepGoing))
            return status;
    }
    return std::max(status, WriteTable(args.outFile, table, coordinateFile));
}

int Export(const ConvertArgs& args)
{
    const CrdFileFormat coordinateFile;
    if (UsesExchange(args.exchange)) {
        CCrdEngine engine;
        FilePrefix prefix(args.file);
        if (int status = LoadPoints(args.file, engine.format, engine); status != Done)
            return status;
        return ExportExchange(args.exchange, engine, args.outFile);
    }
    CrdFileFormat layout = MakeLayout(args.layout);
    ApplyExportOptions(args.export_, layout);
    if (Converts(args.outFile, coordinateFile))
        return Convert(args.file, coordinateFile, PointReadOptions(), layout, args.outFile);
    PointTable table;
    {
        FilePrefix prefix(args.file);
        if (int status = LoadTable(args.file, coordinateFile, table); status != Done)
            return status;
    }
    return WriteTable(args.outFile, table, layout);
}

struct SortArgs {
    std::string mode;
    std::string point;
    std::string file;
    std::string outFile;
};

int Sort(const SortArgs& args)
{
    const CrdFileFormat coordinateFile;
    if (args.mode == "closest") {
        std::vector<std::uint32_t> order;
        PointTable table;
        {
            FilePrefix prefix(args.file);
            if (int status = LoadTable(args.file, coordinateFile, table); status != Done)
                return status;
            if (!ClosestOrder(table, args.point, order)) {
                ShowError("Invalid Point ID");
                return Failed;
            }
        }
        return WriteTable(args.outFile, table, coordinateFile, &order);
    }
    // By id: the points' lines are all it takes, made as the file is read,
    // and they go out as the order is made. The sort finds the repeated ids
    // beside each other; its warning comes where the reading's would, before
    // anything is written to standard output, or to a file before it is put
    // in place (and before a message that it cannot be written).
    const SortKind kind = args.mode == "alpha"     ? SortKind::Alphabetic
                          : args.mode == "natural" ? SortKind::Natural
                                                   : SortKind::Reverse;
    const IdCheck check = kind == SortKind::Reverse ? IdCheck::WhileReading : IdCheck::BySort;
    LineTable lines;
    PointLines pointLines;
    lines.MakeSortKeys(kind);
    {
        FilePrefix prefix(args.file);
        if (int status = LoadLines(args.file, lines, pointLines, check); status != Done)
            return status;
    }
    auto warn = [&](const std::string& repeated) {
        if (repeated.empty())
            return;
        FilePrefix prefix(args.file);
        ShowWarning(repeated);
    };
    std::vector<std::uint32_t> order;
    auto orderFirst = [&] {
        std::vector<IdRun> repeats;
        order = SortedOrder(lines, kind, &repeats);
        warn(RepeatedIdsMessage(lines, order.data(), repeats, pointLines));
    };
    CommandOutput output;
    if (check == IdCheck::BySort && !WritesFile(args.outFile)) {
        orderFirst();
        if (!output.Open(args.outFile))
            return Failed;
        WriteLineTable(lines, order, coordinateFile.LineEnd, output.Sink());
        return output.Finish() ? Done : Failed;
    }
    if (!output.Open(args.outFile, [&] {
            if (check == IdCheck::BySort)
                orderFirst();
        }))
        return Failed;
    warn(WriteSortedLineTable(lines, kind, coordinateFile.LineEnd, output.Sink(),
                              check == IdCheck::BySort ? &pointLines : nullptr));
    lines = LineTable(); // its memory given back while the disk still takes the file
    return output.Finish() ? Done : Failed;
}

struct InverseArgs {
    std::string file;
    std::string start;
    std::string end;
};

int RunInverse(const InverseArgs& args)
{
    std::string text;
    {
        FilePrefix prefix(args.file);
        PointTable table;
        PointLines pointLines;
        if (int status = LoadTable(args.file, CrdFileFormat(), table, &pointLines); status != Done)
            return status;
        const std::size_t start = table.Find(args.start);
        const std::size_t end = table.Find(args.end);
        for (const auto& [found, id] : {std::pair{start, &args.start}, std::pair{end, &args.end}}) {
            if (found == table.size()) {
                ShowError("Invalid Point ID: " + *id);
                return Failed;
            }
        }
        // Points far enough apart give no number to show; the end point's
        // line is named.
        const GenPoint from = table.Position(start);
        const GenPoint to = table.Position(end);
        if (!InverseIsFinite(from, to)) {
            ShowError("Error at line " + std::to_string(pointLines.LineOf(end)) + "\n\rValue out of range!");
            return Failed;
        }
        InverseTexts texts = Inverse(from, to);
        text = "Azimuth (d.mmss): " + texts.azimuth + "\nHoriz. Distance: " + texts.horizontalDistance
               + "\nVert. Distance: " + texts.verticalDistance + "\n";
    }
    return WriteText(text);
}

struct TransformArgs {
    TransRotEntries entries;
    bool byAngle = false;
    bool byAzimuth = false;
    std::string file;
    std::string outFile;
};

int Transform(TransformArgs args)
{
    const CrdFileFormat coordinateFile;
    PointTable table;
    {
        FilePrefix prefix(args.file);
        PointLines pointLines;
        if (int status = LoadTable(args.file, coordinateFile, table, &pointLines); status != Done)
            return status;
        args.entries.rotation = args.byAngle     ? RotationKind::ByAngle
                                : args.byAzimuth ? RotationKind::ByAzimuth
                                                 : RotationKind::None;
        TransRotResults results;
        if (!CheckTransRotEntries(args.entries, table.Ids(), table.size(), ReadEntryNumber, results))
            return Failed;
        if (!TransformTable(table, MakeTransformParameters(args.entries, results))) {
            // The entries passed, so the from or the to point matches an id
            // only when the case of letters is ignored; nothing was changed.
            ShowError(table.Find(args.entries.fromText) == table.size() ? "Invalid from Point ID"
                                                                        : "Invalid to Point ID");
            return Failed;
        }
        // A scale of 1e308 gives "inf", which no file may hold.
        if (CheckPointsFinite(table, pointLines) != 0)
            return Failed;
    }
    return WriteTable(args.outFile, table, coordinateFile);
}

void AddConvertCommand(CLI::App& app, int& exitCode, const char* name, const char* help, const char* fileHelp,
                       int (*run)(const ConvertArgs&))
{
    CLI::App* command = app.add_subcommand(name, help);
    auto args = std::make_shared<ConvertArgs>();
    const bool import = run == Import;
    AddLayoutOptions(*command, args->layout);
    if (import)
        AddImportOptions(*command, args->import);
    else
        AddExportOptions(*command, args->export_);
    command->add_option("FILE", args->file, fileHelp)->required();
    AddOutputOption(*command, args->outFile);
    AddExchangeOptions(*command, args->exchange, import);
    command->footer(import ? "Exit status: 0 done, 1 a bad line (no output is written; with --keep-going the lines "
                             "read are written and the others listed) or a write failure, 2 usage error or "
                             "unreadable file."
                           : ExitFooter);
    command->callback([args, run, import, command, &exitCode]() {
        if (import && args->import.detect) {
            // The guess makes the layout: none may be given beside it.
            for (const char* option : {"--order", "--type", "--delimiter", "--quote", "--quote-optional", "--null",
                                       "--widths", "--prec", "--skip-lines", "--number-from", "--keep-going", "-o"})
                if (command->count(option) > 0)
                    throw CLI::ValidationError("--detect", std::string("finds the layout itself: drop ") + option);
        } else {
            CrdFileFormat layout = MakeLayout(args->layout);
            if (import)
                ApplyImportOptions(args->import, layout);
            CheckLayoutOptions(args->layout, layout);
        }
        exitCode = run(*args);
    });
}

} // namespace

void AddCoordCommands(CLI::App& app, int& exitCode)
{
    AddConvertCommand(app, exitCode, "import", "Read a coordinate file in the given layout and write it as a .CRD file",
                      "The file to import (- for standard input)", Import);
    AddConvertCommand(app, exitCode, "export", "Write the points of a .CRD file in the given layout",
                      "The coordinate file to export (- for standard input)", Export);

    {
        CLI::App* command =
            app.add_subcommand("sort", "Sort the points of a .CRD file: alpha, natural, reverse or closest");
        auto args = std::make_shared<SortArgs>();
        command
            ->add_option("MODE", args->mode,
                         "alpha (by id), natural (by id, numbers by value: 1, 2, 10, P2, P10), reverse, or closest "
                         "(to --point)")
            ->required()
            ->check(CLI::IsMember({"alpha", "natural", "reverse", "closest"}));
        command->add_option("FILE", args->file, StandardInputHelp)->required();
        command->add_option("--point", args->point, "The point to sort closest to (closest only)");
        AddOutputOption(*command, args->outFile);
        command->footer(ExitFooter);
        command->callback([args, command, &exitCode]() {
            bool closest = args->mode == "closest";
            if (closest != (command->count("--point") > 0))
                throw CLI::ValidationError("--point", closest ? "closest needs --point ID"
                                                              : "--point goes with closest only");
            exitCode = Sort(*args);
        });
    }

    {
        CLI::App* command = app.add_subcommand("inverse", "Azimuth and distances between two points of a .CRD file");
        auto args = std::make_shared<InverseArgs>();
        command->add_option("FILE", args->file, StandardInputHelp)->required();
        command->add_option("START", args->start, "Id of the start point")->required();
        command->add_option("END", args->end, "Id of the end point")->required();
        command->footer("Exit status: 0 done, 1 a bad line or an unknown id, 2 usage error or unreadable file.");
        command->callback([args, &exitCode]() { exitCode = RunInverse(*args); });
    }

    {
        CLI::App* command = app.add_subcommand(
            "transform", "Rotate, scale and shift every point of a .CRD file about a base point");
        auto args = std::make_shared<TransformArgs>();
        TransRotEntries& e = args->entries;
        command->add_option("FILE", args->file, StandardInputHelp)->required();
        command->add_option("--base", e.baseText, "Id of the base point, which moves to the new coordinates")
            ->required();
        command->add_option("--north", e.northText, "New northing of the base point");
        command->add_option("--east", e.eastText, "New easting of the base point");
        command->add_option("--elev", e.elevText, "New elevation of the base point (only if it has one)");
        command->add_option("--scale", e.scaleText, "Scale factor about the base point");
        CLI::Option* rotate = command->add_option("--rotate", e.rotText, "Rotation angle, d.mmss, clockwise");
        CLI::Option* azimuth = command->add_option("--azimuth", e.azimuthText,
                                                   "Azimuth (d.mmss) that the line --from -> --to is to have");
        CLI::Option* from = command->add_option("--from", e.fromText, "Id of the from point (with --azimuth)");
        CLI::Option* to = command->add_option("--to", e.toText, "Id of the to point (with --azimuth)");
        rotate->excludes(azimuth)->excludes(from)->excludes(to);
        from->needs(azimuth);
        to->needs(azimuth);
        AddOutputOption(*command, args->outFile);
        command->footer(ExitFooter);
        command->callback([args, rotate, azimuth, &exitCode]() {
            args->byAngle = rotate->count() > 0;
            args->byAzimuth = azimuth->count() > 0;
            exitCode = Transform(*args);
        });
    }
}
