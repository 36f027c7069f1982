/*
 * Pins down the text rules of a project file: the layout of a new one, its headings, its two
 * file-name lines and its point index lines. The template is also put through the heading and
 * file-line checks, so a change to either side that breaks the agreement shows up here. The
 * functions that split a line return false on a bad one and leave their output arguments as they
 * were.
 */
#include "records/ProjectFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The template exists as a list of lines and as one text, and the two must agree; in the text a
// line feed ends every line, the last included.
TEST(NewProjectTemplate, IsTheNineLineLayoutAndPassesItsOwnRules)
{
    const std::vector<std::string> expected = {
        "Tessal 1.05",        "[Files]", "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", "[end]",
        "[Point Index]",      "[end]",   "[Traverse Labels]",  "[end]",
    };
    const auto lines = NewProjectTemplate();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(NewProjectText(), "Tessal 1.05\n[Files]\nFLDFILE=NONAME.FLD\nCRDFILE=NONAME.CRD\n[end]\n"
                                "[Point Index]\n[end]\n[Traverse Labels]\n[end]\n");

    // Stops the test here if the count is wrong, since the checks below index up to lines[8].
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_TRUE(IsValidProjectFileLine(lines[2], FldFileKey));
    EXPECT_TRUE(IsValidProjectFileLine(lines[3], CrdFileKey));
    EXPECT_TRUE(IsProjectHeading(lines[4], EndHeading));
    EXPECT_TRUE(IsProjectHeading(lines[5], PointIndexHeading));
    EXPECT_TRUE(IsProjectHeading(lines[6], EndHeading));
    EXPECT_TRUE(IsProjectHeading(lines[7], TraverseLabelsHeading));
    EXPECT_TRUE(IsProjectHeading(lines[8], EndHeading));
    std::string key, name;
    ASSERT_TRUE(SplitProjectFileLine(lines[2], key, name));
    EXPECT_EQ(name, "NONAME.FLD");
}

// Only spaces at the two ends are dropped and letter case is ignored. Everything else must match,
// so a tab in front or a doubled inner space makes it a different line.
TEST(IsProjectHeading, IgnoresCaseAndSurroundingSpaces)
{
    struct Row {
        std::string line, heading;
        bool same;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"[END]", EndHeading, true, "upper case"},
        {"  [end]  ", EndHeading, true, "surrounding spaces"},
        {"[point index]", PointIndexHeading, true, "lower case"},
        {"[Point  Index]", PointIndexHeading, false, "inner spaces count"},
        {"\t[end]", EndHeading, false, "a tab is no blank"},
        {"", PointIndexHeading, false, "empty line"},
        {"[end] x", EndHeading, false, "trailing text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(IsProjectHeading(row.line, row.heading), row.same);
    }
}

// The key keeps its equals sign, and both parts come back in upper case. "A=B=C" gives "A=" and
// "B=C", as only the first equals sign divides. A space ends the name, so "FLDFILE= a.fld" still
// splits, but with an empty name.
TEST(SplitProjectFileLine, KeyToTheFirstEqualsNameToTheNextSpace)
{
    struct Row {
        std::string line;
        bool split;
        std::string key, name, why;
    };
    const std::vector<Row> rows = {
        {"FLDFILE=NONAME.FLD", true, "FLDFILE=", "NONAME.FLD", "template line"},
        {"fldfile=job1.fld", true, "FLDFILE=", "JOB1.FLD", "read upper-cased"},
        {"FLDFILE=job1.fld old", true, "FLDFILE=", "JOB1.FLD", "name ends at the space"},
        {"  CRDFILE=a.crd  ", true, "CRDFILE=", "A.CRD", "line trimmed"},
        {"FLDFILE= a.fld", true, "FLDFILE=", "", "a space right after the key"},
        {"FLDFILE=", true, "FLDFILE=", "", "no name"},
        {"A=B=C", true, "A=", "B=C", "first equals sign"},
        {"FLDFILE", false, "", "", "no equals sign"},
        {"", false, "", "", "empty line"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Values that no row expects from a successful split, so any write on failure is caught.
        std::string key = "untouched", name = "untouched";
        EXPECT_EQ(SplitProjectFileLine(row.line, key, name), row.split);
        EXPECT_EQ(key, row.split ? row.key : "untouched");
        EXPECT_EQ(name, row.split ? row.name : "untouched");
    }
}

// The length is measured on the name after splitting. ABCDEFGH.FLD is 8 + 1 + 3 = 12 characters
// and fits, one more letter makes 13 and fails, and words after a space are not counted.
TEST(IsValidProjectFileLine, WantsItsKeyAndATwelveCharacterName)
{
    struct Row {
        std::string line, key;
        bool valid;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"fldfile=job1.fld", FldFileKey, true, "key in lower case"},
        {"FLDFILE=ABCDEFGH.FLD", FldFileKey, true, "12 characters"},
        {"FLDFILE=averylongname.fld", FldFileKey, false, "too long"},
        {"FLDFILE=ABCDEFGHI.FLD", FldFileKey, false, "13 characters"},
        {"FLDFILE=ABCDEFGH.FLD TOO_LONG_WORD", FldFileKey, true, "only up to the space counts"},
        {"CRDFILE=NONAME.CRD", FldFileKey, false, "lines swapped"},
        {"FLD FILE=X", FldFileKey, false, "key is everything before the equals"},
        {"FLDFILE", FldFileKey, false, "no equals sign"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(IsValidProjectFileLine(row.line, row.key), row.valid);
    }
}

// The number is reduced to 16 bits instead of being refused: 70000 - 65536 = 4464, and -1 becomes
// 65535. Only a value too big for any integer is an error. A space ends the number, but any other
// stray character spoils it.
TEST(ParsePointIndexLine, LabelCommaWholeNumberModulo65536)
{
    struct Row {
        std::string line;
        bool valid;
        std::string label;
        int number;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"P7,12", true, "P7", 12, "plain"},
        {"  p 7 , 12  ", true, "p 7", 12, "trimmed, case kept"},
        {"P7,70000", true, "P7", 4464, "modulo 65536"},
        {"P1,-1", true, "P1", 65535, "negative wraps"},
        {"P1,65535", true, "P1", 65535, "largest"},
        {"P1,65536", true, "P1", 0, "wraps to 0"},
        {",5", true, "", 5, "empty label"},
        {"P7,12 old", true, "P7", 12, "the rest is not read"},
        {"P7", false, "", 0, "no number"},
        {"P7,", false, "", 0, "empty number"},
        {"P7,12.5", false, "", 0, "not whole"},
        {"P7,-", false, "", 0, "sign alone"},
        {"P7,1-2", false, "", 0, "two numbers run together"},
        {"P7,+5", false, "", 0, "plus is no number character"},
        {"P7,x5", false, "", 0, "letter first"},
        {"P7,99999999999999999999", false, "", 0, "beyond any integer"},
        {"", false, "", 0, "empty line"},
        {"   ", false, "", 0, "blank line"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why + ": " + row.line);
        std::string label = "untouched";
        // The rows expect neither this number nor the label above it, so a failed parse that
        // writes to either one is noticed.
        std::uint16_t number = 777;
        EXPECT_EQ(ParsePointIndexLine(row.line, label, number), row.valid);
        EXPECT_EQ(label, row.valid ? row.label : "untouched");
        EXPECT_EQ(number, row.valid ? row.number : 777);
    }
}

} // namespace
