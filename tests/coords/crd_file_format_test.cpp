/*
 * Checks how one line of text becomes a point and how a point becomes a line, both steered by the
 * same layout value. Tables pair a layout and a line with the expected point, text or reason for
 * refusal; other tests send points through writing and reading and compare both ends. An empty
 * data delimiter selects fixed-width columns, anything else selects delimited fields. A failed
 * read must leave the point reset, and the detailed reading must refuse the same lines as the
 * plain one. The last tests use generated numbers and lines to reach cases the tables do not list.
 */
#include "coords/CrdFileFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

CrdFileFormat Layout(const char* order = "PNEZD", const char* dataDelim = ",", const char* stringDelim = "",
                     const char* nullElev = "")
{
    CrdFileFormat f;
    f.Order = order;
    f.DataDelim = dataDelim;
    f.StringDelim = stringDelim;
    f.NullElevStrg = nullElev;
    return f;
}

// The constructor marks the elevation as present whatever its value, so a z of 0 is a real
// elevation of zero. A point with none has to come from the helper below.
SurveyPoint Point(const char* id, double n, double e, double z, const char* desc)
{
    return SurveyPoint(id, n, e, z, desc);
}

// Starts from a default point, whose elevation is flagged absent and holds NullValue. Both must
// stay that way for ExpectSamePoint to match a point that was read without an elevation.
SurveyPoint PointWithoutElevation(const char* id, double n, double e, const char* desc)
{
    SurveyPoint p;
    p.pointId = id;
    p.northing = n;
    p.easting = e;
    p.description = desc;
    return p;
}

// These two differ in the case that is easiest to confuse: an elevation that is present and zero,
// and one that is absent. Their coordinates use nine decimals, as many as the default layout
// writes.
const SurveyPoint Sta1 = Point("STA1", 12345.987654321, 15432.123456789, 0.0, "PK NAIL");
const SurveyPoint Irs = PointWithoutElevation("IRS", 5234.873445675, 6436.345634567, "PLS1234");

// EXPECT_DOUBLE_EQ allows a difference of four units in the last place and treats -0 as equal to
// 0. The elevation is compared even when absent, so a leftover value behind a cleared flag is
// caught.
void ExpectSamePoint(const SurveyPoint& actual, const SurveyPoint& expected)
{
    EXPECT_EQ(actual.pointId, expected.pointId);
    EXPECT_DOUBLE_EQ(actual.northing, expected.northing);
    EXPECT_DOUBLE_EQ(actual.easting, expected.easting);
    EXPECT_EQ(actual.hasElevation, expected.hasElevation);
    EXPECT_DOUBLE_EQ(actual.elevation, expected.elevation);
    EXPECT_EQ(actual.description, expected.description);
}

void ExpectReset(const SurveyPoint& p) { ExpectSamePoint(p, SurveyPoint()); }

struct ParseRow {
    CrdFileFormat format;
    std::string line;
    bool ok;
    SurveyPoint expected; // ignored when the line fails
    const char* why;
};

TEST(ParsePoint, ReadsOrRefusesLines)
{
    const CrdFileFormat comma = Layout();
    const CrdFileFormat nullText = Layout("PNEZD", ",", "", "NULL");
    const CrdFileFormat zeroNull = Layout("PNEZD", ",", "", "0");
    // Without OptionalQuotes a text delimiter is compulsory: the id and the description must be
    // enclosed, and a bare A stops the reading. Numbers stay bare.
    const CrdFileFormat quoted = Layout("PNEZD", ",", "'");
    const CrdFileFormat space = Layout("PNEZD", " ");
    const CrdFileFormat skip = Layout("PINEZD");
    const CrdFileFormat skipFirst = Layout("IPNE");
    const CrdFileFormat anyDelim = Layout("PNEZD", ";|");
    const SurveyPoint none;
    // The null text decides what a blank elevation means. If it is empty, a blank field is an
    // absent elevation; if it is "NULL", a blank field reads as 0 and only NULL is absent. The
    // match is on text, not value: under the null text "0", the field 0 is absent but 0.0 is an
    // elevation of zero.
    const ParseRow rows[] = {
        {comma, "STA1,12345.987654321,15432.123456789,0,PK NAIL", true, Sta1, "sample point"},
        {comma, "IRS,5234.873445675,6436.345634567,,PLS1234", true, Irs, "sample point without elevation"},
        {comma, "A,1,2,3", true, Point("A", 1, 2, 3, ""), "missing description"},
        {comma, "A,1,2", true, PointWithoutElevation("A", 1, 2, ""), "missing elevation is absent"},
        {comma, "A,1", false, none, "empty easting"},
        {comma, "", false, none, "empty line"},
        {comma, "   \t ", false, none, "a line of blanks"},
        {comma, ",1,2,3,x", false, none, "empty id"},
        {comma, "A,1x,2,3,d", false, none, "northing not wholly a number"},
        {comma, "  STA1 , 100.5 ,200,  , desc, with comma ", true,
         PointWithoutElevation("STA1", 100.5, 200, "desc, with comma"),
         "blanks trimmed, blank elevation absent, final description keeps its commas"},
        {comma, "A,1,2,NULL,d", false, none, "NULL is no number under a blank null text"},
        {nullText, "A,1,2,NULL,d", true, PointWithoutElevation("A", 1, 2, "d"), "the null text"},
        {nullText, "A,1,2,,d", true, Point("A", 1, 2, 0, "d"), "empty elevation is zero when the null text is not empty"},
        {zeroNull, "A,1,2,0,d", true, PointWithoutElevation("A", 1, 2, "d"), "null text 0 matches exactly"},
        {zeroNull, "A,1,2,0.0,d", true, Point("A", 1, 2, 0, "d"), "0.0 is not the null text 0"},
        {quoted, "'A 1',1,2,3,'d,e'", true, Point("A 1", 1, 2, 3, "d,e"), "quoted texts keep delimiters"},
        {quoted, "A,1,2,3,d", false, none, "no opening text delimiter stops the scan"},
        {quoted, "'A,1,2,3", false, none, "no closing delimiter: the id is never taken"},
        {quoted, "'',1,2,3", false, none, "quoted empty id"},
        {space, "A  1   2 3  hello world", true, Point("A", 1, 2, 3, "hello world"), "runs of spaces"},
        {space, "A\t1 2", false, none, "a tab is a blank but no delimiter"},
        {skip, "A,,1,2,3,d", true, Point("A", 1, 2, 3, "d"), "I passes over an empty field"},
        {skip, "A,X,1,2,3,d", false, none, "I passes over one character only"},
        {skip, "A,XY,1,2,3,d", false, none, "northing text Y"},
        {skip, "A, ,1,2,3,d", false, none, "I passes over the space only"},
        {skipFirst, ",A,1,2", true, PointWithoutElevation("A", 1, 2, ""), "leading I"},
        {skipFirst, "X,A,1,2", false, none, "leading I then an empty id"},
        {Layout("NEP"), "1,2,A,B", true, PointWithoutElevation("A,B", 1, 2, ""), "a final id takes the rest"},
        {Layout("PNE"), "A,1,2,3", true, PointWithoutElevation("A", 1, 2, ""), "a final easting stops at a delimiter"},
        {Layout("PNNE"), "A,1,2,3", true, PointWithoutElevation("A", 2, 3, ""), "a later letter wins"},
        {Layout("NEZ"), "1,2,3", false, none, "no id is read at all"},
        {anyDelim, "A;1|2;3", true, Point("A", 1, 2, 3, ""), "any character of the delimiter text ends a field"},
        {comma, "A,1e3,-2.5E-2,+3", true, Point("A", 1000, -0.025, 3, ""), "exponents and signs"},
        {comma, "A,1.,.5", true, PointWithoutElevation("A", 1, 0.5, ""), "a point with digits on one side"},
        {comma, "A,-0,0", true, PointWithoutElevation("A", -0.0, 0, ""), "negative zero"},
        {comma, "A,1e-400,2", true, PointWithoutElevation("A", 0, 2, ""), "too small reads as zero"},
        {comma, "A,1e400,2", false, none, "too large for a double"},
        {comma, "A,inf,2", false, none, "inf"},
        {comma, "A,nan,2", false, none, "nan"},
        {comma, "A,0x10,2", false, none, "hexadecimal"},
        {comma, "A,.,2", false, none, "a lone point"},
        {comma, "A,1e,2", false, none, "exponent without digits"},
        {comma, "A,1 2,3", false, none, "a blank inside a number"},
        {comma, "A,1,2,3,4,5", true, Point("A", 1, 2, 3, "4,5"), "a final description takes the surplus fields"},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(std::string(row.why) + ": " + row.line);
        // Starting from a filled point means that a field the reader forgets to set, or a failure
        // that does not reset, shows up as a leftover of Sta1.
        SurveyPoint p = Sta1; // something to be overwritten
        bool ok = ParsePoint(p, row.line, row.format);
        ASSERT_EQ(ok, row.ok);
        if (ok)
            ExpectSamePoint(p, row.expected);
        else
            ExpectReset(p);
    }
}

// Needs its own test because -0.0 == 0.0 holds for doubles, so the comparisons in the table cannot
// tell the two apart.
TEST(ParsePoint, NegativeZeroKeepsItsSign)
{
    SurveyPoint p;
    ASSERT_TRUE(ParsePoint(p, "A,-0,1", Layout()));
    EXPECT_TRUE(std::signbit(p.northing));
}

TEST(ParsePoint, FixedWidthColumns)
{
    CrdFileFormat fixed = Layout("PNEZD", "");
    // The literals are split at the column borders and show the default widths: 12 for the id, 16
    // each for northing and easting, 12 for the elevation and 20 for the description. Numbers are
    // padded on the left, texts on the right.
    const std::string sta1Line = "STA1        " " 12345.987654321" " 15432.123456789" " 0.000000000"
                                 "PK NAIL             ";
    SurveyPoint p;
    ASSERT_TRUE(ParsePoint(p, sta1Line, fixed));
    ExpectSamePoint(p, Sta1);

    // A line that ends inside the northing column has no easting.
    EXPECT_FALSE(ParsePoint(p, "PT1            100.5", fixed));

    // Text delimiters are not removed; I skips one column.
    CrdFileFormat narrow = Layout("PINE", "", "\"");
    // With these widths the line divides into the id "A" with its quotes (3 characters), x skipped
    // by I, 12.5 as the northing, and " 7.0" as the easting, whose blank is trimmed.
    narrow.Pwidth = 3;
    narrow.Nwidth = 4;
    narrow.Ewidth = 4;
    ASSERT_TRUE(ParsePoint(p, "\"A\"x12.5 7.0", narrow));
    ExpectSamePoint(p, PointWithoutElevation("\"A\"", 12.5, 7.0, ""));

    // An empty id column fails.
    EXPECT_FALSE(ParsePoint(p, "            100 200", fixed));
}

TEST(ParsePoint, WidthsFromAnEditedStoreStayInBounds)
{
    CrdFileFormat fixed = Layout("PNE", "");
    fixed.Pwidth = -5; // taken as 0: nothing is read, the id is empty
    SurveyPoint p;
    EXPECT_FALSE(ParsePoint(p, "A 1 2", fixed));
    fixed.Pwidth = 2;
    fixed.Nwidth = 1 << 30; // taken as 255
    fixed.Ewidth = 5;
    // The northing column is the 254 blanks and the 1, which makes 255 characters, and the easting
    // is the five after it. If the huge width were used as given, the northing would swallow the
    // easting and the line would be refused.
    std::string line = "A " + std::string(254, ' ') + "1" + "    2";
    ASSERT_TRUE(ParsePoint(p, line, fixed));
    EXPECT_DOUBLE_EQ(p.northing, 1.0);
    EXPECT_DOUBLE_EQ(p.easting, 2.0);
}

struct FormatRow {
    SurveyPoint point;
    CrdFileFormat format;
    std::string line;
    const char* why;
};

TEST(FormatPoint, WritesLines)
{
    CrdFileFormat reordered = Layout("NEZPDI");
    reordered.NEprec = 4;
    CrdFileFormat spaceQuoted = Layout("PNEZD", " ", "'", "NULL");
    spaceQuoted.NEprec = 3;
    spaceQuoted.Zprec = 2;
    CrdFileFormat whole = Layout();
    whole.NEprec = 0;
    // In fixed width the zeros stay, so an elevation of 0 prints as 0.000000000 and fills its
    // column; in delimited layouts the same value prints as 0.
    const CrdFileFormat fixed = Layout("PNEZD", "");
    CrdFileFormat fixedNull = Layout("PZI", "", "", "NULL");
    fixedNull.Pwidth = 2;
    fixedNull.Zwidth = 6;
    // -0.0001 rounds to -0.000 at three decimals, and removing the zeros and the point leaves
    // "-0".
    CrdFileFormat roundDown = Layout("PN");
    roundDown.NEprec = 3;
    // Numbers are rounded to the precision first and lose their trailing zeros afterwards:
    // 12345.987654321 at four decimals gives 12345.9877. Zeros are removed only after a decimal
    // point, so 12300 written without decimals stays 12300 and does not shrink to 123.
    const FormatRow rows[] = {
        {Sta1, Layout(), "STA1,12345.987654321,15432.123456789,0,PK NAIL", "sample point"},
        {Irs, Layout(), "IRS,5234.873445675,6436.345634567,,PLS1234", "absent elevation as an empty field"},
        {Sta1, reordered, "12345.9877,15432.1235,0,STA1,PK NAIL,", "reordered, rounded, I writes an empty field"},
        {Sta1, fixed,
         "STA1        " " 12345.987654321" " 15432.123456789" " 0.000000000" "PK NAIL             ",
         "fixed width: padded texts, right-aligned numbers, all decimals"},
        {Irs, fixed, "IRS         " "  5234.873445675" "  6436.345634567" "            " "PLS1234             ",
         "fixed width absent elevation"},
        {Sta1, spaceQuoted, "'STA1' 12345.988 15432.123 0 'PK NAIL'", "space, quotes, zeros stripped"},
        {Irs, spaceQuoted, "'IRS' 5234.873 6436.346 NULL 'PLS1234'", "null text"},
        {Sta1, whole, "STA1,12346,15432,0,PK NAIL", "no decimals: no point, rounded"},
        {Point("B", 12300, 5, 0, ""), whole, "B,12300,5,0,", "zeros before no point are kept"},
        {Point("1", 0, 0, 0, ""), Layout("PNEQD"), "1,0,0,,", "an unknown letter writes an empty field"},
        {PointWithoutElevation("1", 0, 0, ""), Layout(), "1,0,0,,", "every field written in full"},
        {PointWithoutElevation("A,B", 1, 2, "x\"y"), Layout(), "A,B,1,2,,x\"y", "nothing escaped"},
        {PointWithoutElevation("LONGERTHAN", 1, 2, ""), fixedNull, "LONGERTHAN  NULL ", "never cut, null right-aligned"},
        {PointWithoutElevation("A", -0.0001, 0, ""), roundDown, "A,-0", "a negative that rounds to zero keeps its sign"},
        {Point("A", 1, 2, 3, ""), Layout("PNEZD", ";|"), "A;|1;|2;|3;|", "the whole delimiter text between fields"},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(FormatPoint(row.point, row.format), row.line);
    }
}

TEST(FormatPoint, PrecisionsAndWidthsFromAnEditedStoreAreClamped)
{
    // The limits seen here are 0 to 255 for widths and 0 to 17 for precisions. The negative id
    // width counts as 0, so "A" gets no padding.
    CrdFileFormat f = Layout("PN", "");
    f.Pwidth = -4;
    f.Nwidth = 100000;
    f.NEprec = 40;
    std::string line = FormatPoint(PointWithoutElevation("A", 0.5, 0, ""), f);
    // Width 255 and 17 decimals: "0." and 17 digits, padded on the left.
    EXPECT_EQ(line, "A" + std::string(255 - 19, ' ') + "0.50000000000000000");

    // A negative precision counts as 0, so 2.7 is rounded to 3 and printed without a point.
    f.NEprec = -3;
    f.Nwidth = -1;
    EXPECT_EQ(FormatPoint(PointWithoutElevation("A", 2.7, 0, ""), f), "A3");

    // The largest double at the top precision prints whole, not cut off.
    f.NEprec = 17;
    line = FormatPoint(PointWithoutElevation("A", 1.7976931348623157e308, 0, ""), f);
    // The id, 309 digits before the point, the point and 17 decimals make 328 characters, more
    // than the width limit of 255. That limit applies to padding and does not shorten a number.
    EXPECT_EQ(line.size(), 1u + 309 + 1 + 17);
    EXPECT_EQ(line.substr(1, 6), "179769");
}

TEST(FormatPoint, RoundTripsThroughParsePoint)
{
    // None of these values has more than nine decimals, so writing them at the default precision
    // loses nothing. The comma in "IRON PIN, SET" survives in the default layout only because the
    // description comes last there and takes the rest of the line.
    const SurveyPoint points[] = {
        Sta1,
        Irs,
        Point("P-17", -123.25, 0.000001, -4.5, "IRON PIN, SET"),
        PointWithoutElevation("X", 1e5, -2e4, ""),
    };
    struct Layouts {
        CrdFileFormat format;
        const char* why;
    };
    CrdFileFormat spaceQuoted = Layout("PNEZD", " ", "\"", "NULL");
    // The description comes first here, so its comma needs the quotes. An absent elevation is
    // written as -999 and comes back as absent, not as the number, because the reader matches it
    // against the null text.
    CrdFileFormat commaQuoted = Layout("DPZEN", ",", "'", "-999");
    CrdFileFormat fixed = Layout("PNEZD", "");
    fixed.Dwidth = 30;
    const Layouts layouts[] = {
        {Layout(), "default"},
        {spaceQuoted, "space delimited, quoted"},
        {commaQuoted, "comma, quoted, reordered, null text"},
        {fixed, "fixed width"},
    };
    for (const Layouts& layout : layouts) {
        for (const SurveyPoint& point : points) {
            SCOPED_TRACE(std::string(layout.why) + ": " + point.pointId);
            std::string line = FormatPoint(point, layout.format);
            SurveyPoint back;
            ASSERT_TRUE(ParsePoint(back, line, layout.format)) << line;
            ExpectSamePoint(back, point);
        }
    }

    // In the default layout a line in its own form comes back unchanged.
    struct Canonical {
        const char* line;
        const char* written;
    };
    // The last two lines are not in their own form and come back rewritten: 2e-9 becomes
    // 0.000000002, since exponents are not written, and 100.50000 loses its spare zeros.
    const Canonical lines[] = {
        {"STA1,12345.987654321,15432.123456789,0,PK NAIL", "STA1,12345.987654321,15432.123456789,0,PK NAIL"},
        {"IRS,5234.873445675,6436.345634567,,PLS1234", "IRS,5234.873445675,6436.345634567,,PLS1234"},
        {"A,-1.5,2e-9,,desc, with comma", "A,-1.5,0.000000002,,desc, with comma"},
        {"P1,100.50000,200,5.000,x", "P1,100.5,200,5,x"},
    };
    for (const Canonical& row : lines) {
        SCOPED_TRACE(row.line);
        SurveyPoint p;
        ASSERT_TRUE(ParsePoint(p, row.line, Layout()));
        EXPECT_EQ(FormatPoint(p, Layout()), row.written);
    }
}

TEST(TextRoutines, TrimAndStrip)
{
    struct Row {
        const char* in;
        const char* trimmed;
        const char* stripped;
    };
    // Trimming takes away spaces, tabs, carriage returns and line feeds at both ends, but not \v
    // or \f. Stripping acts only behind a decimal point and removes the point too when nothing is
    // left after it, so "7." becomes "7" and "12300" is untouched.
    const Row rows[] = {
        {"", "", ""},
        {" \t\r\n", "", " \t\r\n"},
        {" \tA b\r\n", "A b", " \tA b\r\n"},
        {"12300", "12300", "12300"},
        {"100.500", "100.500", "100.5"},
        {"0.000000000", "0.000000000", "0"},
        {"-0.000", "-0.000", "-0"},
        {"7.", "7.", "7"},
        {"\v1\f", "\v1\f", "\v1\f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        std::string t = row.in;
        TrimWhitespace(t);
        EXPECT_EQ(t, row.trimmed);
        std::string s = row.in;
        StripTrailingZeros(s);
        EXPECT_EQ(s, row.stripped);
    }
}

TEST(ParsePoint, ReadsTheNewerLayouts)
{
    // A tab ends a field here, and two in a row enclose an empty one. The space layout differs:
    // there a run of spaces counts as a single delimiter.
    const CrdFileFormat tab = Layout("PNEZD", "\t");
    const CrdFileFormat semicolon = Layout("PNEZD", ";");
    const CrdFileFormat bar = Layout("PNEZD", "|");
    const CrdFileFormat skipField = Layout("PXNE");
    const CrdFileFormat skipQuoted = Layout("PXNE", ",", "\"");
    const CrdFileFormat skipFirst = Layout("XPNE");
    CrdFileFormat optional = Layout("PNEZD", ",", "\"");
    // Quotes may now enclose a field, numbers included, but need not. A quote counts as an opening
    // one only at the start of a field, after blanks; in x"A" it is plain text. Inside quotes, two
    // together stand for one.
    optional.OptionalQuotes = true;
    CrdFileFormat optionalSpace = Layout("PNEZD", " ", "'");
    optionalSpace.OptionalQuotes = true;
    // With numbering on, an order without P is readable and the id is left empty for the list to
    // fill in. Without numbering, the same order NEZ is refused for lack of an id.
    CrdFileFormat numbered = Layout("NEZ");
    numbered.NumberFrom = 7;
    const SurveyPoint none;
    const ParseRow rows[] = {
        {tab, "A\t1\t2\t\tdesc", true, PointWithoutElevation("A", 1, 2, "desc"), "two tabs hold an empty field"},
        {tab, " A\t 1 \t2", true, PointWithoutElevation("A", 1, 2, ""), "spaces stay blanks around tab fields"},
        {tab, "A 1 2", false, none, "a space is no delimiter of a tab layout"},
        {tab, "A\t1\t2\t3\tPOST\tLINE", true, Point("A", 1, 2, 3, "POST\tLINE"), "a final description keeps its tabs"},
        {semicolon, "A;1;2;;d", true, PointWithoutElevation("A", 1, 2, "d"), "semicolons"},
        {semicolon, "A;1,5;2", false, none, "a comma is no decimal point"},
        {bar, "A|1|2|3|d", true, Point("A", 1, 2, 3, "d"), "any one character"},
        {skipField, "A,junk text,1,2", true, PointWithoutElevation("A", 1, 2, ""), "X passes over a whole field"},
        {skipField, "A,,1,2", true, PointWithoutElevation("A", 1, 2, ""), "X passes over an empty field"},
        {skipField, "A,junk", false, none, "X at the end of the line: no northing"},
        {skipQuoted, "\"A\",\"x,y\",1,2", true, PointWithoutElevation("A", 1, 2, ""), "X passes over a quoted delimiter"},
        {skipFirst, "PNT,A,1,2", true, PointWithoutElevation("A", 1, 2, ""), "X before the id"},
        {Layout("PNEX"), "A,1,2,zzz", true, PointWithoutElevation("A", 1, 2, ""), "a final X"},
        {optional, "A,1,2,3,d", true, Point("A", 1, 2, 3, "d"), "unquoted fields read as they stand"},
        {optional, "\"A 1\",1,2,3,\"d,e\"", true, Point("A 1", 1, 2, 3, "d,e"), "quoted fields keep their delimiters"},
        {optional, " \"A\" , 1 ,2", true, PointWithoutElevation("A", 1, 2, ""), "blanks around a quoted field"},
        {optional, "\"A\",\"5000.5\",\"2000\",,x", true, PointWithoutElevation("A", 5000.5, 2000, "x"), "quoted numbers"},
        {optional, "\"P\"\"1\",1,2,,\"12\"\" OAK\"", true, PointWithoutElevation("P\"1", 1, 2, "12\" OAK"),
         "a doubled quote inside quotes is one"},
        {optional, "\"\",1,2", false, none, "a quoted empty id"},
        {optional, "\"A,1,2", false, none, "no closing quote"},
        {optional, "x\"A\",1,2", true, PointWithoutElevation("x\"A\"", 1, 2, ""), "a quote inside a field is text"},
        {optionalSpace, "'A 1' 1 2 3 'it''s'", true, Point("A 1", 1, 2, 3, "it's"), "space, apostrophes"},
        {numbered, "1,2,3", true, Point("", 1, 2, 3, ""), "numbered: read without an id, which the list gives"},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(std::string(row.why) + ": " + row.line);
        SurveyPoint p = Sta1;
        bool ok = ParsePoint(p, row.line, row.format);
        ASSERT_EQ(ok, row.ok);
        if (!ok) {
            ExpectReset(p);
            continue;
        }
        // These values are compared exactly, without the small tolerance that ExpectSamePoint
        // allows.
        EXPECT_EQ(p.pointId, row.expected.pointId);
        EXPECT_EQ(p.northing, row.expected.northing);
        EXPECT_EQ(p.easting, row.expected.easting);
        EXPECT_EQ(p.description, row.expected.description);
        EXPECT_EQ(p.hasElevation, row.expected.hasElevation);
        EXPECT_EQ(p.elevation, row.expected.elevation);
    }
}

TEST(ReadPoint, SaysWhichFieldWhatItHeldAndWhatWasExpected)
{
    struct Row {
        CrdFileFormat format;
        std::string line;
        std::string reason;
    };
    CrdFileFormat dash = Layout("PNEZD", ",", "", "-");
    CrdFileFormat fixed = Layout("PNEZD", "");
    CrdFileFormat optional = Layout("PNEZD", ",", "\"");
    optional.OptionalQuotes = true;
    const std::string longText(50, 'x');
    // A field that is missing is told apart from one that is empty: "A,1" has two fields and no
    // easting, while the closing comma of "A,1," opens a third, empty one. Spaces at the end of a
    // space-delimited line open nothing. Quoted text is cut to 40 characters plus "...", and a
    // control character such as escape appears as "?". In fixed width the easting begins at column
    // 12 + 16 + 1 = 29.
    const Row rows[] = {
        {Layout(), "", "empty line"},
        {Layout(), "  \t ", "the line holds only blanks"},
        {Layout(), ",1,2", "empty point id"},
        {Layout(), "A", "no northing: the line has 1 field"},
        {Layout(), "A,1", "no easting: the line has 2 fields"},
        {Layout(), "A,1,", "empty easting"},
        {Layout(), "A,1,  ", "empty easting"},
        {Layout(), "A,,2", "empty northing"},
        {Layout(), "A,N_GNSS,2", "northing: \"N_GNSS\" is not a number"},
        {Layout(), "A,1,2x,3", "easting: \"2x\" is not a number"},
        {Layout(), "A,1,2,NULL", "elevation: \"NULL\" is not a number"},
        {dash, "A,1,2,x", "elevation: \"x\" is neither a number nor \"-\""},
        {Layout(), "A," + longText, "northing: \"" + std::string(40, 'x') + "...\" is not a number"},
        {Layout(), "A,1\x1b[2J,2", "northing: \"1?[2J\" is not a number"},
        {Layout("PNEZD", " "), "A  1  ", "no easting: the line has 2 fields"},
        {Layout("PNEZD", "\t"), "A\t1\t\t3", "empty easting"},
        {Layout("PNEZD", ",", "'"), "A,1,2,3,d", "point id: \"A,1,2,3,d\" has no opening '"},
        {Layout("PNEZD", ",", "'"), "'A,1,2,3", "point id: \"'A,1,2,3\" has no closing '"},
        {Layout("PDNE", ",", "'"), "'A','d,1,2", "description: \"'d,1,2\" has no closing '"},
        {optional, "\"A\",1,\"2", "easting: \"\"2\" has no closing \""},
        {Layout("NEZ"), "1,2,3", "no point id: the order has no P"},
        {Layout("PEZ"), "A,1,2", "no northing: the order has no N"},
        {fixed, "PT1            100.5", "no easting: the line has 20 characters, the easting begins at column 29"},
        {fixed, "PT1         abc", "northing: \"abc\" is not a number (columns 13-28)"},
        {fixed, "            100 200", "empty point id"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        SurveyPoint p;
        PointReason reason;
        ASSERT_FALSE(ReadPoint(p, row.line, row.format, reason));
        // The text needs the layout as well as the reason, because it names the null text, the
        // quote character or the columns that were expected.
        EXPECT_EQ(PointReasonText(reason, row.format), row.reason);
        // The plain reading refuses the same lines.
        EXPECT_FALSE(ParsePoint(p, row.line, row.format));
    }

    // A line that reads leaves the reason alone.
    SurveyPoint p;
    PointReason reason;
    // Set to a fault beforehand, so the check shows that a successful read does not write to the
    // reason. A caller must therefore go by the return value, not by the reason.
    reason.fault = PointFault::EmptyLine;
    EXPECT_TRUE(ReadPoint(p, "A,1,2", Layout(), reason));
    EXPECT_EQ(reason.fault, PointFault::EmptyLine);
    // The fields of the reason, for a form that marks the field.
    EXPECT_FALSE(ReadPoint(p, "A,1,east", Layout(), reason));
    EXPECT_EQ(reason.fault, PointFault::NotANumber);
    EXPECT_EQ(reason.field, 'E');
    EXPECT_EQ(reason.held, "east");
}

// An empty text means that the layout can be used. Two combinations must be refused: X with
// fixed-width columns, and numbering together with an order that already reads an id.
TEST(LayoutProblem, RefusesWhatCannotReadAFile)
{
    CrdFileFormat fixedSkip = Layout("PXNE", "");
    CrdFileFormat numberedWithId = Layout("PNE");
    numberedWithId.NumberFrom = 1;
    CrdFileFormat numbered = Layout("NEZ");
    // Numbering may start at 0, so this value must not be taken to mean that numbering is off.
    numbered.NumberFrom = 0;
    EXPECT_EQ(LayoutProblem(Layout()), "");
    EXPECT_EQ(LayoutProblem(Layout("PXNE")), "");
    EXPECT_EQ(LayoutProblem(numbered), "");
    EXPECT_NE(LayoutProblem(fixedSkip).find("fixed-width"), std::string::npos);
    EXPECT_NE(LayoutProblem(numberedWithId).find("P"), std::string::npos);
}

TEST(FormatPoint, KeepsZerosAndLineEndsWhenAsked)
{
    CrdFileFormat keep = Layout();
    keep.KeepZeros = true;
    keep.NEprec = 3;
    keep.Zprec = 2;
    // Copied after `keep` is filled in, so it also keeps zeros and writes elevations with two
    // decimals. That is why its row shows 5000 and 2000 without a point but 100.00 with one.
    CrdFileFormat keepNone = keep;
    keepNone.NEprec = 0;
    // Fixed width keeps its zeros without the flag, so setting it must change nothing: "A " in two
    // columns, then 1.50 set to the right in eight.
    CrdFileFormat fixedKeep = Layout("PN", "");
    fixedKeep.KeepZeros = true;
    fixedKeep.Pwidth = 2;
    fixedKeep.Nwidth = 8;
    fixedKeep.NEprec = 2;
    const FormatRow rows[] = {
        {Point("A", 5000, 2000.5, 100, "x"), keep, "A,5000.000,2000.500,100.00,x", "every decimal kept"},
        {PointWithoutElevation("A", -0.0001, 0, ""), keep, "A,-0.000,0.000,,", "zero keeps its decimals"},
        {Point("A", 5000, 2000.25, 100, ""), keepNone, "A,5000,2000,100.00,", "no decimals: no point"},
        {Point("A", 1.5, 0, 0, ""), fixedKeep, "A     1.50", "fixed width is unchanged"},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(FormatPoint(row.point, row.format), row.line);
    }
}

TEST(FormatPoint, OptionalQuotesAreDoubledInsideAndReadBack)
{
    CrdFileFormat optional = Layout("PNEZD", ",", "\"");
    optional.OptionalQuotes = true;
    const SurveyPoint inches = PointWithoutElevation("P\"1", 1, 2, "12\" OAK, LEANING");
    const std::string line = FormatPoint(inches, optional);
    // Each quote inside a text is doubled so the reader does not take it for the closing one: P"1
    // becomes "P""1". The numbers and the empty elevation are written bare.
    EXPECT_EQ(line, "\"P\"\"1\",1,2,,\"12\"\" OAK, LEANING\"");
    SurveyPoint back;
    ASSERT_TRUE(ParsePoint(back, line, optional));
    ExpectSamePoint(back, inches);
    // Without optional quotes nothing is doubled, as before.
    EXPECT_EQ(FormatPoint(inches, Layout("PNEZD", ",", "\"")), "\"P\"1\",1,2,,\"12\" OAK, LEANING\"");
}

// Large coordinates at nine decimals printed the binary value's own digits
// (9102352.781 as 9102352.780999999); the shortest exact text is written now.
TEST(FormatPoint, NumbersCarryNoBinaryNoise)
{
    CrdFileFormat three = Layout();
    three.NEprec = 3;
    // These numbers take 17 or 18 characters at nine decimals, more than their columns of 16 and
    // 12. They are written whole and touch each other, with no blank between the fields.
    const CrdFileFormat fixed = Layout("PNEZ", "");
    // 1.0005 has no exact double; the nearest lies slightly below it, so three decimals give
    // 1.000, which is stripped to 1. Rounding has to start from the stored value, not from the
    // short text, or the result would be 1.001.
    const FormatRow rows[] = {
        {Point("M", 9102352.781, 500000.125, 1234567.89, ""), Layout(), "M,9102352.781,500000.125,1234567.89,",
         "a southern UTM northing"},
        {PointWithoutElevation("M", 16777216.1, 123456789.123, ""), Layout(), "M,16777216.1,123456789.123,,",
         "past 2^24 and 2^26"},
        {PointWithoutElevation("M", 9102352.7812345, 1.0005, ""), three, "M,9102352.781,1,,",
         "more decimals than the precision: rounded as before (1.0005 is just below one half)"},
        {Point("M", 9102352.781, 16777216.1, 8388608.5, ""), fixed,
         "M           9102352.781000000" "16777216.100000000" "8388608.500000000",
         "fixed width: padded with zeros to the precision"},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(FormatPoint(row.point, row.format), row.line);
    }

    // Any coordinate given with three decimals comes back as it was given,
    // and reads back as the same number.
    std::uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The remainder stays below 10^11, so the coordinate has at most eight digits before the
        // point and three after it. A double tells apart decimal numbers of up to 15 digits, so
        // eleven must always come back as given.
        const std::uint64_t thousandths = (state >> 20) % 100000000000ULL; // up to 10^8 m
        char given[40];
        std::snprintf(given, sizeof given, "%llu.%03llu", static_cast<unsigned long long>(thousandths / 1000),
                      static_cast<unsigned long long>(thousandths % 1000));
        SurveyPoint p;
        ASSERT_TRUE(ParsePoint(p, std::string("A,") + given + ",0", Layout()));
        std::string expected = given;
        // The writer drops trailing zeros, so the given text has to lose them too: 5.500 is
        // expected as 5.5, and 7.000 as 7.
        StripTrailingZeros(expected);
        std::string line = FormatPoint(p, Layout());
        ASSERT_EQ(line, "A," + expected + ",0,,") << given;
        SurveyPoint back;
        ASSERT_TRUE(ParsePoint(back, line, Layout()));
        ASSERT_EQ(back.northing, p.northing);
    }
}

// The plainest layouts (one delimiter that is not a blank, no text
// delimiters, only P, N, E, Z, D and X) are scanned a shorter way; they must
// read every line as the full scan does, which a second delimiter that no
// line holds makes them take: the same point, or the same reason.
TEST(ParsePoint, ThePlainLayoutsReadAsTheFullScanReads)
{
    // The fixed seed makes the same build draw the same lines on each run, so a failure can be
    // repeated. The layout and the line are printed with it.
    std::mt19937 random(5);
    // The comma is listed three times so that it is drawn more often and the raw lines fall into
    // several fields.
    const char alphabet[] = ",,,;  \t\r1.5-e9PA";
    int read = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string order;
        // One to seven letters are drawn with repeats, so some orders lack P, N or E and others
        // name a letter twice. Both scans have to agree on those too.
        for (int n = 1 + static_cast<int>(random() % 7); n > 0; --n)
            order += "PNEZDX"[random() % 6];
        const char* const delimiter = random() % 2 ? "," : ";";
        std::string line;
        if (random() % 4 == 0) {
            // `sizeof alphabet` counts the closing zero byte of the literal; the -1 keeps it from
            // being drawn.
            for (int n = static_cast<int>(random() % 24); n > 0; --n)
                line += alphabet[random() % (sizeof alphabet - 1)];
        } else {
            // Fields, some of them numbers, blanks around some.
            const char* const fields[] = {"", "1.5", "-9", "P1", "A", "9", "1e9", "5.", ".5", "x y", "12.250"};
            for (int n = static_cast<int>(random() % 8); n > 0; --n) {
                line += std::string(random() % 3 == 0 ? random() % 3 : 0, random() % 2 ? ' ' : '\t');
                line += fields[random() % (sizeof fields / sizeof fields[0])];
                line += std::string(random() % 4 == 0 ? 1 : 0, ' ');
                // A delimiter goes between fields, not after the last. About one in ten is a comma
                // whatever the layout, so semicolon layouts also meet commas that are plain text
                // to them.
                if (n > 1)
                    line += random() % 10 ? delimiter : ",";
            }
        }
        // A third of the layouts use 9 as the null text. It is also one of the fields drawn above,
        // so elevations do match it now and then.
        CrdFileFormat plain = Layout(order.c_str(), delimiter, "", random() % 3 ? "" : "9");
        CrdFileFormat full = plain;
        full.DataDelim += '\x01';
        SurveyPoint a;
        SurveyPoint b;
        PointReason whyA;
        PointReason whyB;
        const bool okA = ReadPoint(a, line, plain, whyA);
        const bool okB = ReadPoint(b, line, full, whyB);
        ASSERT_EQ(okA, okB) << "order " << order << ", line \"" << line << "\"";
        read += okA;
        if (okA) {
            EXPECT_EQ(a.pointId, b.pointId);
            EXPECT_EQ(a.northing, b.northing);
            EXPECT_EQ(a.easting, b.easting);
            EXPECT_EQ(a.hasElevation, b.hasElevation);
            EXPECT_EQ(a.elevation, b.elevation);
            EXPECT_EQ(a.description, b.description);
        } else {
            // The reasons are compared as text, each made with its own layout, which covers the
            // field, what it held and the count of fields together.
            ASSERT_EQ(PointReasonText(whyA, plain), PointReasonText(whyB, full))
                << "order " << order << ", line \"" << line << "\"";
        }
    }
    // Makes sure that enough of the drawn lines were read as points; if nearly all were refused,
    // the loop would compare little more than reasons.
    EXPECT_GT(read, 1000);
}

} // namespace
