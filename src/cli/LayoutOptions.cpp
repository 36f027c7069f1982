#include "cli/LayoutOptions.h"

#include <CLI/CLI.hpp>

void AddLayoutOptions(CLI::App& command, LayoutOptions& options)
{
    command
        .add_option("--order", options.order,
                    "Fields in line order: P id, N northing, E easting, Z elevation, D description, I ignored")
        ->check(
            [](const std::string& value) -> std::string {
                if (value.find_first_not_of("PNEZDI") != std::string::npos)
                    return "the order takes only the letters P, N, E, Z, D and I";
                return std::string();
            },
            "LETTERS")
        ->capture_default_str();
    command.add_option("--type", options.type, "File type")
        ->check(CLI::IsMember({"comma", "space", "fixed"}))
        ->capture_default_str();
    command.add_option("--quote", options.quote, "Text delimiter around ids and descriptions")
        ->check(CLI::IsMember({"none", "double", "single"}))
        ->capture_default_str();
    command.add_option("--null", options.nullText, "Text of an absent elevation (default: empty)");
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

CrdFileFormat MakeLayout(const LayoutOptions& options)
{
    CrdFileFormat layout;
    layout.Order = options.order;
    layout.DataDelim = options.type == "space" ? " " : options.type == "fixed" ? "" : ",";
    layout.StringDelim = options.quote == "double" ? "\"" : options.quote == "single" ? "'" : "";
    layout.NullElevStrg = options.nullText;
    layout.Pwidth = options.widths[0];
    layout.Nwidth = options.widths[1];
    layout.Ewidth = options.widths[2];
    layout.Zwidth = options.widths[3];
    layout.Dwidth = options.widths[4];
    layout.NEprec = options.precisions[0];
    layout.Zprec = options.precisions[1];
    return layout;
}
