/*
 * Checks the point list from outside: lines or ready points go in, a sort, reversal or search
 * runs, and the ids are read back in list order. Small cases are tables of ids with the order they
 * should end in. Large ones are built from a fixed-seed sequence and compared with a plain count
 * or a plain sort of the same ids. Points built that way carry their first position in the
 * northing, the easting and the description, so a single point shows where it came from and
 * whether it moved whole. The deal of ids by hash and the natural comparison are also tested
 * directly.
 */
#include "coords/CrdEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A refused line is reported with its text but does not stop the test, so the returned list is
// then one point short. Lines are read in the default layout: id, northing, easting, elevation,
// description.
CCrdEngine EngineWith(const std::vector<std::string>& lines)
{
    CCrdEngine engine;
    for (const auto& line : lines)
        EXPECT_TRUE(engine.AddLine(line)) << line;
    return engine;
}

std::vector<std::string> Ids(const CCrdEngine& engine)
{
    std::vector<std::string> ids;
    for (const auto& p : engine)
        ids.push_back(p.pointId);
    return ids;
}

using Ids_t = std::vector<std::string>;

TEST(SurveyPoint, ConstructAndReset)
{
    SurveyPoint p("A", 1, 2, 3, "d");
    EXPECT_TRUE(p.hasElevation);
    EXPECT_EQ(p.elevation, 3.0);
    p.Reset();
    EXPECT_TRUE(p.pointId.empty());
    EXPECT_TRUE(p.description.empty());
    EXPECT_EQ(p.northing, 0.0);
    EXPECT_EQ(p.easting, 0.0);
    EXPECT_FALSE(p.hasElevation);
    EXPECT_EQ(p.elevation, NullValue);
}

// The standard sorting algorithms need a comparison that is false both ways for equal keys. Here a
// is at (3, 4) and b at (-5, 0), both exactly 5 from the reference, while c at 5.0001 is just
// farther. Elevations of 500 and 1000 would change the result if they counted.
TEST(CloserThan, ComparesHorizontalDistanceOnly)
{
    SurveyPoint ref("R", 0, 0, 500, "");
    CloserThan closer(ref);
    EXPECT_FALSE(closer.reference.hasElevation) << "only the position is kept";
    SurveyPoint a("A", 3, 4, 1000, ""); // distance 5 whatever the elevations
    SurveyPoint b;
    b.northing = -5;
    SurveyPoint c("C", 0, 5.0001, 0, "");
    EXPECT_FALSE(closer(a, b));
    EXPECT_FALSE(closer(b, a)) << "equal distances are not ordered";
    EXPECT_TRUE(closer(a, c));
    EXPECT_FALSE(closer(c, a));
}

// The format is consulted as each line is added, so changing the delimiter midway affects later
// lines only and leaves point A as it was read. "C,1" is refused because it has no easting.
TEST(CCrdEngine, AddLineKeepsTheListOnFailure)
{
    CCrdEngine engine = EngineWith({"A,1,2"});
    EXPECT_FALSE(engine.AddLine("C,1"));
    EXPECT_FALSE(engine.AddLine(""));
    EXPECT_EQ(engine.size(), 1u);
    engine.format.DataDelim = " ";
    EXPECT_TRUE(engine.AddLine("B 3 4 5"));
    EXPECT_EQ(Ids(engine), (Ids_t{"A", "B"}));
    engine.Clear();
    EXPECT_TRUE(engine.empty());
    EXPECT_EQ(engine.format.DataDelim, " ") << "Clear keeps the format";
}

TEST(CCrdEngine, SortsAndReverse)
{
    struct Row {
        Ids_t ids;
        Ids_t alphabetic;
        const char* why;
    };
    // Ids are ordered by unsigned byte value: "10" comes before "2" because '1' is less than '2',
    // and "B" before "a" because capitals have the lower codes. With signed characters \xE9 would
    // be negative and wrongly come first.
    const Row rows[] = {
        {{}, {}, "empty list"},
        {{"Q"}, {"Q"}, "one point"},
        {{"a", "B", "2", "10"}, {"10", "2", "B", "a"}, "bytes, not numbers, not folded case"},
        {{"AB", "A", "ABC", "A"}, {"A", "A", "AB", "ABC"}, "a prefix first; duplicates kept"},
        {{"\xE9t", "zz", "\x7F"}, {"zz", "\x7F", "\xE9t"}, "bytes above 127 sort last"},
        {{"POINT0009", "POINT0010", "POINT0001A", "POINT0001"},
         {"POINT0001", "POINT0001A", "POINT0009", "POINT0010"}, "ids sharing their first eight bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<std::string> lines;
        for (const auto& id : row.ids)
            lines.push_back(id + ",1,2");
        CCrdEngine engine = EngineWith(lines);
        engine.SortAlphabetic();
        EXPECT_EQ(Ids(engine), row.alphabetic);

        CCrdEngine reversed = EngineWith(lines);
        reversed.Reverse();
        EXPECT_EQ(Ids(reversed), Ids_t(row.ids.rbegin(), row.ids.rend()));
        reversed.Reverse();
        EXPECT_EQ(Ids(reversed), row.ids) << "twice restores";
    }
}

TEST(CCrdEngine, SortAlphabeticKeepsEachPointWhole)
{
    CCrdEngine engine = EngineWith({"C,3,30,300,c", "A,1,10,,a", "B,2,20,200,b"});
    engine.SortAlphabetic();
    ASSERT_EQ(Ids(engine), (Ids_t{"A", "B", "C"}));
    EXPECT_EQ(engine.points[0].northing, 1.0);
    EXPECT_FALSE(engine.points[0].hasElevation);
    EXPECT_EQ(engine.points[1].easting, 20.0);
    EXPECT_EQ(engine.points[2].elevation, 300.0);
    EXPECT_EQ(engine.points[2].description, "c");
}

TEST(CCrdEngine, SortClosest)
{
    CCrdEngine engine = EngineWith({"A,0,0", "B,10,10", "C,10,12", "D,0,3"});
    // This must be a copy. The sort moves points between places, so a reference into the list
    // could show another point halfway through.
    SurveyPoint from = *engine.FindPoint("B");
    engine.SortClosest(from);
    // Distances from B: 0, 2, sqrt(149) = 12.21, sqrt(200) = 14.14.
    EXPECT_EQ(Ids(engine), (Ids_t{"B", "C", "D", "A"}));

    CCrdEngine empty;
    empty.SortClosest(from);
    EXPECT_TRUE(empty.empty());
}

TEST(CCrdEngine, FindPointIsExact)
{
    CCrdEngine engine = EngineWith({"STA1,1,2", "B,1,2", "STA1,5,6"});
    auto found = engine.FindPoint("STA1");
    ASSERT_NE(found, engine.end());
    EXPECT_EQ(found->northing, 1.0) << "the first of equal ids";
    EXPECT_EQ(engine.FindPoint("sta1"), engine.end());
    EXPECT_EQ(engine.FindPoint("STA"), engine.end());
    EXPECT_EQ(CCrdEngine().FindPoint("A"), CCrdEngine().end());
}

TEST(CCrdEngine, FindDuplicateIdsListsEachIdOnceInOrderOfFirstOccurrence)
{
    struct Row {
        Ids_t ids;
        Ids_t duplicates;
        const char* why;
    };
    // The place of an id is set by its first copy, not by the copy that proves the repeat. In Z,
    // B, A, B, Z, A the second B turns up before the second Z, yet Z is listed first.
    const Row rows[] = {
        {{}, {}, "empty list"},
        {{"A"}, {}, "one point"},
        {{"A", "a", "AA"}, {}, "case and length count"},
        {{"A", "B", "A", "A"}, {"A"}, "three of one id are one entry"},
        {{"Z", "B", "A", "B", "Z", "A"}, {"Z", "B", "A"}, "order of first occurrence"},
        {{"POINT0001", "POINT0002", "POINT0001X", "POINT0002"}, {"POINT0002"}, "long ids sharing a prefix"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<std::string> lines;
        for (const auto& id : row.ids)
            lines.push_back(id + ",0,0");
        CCrdEngine engine = EngineWith(lines);
        // The output starts with an old entry to show that the call replaces the contents, also
        // when there is nothing to report.
        std::vector<std::string> found = {"stale"};
        EXPECT_EQ(engine.FindDuplicateIds(found), !row.duplicates.empty());
        EXPECT_EQ(found, row.duplicates);
        EXPECT_EQ(Ids(engine), row.ids) << "the list itself is not reordered";
    }
}

TEST(CCrdEngine, FindDuplicateIdsOnManyEqualIds)
{
    // Every pair compared would list 19,999,900,000 entries here.
    CCrdEngine engine;
    for (int i = 0; i < 200000; ++i) {
        SurveyPoint p;
        p.pointId = "SAME";
        engine.points.push_back(p);
    }
    std::vector<std::string> found;
    EXPECT_TRUE(engine.FindDuplicateIds(found));
    EXPECT_EQ(found, (Ids_t{"SAME"}));
}

// The ids that occur more than once, each once, in the order of their first
// occurrence: the check for repeated ids by a plain count.
std::vector<std::string> RepeatedIds(const std::vector<std::string>& ids)
{
    // Counting needs a full pass before anything can be listed, and the map keeps its keys sorted,
    // so the second pass walks the ids again to recover list order. The set lets an id through at
    // its first occurrence only.
    std::map<std::string, int> count;
    for (const auto& id : ids)
        ++count[id];
    std::vector<std::string> repeated;
    std::set<std::string> listed;
    for (const auto& id : ids)
        if (count[id] > 1 && listed.insert(id).second)
            repeated.push_back(id);
    return repeated;
}

// `count` points, point i at northing i and easting -i, described "d<i>",
// with the id `idOf(random, i)` gives for a fixed-seed sequence of random
// numbers; the ids are also put in `ids`, in list order.
template <typename IdOf>
CCrdEngine EngineOfScrambledIds(int count, std::uint32_t seed, std::vector<std::string>& ids, IdOf idOf)
{
    CCrdEngine engine;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which is the modulus this generator relies on. Its
        // low bits repeat after short periods, so the callers pick the kind of id from bit 16
        // upwards.
        seed = seed * 1103515245u + 12345u;
        const std::string id = idOf(seed, i);
        engine.points.push_back(SurveyPoint(id, i, -i, 0, "d" + std::to_string(i)));
        ids.push_back(id);
    }
    return engine;
}

TEST(CCrdEngine, FindDuplicateIdsOfALargeListMatchesAPlainCount)
{
    // Large enough for the search to be split between threads: repeats
    // whose copies lie far apart in the list, ids repeated many times,
    // ids that differ in their last byte only.
    std::vector<std::string> ids;
    // About one id in sixteen is an "R" id drawn from 40000 values, so some meet again far apart.
    // Another sixteenth share three "MANY" ids, thousands of copies each. The rest carry their own
    // index and cannot repeat.
    CCrdEngine engine = EngineOfScrambledIds(150000, 777, ids, [](std::uint32_t random, int i) {
        const std::uint32_t kind = (random >> 16) % 16;
        return kind == 0   ? "R" + std::to_string(random % 40000)
               : kind == 1 ? "MANY" + std::to_string(random % 3)
                           : "P" + std::to_string(i);
    });
    const std::vector<std::string> repeated = RepeatedIds(ids);
    // Guards the test itself: with hardly any repeats in the list, the comparison below would
    // prove little.
    ASSERT_GT(repeated.size(), 100u);
    std::vector<std::string> found;
    EXPECT_TRUE(engine.FindDuplicateIds(found));
    EXPECT_EQ(found, repeated);
}

// The ids of a list dealt out whole, or piece by piece as a conversion's
// blocks deal them (pieces of uneven sizes, some empty): the positions of
// every point of the first repeated ids and the number of them, as a plain
// count finds them.
TEST(DealtIds, FindsThePositionsAPlainCountFinds)
{
    std::vector<std::string> ids;
    EngineOfScrambledIds(120000, 4242, ids, [](std::uint32_t random, int i) {
        const std::uint32_t kind = (random >> 16) % 32;
        return kind == 0   ? "R" + std::to_string(random % 3000)
               : kind == 1 ? "MANY" + std::to_string(random % 4)
                           : "P" + std::to_string(i);
    });
    // Positions are appended in rising order, so each entry begins with the id's first occurrence.
    // Sorting the entries by their contents further down therefore puts them in order of first
    // occurrence instead of the map's order by id.
    std::map<std::string, std::vector<std::uint32_t>> at;
    for (std::uint32_t i = 0; i < ids.size(); ++i)
        at[ids[i]].push_back(i);
    std::vector<std::vector<std::uint32_t>> expected;
    for (const auto& entry : at)
        if (entry.second.size() > 1)
            expected.push_back(entry.second);
    std::sort(expected.begin(), expected.end());
    const std::size_t repeated = expected.size();
    ASSERT_GT(repeated, 1000u);
    // Cut only after the total is saved. The check above ensures there are more than ten entries,
    // so this shortens the vector and never pads it with empty ones.
    expected.resize(10);

    std::vector<std::uint64_t> hashes;
    for (const auto& id : ids)
        hashes.push_back(HashId(id));
    const IdLookup idAt = [&](std::size_t i) { return std::string_view(ids[i]); };

    DealtIds whole;
    whole.AppendHashes(hashes.data(), hashes.size());
    DealtIds pieces;
    std::vector<std::uint64_t> entries;
    std::uint32_t starts[DealtIds::Groups + 1];
    for (std::size_t from = 0, size = 0, k = 0; from < hashes.size(); from += size, ++k) {
        // Piece sizes run 0, 1919, 3838, 5757, 1676 and so on, with the last cut to what is left.
        // The empty first piece does not move `from`, but k still rises, so the loop goes on.
        size = std::min(hashes.size() - from, (k * 7919) % 6000);
        entries.resize(size);
        DealtIds::Deal(hashes.data() + from, size, entries.data(), starts);
        pieces.Append(entries.data(), starts, size);
    }
    for (const DealtIds* dealt : {&whole, &pieces}) {
        std::vector<std::vector<std::uint32_t>> positions;
        // The limit of 10 applies to the positions handed back; the return value still counts
        // every repeated id.
        EXPECT_EQ(dealt->FindDuplicatePositions(idAt, 10, positions), repeated);
        EXPECT_EQ(positions, expected);
    }
}

TEST(CCrdEngine, SortAlphabeticOfALargeListMatchesAPlainSort)
{
    // Long and short ids, shared prefixes (of eight bytes and more), bytes
    // above 127 (which sort after ASCII) and repeats, in a scrambled order;
    // every point must arrive whole at its place, repeated ids in the order
    // they had, and the repeated ids are found as a plain count finds them.
    std::vector<std::string> ids;
    // "STATION-" is exactly eight bytes long, so those ids differ only after their eighth byte.
    // The three kinds allow at most 5000 + 300 + 7000 = 12300 different ids for 20000 points, so
    // repeats are certain.
    CCrdEngine engine = EngineOfScrambledIds(20000, 12345, ids, [](std::uint32_t random, int) {
        const std::uint32_t kind = (random >> 16) % 4;
        return kind == 0   ? "STATION-" + std::to_string(random % 5000)
               : kind == 1 ? "\xC4" + std::to_string(random % 300)
                           : std::to_string(random % 7000);
    });
    const std::vector<std::string> repeated = RepeatedIds(ids);
    std::vector<std::string> found;
    EXPECT_TRUE(engine.FindDuplicateIds(found));
    EXPECT_EQ(found, repeated);

    // Sorting has to wait until the duplicates are checked, since their expected order is that of
    // the scrambled list.
    engine.SortAlphabetic();
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(Ids(engine), ids);
    for (std::size_t i = 0; i < engine.size(); ++i) {
        const SurveyPoint& p = engine.points[i];
        ASSERT_EQ(p.easting, -p.northing);
        ASSERT_EQ(p.description, "d" + std::to_string(static_cast<int>(p.northing)));
        // The northing is the position before the sort, so among equal ids it must rise; an
        // unstable sort would fail here.
        if (i > 0 && engine.points[i - 1].pointId == p.pointId) {
            ASSERT_LT(engine.points[i - 1].northing, p.northing) << "equal ids keep their order";
        }
    }
}

TEST(CCrdEngine, SortNaturalCountsAsASurveyorDoes)
{
    struct Row {
        Ids_t ids;
        Ids_t sorted;
        const char* why;
    };
    // A run of digits counts as one number, so P2 comes before P10. When the values tie, the text
    // decides: 007, 07, 7, because '0' is less than '7'. Against other characters a number stands
    // where the digit 0 does, hence "#1" before "1CP" before "CP1".
    const Row rows[] = {
        {{"P10", "100", "2", "P2", "10", "1"}, {"1", "2", "10", "100", "P2", "P10"}, "numbers by value, then text"},
        {{"A-10", "A-9", "A-10a", "A-9b"}, {"A-9", "A-9b", "A-10", "A-10a"}, "digits inside and after text"},
        {{"007", "7", "07", "6"}, {"6", "007", "07", "7"}, "equal values as text: leading zeros first"},
        {{"99999999999999999999999", "100000000000000000000000", "5"},
         {"5", "99999999999999999999999", "100000000000000000000000"}, "longer than any integer type"},
        {{"CP1", "cp1", "1CP", "#1"}, {"#1", "1CP", "CP1", "cp1"}, "other bytes as bytes; digits where 0 stands"},
        {{}, {}, "an empty list"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CCrdEngine engine;
        for (const auto& id : row.ids)
            engine.points.push_back(SurveyPoint(id, 0, 0, 0, ""));
        engine.SortNatural();
        EXPECT_EQ(Ids(engine), row.sorted);
    }

    // Equal ids keep their order, and every point moves whole.
    CCrdEngine engine;
    // The northing records the starting index. A9 stood at 3, the A10s at 1 and 5, the B2s at 0, 2
    // and 4, which gives the order 3, 1, 5, 0, 2, 4.
    const Ids_t ids = {"B2", "A10", "B2", "A9", "B2", "A10"};
    for (std::size_t i = 0; i < ids.size(); ++i)
        engine.points.push_back(SurveyPoint(ids[i], static_cast<double>(i), 0, 0, "d" + std::to_string(i)));
    engine.SortNatural();
    EXPECT_EQ(Ids(engine), (Ids_t{"A9", "A10", "A10", "B2", "B2", "B2"}));
    std::vector<double> order;
    for (const auto& p : engine) {
        order.push_back(p.northing);
        EXPECT_EQ(p.description, "d" + std::to_string(static_cast<int>(p.northing)));
    }
    EXPECT_EQ(order, (std::vector<double>{3, 1, 5, 0, 2, 4}));
}

TEST(CompareIdsNaturally, IsAStrictOrder)
{
    // The literal "\xC4" "1" is split because a hexadecimal escape takes in every hex digit that
    // follows, so the 1 would become part of it. The list mixes ids of equal value, such as "1"
    // and "01", with signs, points and prefixes.
    const Ids_t ids = {"", "0", "00", "1", "01", "9", "10", "A", "A0", "A00", "A1", "a", "-1", "1.5", "1.10", "\xC4" "1",
                       "P2", "P10", "P10A", "P2A"};
    for (const auto& a : ids) {
        EXPECT_EQ(CompareIdsNaturally(a, a), 0) << a;
        for (const auto& b : ids) {
            const int ab = CompareIdsNaturally(a, b);
            // Swapping the arguments must give the exact negative, not just the opposite sign.
            // Different ids may never compare as 0, even with equal values, or their sorted order
            // would depend on the order they came in.
            EXPECT_EQ(ab, -CompareIdsNaturally(b, a)) << a << " " << b;
            if (a != b) {
                EXPECT_NE(ab, 0) << a << " " << b;
            }
            for (const auto& c : ids) {
                if (ab < 0 && CompareIdsNaturally(b, c) < 0) {
                    EXPECT_LT(CompareIdsNaturally(a, c), 0) << a << " " << b << " " << c;
                }
            }
        }
    }
}

TEST(CCrdEngine, NumberedPointsTakeTheirPlaceInTheList)
{
    CCrdEngine engine;
    engine.format.Order = "NEZ";
    // The first accepted line becomes 100. The refused "5" uses up no number, so the next good
    // line is 101, although it goes through the other overload of AddLine.
    engine.format.NumberFrom = 100;
    EXPECT_TRUE(engine.AddLine("5,6,7"));
    EXPECT_FALSE(engine.AddLine("5")) << "a bad line takes no number";
    PointReason reason;
    EXPECT_TRUE(engine.AddLine("8,9", reason));
    EXPECT_EQ(Ids(engine), (Ids_t{"100", "101"}));
}

} // namespace
