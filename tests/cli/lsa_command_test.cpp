// End-to-end runs of `tessal lsa` on sample field files.
#include "records/TextFile.h"
#include "support/RunTessal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(TESSAL_FIXTURES) + "/" + name; }

// A file that cannot be read gives a marker text with the reason in place of its contents, so a
// comparison with real contents fails and shows why.
std::string Bytes(const std::string& path)
{
    std::string contents;
    std::string error;
    if (!ReadFileBytes(path, contents, error))
        return "<unreadable: " + error + ">";
    return contents;
}

// True for a folder as well as a file, and false for a link whose target is gone, because stat
// follows links.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Gives each test a temporary folder of its own, which is also the current folder of the program
// it runs. Rows within one test share that folder, so files left by earlier rows are still there
// for later ones.
class LsaCommand : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(temp_.Ok()); }

    std::string File(const std::string& name) const { return temp_.File(name); }

    void Put(const std::string& name, const std::string& contents)
    {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(File(name), contents, error)) << error;
    }

    // Runs `tessal lsa ARGS` in the test's own folder.
    RunResult Run(const std::vector<std::string>& args)
    {
        // Relative names in the arguments, and the name offered when -o is absent, therefore
        // resolve inside folder_, where File() looks for them.
        std::vector<std::string> all = {"lsa"};
        all.insert(all.end(), args.begin(), args.end());
        return RunTessal(all, folder_);
    }

    // The order of these two matters: members are initialized as declared, and folder_ refers to
    // the path held by temp_.
    TempFolder temp_{"tessal-lsa-cli"};
    const std::string& folder_ = temp_.Path();
};

TEST_F(LsaCommand, WritesTheExportUnderTheGivenOrTheOfferedName)
{
    struct Row {
        const char* why;
        std::vector<std::string> args;
        const char* written; // in the test's folder
        const char* expected;
    };
    const std::string example = Fixture("lsa_example.FLD");
    const Row rows[] = {
        {"-o names the file", {"2d", example, "-o", "site export.txt"}, "site export.txt", "lsa_example.LSA"},
        {"without -o the field file's name with LSA, in the current folder", {"2d", example}, "lsa_example.LSA",
         "lsa_example.LSA"},
        {"3-D, layout in capitals", {"3D", example}, "lsa_example.LS3", "lsa_example.LS3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // An older file stands under the output name before each run, so the test shows that it is
        // replaced in full, with the offered name as well as with -o.
        Put(row.written, "an older export\r\n");
        const RunResult run = Run(row.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, std::string(row.written) + ": Conversion Complete!\n");
        EXPECT_EQ(Bytes(File(row.written)), Bytes(Fixture(row.expected)));
    }
}

TEST_F(LsaCommand, FailuresSayWhyAndLeaveFilesAlone)
{
    // Exit code 1 stands for a run that failed on its contents or its output, 2 for a field file
    // that could not be read. Where two things are wrong at once, the expected message also fixes
    // which is reported first: a value out of range comes before a missing output folder.
    struct Row {
        const char* why;
        const char* input;     // created in the folder unless empty
        const char* contents;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
        const char* keptOutput; // an existing file that must stay as it was
    };
    const char* good = "Tessal 1.05\r\nOC,A,,B\r\nFS,P,10,5,90\r\n";
    const Row rows[] = {
        {"a bad line fails the check", "BAD.FLD", "Tessal 1.05\r\nOC,A,,B\r\nFS,P,10,5,x\r\n", {"2d", "BAD.FLD"}, 1,
         "BAD.FLD: Error at line 3\nInvalid zenith angle!\n", "BAD.LSA"},
        {"an empty field file", "EMPTY.FLD", "", {"3d", "EMPTY.FLD"}, 1, "EMPTY.FLD: No data to send!\n", "EMPTY.LS3"},
        {"only field files are exported", "SITE.TXT", good, {"2d", "SITE.TXT", "-o", "OUT.LSA"}, 1,
         "SITE.TXT: Unrecognized File Extension!\n", "OUT.LSA"},
        {"the output folder does not exist", "SITE.FLD", good, {"2d", "SITE.FLD", "-o", "no/such/OUT.LSA"}, 1,
         "no/such/OUT.LSA: cannot write the file: No such file or directory\n", nullptr},
        {"-o naming the field file itself", "SITE.FLD", good, {"2d", "SITE.FLD", "-o", "./SITE.FLD"}, 1,
         "./SITE.FLD: is the field file being exported; choose another output name\n", "SITE.FLD"},
        {"a missing field file", "", "", {"2d", "MISSING.FLD"}, 2, "MISSING.FLD: cannot read the file: No such file or directory\n",
         nullptr},
        {"a value out of range is told, under the field file's name, before the output folder",
         "HUGE.FLD", "Tessal 1.05\r\nOC,A,,B\r\nFS,P,0,1e308,90,,F,1.7e308\r\n", {"2d", "HUGE.FLD", "-o", "no/such/OUT.LSA"},
         1, "HUGE.FLD: Error at line 3\nValue out of range!\n", nullptr},
        {"and before -o naming the field file", "HUGE.FLD", "Tessal 1.05\r\nOC,A,,B\r\nFS,P,0,1e308,90,,F,1.7e308\r\n",
         {"3d", "HUGE.FLD", "-o", "HUGE.FLD"}, 1, "HUGE.FLD: Error at line 3\nValue out of range!\n", "HUGE.FLD"},
        {"a failed conversion leaves an older export as it was", "HUGE.FLD",
         "Tessal 1.05\r\nOC,A,,B\r\nFS,P,0,1e308,90,,F,1.7e308\r\n", {"2d", "HUGE.FLD"}, 1,
         "HUGE.FLD: Error at line 3\nValue out of range!\n", "HUGE.LSA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // An empty name creates nothing, which is how the row for the missing field file gets its
        // case.
        if (*row.input)
            Put(row.input, row.contents);
        std::string kept;
        if (row.keptOutput) {
            // In some rows the kept file is the field file itself, just written above. Writing the
            // older export over it would destroy the input, so it is only created when absent:
            // SITE.FLD keeps its field lines, while BAD.LSA gets the older text.
            if (!Exists(File(row.keptOutput)))
                Put(row.keptOutput, "an older export\r\n");
            // Read before the run, so that the comparison afterwards covers whichever contents the
            // file had.
            kept = Bytes(File(row.keptOutput));
        }
        const RunResult run = Run(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_EQ(run.err, row.err);
        if (row.keptOutput) {
            EXPECT_EQ(Bytes(File(row.keptOutput)), kept);
        }
    }
}

TEST_F(LsaCommand, UsageErrors)
{
    // The first row names a field file that exists, so only the layout 4d is wrong. The others
    // lack the file, or both arguments.
    const std::vector<std::vector<std::string>> usages = {
        {"4d", Fixture("lsa_example.FLD")},
        {"2d"},
        {},
    };
    for (const auto& args : usages) {
        // The empty list is tested first because it has no args[0] to show.
        SCOPED_TRACE(args.empty() ? std::string("no arguments") : args[0]);
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(run.err.empty());
    }
}

} // namespace
