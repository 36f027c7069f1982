// End-to-end runs of `tessal import`, `export`, `sort`, `inverse` and
// `transform` on small coordinate files.
#include "records/PlatformFiles.h"
#include "support/RunTessal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the coordinate commands as a separate program and compares their output byte for byte. Most
// tests hand a table of rows to RunRows; those that need input or output files of their own make
// them in a temporary folder with WriteFile and look at results with ReadFile. Both helpers open
// files in binary mode, because the expected texts spell out their line ends and a translation on
// Windows would change them. ReadFile returns false and leaves `contents` as it was when the file
// does not open, so callers assert on it before comparing.
bool ReadFile(const std::string& path, std::string& contents)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Callers reuse one string for several reads, so the text of the last file has to go first.
    contents.clear();
    char buffer[4096];
    std::size_t n;
    // Only the `n` bytes just read are appended: the last block is usually short, and the rest of
    // the buffer still holds older bytes.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        contents.append(buffer, n);
    std::fclose(f);
    return true;
}

// Creates the file or replaces what it held. It returns nothing because ASSERT_NE can only be used
// in a void function; a failure there leaves this function, not the test that called it.
void WriteFile(const std::string& path, const std::string& contents)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

// One run of the program. `args` starts with the command's name, `out` and `err` are compared
// whole, and `why` labels the row in a failure.
struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
    const char* why;
};

// Runs the rows in order. The checks are EXPECTs, so a row that fails does not keep the later ones
// from running, and the trace tells which row it was.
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

// What crd_site.CRD looks like once rewritten in the default layout: commas, CR LF line ends, and
// no line for an empty one. IRS has no elevation, and its field stays as two commas in a row
// rather than becoming 0.
const std::string SiteCrd = "STA1,12345.987654321,15432.123456789,0,PK NAIL\r\n"
                            "IRS,5234.873445675,6436.345634567,,PLS1234\r\n"
                            "B,100.5,200,5,x\r\n";

// Points go to standard output and complaints to the error stream. After a bad line the output is
// empty, even when good lines came before it, as in the third row.
TEST(CoordCommands, ImportAndExport)
{
    RunRows({
        {{"import", "--type", "space", "crd_space.TXT"}, 0, "A,1,2,3,desc\r\nB,4,5,,\r\n", "", "space delimited"},
        {{"import", "crd_site.CRD"}, 0, SiteCrd, "", "the default layout rewrites, dropping empty lines"},
        {{"import", "--type", "space", "crd_bad3.TXT"}, 1, "", "crd_bad3.TXT: Error at line 3\nno easting: the line has 2 fields\n", "bad third line"},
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
         "P2      0.0\r\nP1      1.0\r\nP2      2.0\r\n", "crd_dups.CRD: Duplicate points!\nP2: lines 1, 3\n",
         "duplicates warn and go on; custom widths"},
        {{"export", "crd_bad3.TXT"}, 1, "", "crd_bad3.TXT: Error at line 1\nno northing: the line has 1 field\n",
         "not a coordinate file"},
        {{"export", "missing.CRD"}, 2, "", "missing.CRD: cannot read the file: No such file or directory\n",
         "missing file"},
    });
}

// Mistakes in the command line itself, which end with status 2, where a fault found in the points
// ends with 1.
TEST(CoordCommands, LayoutOptionsAreChecked)
{
    // Some entries are wrong by a value (a width of 100, ten decimals, a type that does not
    // exist), others by a combination. `--number-from` is one of the latter: it is refused here
    // with the default order, but taken with the order NEZ in a later test, where the lines carry
    // no ids.
    const std::vector<std::vector<std::string>> usages = {
        {"import", "--order", "PNQ", "crd_site.CRD"},
        {"import", "--type", "pipe", "crd_site.CRD"},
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
        {"import", "--type", "fixed", "--order", "PXNE", "crd_site.CRD"},
        {"import", "--number-from", "1", "crd_site.CRD"},
        {"import", "--order", "NE", "--number-from", "-1", "crd_site.CRD"},
        {"import", "--quote-optional", "crd_site.CRD"},
        {"import", "--delimiter", "ab", "crd_site.CRD"},
        {"import", "--delimiter", "'", "--quote", "single", "crd_site.CRD"},
        {"import", "--skip-lines", "-2", "crd_site.CRD"},
        {"import", "--detect", "--order", "PNE", "crd_site.CRD"},
        {"import", "--detect", "crd_site.CRD", "-o", "x.CRD"},
        {"import", "--keep-zeros", "crd_site.CRD"},
        {"export", "--skip-lines", "1", "crd_site.CRD"},
        {"export", "--keep-going", "crd_site.CRD"},
        {"export", "--eol", "cr", "crd_site.CRD"},
    };
    for (const auto& args : usages) {
        // These entries have no `why`, so the command line itself labels a failure.
        std::string trace;
        for (const auto& a : args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        RunResult r = RunTessal(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // Any message will do: the wording is not pinned, only that the user is told something.
        EXPECT_NE(r.err, "");
    }
}

// Sorted points are written in the same form as an import's, so only the order of the lines
// differs from SiteCrd.
TEST(CoordCommands, Sorts)
{
    // `reverse` turns the file's own order round and does not sort by id downwards. The file has
    // STA1, IRS, B, so backwards it happens to match the alphabetical result, whereas descending
    // ids would put STA1 first. `closest` starts with the named point itself, at distance zero.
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
         "crd_dups.CRD: Duplicate points!\nP2: lines 1, 3\n", "duplicates kept (equal ids keep their order here)"},
        {{"sort", "reverse", "crd_bad3.TXT"}, 1, "", "crd_bad3.TXT: Error at line 1\nno northing: the line has 1 field\n",
         "bad line"},
    });
}

// Azimuths run clockwise from north and are printed as degrees, minutes and seconds packed into
// d.mmss.
TEST(CoordCommands, Inverse)
{
    // Point 1 is at 1000,1000,100 and point 2 at 1100,1100,95. Going 100 north and 100 east gives
    // 45 degrees and a distance of 141.4214, the square root of 20000; the vertical distance is 95
    // - 100 = -5, end minus start. Point 3 has no elevation, so the label is printed with nothing
    // after it.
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
    TempFolder temp("tessal-bom");
    ASSERT_TRUE(temp.Ok());
    const std::string folder = temp.Path();
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // joined, \xBF would swallow the 1 of the first id.
    WriteFile(folder + "/BOM.CRD", "\xEF\xBB\xBF" "1,1000,1000,100,BASE\r\n2,1100,1100,95,\r\n");
    // The inverse finds point "1" only if the mark was taken off the id, and the sort shows that
    // it is not written back either.
    RunRows({
        {{"inverse", folder + "/BOM.CRD", "1", "2"}, 0,
         "Azimuth (d.mmss): 45.0000\nHoriz. Distance: 141.4214\nVert. Distance: -5.000\n", "", "inverse"},
        {{"sort", "alpha", folder + "/BOM.CRD"}, 0, "1,1000,1000,100,BASE\r\n2,1100,1100,95,\r\n", "",
         "rewritten without it"},
    });
}

TEST(CoordCommands, Transform)
{
    // Ends with "--base", so the first word each row adds is the id of the base point.
    const std::vector<std::string> cogo = {"transform", "crd_cogo.CRD", "--base"};
    // Works on a copy of `cogo`, so every row starts from the same words and none inherits
    // another's options.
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
    TempFolder temp("tessal-inf");
    ASSERT_TRUE(temp.Ok());
    const std::string folder = temp.Path();
    const std::string far = folder + "/FAR.CRD";
    WriteFile(far, "1,0,0,0,BASE\r\n\r\n2,1e308,1e308,-1e308\r\n3,-1e308,-1e308,1e308\r\n");
    const std::string out = folder + "/OUT.CRD";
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
    // `out` was named by the third row, whose transform failed, so no file may be there.
    EXPECT_FALSE(FileExists(out));
}

// Takes one output path through its states in turn: absent, holding older text, then replaced. The
// order of the steps matters, since each relies on what the one before left on the disk.
TEST(CoordCommands, OutputFileIsReplacedWholeOrNotAtAll)
{
    TempFolder temp("tessal-crd-out");
    ASSERT_TRUE(temp.Ok());
    const std::string folder = temp.Path();
    const std::string out = folder + "/OUT.CRD";

    RunResult bad = RunTessal({"import", "--type", "space", "crd_bad3.TXT", "-o", out});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(FileExists(out)) << "no file is created after a bad line";

    // A file is now in the way, and the same bad input must leave its bytes untouched.
    WriteFile(out, "OLD,1,2\r\n");
    bad = RunTessal({"sort", "alpha", "crd_bad3.TXT", "-o", out});
    EXPECT_EQ(bad.exitCode, 1);
    std::string contents;
    ASSERT_TRUE(ReadFile(out, contents));
    EXPECT_EQ(contents, "OLD,1,2\r\n") << "an existing file is left alone";

    RunResult good = RunTessal({"import", "--type", "space", "crd_space.TXT", "-o", out});
    EXPECT_EQ(good.exitCode, 0);
    // With `-o` the points go to the file alone and are not repeated on standard output.
    EXPECT_EQ(good.out, "");
    ASSERT_TRUE(ReadFile(out, contents));
    EXPECT_EQ(contents, "A,1,2,3,desc\r\nB,4,5,,\r\n");

    // A list option takes one argument: the file after it stays the file.
    RunResult listThenFile = RunTessal({"export", "--prec", "1,0", "crd_site.CRD", "-o", out});
    EXPECT_EQ(listThenFile.exitCode, 0) << listThenFile.err;
    ASSERT_TRUE(ReadFile(out, contents));
    // One decimal turns 12345.987654321 into 12346.0, written as 12346 because trailing zeros are
    // dropped, and 15432.123456789 into 15432.1.
    EXPECT_EQ(contents, "STA1,12346,15432.1,0,PK NAIL\r\nIRS,5234.9,6436.3,,PLS1234\r\nB,100.5,200,5,x\r\n");

    // The program does not create the folders on the way to an output file. An output that cannot
    // be written ends with status 1, while an input that cannot be read ends with 2.
    const std::string nowhere = folder + "/no/such/folder/X.CRD";
    RunResult unwritable = RunTessal({"sort", "alpha", "crd_site.CRD", "-o", nowhere});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err, nowhere + ": cannot write the file: No such file or directory\n");

    // The warning about repeated ids that a sort by id finds: to a file as
    // to standard output, and before a message that the file cannot be
    // written.
    const std::string dups = "crd_dups.CRD: Duplicate points!\nP2: lines 1, 3\n";
    // P1 and P2 come out in the same order under both kinds of sort, so one expected text serves
    // for both.
    for (const char* kind : {"alpha", "natural"}) {
        SCOPED_TRACE(kind);
        RunResult sorted = RunTessal({"sort", kind, "crd_dups.CRD", "-o", out});
        EXPECT_EQ(sorted.exitCode, 0);
        EXPECT_EQ(sorted.err, dups);
        ASSERT_TRUE(ReadFile(out, contents));
        EXPECT_EQ(contents, "P1,1,1,,\r\nP2,0,0,,\r\nP2,2,2,,\r\n");
        unwritable = RunTessal({"sort", kind, "crd_dups.CRD", "-o", nowhere});
        EXPECT_EQ(unwritable.exitCode, 1);
        EXPECT_EQ(unwritable.err, dups + nowhere + ": cannot write the file: No such file or directory\n");
    }
}

// A folder of its own for files made by a test.
class ScratchFolder {
public:
    // Writes the file into the folder but returns the bare name, which reaches the file only in a
    // run started with `path` as its folder.
    std::string Put(const std::string& name, const std::string& text)
    {
        WriteFile(temp_.File(name), text);
        return name;
    }

private:
    // Has to stay declared before `path`: members are built in the order of their declaration, and
    // the initializer of `path` calls this one.
    TempFolder temp_{"tessal-crd-new"};

public:
    // Serves both as the folder a run starts in and as the front of the full path when a result is
    // read back.
    const std::string& path = temp_.Path();
};

TEST(CoordCommands, ImportTakesTheFilesSurveyorsAreSent)
{
    // The three points under the header line. They are expected whether the header is skipped on
    // request or passed over as a bad line by `--keep-going`.
    const std::string semicolonPoints = "1,5000,2000,100,IP\r\n2,5010,2005,101.5,EP\r\n3,5020,2010,,TREE\r\n";
    RunRows({
        {{"import", "--type", "semicolon", "--skip-lines", "1", "detect_semicolon.txt"}, 0, semicolonPoints, "",
         "semicolons under a header line"},
        {{"import", "--delimiter", ";", "--skip-lines", "1", "--type", "space", "detect_semicolon.txt"}, 0,
         semicolonPoints, "", "--delimiter wins over --type"},
        {{"import", "--type", "tab", "detect_tab.txt"}, 0,
         "A1,5000.5,2000.5,10.25,FENCE\r\nA2,5001.5,2001.5,,GATE\r\nA3,5002.5,2002.5,10.75,POST LINE\r\n", "",
         "tabs with an empty field"},
        {{"import", "--type", "space", "--order", "NEZ", "--number-from", "101", "detect_noid.txt"}, 0,
         "101,5000.125,2000.25,100.5,\r\n102,5010,2010.125,101.25,\r\n103,5020.5,2020.75,99.875,\r\n", "",
         "points numbered from 101"},
        {{"import", "--skip-lines", "1", "--order", "PXNEZDX", "detect_extra.csv"}, 0,
         "GCP1,6543210.123,432109.876,55.5,GCP\r\nGCP2,6543250.5,432150.25,56.125,GCP\r\nGCP3,6543300,432200,57,CHK\r\n",
         "", "extra columns passed over"},
        {{"import", "--quote", "double", "--quote-optional", "detect_quoted.csv"}, 0,
         "P1,5000.1,2000.2,100.3,IRON PIN, SET\r\nP2,5001.1,2001.2,101.3,TREE\r\nP3,5002.1,2002.2,,12\" OAK\r\n", "",
         "fields quoted or not"},
        {{"import", "--type", "semicolon", "detect_semicolon.txt"}, 1, "",
         "detect_semicolon.txt: Error at line 1\nnorthing: \"N\" is not a number\n"
         "lines 1-1 look like a header: try --skip-lines 1\n",
         "a header line: the hint"},
        {{"import", "--type", "space", "--keep-going", "crd_bad3.TXT"}, 1, "A,1,2,3,\r\nB,4,5,,\r\nD,7,8,,\r\n",
         "crd_bad3.TXT: Error at line 3\nno easting: the line has 2 fields\n", "keep going: the rest written"},
        {{"import", "--type", "semicolon", "--keep-going", "detect_semicolon.txt"}, 1, semicolonPoints,
         "detect_semicolon.txt: Error at line 1\nnorthing: \"N\" is not a number\n"
         "detect_semicolon.txt: lines 1-1 look like a header: try --skip-lines 1\n",
         "keep going past a header, with the hint"},
        {{"export", "--keep-zeros", "--prec", "3,2", "crd_site.CRD"}, 0,
         "STA1,12345.988,15432.123,0.00,PK NAIL\r\nIRS,5234.873,6436.346,,PLS1234\r\nB,100.500,200.000,5.00,x\r\n", "",
         "every decimal kept"},
        {{"export", "--eol", "lf", "--type", "tab", "crd_site.CRD"}, 0,
         "STA1\t12345.987654321\t15432.123456789\t0\tPK NAIL\nIRS\t5234.873445675\t6436.345634567\t\tPLS1234\n"
         "B\t100.5\t200\t5\tx\n",
         "", "tabs and line feeds"},
    });
}

TEST(CoordCommands, SortNatural)
{
    ScratchFolder folder;
    // Ids chosen so that comparing character by character would go wrong: 10 would come before 9,
    // and P10 before P9.
    folder.Put("IDS.CRD", "P10,0,0\r\nP9,1,1\r\n10,2,2\r\n9,3,3\r\nP9,4,4\r\n");
    RunResult r = RunTessal({"sort", "natural", "IDS.CRD"}, folder.path);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "9,3,3,,\r\n10,2,2,,\r\nP9,1,1,,\r\nP9,4,4,,\r\nP10,0,0,,\r\n");
    EXPECT_EQ(r.err, "IDS.CRD: Duplicate points!\nP9: lines 2, 5\n");
}

TEST(CoordCommands, KeepGoingWritesTheOutputFile)
{
    ScratchFolder folder;
    // Only the middle line is bad, so the result shows that reading resumed after it and that the
    // point before it was kept.
    folder.Put("IN.TXT", "A,1,2\r\nB,x,2\r\nC,3,4\r\n");
    RunResult r = RunTessal({"import", "--keep-going", "IN.TXT", "-o", "OUT.CRD"}, folder.path);
    // The status reports the bad line even though the output file was written.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "IN.TXT: Error at line 2\nnorthing: \"x\" is not a number\n");
    std::string contents;
    ASSERT_TRUE(ReadFile(folder.path + "/OUT.CRD", contents));
    EXPECT_EQ(contents, "A,1,2,,\r\nC,3,4,,\r\n");
}

// Splits at single spaces. Two spaces in a row would give an empty word, and one at the end gives
// none. Quotes mean nothing here, so it suits only options that need no quoting.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t end = line.find(' ', i);
        // Without this the last word would never end the loop: npos + 1 wraps round to 0, and the
        // line would be read again from its start.
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// A round trip: detection prints the options on its first line and a preview of the points below,
// and an import given those very options must succeed and produce the same points.
TEST(CoordCommands, DetectPrintsOptionsThatImportTheFile)
{
    for (const char* file : {"detect_header.csv", "detect_semicolon.txt", "detect_tab.txt", "detect_extra.csv",
                             "detect_noid.txt", "detect_quoted.csv", "detect_fixed.txt", "detect_title.csv",
                             "detect_utm.txt", "detect_latlong.csv", "detect_null.txt", "crd_site.CRD"}) {
        SCOPED_TRACE(file);
        RunResult detect = RunTessal({"import", "--detect", file});
        ASSERT_EQ(detect.exitCode, 0) << detect.err;
        const std::size_t firstBreak = detect.out.find('\n');
        ASSERT_NE(firstBreak, std::string::npos);
        const std::string options = detect.out.substr(0, firstBreak);
        // A quote would mean a value with a space or the like inside, which Words would cut into
        // pieces.
        ASSERT_EQ(options.find('\''), std::string::npos) << "plain words here: " << options;
        std::vector<std::string> args = {"import"};
        for (const auto& w : Words(options))
            args.push_back(w);
        args.push_back(file);
        RunResult import = RunTessal(args);
        ASSERT_EQ(import.exitCode, 0) << options << "\n" << import.err;
        std::string preview;
        // An import ends its lines with CR LF and the preview with a line feed alone, so the
        // carriage returns are taken out before comparing.
        for (char c : import.out)
            if (c != '\r')
                preview += c;
        // Compared in full, so a file added to the list must be short enough for the preview to
        // show all its points.
        EXPECT_EQ(detect.out.substr(firstBreak + 1), preview) << options;
    }

    ScratchFolder folder;
    folder.Put("GNSS.TXT", "Pt;N;E;Z;Code\n1;5000;2000;100;IP\n2;x;2005;101;EP\n3;5020;2010;;TREE\n");
    RunResult r = RunTessal({"import", "--detect", "GNSS.TXT"}, folder.path);
    EXPECT_EQ(r.exitCode, 0);
    // Detection lists the unreadable line below the points, on standard output, and still
    // succeeds; the import of such a file would fail.
    EXPECT_EQ(r.out, "--skip-lines 1 --type semicolon --order PNEZD\n1,5000,2000,100,IP\n3,5020,2010,,TREE\n"
                     "line 3: northing: \"x\" is not a number\n");
    EXPECT_EQ(r.err, "");

    // A remark about the columns goes to the error stream, which keeps the options and preview on
    // standard output usable as they are. The loop above has already seen this file detected with
    // status 0.
    RunResult latLong = RunTessal({"import", "--detect", "detect_latlong.csv"});
    EXPECT_EQ(latLong.err, "detect_latlong.csv: columns 2 and 3 look like latitude and longitude: they are read as "
                           "northing and easting as they stand\n");

    // A text file with no points in it: no options are printed, so nothing can be mistaken for a
    // layout.
    RunResult nothing = RunTessal({"import", "--detect", "check_notes.TXT"});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_EQ(nothing.out, "");
    EXPECT_NE(nothing.err.find("no layout found"), std::string::npos) << nothing.err;
}

} // namespace
