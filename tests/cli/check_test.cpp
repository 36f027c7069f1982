// End-to-end runs of `tessal check` on the sample files.
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs `tessal check` as a separate program and pins the whole of what it prints and its exit
// status: 0 when the files pass or only draw a warning, 1 when one is refused, 2 when one cannot
// be read or the command line is wrong. The first test is a table of runs, the second sets `check`
// beside `send` on the same files, and the last gives no file at all. Messages are mostly compared
// as full text, so a change of wording in the program has to be made here too.
TEST(CheckCommand, ReportsEachFileWithItsNameAndExitStatus)
{
    // One run: the files in the order they are passed, and what is expected of it. Standard output
    // has no field because the loop expects it to be empty for every row.
    struct Row {
        std::vector<std::string> files;
        int exitCode;
        std::string err;
        std::string why;
    };
    // With several files the highest status wins: in the last row the files give 1, 2 and 0 and
    // the run ends with 2.
    const std::vector<Row> rows = {
        {{"check_good.FLD"}, 0, "", "valid field file is silent"},
        {{"check_good.FLD", "check_good.crd", "check_project.PRJ"}, 0, "", "every kind passes"},
        {{"check_follower.FLD"}, 1,
         "check_follower.FLD: Error at line 3\nError\n"
         "check_follower.FLD: Error at line 2\n",
         "blank follower of a setup: two messages, each \\n\\r one line break"},
        {{"check_bad.CRD"}, 1, "check_bad.CRD: Error at line 3\nno easting: the line has 2 fields\n",
         "a coordinate file is read as points first, as a send reads it: the line and why, stops at the first"},
        {{"check_header.CRD"}, 1, "check_header.CRD: Error at line 1\nnorthing: \"NORTHING\" is not a number\n",
         "a header line is a line the points cannot be read from"},
        {{"check_huge.CRD"}, 1, "check_huge.CRD: Number too large for the calculator!\n2\n",
         "twelve digits pass, thirteen would reach the calculator cut: coordinate lines counted from 0"},
        {{"check_huge.FLD"}, 1, "check_huge.FLD: Error at line 3\nNumber too large for the calculator!\n",
         "a slope distance the calculator cannot hold"},
        {{"crd_dups.CRD"}, 0, "crd_dups.CRD: Duplicate points!\nP2: lines 1, 3\n",
         "repeated ids only warn, as in a send"},
        {{"check_empty.FLD"}, 1, "check_empty.FLD: No data to send!\n", "empty file"},
        {{"check_notes.TXT"}, 1, "check_notes.TXT: Unrecognized File Extension!\n", "text file"},
        {{"check_binary.FLD"}, 1, "check_binary.FLD: Error at line 2\nInvalid horiz. angle reading!\n",
         "a lone carriage return splits no line; a NUL byte is an ordinary character"},
        {{"check_bad.CRD", "check_good.FLD", "check_empty.FLD"}, 1,
         "check_bad.CRD: Error at line 3\nno easting: the line has 2 fields\ncheck_empty.FLD: No data to send!\n",
         "every file is checked, in order"},
        {{"check_eof_mark.FLD"}, 1, "check_eof_mark.FLD: Error at line 3\nInvalid horiz. angle reading!\n",
         "a 0x1A byte in the header ends no file: the bad line after it is read"},
        {{"missing.FLD"}, 2, "missing.FLD: cannot read the file: No such file or directory\n", "missing file"},
        {{"."}, 2, ".: cannot read the file: Is a directory\n", "a folder"},
        {{"check_follower.FLD", "missing.FLD", "check_good.FLD"}, 2,
         "check_follower.FLD: Error at line 3\nError\ncheck_follower.FLD: Error at line 2\n"
         "missing.FLD: cannot read the file: No such file or directory\n",
         "an unreadable file outweighs a failing one"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), row.files.begin(), row.files.end());
        RunResult r = RunTessal(args);
        EXPECT_EQ(r.exitCode, row.exitCode);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, "");
    }
}

// What the check refuses, a send refuses before it opens the port, with the
// same messages; and what the check passes, the send's checks pass.
TEST(CheckCommand, ChecksAsASendChecks)
{
    // Each of these is refused with status 1. The duplicate points file is tried apart, below,
    // because its send gets past the checks and goes on to the port.
    for (const char* file : {"check_bad.CRD", "check_header.CRD", "check_huge.CRD", "check_huge.FLD",
                             "check_follower.FLD", "check_binary.FLD", "check_empty.FLD"}) {
        SCOPED_TRACE(file);
        const RunResult check = RunTessal({"check", file});
        // The port cannot be opened, so a send that reached it would add a message of its own and
        // the two error texts would differ.
        const RunResult send = RunTessal({"send", "--port", "/nonexistent/port", file});
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(send.exitCode, 1);
        EXPECT_EQ(check.err, send.err);
    }
    const RunResult send = RunTessal({"send", "--port", "/nonexistent/port", "crd_dups.CRD"});
    // rfind with position 0 matches only at the start, so 0 means the send's errors begin with the
    // check's.
    EXPECT_EQ(send.err.rfind(RunTessal({"check", "crd_dups.CRD"}).err, 0), 0u)
        << "the same warning, then the port that does not open: " << send.err;
}

TEST(CheckCommand, WithoutFilesIsAUsageError)
{
    RunResult r = RunTessal({"check"});
    EXPECT_EQ(r.exitCode, 2);
    // Only a fragment is looked for, which leaves the rest of the usage text free to change.
    EXPECT_NE(r.err.find("FILE is required"), std::string::npos) << r.err;
}

} // namespace
