// End-to-end runs of `tessal check` on the sample files.
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(CheckCommand, ReportsEachFileWithItsNameAndExitStatus)
{
    struct Row {
        std::vector<std::string> files;
        int exitCode;
        std::string err;
        std::string why;
    };
    const std::vector<Row> rows = {
        {{"check_good.FLD"}, 0, "", "valid field file is silent"},
        {{"check_good.FLD", "check_good.crd", "check_project.PRJ"}, 0, "", "every kind passes"},
        {{"check_follower.FLD"}, 1,
         "check_follower.FLD: Error at line 3\nError\n"
         "check_follower.FLD: Error at line 2\n",
         "blank follower of a setup: two messages, each \\n\\r one line break"},
        {{"check_bad.CRD"}, 1, "check_bad.CRD: Invalid Coordinate!\n\n2\n",
         "coordinate lines counted from 0, stops at the first bad one"},
        {{"check_empty.FLD"}, 1, "check_empty.FLD: No data to send!\n", "empty file"},
        {{"check_notes.TXT"}, 1, "check_notes.TXT: Unrecognized File Extension!\n", "text file"},
        {{"check_binary.FLD"}, 1, "check_binary.FLD: Error at line 2\nInvalid horiz. angle reading!\n",
         "a lone carriage return splits no line; a NUL byte is an ordinary character"},
        {{"check_bad.CRD", "check_good.FLD", "check_empty.FLD"}, 1,
         "check_bad.CRD: Invalid Coordinate!\n\n2\ncheck_empty.FLD: No data to send!\n",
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

TEST(CheckCommand, WithoutFilesIsAUsageError)
{
    RunResult r = RunTessal({"check"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("FILE is required"), std::string::npos) << r.err;
}

} // namespace
