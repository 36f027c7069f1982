/*
 * Adds CAD and GIS files to the command line's import and export, and a command that looks up
 * coordinate systems. AddExchangeOptions binds the options to an ExchangeArgs and has
 * CheckExchangeArgs run once the command is parsed, so wrong combinations end there, before
 * ExportExchange or ImportExchange copies the arguments into the engine call's options. Results
 * come back as exit codes. A build without GDAL keeps the same functions, but refuses everything
 * except csv and leaves the work to the text layouts.
 */
#include "cli/ExchangeCommand.h"

#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "coords/CrdEngine.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#if TESSAL_HAVE_GDAL
#include "exchange/PointExchange.h"
#endif

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
// Kept apart from Failed: input that cannot be used at all, such as a missing file or a refused
// --crs, as against work that was started and did not succeed.
constexpr int Unreadable = 2;

const char* const FormatHelp = "Read or write a CAD or GIS file: dxf, gpkg (GeoPackage), shp (Shapefile), geojson, "
                               "kml or csv, instead of a text layout";

#if TESSAL_HAVE_GDAL

// The options of the text layout are those of the command that are not
// ours; with --format none of them may be given.
void CheckNoLayoutOptions(CLI::App& command, const std::set<std::string>& ours, const std::string& format)
{
    for (const CLI::Option* option : command.get_options()) {
        // Passes over options that were not given and positional arguments such as file names.
        // CLI11's get_name returns the long form where there is one, so the set must hold
        // "--output" and not "-o".
        if (option->count() == 0 || option->get_positional() || ours.count(option->get_name()) != 0)
            continue;
        throw CLI::ValidationError(option->get_name(), "goes with the text layouts, not with --format " + format
                                                           + ", which has columns of its own");
    }
}

// Without --format the other exchange options are refused and the layout options stay free; with
// it the reverse holds. The checks that need only the arguments come first, and the CRS lookup
// comes last.
void CheckExchangeArgs(CLI::App& command, const ExchangeArgs& args, bool import, const std::set<std::string>& ours)
{
    const bool any = !args.crs.empty() || !args.layer.empty() || !args.idField.empty() || !args.descriptionField.empty()
                     || args.vertices;
    if (args.format.empty()) {
        if (any)
            throw CLI::ValidationError("--format", "--crs, --layer and the field options go with --format");
        return;
    }
    CheckNoLayoutOptions(command, ours, args.format);
    ExchangeFormat format;
    // The result is not looked at, because the IsMember check on --format has already limited the
    // names. A name added to that list must be known to ExchangeFormatFromName too.
    ExchangeFormatFromName(args.format, format);
    // CLI11's count throws for an option the command does not have, so a command that exports must
    // define --output.
    if (!import && command.count("--output") == 0)
        throw CLI::ValidationError("--output", std::string("a ") + ExchangeFormatTitle(format)
                                                   + " file is written to a file: give it with -o OUT");
    if (!import && ExchangeFormatIsGeographic(format) && args.crs.empty())
        throw CLI::ValidationError("--crs", std::string(ExchangeFormatTitle(format))
                                                + " holds longitude and latitude: name the CRS of the northings "
                                                  "and eastings with --crs EPSG:N so that they can be converted");
    if (!args.crs.empty()) {
        // A bad CRS is a usage error, found before any file is read.
        CrsInfo info;
        // The exception carries exit code 2 itself, and CLI11's own exit handling returns that
        // code without printing a text for it.
        if (!LookUpCrs(args.crs, info) || !CheckSurveyCrs(info))
            throw CLI::RuntimeError(Unreadable);
    }
}

ExchangeFormat FormatOf(const ExchangeArgs& args)
{
    ExchangeFormat format = ExchangeFormat::Csv;
    ExchangeFormatFromName(args.format, format);
    return format;
}

#else

void CheckExchangeArgs(CLI::App& command, const ExchangeArgs& args, bool, const std::set<std::string>& ours)
{
    const bool any = !args.crs.empty() || !args.layer.empty() || !args.idField.empty() || !args.descriptionField.empty()
                     || args.vertices;
    // csv passes here although nothing is exchanged: UsesExchange is false in this build, so a
    // caller that asks it goes on with the text layouts.
    if ((!args.format.empty() && args.format != "csv") || any)
        throw CLI::ValidationError("--format", "this build of tessal has no GDAL, so it reads and writes no CAD or "
                                               "GIS files: --format csv (the text layouts) is all it takes");
    (void)command;
    (void)ours;
}

#endif

} // namespace

// The parser writes into args and the callback reads it later, so args and command must both
// outlive parsing. The field options and --vertices exist for import only.
void AddExchangeOptions(CLI::App& command, ExchangeArgs& args, bool import)
{
    command.add_option("--format", args.format, FormatHelp)
        ->check(CLI::IsMember({"dxf", "gpkg", "shp", "geojson", "kml", "csv"}));
    command.add_option("--crs", args.crs,
                       import ? "The CRS the points are to have (EPSG:N); a file's own CRS is converted to it"
                              : "The CRS of the northings and eastings (EPSG:N)");
    command.add_option("--layer", args.layer,
                       import ? "The layer to read (DXF: the drawing layer of the points)"
                              : "The layer's name (DXF: the points' drawing layer, default POINTS)");
    // The options that may stand beside --format. One added below has to be entered here as well,
    // or CheckNoLayoutOptions refuses it as a layout option.
    std::set<std::string> ours = {"--format", "--crs", "--layer", "--output", "--help"};
    if (import) {
        command.add_option("--id-field", args.idField, "The field of the point ids (default: one named like id, "
                                                       "point, name, pt; else the points are numbered)");
        command.add_option("--description-field", args.descriptionField,
                           "The field of the descriptions (default: one named like description, desc, code)");
        command.add_flag("--vertices", args.vertices, "Take the vertices of lines and polygons as points too");
        ours.insert({"--id-field", "--description-field", "--vertices"});
    }
    // The callback holds its own copy of the set, which is local to this function, but only a
    // pointer to the command and a reference to args.
    CLI::App* app = &command;
    command.parse_complete_callback([app, &args, import, ours]() { CheckExchangeArgs(*app, args, import, ours); });
}

#if TESSAL_HAVE_GDAL

namespace {

// A million points take some seconds to write: on a terminal the share done
// is shown on standard error, and a message afterwards starts on a new line.
ExchangeProgress TerminalProgress(const std::string& file)
{
    if (!::isatty(2))
        return {};
    // The lambda is mutable because it remembers the last percentage printed. Starting at -1 lets
    // 0 % be shown, and later calls print only on a change: of 1,000,000 points, 250,000 to
    // 259,999 all give 25.
    return [file, shown = -1](std::uint64_t done, std::uint64_t total) mutable {
        int percent = total == 0 ? 0 : static_cast<int>(done * 100 / total);
        if (percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\r%s: %d %%", file.c_str(), percent);
            if (auto* messages = dynamic_cast<CliMessages*>(&CurrentUserMessages()))
                messages->SetMidLine(done < total);
            // The last call goes back to the line's start and erases it, so no progress text is
            // left behind. 100 % is first reached when done equals total, so this step is not lost
            // to the test for a changed percentage.
            if (done >= total)
                std::fputs("\r\033[K", stderr);
        }
        return true;
    };
}

} // namespace

bool UsesExchange(const ExchangeArgs& args) { return !args.format.empty(); }

int ExportExchange(const ExchangeArgs& args, const CCrdEngine& engine, const std::string& outFile)
{
    ExportOptions options;
    options.format = FormatOf(args);
    options.crs = args.crs;
    options.layer = args.layer;
    if (!options.crs.empty())
        WarnPointsOutsideCrsArea(engine, options.crs);
    // A named object, so that it lives until ExportPoints has returned; the CRS warning above is
    // given before it exists.
    FilePrefix prefix(outFile);
    return ExportPoints(engine, outFile, options, TerminalProgress(outFile)) ? Done : Failed;
}

int ImportExchange(const ExchangeArgs& args, const std::string& file, CCrdEngine& engine)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        ShowError(std::string("cannot read the file: ") + std::strerror(errno));
        return Unreadable;
    }
    // Pipes and devices are refused with exit code 2. A directory is let through, and ImportPoints
    // decides what becomes of it.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ShowError(std::string("cannot read the file: ") + NotRegularFileText);
        return Unreadable;
    }
    ImportOptions options;
    options.format = FormatOf(args);
    options.crs = args.crs;
    options.layer = args.layer;
    options.idField = args.idField;
    options.descriptionField = args.descriptionField;
    options.vertices = args.vertices;
    return ImportPoints(file, options, engine, TerminalProgress(file)) ? Done : Failed;
}

namespace {

int ShowCrs(const std::string& code)
{
    CrsInfo info;
    if (!LookUpCrs(code, info))
        return Failed;
    std::string text = info.code + ": " + info.name + "\nUnits: " + (info.unitName.empty() ? "none" : info.unitName)
                       + "\n";
    if (!info.areaName.empty())
        text += "Area: " + info.areaName + "\n";
    // Written and flushed before CheckSurveyCrs, so a CRS that is known but refused is still
    // described, and the exit code is then 1.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return CheckSurveyCrs(info) ? Done : Failed;
}

int SearchCrsCommand(const std::string& words)
{
    constexpr std::size_t Limit = 50;
    // Asks for one more than is shown: 51 results mean that 50 are listed and the note about more
    // follows, while exactly 50 are listed without it.
    std::vector<CrsEntry> found = SearchCrs(words, Limit + 1);
    if (found.empty()) {
        ShowError("no projected CRS has a code or name like \"" + words + "\"");
        return Failed;
    }
    std::string text;
    for (std::size_t i = 0; i < found.size() && i < Limit; ++i)
        text += found[i].code + "  " + found[i].name + "\n";
    if (found.size() > Limit)
        text += "... and more: add words to narrow the search\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return Done;
}

} // namespace

void AddCrsCommand(CLI::App& app, int& exitCode)
{
    CLI::App* command = app.add_subcommand("crs", "Show a CRS's name and units (EPSG:N), or search for one by name");
    // The strings are shared with the callback because parsing fills them after this function has
    // returned. exitCode is held by reference and must last as long.
    auto code = std::make_shared<std::string>();
    auto search = std::make_shared<std::string>();
    CLI::Option* codeOption = command->add_option("CODE", *code, "The CRS, as EPSG:N");
    CLI::Option* searchOption = command->add_option("--search", *search,
                                                    "Words of the name (\"utm 15n nad83\") or the start of a code");
    codeOption->excludes(searchOption);
    command->footer("Exit status: 0 a CRS that northings and eastings can be in (projected, in metres or US survey "
                    "feet), 1 one that is unknown or refused, 2 usage error.");
    command->callback([code, search, codeOption, searchOption, &exitCode]() {
        // CLI11 refuses CODE together with --search through excludes; that neither was given has
        // to be caught here.
        if (codeOption->count() == 0 && searchOption->count() == 0)
            throw CLI::ValidationError("CODE", "give a CRS as EPSG:N, or --search WORDS");
        exitCode = codeOption->count() > 0 ? ShowCrs(*code) : SearchCrsCommand(*search);
    });
}

#else

bool UsesExchange(const ExchangeArgs&) { return false; }

// This and ImportExchange only satisfy callers at link time; one that asks UsesExchange first does
// not get here.
int ExportExchange(const ExchangeArgs&, const CCrdEngine&, const std::string&) { return Failed; }

int ImportExchange(const ExchangeArgs&, const std::string&, CCrdEngine&) { return Failed; }

// Without GDAL there is no CRS database: the command is left out.
void AddCrsCommand(CLI::App&, int&) {}

#endif
