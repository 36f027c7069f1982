/*
 * Turns command-line options into a CrdFileFormat and a CrdFileFormat back into options. The Add
 * functions bind options to plain structs and check each value alone; once the command line is
 * parsed, MakeLayout builds the layout and the Apply functions add what belongs to an import or an
 * export. CheckLayoutOptions then judges the combination, which no single option's check can see.
 * LayoutOptionsText goes the other way, so its choices have to mirror those of MakeLayout.
 */
#include "cli/LayoutOptions.h"

#include <CLI/CLI.hpp>

namespace {

const char* const OrderLetters = "PNEZDIX";

// A value as a shell reads it back: bare when it is plain, else in single
// quotes.
std::string ShellWord(const std::string& text)
{
    // An empty text does not count as plain: it becomes a pair of quotes, since a shell would
    // otherwise drop the argument.
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_.,:/+-=@%") == std::string::npos;
    if (plain)
        return text;
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

// CLI11 keeps references to the fields and fills them while parsing, so the struct must outlive
// the parse. capture_default_str copies the present values into the help, so the defaults must
// already be in place.
void AddLayoutOptions(CLI::App& command, LayoutOptions& options)
{
    command
        .add_option("--order", options.order,
                    "Fields in line order: P id, N northing, E easting, Z elevation, D description, I one ignored "
                    "character (an empty field), X one whole field passed over")
        ->check(
            [](const std::string& value) -> std::string {
                // Tests the letters only; whether they make a usable order together is left to
                // CheckLayoutOptions. An empty string returned from a check means the value is
                // accepted.
                if (value.find_first_not_of(OrderLetters) != std::string::npos)
                    return "the order takes only the letters P, N, E, Z, D, I and X";
                return std::string();
            },
            "LETTERS")
        ->capture_default_str();
    // MakeLayout compares these exact words and falls back to the comma, so a new type needs a
    // branch there and in LayoutOptionsText too.
    command.add_option("--type", options.type, "File type")
        ->check(CLI::IsMember({"comma", "space", "tab", "semicolon", "fixed"}))
        ->capture_default_str();
    command
        .add_option("--delimiter", options.delimiter, "Field delimiter: any one character, in place of --type's")
        ->check(
            [](const std::string& value) -> std::string {
                if (value.size() != 1)
                    return "the delimiter is one character";
                if (value == "\n" || value == "\r")
                    return "a line break cannot be the delimiter";
                return std::string();
            },
            "CHAR");
    command.add_option("--quote", options.quote, "Text delimiter around ids and descriptions")
        ->check(CLI::IsMember({"none", "double", "single"}))
        ->capture_default_str();
    command.add_flag("--quote-optional", options.optionalQuotes,
                     "Fields may be quoted or not, each on its own (with --quote)");
    command.add_option("--null", options.nullText, "Text of an absent elevation (default: empty)");
    // MakeLayout reads widths[0] to widths[4] without a test, so exactly five values must arrive.
    // The comma splits a single argument such as 12,16,16,12,20, and with extra arguments off the
    // option does not go on to take a file name that follows.
    command.add_option("--widths", options.widths, "Column widths of P,N,E,Z,D for the fixed-width type")
        ->delimiter(',')
        ->expected(5)
        ->allow_extra_args(false)
        ->check(CLI::Range(0, 99))
        ->capture_default_str();
    command.add_option("--prec", options.precisions, "Decimals of northing and easting, and of elevation: NE,Z")
        ->delimiter(',')
        ->expected(2)
        ->allow_extra_args(false)
        ->check(CLI::Range(0, 9))
        ->capture_default_str();
}

void AddImportOptions(CLI::App& command, TextImportOptions& options)
{
    command.add_option("--skip-lines", options.skipLines, "Header lines at the top of the file, not read (default 0)")
        ->check(CLI::NonNegativeNumber);
    command
        .add_option_function<std::uint64_t>(
            "--number-from",
            [&options](const std::uint64_t& first) {
                // Runs only when the option is given, which tells an explicit 1 from the default 1
                // in numberFrom.
                options.numbered = true;
                options.numberFrom = first;
            },
            "Give the points the ids N, N+1, ... in file order (for an order without P)")
        ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{999999999999999}));
    command.add_flag("--keep-going", options.keepGoing,
                     "Import every line that can be read, then list the others with their reasons (exit 1)");
    command.add_flag("--detect", options.detect,
                     "Guess the layout: print the options that read the file, a preview of its first points and "
                     "the lines they do not read; writes nothing");
}

void AddExportOptions(CLI::App& command, TextExportOptions& options)
{
    command.add_flag("--keep-zeros", options.keepZeros,
                     "Write every decimal of the precision (5000.000), not dropping trailing zeros");
    command.add_option("--eol", options.eol, "Line ends of the output")
        ->check(CLI::IsMember({"crlf", "lf"}))
        ->capture_default_str();
}

CrdFileFormat MakeLayout(const LayoutOptions& options)
{
    CrdFileFormat layout;
    layout.Order = options.order;
    // A given delimiter wins over the type, even over fixed: --type fixed --delimiter ; makes a
    // layout separated by semicolons. An empty DataDelim is what marks fixed width.
    if (!options.delimiter.empty())
        layout.DataDelim = options.delimiter;
    else if (options.type == "space")
        layout.DataDelim = " ";
    else if (options.type == "tab")
        layout.DataDelim = "\t";
    else if (options.type == "semicolon")
        layout.DataDelim = ";";
    else if (options.type == "fixed")
        layout.DataDelim = "";
    else
        layout.DataDelim = ",";
    layout.StringDelim = options.quote == "double" ? "\"" : options.quote == "single" ? "'" : "";
    layout.OptionalQuotes = options.optionalQuotes;
    layout.NullElevStrg = options.nullText;
    // The widths come in the set order P, N, E, Z, D, whatever --order says: with PENZD the second
    // number is still the northing's.
    layout.Pwidth = options.widths[0];
    layout.Nwidth = options.widths[1];
    layout.Ewidth = options.widths[2];
    layout.Zwidth = options.widths[3];
    layout.Dwidth = options.widths[4];
    layout.NEprec = options.precisions[0];
    layout.Zprec = options.precisions[1];
    return layout;
}

void ApplyImportOptions(const TextImportOptions& options, CrdFileFormat& layout)
{
    // NumberFrom stays unset without the option; later code tests whether it is set to know if
    // points are numbered.
    if (options.numbered)
        layout.NumberFrom = options.numberFrom;
}

void ApplyExportOptions(const TextExportOptions& options, CrdFileFormat& layout)
{
    layout.KeepZeros = options.keepZeros;
    layout.LineEnd = options.eol == "lf" ? "\n" : "\r\n";
}

void CheckLayoutOptions(const LayoutOptions& options, const CrdFileFormat& layout)
{
    if (options.optionalQuotes && layout.StringDelim.empty())
        throw CLI::ValidationError("--quote-optional", "needs --quote double or single");
    // Catches, for example, --quote single with a single quote as --delimiter, where a field's end
    // could not be told from a text's.
    if (!layout.StringDelim.empty() && layout.DataDelim.find_first_of(layout.StringDelim) != std::string::npos)
        throw CLI::ValidationError("--delimiter", "the field delimiter cannot be the text delimiter");
    const std::string problem = LayoutProblem(layout);
    // The error is put to --number-from when numbering is on, so an import must call
    // ApplyImportOptions before this check.
    if (!problem.empty())
        throw CLI::ValidationError(layout.NumberFrom ? "--number-from" : "--order", problem);
}

// Type and order are written even at their defaults; the rest appears only when it applies.
// NEprec, Zprec, KeepZeros and LineEnd do not show in the text.
std::string LayoutOptionsText(const CrdFileFormat& layout, int skipLines)
{
    std::string text;
    // An empty value stands for a flag, written without a word after it.
    auto add = [&](const std::string& option, const std::string& value) {
        if (!text.empty())
            text += ' ';
        text += option;
        if (!value.empty())
            text += ' ' + ShellWord(value);
    };
    if (skipLines > 0)
        add("--skip-lines", std::to_string(skipLines));
    const std::string& delim = layout.DataDelim;
    // A delimiter that has a type of its own comes back as that type, so a layout made with
    // --delimiter ; reads --type semicolon. Another one, such as |, is quoted for the shell:
    // --delimiter '|'.
    if (delim == ",")
        add("--type", "comma");
    else if (delim == " ")
        add("--type", "space");
    else if (delim == "\t")
        add("--type", "tab");
    else if (delim == ";")
        add("--type", "semicolon");
    else if (delim.empty())
        add("--type", "fixed");
    else
        add("--delimiter", delim.substr(0, 1));
    add("--order", layout.Order);
    if (layout.StringDelim == "\"")
        add("--quote", "double");
    else if (layout.StringDelim == "'")
        add("--quote", "single");
    if (layout.OptionalQuotes && !layout.StringDelim.empty())
        add("--quote-optional", "");
    if (!layout.NullElevStrg.empty())
        add("--null", layout.NullElevStrg);
    // Widths matter to fixed width alone. Joined by commas they form one word, as --widths splits
    // it, in the order MakeLayout assigns them.
    if (delim.empty())
        add("--widths", std::to_string(layout.Pwidth) + "," + std::to_string(layout.Nwidth) + "," +
                            std::to_string(layout.Ewidth) + "," + std::to_string(layout.Zwidth) + "," +
                            std::to_string(layout.Dwidth));
    if (layout.NumberFrom)
        add("--number-from", std::to_string(*layout.NumberFrom));
    return text;
}
