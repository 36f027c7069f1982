// Standard input and output in place of files, for every command, as every
// system runs them.
#include "records/TextFile.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
// that returns a string. If the file cannot be read, the failure is recorded and the calling test
// goes on.
std::string Fixture(const std::string& name)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(std::string(TESSAL_FIXTURES) + "/" + name, bytes, error)) << name << ": " << error;
    return bytes;
}

// "-" reads standard input, whether it is a file or a pipe, exactly as the
// file would be read; and the messages name it.
TEST(StandardStreams, StandardInputReadsAsTheFileWould)
{
    struct Row {
        std::vector<std::string> args;     // "-" in place of the file
        std::vector<std::string> fromFile; // the same run on the file itself
        std::string file;                  // what standard input holds
        int exitCode;
        std::string err;
        const char* why;
    };
    // Standard input has no file extension to tell its kind, so the check rows pass --kind, in
    // either case of letters, where the run on the file needs none.
    const Row rows[] = {
        {{"check", "--kind", "crd", "-"}, {"check", "crd_site.CRD"}, "crd_site.CRD", 0, "", "a coordinate file passes"},
        {{"check", "--kind", "FLD", "-"}, {"check", "check_follower.FLD"}, "check_follower.FLD", 1,
         "standard input: Error at line 3\nError\nstandard input: Error at line 2\n", "a failing field file"},
        {{"check", "--kind", "fld", "-"}, {"check", "check_eof_mark.FLD"}, "check_eof_mark.FLD", 1,
         "standard input: Error at line 3\nInvalid horiz. angle reading!\n",
         "a 0x1A byte ends no input (Windows reads standard input as bytes too)"},
        {{"export", "--type", "fixed", "-"}, {"export", "--type", "fixed", "crd_site.CRD"}, "crd_site.CRD", 0, "",
         "export"},
        {{"import", "--type", "space", "-"}, {"import", "--type", "space", "crd_space.TXT"}, "crd_space.TXT", 0, "",
         "import"},
        {{"import", "--type", "space", "-"}, {"import", "--type", "space", "crd_bad3.TXT"}, "crd_bad3.TXT", 1,
         "standard input: Error at line 3\nno easting: the line has 2 fields\n", "a bad line"},
        {{"sort", "alpha", "-"}, {"sort", "alpha", "crd_site.CRD"}, "crd_site.CRD", 0, "", "sort"},
        {{"inverse", "-", "1", "2"}, {"inverse", "crd_cogo.CRD", "1", "2"}, "crd_cogo.CRD", 0, "", "inverse"},
        {{"transform", "-", "--base", "1", "--scale", "2"}, {"transform", "crd_cogo.CRD", "--base", "1", "--scale", "2"},
         "crd_cogo.CRD", 0, "", "transform"},
        {{"lsa", "2d", "-"}, {"lsa", "2d", "lsa_example.FLD", "-o", "-"}, "lsa_example.FLD", 0, "",
         "lsa: to standard output, there being no name to offer"},
        {{"lsa", "3d", "-", "-o", "-"}, {"lsa", "3d", "lsa_example.FLD", "-o", "-"}, "lsa_example.FLD", 0, "",
         "lsa with -o -"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The run on the named file supplies the expected output. If its exit code is already
        // wrong the comparison would mean nothing, so the whole test stops here.
        const RunResult expected = RunTessal(row.fromFile);
        ASSERT_EQ(expected.exitCode, row.exitCode) << expected.err;
        // Each row runs twice with the same bytes, once with a file as standard input and once
        // with a pipe, which cannot be rewound and has no size to ask for.
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
            const RunResult r = RunTessalWith(row.args, WithInput(Fixture(row.file), pipe));
            EXPECT_EQ(r.exitCode, row.exitCode);
            EXPECT_EQ(r.out, expected.out);
            // The messages are compared with the row's own text and not with the file run's, since
            // one names standard input and the other names the file.
            EXPECT_EQ(r.err, row.err);
        }
    }
    // The rows only show that two runs agree. This compares the output with a stored export, so a
    // mistake common to both runs is caught as well.
    EXPECT_EQ(RunTessalWith({"lsa", "2d", "-"}, WithInput(Fixture("lsa_example.FLD"))).out, Fixture("lsa_example.LSA"));
}

// A kind that is not given is a usage error with exit code 2, distinct from the 1 of a check that
// found errors, even though the coordinates piped in would pass.
TEST(StandardStreams, StandardInputNeedsItsKindForTheCheck)
{
    const RunResult r = RunTessalWith({"check", "-"}, WithInput(Fixture("crd_site.CRD")));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("standard input (-) needs --kind fld, crd or prj"), std::string::npos) << r.err;
}

TEST(StandardStreams, DashForOutputIsStandardOutputAndAFailingExportWritesNothingThere)
{
    const RunResult byDefault = RunTessal({"export", "--type", "space", "crd_site.CRD"});
    const RunResult dash = RunTessal({"export", "--type", "space", "crd_site.CRD", "-o", "-"});
    EXPECT_EQ(dash.exitCode, 0);
    EXPECT_EQ(dash.out, byDefault.out);
    // Two empty outputs would also be equal, so the comparison above needs this to mean something.
    EXPECT_FALSE(dash.out.empty());

    const RunResult lsa = RunTessal({"lsa", "3d", "lsa_example.FLD", "-o", "-"});
    EXPECT_EQ(lsa.exitCode, 0);
    // With the export itself on standard output, no completion message may appear there or on
    // standard error.
    EXPECT_EQ(lsa.out, Fixture("lsa_example.LS3"));
    EXPECT_EQ(lsa.err, "");

    // The value out of range comes after lines that convert: none of them
    // may have gone out.
    const RunResult huge = RunTessalWith(
        {"lsa", "2d", "-", "-o", "-"},
        WithInput("Tessal 1.05\r\nOC,A,,B\r\nFS,P,0,5,90\r\nFS,Q,0,1e308,90,,F,1.7e308\r\n"));
    EXPECT_EQ(huge.exitCode, 1);
    // The FS,P line before the bad one converts, so an export written line by line would have left
    // its text here. Empty output shows that it is held back until the whole input has converted.
    EXPECT_EQ(huge.out, "");
    EXPECT_EQ(huge.err, "standard input: Error at line 4\nValue out of range!\n");
}

} // namespace
