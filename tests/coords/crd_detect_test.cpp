#include "coords/CrdDetect.h"

#include "records/TextFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::string Fixture(const std::string& name)
{
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(std::string(TESSAL_FIXTURES) + "/" + name, text, error)) << error;
    return text;
}

struct Guessed {
    const char* file;
    const char* order;
    const char* delim;
    int skipLines;
    const char* quote = "";
    const char* nullText = "";
    std::optional<std::uint64_t> numberFrom = std::nullopt;
    bool latLong = false;
};

// One small file of each kind surveyors are sent; every line of each reads
// under the guess.
TEST(DetectCrdLayout, GuessesTheLayoutOfEachKindOfFile)
{
    const Guessed rows[] = {
        {"detect_header.csv", "PENZD", ",", 1},          // named columns, easting first
        {"detect_semicolon.txt", "PNEZD", ";", 1},       // semicolons under a header
        {"detect_tab.txt", "PNEZD", "\t", 0},            // tabs, an empty elevation between two
        {"detect_extra.csv", "PXNEZDX", ",", 1},         // a date and two accuracies passed over
        {"detect_noid.txt", "NEZ", " ", 0, "", "", 1},   // no ids: numbered
        {"detect_quoted.csv", "PNEZD", ",", 0, "\""},    // some fields quoted, a doubled quote
        {"detect_title.csv", "PNEZD", ",", 3},           // a title, the names, a blank line
        {"detect_utm.txt", "PENZ", " ", 0},              // UTM sizes tell the easting first
        {"detect_latlong.csv", "PNEZD", ",", 1, "", "", std::nullopt, true},
        {"detect_null.txt", "PNEZD", " ", 0, "", "NULL"}, // a marker for no elevation
    };
    for (const Guessed& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string text = Fixture(row.file);
        const CrdLayoutGuess guess = DetectCrdLayout(SplitLineViews(text));
        ASSERT_TRUE(guess.found);
        EXPECT_EQ(guess.layout.Order, row.order);
        EXPECT_EQ(guess.layout.DataDelim, row.delim);
        EXPECT_EQ(guess.skipLines, row.skipLines);
        EXPECT_EQ(guess.layout.StringDelim, row.quote);
        EXPECT_EQ(guess.layout.OptionalQuotes, *row.quote != 0);
        EXPECT_EQ(guess.layout.NullElevStrg, row.nullText);
        EXPECT_EQ(guess.layout.NumberFrom, row.numberFrom);
        EXPECT_EQ(!guess.warning.empty(), row.latLong) << guess.warning;
        EXPECT_EQ(guess.linesRead, guess.dataLines);
        EXPECT_GT(guess.linesRead, 0u);
    }
}

TEST(DetectCrdLayout, FixedWidthColumnsWithARecordPrefix)
{
    // "PT", the id right-aligned to column 11, then northing, easting and
    // elevation in columns of 11, 11 and 9; the second line has no
    // elevation, which a reading by blanks would take its description for.
    const std::string text = Fixture("detect_fixed.txt");
    const CrdLayoutGuess guess = DetectCrdLayout(SplitLineViews(text));
    ASSERT_TRUE(guess.found);
    EXPECT_EQ(guess.layout.DataDelim, "");
    EXPECT_EQ(guess.layout.Order, std::string(9, 'I') + "PNEZD");
    EXPECT_EQ(guess.layout.Pwidth, 5);
    EXPECT_EQ(guess.layout.Nwidth, 11);
    EXPECT_EQ(guess.layout.Ewidth, 10);
    EXPECT_EQ(guess.layout.Zwidth, 8);
    EXPECT_EQ(guess.layout.Dwidth, 8);
    EXPECT_EQ(guess.linesRead, 3u);
    SurveyPoint p;
    ASSERT_TRUE(ParsePoint(p, SplitLineViews(text)[1], guess.layout));
    EXPECT_EQ(p.pointId, "2");
    EXPECT_EQ(p.easting, 2005.25);
    EXPECT_FALSE(p.hasElevation);
    EXPECT_EQ(p.description, "TREE");
}

TEST(DetectCrdLayout, NamesTheColumnsAndWorksOnTheLinesItIsGiven)
{
    const std::string text = Fixture("detect_extra.csv");
    TextLineViews lines = SplitLineViews(text);
    // The dialog hands over only the first lines it holds.
    lines.resize(2);
    const CrdLayoutGuess guess = DetectCrdLayout(lines);
    ASSERT_TRUE(guess.found);
    EXPECT_EQ(guess.layout.Order, "PXNEZDX");
    EXPECT_EQ(guess.skipLines, 1);
    EXPECT_EQ(guess.columnNames,
              (std::vector<std::string>{"Point ID", "Date", "Northing", "Easting", "Elevation", "Code", "HRMS", "VRMS"}));
    EXPECT_EQ(guess.linesRead, 1u);

    // Latitude and longitude without names are told by their values.
    const std::string degrees = "BM1,45.1234567,-75.9876543,85.2\nBM2,45.1244567,-75.9866543,86.1\n";
    const CrdLayoutGuess fromValues = DetectCrdLayout(SplitLineViews(degrees));
    ASSERT_TRUE(fromValues.found);
    EXPECT_EQ(fromValues.warning,
              "columns 2 and 3 look like latitude and longitude: they are read as northing and easting as they stand");
    // Local grid coordinates of a few hundred metres do not.
    const std::string local = "1,100.25,150.5,10\n2,101.75,152.25,11\n3,99.5,149.75,12\n";
    const CrdLayoutGuess grid = DetectCrdLayout(SplitLineViews(local));
    ASSERT_TRUE(grid.found);
    EXPECT_EQ(grid.layout.Order, "PNEZ");
    EXPECT_EQ(grid.warning, "");
}

TEST(DetectCrdLayout, LinesThatSplitEvenlyKeepTheFullerLinesFields)
{
    // Two lines, or as many full lines as short ones: the layout of the
    // fuller lines keeps their elevations and descriptions, and the short
    // lines still read.
    struct Case {
        const char* text;
        const char* order;
    };
    const Case cases[] = {
        {"A,1,2,3,desc\nB,10,20\n", "PNEZD"},
        {"B,10,20\nA,1,2,3,desc\n", "PNEZD"},
        {"A,1,2,3,desc\nB,10,20\nC,11,21\nD,4,5,6,pin\n", "PNEZD"},
        // Most lines short: their layout, the one long line as far as it goes.
        {"A,1,2,3,desc\nB,10,20\nC,11,21\n", "PNE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLineViews lines = SplitLineViews(c.text);
        const CrdLayoutGuess guess = DetectCrdLayout(lines);
        ASSERT_TRUE(guess.found);
        EXPECT_EQ(guess.layout.Order, c.order);
        EXPECT_EQ(guess.layout.DataDelim, ",");
        EXPECT_EQ(guess.linesRead, guess.dataLines);
        CCrdEngine engine;
        PointReadReport report;
        ReadGuessedLines(engine, lines, guess, report);
        EXPECT_TRUE(report.skipped.empty());
        ASSERT_EQ(engine.size(), guess.dataLines);
        const bool full = std::string(c.order) == "PNEZD";
        for (const SurveyPoint& p : engine) {
            if (p.pointId == "A") {
                EXPECT_EQ(p.northing, 1.0);
                EXPECT_EQ(p.hasElevation, full);
                if (full) {
                    EXPECT_EQ(p.elevation, 3.0);
                }
                EXPECT_EQ(p.description, full ? "desc" : "");
            } else if (p.pointId == "B") {
                EXPECT_EQ(p.easting, 20.0);
                EXPECT_FALSE(p.hasElevation);
                EXPECT_EQ(p.description, "");
            }
        }
    }
}

TEST(DetectCrdLayout, FindsNothingWhereNoLineHoldsTwoNumbers)
{
    for (const std::string& text : {std::string(), std::string("\n\n"), std::string("just some words\nand more\n"),
                                   std::string("A;5000,12;2000,34\n")}) {
        SCOPED_TRACE(text);
        const CrdLayoutGuess guess = DetectCrdLayout(SplitLineViews(text));
        EXPECT_FALSE(guess.found);
        EXPECT_EQ(guess.layout.Order, "PNEZD");
        EXPECT_EQ(guess.layout.DataDelim, ",");
    }
}

} // namespace
