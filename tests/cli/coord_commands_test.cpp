// End-to-end runs of `tessal import`, `export`, `sort`, `inverse` and
// `transform` on small coordinate files.
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool ReadFile(const std::string& path, std::string& contents)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    contents.clear();
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        contents.append(buffer, n);
    std::fclose(f);
    return true;
}

void WriteFile(const std::string& path, const std::string& contents)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
    const char* why;
};

void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RunResult r = RunTessal(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
    }
}

const std::string SiteCrd = "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n"
                            "IRS,5234.873445675,6436.345634567,,PLS1234\r\n"
                            "B,100.5,200,5,x\r\n";

TEST(CoordCommands, ImportAndExport)
{
    RunRows({
        {{"import", "--type", "space", "crd_space.TXT"}, 0, "A,1,2,3,desc\r\nB,4,5,,\r\n", "", "space delimited"},
        {{"import", "crd_site.CRD"}, 0, SiteCrd, "", "the default layout rewrites, dropping empty lines"},
        {{"import", "--type", "space", "crd_bad3.TXT"}, 1, "", "crd_bad3.TXT: Error at line 3\n", "bad third line"},
        {{"import", "--order", "PINEZD", "crd_site.CRD"}, 0,
         "STA1,2345.987654321,15432.123456789,0,PK NAIL\r\nIRS,234.873445675,6436.345634567,,PLS1234\r\n"
         "B,0.5,200,5,x\r\n",
         "", "an ignored field passes over one character only"},
        {{"export", "crd_site.CRD", "--type", "fixed"}, 0,
         "STA1         12345.987654321 15432.123456789 0.000000000PK NAIL             \r\n"
         "IRS           5234.873445675  6436.345634567            PLS1234             \r\n"
         "B              100.500000000   200.000000000 5.000000000x                   \r\n",
         "", "fixed width"},
        {{"export", "--order", "NEZPDI", "--prec", "4,9", "crd_site.CRD"}, 0,
         "12345.9877,15432.1235,0,STA1,PK NAIL,\r\n5234.8734,6436.3456,,IRS,PLS1234,\r\n100.5,200,5,B,x,\r\n", "",
         "reordered, four decimals"},
        {{"export", "--type", "space", "--quote", "single", "--null", "NULL", "--prec", "3,2", "crd_site.CRD"}, 0,
         "'STA1' 12345.988 15432.123 0 'PK NAIL'\r\n'IRS' 5234.873 6436.346 NULL 'PLS1234'\r\n'B' 100.5 200 5 'x'\r\n",
         "", "space, quotes, null text"},
        {{"export", "--type", "fixed", "--order", "PN", "--widths", "3,8,0,0,0", "--prec", "1,0", "crd_dups.CRD"}, 0,
         "P2      0.0\r\nP1      1.0\r\nP2      2.0\r\n", "crd_dups.CRD: Duplicate points!\n",
         "duplicates warn and go on; custom widths"},
        {{"export", "crd_bad3.TXT"}, 1, "", "crd_bad3.TXT: Error at line 1\n", "not a coordinate file"},
        {{"export", "missing.CRD"}, 2, "", "missing.CRD: cannot read the file: No such file or directory\n",
         "missing file"},
    });
}

TEST(CoordCommands, LayoutOptionsAreChecked)
{
    const std::vector<std::vector<std::string>> usages = {
        {"import", "--order", "PNX", "crd_site.CRD"},
        {"import", "--type", "tab", "crd_site.CRD"},
        {"import", "--quote", "back", "crd_site.CRD"},
        {"export", "--widths", "1,2,3", "crd_site.CRD"},
        {"export", "--widths", "1,2,3,4,100", "crd_site.CRD"},
        {"export", "--prec", "10,2", "crd_site.CRD"},
        {"export", "--prec", "-1,2", "crd_site.CRD"},
        {"sort", "closest", "crd_site.CRD"},
        {"sort", "alpha", "--point", "B", "crd_site.CRD"},
        {"sort", "sideways", "crd_site.CRD"},
        {"inverse", "crd_cogo.CRD", "1"},
        {"transform", "crd_cogo.CRD"},
        {"transform", "crd_cogo.CRD", "--base", "1", "--rotate", "10", "--azimuth", "5"},
        {"transform", "crd_cogo.CRD", "--base", "1", "--from", "2", "--to", "3"},
    };
    for (const auto& args : usages) {
        std::string trace;
        for (const auto& a : args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        RunResult r = RunTessal(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

TEST(CoordCommands, Sorts)
{
    RunRows({
        {{"sort", "alpha", "crd_site.CRD"}, 0,
         "B,100.5,200,5,x\r\nIRS,5234.873445675,6436.345634567,,PLS1234\r\n"
         "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n",
         "", "alphabetic"},
        {{"sort", "reverse", "crd_site.CRD"}, 0,
         "B,100.5,200,5,x\r\nIRS,5234.873445675,6436.345634567,,PLS1234\r\n"
         "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n",
         "", "reverse"},
        {{"sort", "closest", "--point", "IRS", "crd_site.CRD"}, 0,
         "IRS,5234.873445675,6436.345634567,,PLS1234\r\nB,100.5,200,5,x\r\n"
         "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n",
         "", "closest: IRS is 8076 from B and 11467 from STA1"},
        {{"sort", "closest", "--point", "irs", "crd_site.CRD"}, 1, "", "crd_site.CRD: Invalid Point ID\n",
         "the id must match exactly"},
        {{"sort", "alpha", "crd_dups.CRD"}, 0, "P1,1,1,,\r\nP2,0,0,,\r\nP2,2,2,,\r\n",
         "crd_dups.CRD: Duplicate points!\n", "duplicates kept (equal ids keep their order here)"},
        {{"sort", "reverse", "crd_bad3.TXT"}, 1, "", "crd_bad3.TXT: Error at line 1\n", "bad line"},
    });
}

TEST(CoordCommands, Inverse)
{
    RunRows({
        {{"inverse", "crd_cogo.CRD", "1", "2"}, 0,
         "Azimuth (d.mmss): 45.0000\nHoriz. Distance: 141.4214\nVert. Distance: -5.000\n", "", "both elevations"},
        {{"inverse", "crd_cogo.CRD", "2", "1"}, 0,
         "Azimuth (d.mmss): 225.0000\nHoriz. Distance: 141.4214\nVert. Distance: 5.000\n", "", "back the other way"},
        {{"inverse", "crd_cogo.CRD", "1", "3"}, 0,
         "Azimuth (d.mmss): 90.0000\nHoriz. Distance: 100.0000\nVert. Distance: \n", "", "no vertical distance"},
        {{"inverse", "crd_cogo.CRD", "1", "4"}, 1, "", "crd_cogo.CRD: Invalid Point ID: 4\n", "unknown end"},
        {{"inverse", "crd_cogo.CRD", "x", "1"}, 1, "", "crd_cogo.CRD: Invalid Point ID: x\n", "unknown start"},
    });
}

// Some editors begin a UTF-8 file with a byte-order mark; it must not become
// part of the first id.
TEST(CoordCommands, AByteOrderMarkIsNotPartOfTheFirstId)
{
    char folder[] = "/tmp/tessal-bom-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    WriteFile(std::string(folder) + "/BOM.CRD", "\xEF\xBB\xBF" "1,1000,1000,100,BASE\r\n2,1100,1100,95,\r\n");
    RunRows({
        {{"inverse", std::string(folder) + "/BOM.CRD", "1", "2"}, 0,
         "Azimuth (d.mmss): 45.0000\nHoriz. Distance: 141.4214\nVert. Distance: -5.000\n", "", "inverse"},
        {{"sort", "alpha", std::string(folder) + "/BOM.CRD"}, 0, "1,1000,1000,100,BASE\r\n2,1100,1100,95,\r\n", "",
         "rewritten without it"},
    });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(CoordCommands, Transform)
{
    const std::vector<std::string> cogo = {"transform", "crd_cogo.CRD", "--base"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = cogo;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    RunRows({
        {with({"1", "--north", "0", "--east", "0", "--elev", "10"}), 0,
         "1,0,0,10,BASE\r\n2,100,100,5,\r\n3,0,100,,NO ELEV\r\n", "", "shift the base to the origin"},
        {with({"1", "--rotate", "90"}), 0, "1,1000,1000,100,BASE\r\n2,900,1100,95,\r\n3,900,1000,,NO ELEV\r\n", "",
         "clockwise quarter turn"},
        {with({"1", "--azimuth", "0", "--from", "1", "--to", "3"}), 0,
         "1,1000,1000,100,BASE\r\n2,1100,900,95,\r\n3,1100,1000,,NO ELEV\r\n", "", "turn the line 1-3 to north"},
        {with({"1", "--scale", "2"}), 0, "1,1000,1000,100,BASE\r\n2,1200,1200,95,\r\n3,1000,1200,,NO ELEV\r\n", "",
         "scale"},
        {with({"1"}), 0, "1,1000,1000,100,BASE\r\n2,1100,1100,95,\r\n3,1000,1100,,NO ELEV\r\n", "",
         "nothing asked: written back unchanged"},
        {with({"B"}), 1, "", "crd_cogo.CRD: Invalid Rotation Point ID\n", "unknown base"},
        {with({"1", "--north", "12,5"}), 1, "", "crd_cogo.CRD: Invalid Field\n", "not a number"},
        {with({"1", "--east", " "}), 1, "", "crd_cogo.CRD: Invalid Field\n", "a space is not blank"},
        {with({"1", "--scale", "0", "--azimuth", "10", "--to", "2"}), 1, "",
         "crd_cogo.CRD: Scale by zero!?\ncrd_cogo.CRD: Invalid from Point ID\n", "two messages"},
        {with({"1", "--azimuth", "10", "--from", "2", "--to", "2"}), 1, "", "crd_cogo.CRD: Invalid to Point ID\n",
         "from and to the same"},
        {with({"1", "--north=-5", "--rotate", "x"}), 1, "", "crd_cogo.CRD: Invalid Field\n", "bad angle"},
    });
}

// A result beyond the range of a double would be written as "inf", which
// the program's own check then refuses.
TEST(CoordCommands, AResultThatIsNotFiniteFailsWithItsLineAndWritesNothing)
{
    char folder[] = "/tmp/tessal-inf-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string far = std::string(folder) + "/FAR.CRD";
    WriteFile(far, "1,0,0,0,BASE\r\n\r\n2,1e308,1e308,-1e308\r\n3,-1e308,-1e308,1e308\r\n");
    const std::string out = std::string(folder) + "/OUT.CRD";
    RunRows({
        {{"transform", "crd_cogo.CRD", "--base", "1", "--scale", "1e308"}, 1, "",
         "crd_cogo.CRD: Error at line 2\nValue out of range!\n", "scaled beyond the range"},
        {{"transform", far, "--base", "1", "--north", "1e308"}, 1, "", far + ": Error at line 3\nValue out of range!\n",
         "shifted beyond it, the empty line counted"},
        {{"transform", far, "--base", "1", "--scale", "2", "-o", out}, 1, "",
         far + ": Error at line 3\nValue out of range!\n", "nor is a file written"},
        {{"inverse", far, "2", "3"}, 1, "", far + ": Error at line 4\nValue out of range!\n",
         "an inverse too far to tell"},
        {{"inverse", far, "1", "2"}, 1, "", far + ": Error at line 3\nValue out of range!\n",
         "a distance whose square is beyond the range"},
    });
    struct stat st {};
    EXPECT_NE(::stat(out.c_str(), &st), 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(CoordCommands, OutputFileIsReplacedWholeOrNotAtAll)
{
    char folder[] = "/tmp/tessal-crd-out-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string out = std::string(folder) + "/OUT.CRD";

    RunResult bad = RunTessal({"import", "--type", "space", "crd_bad3.TXT", "-o", out});
    EXPECT_EQ(bad.exitCode, 1);
    struct stat st {};
    EXPECT_NE(::stat(out.c_str(), &st), 0) << "no file is created after a bad line";

    WriteFile(out, "OLD,1,2\r\n");
    bad = RunTessal({"sort", "alpha", "crd_bad3.TXT", "-o", out});
    EXPECT_EQ(bad.exitCode, 1);
    std::string contents;
    ASSERT_TRUE(ReadFile(out, contents));
    EXPECT_EQ(contents, "OLD,1,2\r\n") << "an existing file is left alone";

    RunResult good = RunTessal({"import", "--type", "space", "crd_space.TXT", "-o", out});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out, "");
    ASSERT_TRUE(ReadFile(out, contents));
    EXPECT_EQ(contents, "A,1,2,3,desc\r\nB,4,5,,\r\n");

    // A list option takes one argument: the file after it stays the file.
    RunResult listThenFile = RunTessal({"export", "--prec", "1,0", "crd_site.CRD", "-o", out});
    EXPECT_EQ(listThenFile.exitCode, 0) << listThenFile.err;
    ASSERT_TRUE(ReadFile(out, contents));
    EXPECT_EQ(contents, "STA1,12346,15432.1,0,PK NAIL\r\nIRS,5234.9,6436.3,,PLS1234\r\nB,100.5,200,5,x\r\n");

    const std::string nowhere = std::string(folder) + "/no/such/folder/X.CRD";
    RunResult unwritable = RunTessal({"sort", "alpha", "crd_site.CRD", "-o", nowhere});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err, nowhere + ": cannot write the file: No such file or directory\n");

    ::unlink(out.c_str());
    ::rmdir(folder);
}

} // namespace
