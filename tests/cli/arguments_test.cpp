// File names on the command line in any script reach the files they name
// (Windows hands a program its arguments in the ANSI code page unless it
// asks for them as wide text).
#include "records/TextFile.h"
#include "support/RunTessal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Arguments, FileNamesInAnyScriptReachTheCommand)
{
    TempFolder folder("tessal-args");
    ASSERT_TRUE(folder.Ok());
    std::string field;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(std::string(TESSAL_FIXTURES) + "/lsa_example.FLD", field, error)) << error;
    const std::string name = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\xA9"; // "Łódź Ω", outside every 8-bit code page
    ASSERT_TRUE(WriteFileAtomically(folder.File(name + ".FLD"), field, error)) << error;

    RunResult check = RunTessal({"check", name + ".FLD"}, folder.Path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.err, "");

    RunResult lsa = RunTessal({"lsa", "2d", name + ".FLD", "-o", name + ".LSA"}, folder.Path());
    EXPECT_EQ(lsa.exitCode, 0) << lsa.err;
    EXPECT_EQ(lsa.err, name + ".LSA: Conversion Complete!\n") << "the message names the file as typed";
    std::string written;
    std::string expected;
    ASSERT_TRUE(ReadFileBytes(folder.File(name + ".LSA"), written, error)) << error;
    ASSERT_TRUE(ReadFileBytes(std::string(TESSAL_FIXTURES) + "/lsa_example.LSA", expected, error)) << error;
    EXPECT_EQ(written, expected);
}

} // namespace
