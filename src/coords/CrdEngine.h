// The point list of one coordinate window: the points read from its lines,
// in line order, and the layout through which the lines are read. Every
// command rebuilds it from the current lines before it works on it.
#pragma once

#include "coords/CrdFileFormat.h"
#include "coords/SurveyPoint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CCrdEngine {
public:
    using PointList = std::vector<SurveyPoint>;
    using iterator = PointList::iterator;
    using const_iterator = PointList::const_iterator;

    CCrdEngine() = default;
    virtual ~CCrdEngine() = default;

    // Removes every point; `format` is kept.
    void Clear() { points.clear(); }

    // Reads one line under `format` and appends its point. False leaves the
    // list unchanged. A layout that numbers its points gives the new one the
    // id format.NumberFrom + its position in the list.
    bool AddLine(std::string_view line);
    // The same, saying why a line is not read (ReadPoint).
    bool AddLine(std::string_view line, PointReason& reason);

    // Fills `ids` with every id that occurs more than once, each listed once,
    // in the order of its first occurrence; true when there is any.
    bool FindDuplicateIds(std::vector<std::string>& ids) const;

    // Ascending by id, compared as unsigned bytes (no case folding); points
    // with equal ids keep their order.
    void SortAlphabetic();
    void Reverse();
    // As a surveyor counts: runs of digits by their value (1, 2, 10, 100,
    // P2, P10), the rest byte by byte; equal ids keep their order.
    void SortNatural();
    // Ascending by horizontal distance from `from`'s position.
    void SortClosest(const SurveyPoint& from);

    // The first point whose id equals `id` exactly, or end().
    // Valid until the list next changes.
    iterator FindPoint(const std::string& id);
    const_iterator FindPoint(const std::string& id) const;

    iterator begin() { return points.begin(); }
    iterator end() { return points.end(); }
    const_iterator begin() const { return points.begin(); }
    const_iterator end() const { return points.end(); }
    std::size_t size() const { return points.size(); }
    bool empty() const { return points.empty(); }

    CrdFileFormat format; // the default layout except inside an import or export
    PointList points;
};

// Negative, zero or positive as `a` orders before, with or after `b` in the
// natural order: the ids are compared piece by piece, a run of digits by its
// value (leading zeros aside) and standing where '0' stands among other
// bytes, any other byte as unsigned; ids equal so ("01" and "1") as bytes.
// Zero only for equal ids.
int CompareIdsNaturally(std::string_view a, std::string_view b);

// The id at a position of a list of points, for the check for repeated ids.
using IdLookup = std::function<std::string_view(std::size_t)>;

// A hash of an id's bytes, mixed so that ids that differ only in their last
// characters (P1, P2, ...) spread over the whole range: the one the check for
// repeated ids keeps.
std::uint64_t HashId(std::string_view id);

// The ids of a list, as their hashes (HashId), dealt out for the check for
// repeated ids: equal ids have equal hashes, so all the points of an id fall
// into one of Groups groups, by the top bits of the hash. The list comes in
// pieces of consecutive positions, each dealt on its own (on the thread that
// read it, while its hashes are in the processor's cache), in list order
// within each group; a group's entries, piece after piece, are then in list
// order too, and each group is looked through with a table small enough to
// stay in the cache. Ids with equal hashes are compared in full through the
// list.
class DealtIds {
public:
    static constexpr int GroupBits = 8;
    static constexpr std::size_t Groups = std::size_t{1} << GroupBits;

    // The `count` hashes of one piece dealt into `entries` (room for
    // `count`) and `starts` (room for Groups + 1: where each group begins,
    // and the end), positions counted from 0 within the piece.
    static void Deal(const std::uint64_t* hashes, std::size_t count, std::uint64_t* entries, std::uint32_t* starts);

    void Reserve(std::size_t count);
    // A piece that Deal made, for the positions after those added before.
    void Append(const std::uint64_t* entries, const std::uint32_t* starts, std::size_t count);
    // Hashes of the positions after those added before, dealt here (on
    // threads, when there are many).
    void AppendHashes(const std::uint64_t* hashes, std::size_t count);

    // The positions of every point of each repeated id, for the first `most`
    // such ids in the order of their first occurrence; returns how many ids
    // are repeated in all.
    std::size_t FindDuplicatePositions(const IdLookup& idAt, std::size_t most,
                                       std::vector<std::vector<std::uint32_t>>& positions) const;
    // The first position of each id that occurs again, in list order.
    std::vector<std::uint32_t> FirstRepeats(const IdLookup& idAt) const;

private:
    // Each later point of a repeated id, as (its first position, its own),
    // in that order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Repeats(const IdLookup& idAt) const;

    // An entry is a hash's low half over a position.
    std::vector<std::uint64_t> entries_;
    // Groups + 1 for each piece: where in entries_ its groups begin and end.
    std::vector<std::uint32_t> starts_;
};

// The ids of a point list gathered as the list is read, so that the check
// for repeated ids afterwards need not go through the points again. Each id
// is kept as a hash, by position, and dealt out (DealtIds) for the check.
class IdHashes {
public:
    void Clear() { hashes_.clear(); }
    void Reserve(std::size_t count);
    // Ids in list order, one per point.
    void Add(std::string_view id) { hashes_.push_back(HashId(id)); }
    // The same with their hashes made already (HashId).
    void AddHashes(const std::uint64_t* hashes, std::size_t count) { hashes_.insert(hashes_.end(), hashes, hashes + count); }
    std::size_t size() const { return hashes_.size(); }
    // As CCrdEngine::FindDuplicateIds, for the list whose ids were added.
    bool FindDuplicates(const CCrdEngine::PointList& points, std::vector<std::string>& ids) const;
    // The ids added, dealt out for the check.
    DealtIds Dealt() const;

private:
    std::vector<std::uint64_t> hashes_;
};
