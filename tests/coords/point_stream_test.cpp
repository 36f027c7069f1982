// The readings of many lines in blocks on threads against the reading of a
// list, which they stand in for: the same points, messages, results,
// reports and output, whatever the blocks are (a few bytes make the lines
// of one reading fall into many blocks, worked on by several threads).
#include "coords/Cogo.h"
#include "coords/CrdCommands.h"
#include "coords/PointStream.h"
#include "coords/PointTable.h"

#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Collects what the writers put out in memory, in the order it arrives, so that it can be compared
// with the text PointsToText returns.
class StringSink final : public TextSink {
public:
    using TextSink::Append;
    // The using above is needed because this override would otherwise hide any other Append of the
    // base from calls on a StringSink.
    void Append(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

// What one reading shows to its caller, gathered so that two ways of reading can be compared by
// one EXPECT_EQ. The output stays empty when the result is not 0.
struct Outcome {
    int result = 0;
    Texts messages;
    std::vector<std::pair<int, std::string>> skipped;
    int headerFrom = 0;
    int headerTo = 0;
    std::string output;
};

// A field added to Outcome must be added here as well, or the tests pass over a difference in it.
bool operator==(const Outcome& a, const Outcome& b)
{
    return a.result == b.result && a.messages == b.messages && a.skipped == b.skipped && a.headerFrom == b.headerFrom
           && a.headerTo == b.headerTo && a.output == b.output;
}

// GoogleTest finds this operator because it stands in the namespace of Outcome, and prints both
// sides with it when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "result " << o.result << ", header " << o.headerFrom << "-" << o.headerTo << "\n";
    for (const auto& m : o.messages)
        out << "message: " << m << "\n";
    for (const auto& s : o.skipped)
        out << "skipped " << s.first << ": " << s.second << "\n";
    return out << "output:\n" << o.output;
}

// Takes the messages and empties the recorder, which the readings of a test share: without Clear
// the next outcome would also hold the messages of this one. The result and the output are left to
// the caller.
void Keep(Outcome& o, const PointReadReport& report, MessageRecorder& recorder)
{
    o.messages = recorder.Texts();
    recorder.Clear();
    for (const SkippedLine& s : report.skipped)
        o.skipped.emplace_back(s.line, s.reason);
    o.headerFrom = report.headerFrom;
    o.headerTo = report.headerTo;
}

// As the command line read before: the whole list, then its text.
Outcome ByList(const std::string& text, const CrdFileFormat& from, const PointReadOptions& options,
               const CrdFileFormat& to, MessageRecorder& recorder)
{
    Outcome o;
    CCrdEngine engine;
    PointReadReport report;
    {
        // ReadPointListFromText has no format parameter, so the layout is set on the engine. The
        // inner block ends the life of this object before PointsToText writes in the other format.
        ScopedCrdFormat scoped(engine, from);
        o.result = ReadPointListFromText(engine, text, options, report);
    }
    Keep(o, report, recorder);
    if (o.result == 0)
        o.output = PointsToText(engine, to);
    return o;
}

// Two steps: all blocks are read into a table, then the table is written. The block size decides
// how the text is cut and must not show in the outcome.
Outcome ByTable(const std::string& text, std::size_t blockSize, const CrdFileFormat& from,
                const PointReadOptions& options, const CrdFileFormat& to, MessageRecorder& recorder)
{
    Outcome o;
    PointTable table;
    PointReadReport report;
    TextBlocks blocks(text, TextBlocks::Rule::AsFile, blockSize);
    o.result = ReadPointTable(table, blocks, from, options, report);
    Keep(o, report, recorder);
    if (o.result == 0) {
        StringSink sink;
        WritePointTable(table, nullptr, to, sink);
        o.output = sink.text;
    }
    return o;
}

// One step: the same call reads the blocks and writes to the sink. Whatever the sink holds after a
// failed reading is not compared, since ByList gives no output then either.
Outcome ByConversion(const std::string& text, std::size_t blockSize, const CrdFileFormat& from,
                     const PointReadOptions& options, const CrdFileFormat& to, MessageRecorder& recorder)
{
    Outcome o;
    PointReadReport report;
    TextBlocks blocks(text, TextBlocks::Rule::AsFile, blockSize);
    StringSink sink;
    bool written = false;
    o.result = ConvertPointLines(blocks, from, options, report, to, sink, [&] { written = true; });
    Keep(o, report, recorder);
    EXPECT_EQ(written, o.result == 0) << "told that all was written only after a reading that went well";
    if (o.result == 0)
        o.output = sink.text;
    return o;
}

// One text with its layout and options. No expected outcome is stored, because the list's reading
// of the same text supplies it; the description in why only labels a failure.
struct Case {
    const char* why;
    std::string text;
    CrdFileFormat from;
    PointReadOptions options;
};

// Sets the fields the cases vary; the others, such as precisions and line end, keep the defaults
// of CrdFileFormat.
CrdFileFormat Layout(const char* order, const char* delimiter, const char* quote = "", bool optional = false)
{
    CrdFileFormat f;
    f.Order = order;
    f.DataDelim = delimiter;
    f.StringDelim = quote;
    f.OptionalQuotes = optional;
    return f;
}

PointReadOptions Options(int skip, bool keepGoing, HeaderHint hint = HeaderHint::CommandLine)
{
    PointReadOptions o;
    o.skipLines = skip;
    o.keepGoing = keepGoing;
    o.hint = hint;
    return o;
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<Case> Cases()
{
    // For i = 1 the line is P1,1001.5000,7.25,1.0,CP and for i = 0 it is P0,1000.5000,0.25,, with
    // neither elevation nor description. Ids start again after P149, so 400 lines repeat them, and
    // the empty lines put in now and then make line numbers run ahead of the places of the points.
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "P" + std::to_string(i % 150) + "," + std::to_string(1000 + i) + ".5000," + std::to_string(i * 7) +
                ".25" + (i % 9 == 0 ? ",," : "," + std::to_string(i % 13) + ".0,") + (i % 4 ? "CP" : "") + "\r\n" +
                (i % 37 == 0 ? "\r\n" : "");
    const CrdFileFormat plain;
    // The bad lines fail in different ways: "P1,2" has too few fields, "X,,1" an empty northing
    // and "Y,1,2,q" an elevation that is no number. Standing between two copies of the long text,
    // they have good lines before and after them.
    std::vector<Case> cases = {
        {"repeated ids, empty lines, numbers rewritten", many, plain, Options(0, false)},
        {"a bad line stops the reading", many + "P1,2\r\n" + many, plain, Options(0, false)},
        {"with keep going every bad line is listed", many + "X,,1\r\nY,1,2,q\r\n" + many, plain, Options(0, true)},
        {"a header before the first point", "Point,N,E,Z,D\r\nunits: m\r\n" + many, plain, Options(0, false)},
        {"a header, skipped lines and keep going", "a\r\nb\r\nPoint,N,E\r\n" + many, plain, Options(2, true)},
        {"header lines skipped", "Point,N,E,Z,D\r\nx\r\n" + many, plain, Options(2, false)},
        {"more bad lines first than a header has", Repeated("h\r\n", 25) + many, plain, Options(0, false)},
        {"a header of twenty lines", Repeated("h\r\n", 20) + many, plain, Options(0, false)},
        {"lines that end in carriage returns", "A,1,2\rB,3,4,5,d\r\rC,5,6\r", plain, Options(0, false)},
        {"a byte-order mark and no line end at the end", "\xEF\xBB\xBF" "A,1,2\nB,3,4", plain, Options(0, false)},
        {"blanks around fields, a final field of delimiters", "  A , 1 ,2 , , d,e,f  \nB,1,2,,", plain,
         Options(0, false)},
        {"optional quotes with doubled ones", "\"A,1\",1,2,3,\"12\"\" OAK\"\n\"B\"\"\",3,4,,x\n", Layout("PNEZD", ",", "\"", true),
         Options(0, false)},
        {"semicolons and a passed-over field", "A;x;1;2;3;d\nB;;4;5;;e\n", Layout("PXNEZD", ";"), Options(0, false)},
        {"space delimited", "A  1   2 3  hello world\nB 4 5\n", Layout("PNEZD", " "), Options(0, false)},
        {"an ignored column", "A,,1,2,3,d\nB,X,1,2,3,d\n", Layout("PINEZD", ","), Options(0, true)},
        {"a number that is no plain decimal", "A,1e3,-2.5E-1,+.5,d\nB,0x10,1,2\n", plain, Options(0, true)},
        {"a bad line far into a long file", many + many + many + "BAD\r\n", plain, Options(0, false)},
    };
    CrdFileFormat fixed;
    fixed.DataDelim = "";
    // SHORT has no room for any number. Keep going is on so that the good line before it still
    // reaches the output.
    cases.push_back({"fixed width", "STA1          12345.987654321 15432.123456789 0.000000000PK NAIL\nSHORT\n", fixed,
                     Options(0, true)});
    return cases;
}

// GoogleTest makes a new fixture for each test, so messages left in the recorder by one test do
// not reach the next.
class PointStreamTest : public ::testing::Test {
protected:
    MessageRecorder recorder;
};

// The list reads a case once for each output format; both block readers must then match that one
// outcome at four block sizes.
TEST_F(PointStreamTest, BlocksReadAsTheListReads)
{
    CrdFileFormat fixedOut;
    fixedOut.DataDelim = "";
    // Northing and easting get another precision than the elevation, so that a mix-up of the two
    // would show.
    CrdFileFormat nezpd = Layout("NEZPD", ",");
    nezpd.NEprec = 4;
    nezpd.Zprec = 2;
    CrdFileFormat quoted = Layout("PDNEZ", " ", "'", true);
    quoted.NullElevStrg = "NULL";
    quoted.KeepZeros = true;
    quoted.LineEnd = "\n";
    const CrdFileFormat outputs[] = {CrdFileFormat(), fixedOut, nezpd, quoted};
    for (const Case& c : Cases()) {
        for (const CrdFileFormat& to : outputs) {
            const Outcome expected = ByList(c.text, c.from, c.options, to, recorder);
            // A line such as P1,1001.5000,7.25,1.0,CP takes 26 bytes with its line end: sizes 1
            // and 23 are less than one such line, while 200 has room for several.
            for (std::size_t blockSize : {std::size_t{0}, std::size_t{1}, std::size_t{23}, std::size_t{200}}) {
                SCOPED_TRACE(std::string(c.why) + ", blocks of " + std::to_string(blockSize) + ", out " + to.Order);
                EXPECT_EQ(ByTable(c.text, blockSize, c.from, c.options, to, recorder), expected);
                EXPECT_EQ(ByConversion(c.text, blockSize, c.from, c.options, to, recorder), expected);
            }
        }
    }
}

// Lines of every shape a conversion reads (numbers whose digits settle
// what is written and numbers whose values must, blanks and empty fields,
// missing and surplus ones, the null text), in several layouts, converted
// and written under several others: as the list reads and writes them.
TEST_F(PointStreamTest, RandomLinesConvertAsTheListReadsAndWrites)
{
    std::mt19937 random(18);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    // Gives up to the stated number of digits, possibly none. A 5 comes up about a third of the
    // time (0.25 + 0.75 * 0.1 = 0.325), because a 5 just past the last printed decimal is where
    // rounding is hardest.
    auto digits = [&](std::size_t most) {
        std::string d;
        const std::size_t n = random() % (most + 1);
        for (std::size_t i = 0; i < n; ++i)
            d += static_cast<char>('0' + (random() % 4 == 0 ? 5 : random() % 10));
        return d;
    };
    // Among these are texts that are no numbers, the null texts of the layouts below, and two
    // numbers too large for a double: 1.5e400 and 320 nines. 2.00005 and 0.00005 have their 5 one
    // place past the four decimals that one of the outputs writes.
    const std::vector<std::string> oddNumbers = {"5.", ".5", "-0", "-0.000", "+.5", "1e3", "-2.5E-1", "12.5 ", " 7.25",
                                                 "", "NULL", "-999", "0x1", "1.2.3", "-", ".", "+", "9102352.781",
                                                 "8388608.123456789", "2.00005", "0.00005", "99999.99995", "1.5e400",
                                                 std::string(320, '9'), "00000000000000000000001.5", "-999.0"};
    auto number = [&]() {
        if (random() % 5 == 0)
            return pick(oddNumbers);
        std::string n = random() % 3 == 0 ? "-" : random() % 9 == 0 ? "+" : "";
        // One number in six gets a leading 0 that more digits may follow, as in 007. Of the
        // others, one in four may have up to 18 integer digits, more than a double can always
        // hold.
        n += random() % 6 == 0 ? "0" + digits(2) : digits(random() % 4 == 0 ? 18 : 7);
        if (random() % 7 != 0)
            n += "." + digits(random() % 4 == 0 ? 20 : 10);
        return n.empty() || n == "-" || n == "+" ? "1" + n : n;
    };
    const std::vector<std::string> ids = {"P1", "P22", "A", "x y", "", " P1", "P1 ", "P1\t", "12", "P,Q", "ID-7"};
    const std::vector<std::string> descriptions = {"IP", "", "MON 5", "a,b", "d ", " d", "\t", "x,,y", "CP;2", ","};
    const std::vector<std::string> letters = {"P", "N", "E", "Z", "D"};
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // The braces fix the order of the calls from left to right, so the seed gives the same
        // lines with every compiler; arguments of a function call would not promise that.
        std::vector<std::string> fields = {pick(ids), number(), number(), number(), pick(descriptions)};
        // Leaves 0 to 4 fields in one line of six. With none left the line is empty, and the next
        // step may still add a field.
        if (random() % 6 == 0)
            fields.resize(random() % 5);
        if (random() % 10 == 0)
            fields.push_back(pick(descriptions));
        for (std::size_t k = 0; k < fields.size(); ++k)
            text += (k ? "," : "") + fields[k];
        text += random() % 3 ? "\r\n" : "\n";
    }
    CrdFileFormat nulls;
    nulls.NullElevStrg = "-999";
    CrdFileFormat named;
    named.NullElevStrg = "NULL";
    named.Order = "PZNED";
    CrdFileFormat three = Layout("PEN", ",");
    CrdFileFormat semicolons = Layout("NEPDZ", ";");
    const CrdFileFormat froms[] = {CrdFileFormat(), nulls, named, three, semicolons, Layout("PNEZ", ",")};

    CrdFileFormat fixedOut;
    fixedOut.DataDelim = "";
    CrdFileFormat nezpd = Layout("NEZPD", ",");
    nezpd.NEprec = 4;
    nezpd.Zprec = 4;
    CrdFileFormat kept;
    kept.KeepZeros = true;
    kept.NEprec = 3;
    kept.Zprec = 1;
    CrdFileFormat spaced = Layout("PNEZD", " ", "'");
    spaced.NullElevStrg = "NULL";
    spaced.NEprec = 3;
    spaced.Zprec = 2;
    // Widths that some values outgrow: seven integer digits with two decimals fill the 10
    // characters of a northing, and a minus sign makes 11. What is written then is whatever the
    // list writes.
    CrdFileFormat narrow = fixedOut;
    narrow.Order = "PINEZDI";
    narrow.Pwidth = 4;
    narrow.Nwidth = 10;
    narrow.Ewidth = 10;
    narrow.Zwidth = 6;
    narrow.Dwidth = 5;
    narrow.NEprec = 2;
    narrow.Zprec = 1;
    CrdFileFormat tenths = Layout("DZENP", ";");
    tenths.NEprec = 1;
    tenths.Zprec = 0;
    const CrdFileFormat outputs[] = {CrdFileFormat(), fixedOut, nezpd, kept, spaced, narrow, tenths};
    // The fields stand in the order P, N, E, Z, D whatever the layout says. Under NEPDZ the
    // northing is therefore read from the id, where "12" is the only number, so this layout mainly
    // tests that lines are refused alike.
    for (const CrdFileFormat& from : froms) {
        std::string lines = text;
        // Commas inside ids and descriptions change too, so "P,Q" still splits in two, and the
        // semicolon already in "CP;2" now counts as a delimiter.
        if (from.DataDelim == ";")
            std::replace(lines.begin(), lines.end(), ',', ';');
        for (const CrdFileFormat& to : outputs) {
            SCOPED_TRACE("from " + from.Order + " " + from.NullElevStrg + ", to " + to.Order);
            // Keep going is needed here: the reading would otherwise end at the first bad line and
            // leave the rest of the text untested.
            const Outcome expected = ByList(lines, from, Options(0, true), to, recorder);
            EXPECT_EQ(ByConversion(lines, 0, from, Options(0, true), to, recorder), expected);
        }
    }
}

TEST_F(PointStreamTest, NumberedPointsAndTheLineOfEachPoint)
{
    CrdFileFormat numbered = Layout("NEZD", ",");
    numbered.NumberFrom = 7;
    const std::string text = "1,2,3,a\n\nbad\n4,5,,b\n6,7\n";
    const Outcome expected = ByList(text, numbered, Options(0, true), CrdFileFormat(), recorder);
    EXPECT_EQ(ByTable(text, 3, numbered, Options(0, true), CrdFileFormat(), recorder), expected);

    PointTable table;
    PointLines lines;
    PointReadReport report;
    TextBlocks blocks(text, TextBlocks::Rule::AsFile, 3);
    ASSERT_EQ(ReadPointTable(table, blocks, numbered, Options(0, true), report, &lines), 0);
    ASSERT_EQ(table.size(), 3U);
    EXPECT_EQ(table.Id(2), "9");
    // LineOf takes the place of a point, counted from 0, and gives its line, counted from 1 with
    // empty and bad lines included. Blocks of 3 bytes make the numbers add up across blocks.
    EXPECT_EQ(lines.LineOf(0), 1U);
    EXPECT_EQ(lines.LineOf(1), 4U);
    EXPECT_EQ(lines.LineOf(2), 5U);
}

// Ids that meet every turn of the two orders: equal keys (a common first
// eight bytes, zero bytes, ids that are prefixes of others), numbers with
// leading zeros, runs of more digits than a key holds.
std::vector<std::string> AwkwardIds()
{
    // Ids with a zero byte need their length given, or the string would end at that byte.
    // std::string compares bytes as unsigned, so "\xFF" must sort after the letters; keys built
    // from signed chars would put it first.
    std::vector<std::string> ids = {"10", "2", "B", "a", "P1", "P01", "P001", "P10", "P2", "P0", "P00", "P", "",
                                    std::string("A\0", 2), "A", std::string("A\0B", 3), "ABCDEFGH", "ABCDEFGHI",
                                    "ABCDEFGHA", "ABCDEFGH\xFF", "\xFF", "x9y", "x10y", "x9", "PT123456789012",
                                    "PT123456789013", std::string(300, '7'), std::string(300, '7') + "1",
                                    std::string(256, '0') + "5", "5"};
    std::mt19937 random(7);
    // Zeros stand three times so that leading zeros and equal ids come up often. The terminating
    // zero of the array is kept out of the draw by the - 1 below.
    const char alphabet[] = "0001239PQ.-";
    for (int i = 0; i < 3000; ++i) {
        std::string id;
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            id += alphabet[random() % (sizeof alphabet - 1)];
        ids.push_back(id);
    }
    return ids;
}

// Ids enough for the sorts to deal their keys into groups more than once
// (one leading byte for most of them, then digit runs of one length), with
// repeats.
std::vector<std::string> ManyIds()
{
    // P10 is put in by hand because the closest sort in the check below starts from it and would
    // fail without it.
    std::vector<std::string> ids = {"P10"};
    std::mt19937 random(11);
    for (int i = 0; i < 150000; ++i)
        ids.push_back((i % 10 == 0 ? "Q" : "P") + std::to_string(random() % 400000));
    return ids;
}

// Builds the same points as a list and as a table, then wants each order of table rows to match
// the sorted list. A failed ASSERT leaves this function only, so a caller's next set of ids is
// still checked.
void ExpectOrdersOfTheListSorts(const std::vector<std::string>& ids)
{
    CCrdEngine engine;
    PointTable table;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The pair of coordinates repeats only after 17 * 5 = 85 points, so two points of the same
        // id can mostly be told apart, and a change in the order of ties shows.
        SurveyPoint p(ids[i], static_cast<double>(i % 17), static_cast<double>(i % 5), 1.0, "");
        engine.points.push_back(p);
        PointView view;
        view.pointId = ids[i];
        view.northing = p.northing;
        view.easting = p.easting;
        table.Append(view, "");
    }
    struct Kind {
        SortKind kind;
        void (CCrdEngine::*sort)();
    } kinds[] = {{SortKind::Alphabetic, &CCrdEngine::SortAlphabetic},
                 {SortKind::Natural, &CCrdEngine::SortNatural},
                 {SortKind::Reverse, &CCrdEngine::Reverse}};
    for (const Kind& k : kinds) {
        // The list sorts its points in place, so each kind starts from a fresh copy. SortedOrder
        // instead returns row numbers: order[i] is the row that belongs at position i.
        CCrdEngine sorted = engine;
        (sorted.*k.sort)();
        const std::vector<std::uint32_t> order = SortedOrder(table, k.kind);
        ASSERT_EQ(order.size(), sorted.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            ASSERT_EQ(table.Id(order[i]), sorted.points[i].pointId) << "position " << i;
            ASSERT_EQ(table.At(order[i]).northing, sorted.points[i].northing) << "position " << i;
            ASSERT_EQ(table.At(order[i]).easting, sorted.points[i].easting) << "position " << i;
        }
    }
    // The closest sort, with many points at the same distance.
    CCrdEngine sorted = engine;
    ASSERT_TRUE(SortClosestTo(sorted, "P10"));
    std::vector<std::uint32_t> order;
    ASSERT_TRUE(ClosestOrder(table, "P10", order));
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(table.Id(order[i]), sorted.points[i].pointId) << "position " << i;
    // Ids are matched with their case: there is a P10 but no p10, and an unknown base point gives
    // false.
    EXPECT_FALSE(ClosestOrder(table, "p10", order));
}

TEST_F(PointStreamTest, OrdersAreThoseOfTheListSorts)
{
    // The first set is small but full of ids that are hard to compare; the second is large, for
    // the steps that only many keys bring about.
    ExpectOrdersOfTheListSorts(AwkwardIds());
    ExpectOrdersOfTheListSorts(ManyIds());
}

TEST_F(PointStreamTest, TheLineSortsWriteWhatTheListSortsWrite)
{
    // Enough lines for the writing to run on threads beside the sort made
    // in pieces, each id a dozen times (ties told apart by their place).
    // Blank lines among them, so that a point's line is not its place.
    std::string text;
    for (int copy = 0; copy < 12; ++copy) {
        text += "\r\n";
        // An empty id or one with a zero byte or a comma could not stand as the first field of a
        // line. The elevation is the number of the copy, so the twelve lines of an id differ in
        // their text and a wrong order of ties shows.
        for (const std::string& id : AwkwardIds())
            if (!id.empty() && id.find('\0') == std::string::npos && id.find(',') == std::string::npos)
                text += id + ",1.50," + std::to_string(id.size()) + ".000," + std::to_string(copy) + ",d\r\n";
    }
    for (SortKind kind : {SortKind::Alphabetic, SortKind::Natural, SortKind::Reverse}) {
        TextLines lines = SplitLines(text);
        CCrdEngine engine;
        ASSERT_TRUE(SortLines(engine, lines, kind));
        // Kept as the measure for the warnings of the table, which must name the same ids and
        // lines. The recorder is then cleared so that the next reading starts without messages.
        const Texts listMessages = recorder.Texts();
        ASSERT_EQ(listMessages.size(), 1U) << "the ids repeated are told";
        recorder.Clear();
        LineTable table;
        PointReadReport report;
        TextBlocks blocks(text, TextBlocks::Rule::AsFile, 100);
        // With no IdCheck given, the reading itself warns of repeated ids, so the writing further
        // down must return an empty message and not tell it twice.
        ASSERT_EQ(ReadLineTable(table, blocks, PointReadOptions(), report), 0);
        EXPECT_EQ(recorder.Texts(), listMessages);
        recorder.Clear();
        StringSink sink;
        WriteLineTable(table, SortedOrder(table, kind), "\r\n", sink);
        EXPECT_EQ(sink.text, JoinLines(lines));
        StringSink sortedAsWritten;
        EXPECT_EQ(WriteSortedLineTable(table, kind, "\r\n", sortedAsWritten), "");
        EXPECT_EQ(sortedAsWritten.text, sink.text);
        // Reversing compares no ids, so equal ones are not brought together and the sort has no
        // repeats to report.
        if (kind == SortKind::Reverse)
            continue;
        // The check for repeated ids left to the sort: the same warning,
        // from the order made on its own and from the one the lines go out
        // in, with the keys made while reading or by the sort.
        for (bool keysWhileReading : {true, false}) {
            LineTable bySort;
            PointLines pointLines;
            // The keys have to be asked for before the reading, as they are made while the lines
            // come in; otherwise the sort makes them later. Both ways must give the same text and
            // warning.
            if (keysWhileReading)
                bySort.MakeSortKeys(kind);
            TextBlocks again(text, TextBlocks::Rule::AsFile, 100);
            ASSERT_EQ(ReadLineTable(bySort, again, PointReadOptions(), report, &pointLines, IdCheck::BySort), 0);
            EXPECT_TRUE(recorder.Texts().empty());
            StringSink written;
            EXPECT_EQ(Texts{WriteSortedLineTable(bySort, kind, "\r\n", written, &pointLines)}, listMessages);
            EXPECT_EQ(written.text, sink.text);
            // The same check made in two steps: SortedOrder fills in the runs of equal ids, and
            // RepeatedIdsMessage makes the warning from them without any line being written.
            std::vector<IdRun> repeats;
            const std::vector<std::uint32_t> order = SortedOrder(bySort, kind, &repeats);
            EXPECT_EQ(Texts{RepeatedIdsMessage(bySort, order.data(), repeats, pointLines)}, listMessages);
        }
    }
}

TEST_F(PointStreamTest, ATransformedTableHasTheListsNumbers)
{
    CCrdEngine engine;
    PointTable table;
    // B has no elevation, so the test also covers how a missing one goes through the
    // transformation.
    const char* const lines[] = {"A,100,200,5,x", "B,150.5,260.25,,y", "C,-40,17,3.5,z"};
    for (const char* line : lines) {
        ASSERT_TRUE(engine.AddLine(line));
        PointView view;
        ASSERT_TRUE(ReadPointView(view, line, CrdFileFormat()));
        table.Append(view, "");
    }
    // The two sets turn the points in different ways, by the azimuth from A to C and by a given
    // angle, and each leaves some of the new base coordinates unset.
    TransformParameters byAzimuth;
    byAzimuth.basePointId = "B";
    byAzimuth.rotation = RotationKind::ByAzimuth;
    byAzimuth.fromPointId = "A";
    byAzimuth.toPointId = "C";
    byAzimuth.targetAzimuth = 45.3;
    byAzimuth.scaleFactor = 1.0001;
    byAzimuth.newNorthing = 5000;
    byAzimuth.newElevation = 10;
    TransformParameters byAngle;
    byAngle.basePointId = "A";
    byAngle.rotation = RotationKind::ByAngle;
    byAngle.rotationAngle = 10.3020;
    byAngle.newEasting = 0;
    for (const TransformParameters& parameters : {byAzimuth, byAngle}) {
        // Both transformations change their points in place, so each set of parameters starts from
        // fresh copies.
        CCrdEngine moved = engine;
        PointTable movedTable = table;
        ASSERT_TRUE(TransformPoints(moved, parameters));
        ASSERT_TRUE(TransformTable(movedTable, parameters));
        for (std::size_t i = 0; i < moved.size(); ++i) {
            // Equality is exact: the table has to do the same arithmetic in the same order as the
            // list, or the last bits may differ and fail the test.
            EXPECT_EQ(movedTable.At(i).northing, moved.points[i].northing);
            EXPECT_EQ(movedTable.At(i).easting, moved.points[i].easting);
            EXPECT_EQ(movedTable.At(i).elevation, moved.points[i].elevation);
            EXPECT_EQ(movedTable.HasElevation(i), moved.points[i].hasElevation);
        }
    }
    // No point is called Q, and a transformation without its base point must report failure.
    TransformParameters missing;
    missing.basePointId = "Q";
    EXPECT_FALSE(TransformTable(table, missing));
}

TEST_F(PointStreamTest, TheSortOfAWindowsLinesKeepsTheLinesThatComeBackUnchanged)
{
    const std::string joined = "B,1,1,0,x\n\nA,2.50,2,,y\nC,3,3,,\n";
    SortedLineTable sorted;
    TextBlocks source(joined, TextBlocks::Rule::JoinedLines);
    ASSERT_TRUE(SortLineBlocks(source, SortKind::Alphabetic, sorted));
    ASSERT_EQ(sorted.order.size(), 3U);
    // The row holds the line as it is written back, with 2.50 shortened to 2.5, while C,3,3,,
    // keeps both of its final delimiters.
    EXPECT_EQ(sorted.table.Line(sorted.order[0]), "A,2.5,2,,y");
    EXPECT_EQ(sorted.pointLines.LineOf(sorted.order[0]), 3U);
    EXPECT_EQ(sorted.table.Line(sorted.order[2]), "C,3,3,,");
    EXPECT_TRUE(recorder.Texts().empty());
    // B,1 has no easting. One bad line makes the whole sort fail, even a reversal that compares no
    // ids, and the message names the line and the number of fields found.
    TextBlocks bad("A,1,2\nB,1\n", TextBlocks::Rule::JoinedLines);
    EXPECT_FALSE(SortLineBlocks(bad, SortKind::Reverse, sorted));
    EXPECT_EQ(recorder.Texts(), Texts{"Error at line 2\n\rno easting: the line has 2 fields"});
}

} // namespace
