// The points of a whole coordinate file held compactly, for the commands
// that need all of them at once (a sort, a transformation, output that must
// wait for the last line to be read): 40 bytes a point, without a table of
// virtual functions or a text object of its own, its id and description
// side by side in one buffer that the table owns. A million points of a
// 55 MB file take about 50 MB, against some 100 MB as SurveyPoints.
#pragma once

#include "coords/CrdEngine.h"
#include "coords/CrdFileFormat.h"
#include "coords/LargeBuffer.h"
#include "coords/SurveyPoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PointTable {
public:
    struct Entry {
        double northing;
        double easting;
        double elevation;   // NullValue when the point has none
        std::uint64_t text; // where its id begins in the texts; the description follows it
        std::uint32_t idLength;
        std::uint32_t descriptionLength; // the top bit: the point has an elevation
    };
    static constexpr std::uint32_t ElevationBit = 0x80000000U;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Empties the table, keeping its room for the next points.
    void Clear();
    // Room for `points` points and `textBytes` bytes of their texts: untouched
    // room costs no memory, and the lists are then never regrown.
    void Reserve(std::size_t points, std::size_t textBytes);

    std::string_view Id(std::size_t i) const
    {
        const Entry& e = entries_[i];
        return std::string_view(texts_.data() + e.text, e.idLength);
    }
    std::string_view Description(std::size_t i) const
    {
        const Entry& e = entries_[i];
        return std::string_view(texts_.data() + e.text + e.idLength, e.descriptionLength & ~ElevationBit);
    }
    bool HasElevation(std::size_t i) const { return (entries_[i].descriptionLength & ElevationBit) != 0; }
    const Entry& At(std::size_t i) const { return entries_[i]; }

    // The point at `i` for writing (its texts as views into the table), and
    // as a whole point of its own.
    PointView View(std::size_t i) const;
    SurveyPoint Point(std::size_t i) const;
    // Its coordinates, and new ones for it (a transformation).
    GenPoint Position(std::size_t i) const;
    void SetPosition(std::size_t i, const GenPoint& position);

    // Appends a point read from a line; the texts are copied, with doubled
    // text delimiters (`quotes`) made single where the view says so.
    void Append(const PointView& point, std::string_view quotes);
    // Appends a point whose id is `id` in place of the view's.
    void Append(const PointView& point, std::string_view id, std::string_view quotes);
    // Moves every point of `part` to the end of this table.
    void AppendTable(const PointTable& part);

    // The first point whose id is exactly `id`, or size().
    std::size_t Find(std::string_view id) const;

    // Every id, by position, for the check for repeated ids.
    IdLookup Ids() const;

private:
    void AppendText(std::string_view text, bool doubled, std::string_view quotes);

    std::vector<Entry> entries_;
    std::vector<char> texts_;
};

enum class SortKind;

// A sort key of a point: the first eight bytes of an order-keeping form of
// its id, most significant first, so that most comparisons of a sort are
// one integer comparison and the keys can be sorted a byte at a time. Keys
// that are equal are told apart by comparing the ids in full.
struct SortKey {
    // The key in two halves, so that a key takes 12 bytes rather than 16.
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t index; // the point's position

    SortKey() = default;
    SortKey(std::uint64_t key, std::uint32_t position)
        : low(static_cast<std::uint32_t>(key)), high(static_cast<std::uint32_t>(key >> 32)), index(position)
    {
    }
    std::uint64_t Key() const { return (static_cast<std::uint64_t>(high) << 32) | low; }
};
// How many keys have each value in each of their eight bytes, the least
// significant first.
using ByteCounts = std::array<std::array<std::uint32_t, 256>, 8>;

// The points of a whole file as the lines they are written as in the
// coordinate file's own layout, which begin with their ids: what the sorts
// that go by id need (the lines in a new order). The lines stay in the
// pieces of text they were written into, which the table takes over whole,
// 16 bytes a point beside them.
class LineTable {
public:
    struct Entry {
        const char* text;
        std::uint32_t length;
        std::uint32_t idLength;
    };
    // A line in its piece: where it begins.
    struct PieceLine {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t idLength;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void Clear();
    void Reserve(std::size_t lines);
    std::string_view Line(std::size_t i) const { return std::string_view(entries_[i].text, entries_[i].length); }
    std::string_view Id(std::size_t i) const { return std::string_view(entries_[i].text, entries_[i].idLength); }
    // Takes over `piece` (left empty) and the lines `lines` say it holds.
    void AppendPiece(ByteBuffer& piece, const std::vector<PieceLine>& lines);
    IdLookup Ids() const;

    // The keys of the sort `kind` by id (Alphabetic or Natural) made as the
    // lines are appended, while the rest of a file is still being read, so
    // that the sort starts from them. Kept by Clear.
    void MakeSortKeys(SortKind kind);
    // The keys made for `kind`, one for each line in order, and the counts
    // of their bytes; false, with nothing taken, where there are none.
    bool TakeSortKeys(SortKind kind, std::vector<SortKey>& keys, ByteCounts& counts);

private:
    std::vector<Entry> entries_;
    std::vector<ByteBuffer> pieces_;
    bool makesKeys_ = false;
    SortKind keyKind_{};
    std::vector<SortKey> keys_;
    ByteCounts keyCounts_{};
};

// A run of one id repeated, as a sort by id finds it: where it begins in the
// order, and how many positions it takes.
struct IdRun {
    std::uint32_t start;
    std::uint32_t count;
};

// Orders of the points of a table for the sorts, as the position of each
// point in turn; the table itself is not moved. Each gives exactly the
// order the same sort of a CCrdEngine holding the same points gives. A sort
// by id (not Reverse) puts the points of one id beside each other, in list
// order: with `repeats`, every such run of two or more is listed there, in
// the order (the keys the table made for the sort are used up).
std::vector<std::uint32_t> SortedOrder(const PointTable& table, SortKind kind);
std::vector<std::uint32_t> SortedOrder(LineTable& table, SortKind kind, std::vector<IdRun>* repeats = nullptr);
// The same order into `order` (room for the table's size), made from its
// front: positions 0 .. k of it are final once `sortedUpTo(k)` has been
// called, k rising, the last time with the table's size.
void SortedOrderInPieces(LineTable& table, SortKind kind, std::uint32_t* order,
                         const std::function<void(std::size_t)>& sortedUpTo, std::vector<IdRun>* repeats = nullptr);
// The warning about repeated ids that the reading of the table's lines gives
// (DuplicatePointsMessage), from the runs of a sort by id: empty without any.
class PointLines;
std::string RepeatedIdsMessage(const LineTable& table, const std::uint32_t* order, const std::vector<IdRun>& repeats,
                               const PointLines& lines);
// The closest-to-point sort from the first point whose id is `id`; false,
// with `order` unchanged, when no point has that id.
bool ClosestOrder(const PointTable& table, std::string_view id, std::vector<std::uint32_t>& order);

// TransformPoints (Cogo.h) on a table: the same numbers for every point.
struct TransformParameters;
bool TransformTable(PointTable& table, const TransformParameters& parameters);
