/*
 * Checks the text that describes a coordinate file layout as command line options. Each row sets a
 * few fields of a CrdFileFormat, leaves the rest at their defaults, and compares the whole string,
 * so the order of the options counts as well as their values. A skip count of 0 gives no option.
 */
#include "cli/LayoutOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutOptionsText, GivesOptionsAShellReadsBack)
{
    struct Row {
        CrdFileFormat layout;
        int skipLines;
        std::string text;
        const char* why;
    };
    CrdFileFormat semicolon;
    semicolon.DataDelim = ";";
    semicolon.Order = "PENZD";
    CrdFileFormat bar;
    bar.DataDelim = "|";
    bar.Order = "NEZ";
    bar.NullElevStrg = "N A";
    bar.NumberFrom = 5;
    // A single quote cannot stand inside single quotes in a shell, so it's becomes 'it'\''s':
    // close, an escaped quote, open again.
    CrdFileFormat quoted;
    quoted.StringDelim = "\"";
    quoted.OptionalQuotes = true;
    quoted.NullElevStrg = "it's";
    CrdFileFormat fixed;
    fixed.DataDelim = "";
    fixed.Order = "IIPNE";
    // Only this width is set; the other four in the expected 4,16,16,12,20 are defaults.
    fixed.Pwidth = 4;
    CrdFileFormat tab;
    tab.DataDelim = "\t";
    const Row rows[] = {
        {semicolon, 1, "--skip-lines 1 --type semicolon --order PENZD", "the example"},
        {CrdFileFormat(), 0, "--type comma --order PNEZD", "the coordinate file's own"},
        {bar, 0, "--delimiter '|' --order NEZ --null 'N A' --number-from 5", "quoted for the shell"},
        {quoted, 0, "--type comma --order PNEZD --quote double --quote-optional --null 'it'\\''s'", "a quote inside"},
        {fixed, 2, "--skip-lines 2 --type fixed --order IIPNE --widths 4,16,16,12,20", "fixed width"},
        {tab, 0, "--type tab --order PNEZD", "tabs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(LayoutOptionsText(row.layout, row.skipLines), row.text);
    }
}

} // namespace
