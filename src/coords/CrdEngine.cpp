#include "coords/CrdEngine.h"

#include "coords/BlockWork.h"
#include "coords/LargeBuffer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The first eight bytes of an id, most significant first, so that most id
// comparisons of a sort are one integer comparison. Ids that share those
// bytes are told apart by the full comparison.
std::uint64_t IdPrefix(const std::string& id)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, id.data(), std::min<std::size_t>(id.size(), 8));
    std::uint64_t key = 0;
    for (unsigned char b : bytes)
        key = (key << 8) | b;
    return key;
}

struct IdKey {
    std::uint64_t prefix;
    std::uint32_t index;
    std::uint32_t length; // capped: only whether it exceeds 8 matters beyond 8
};

// Indices of `points` ordered by id, equal ids by position. Ids of up to
// eight bytes are ordered by their key alone, without touching the points.
std::vector<IdKey> SortedIdKeys(const CCrdEngine::PointList& points)
{
    std::vector<IdKey> keys(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string& id = points[i].pointId;
        keys[i] = {IdPrefix(id), static_cast<std::uint32_t>(i),
                   static_cast<std::uint32_t>(std::min<std::size_t>(id.size(), 0xFFFFFFFF))};
    }
    std::sort(keys.begin(), keys.end(), [&](const IdKey& a, const IdKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.length <= 8 || b.length <= 8) {
            // The prefix holds all of the shorter id, padded with zero bytes,
            // so with equal prefixes the shorter one comes first.
            if (a.length != b.length)
                return a.length < b.length;
            return a.index < b.index;
        }
        // std::string compares its characters as unsigned bytes.
        int c = points[a.index].pointId.compare(points[b.index].pointId);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    return keys;
}

// The last 0 to 7 bytes of an id as one number, without a library call for
// a copy of a length known only here: two loads that may overlap.
std::uint64_t TailBytes(const char* p, std::size_t n)
{
    auto byte = [p](std::size_t k) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[k])); };
    if (n >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
    }
    if (n == 0)
        return 0;
    return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

} // namespace

std::uint64_t HashId(std::string_view id)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ id.size();
    std::size_t i = 0;
    for (; i + 8 <= id.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, id.data() + i, 8);
        h = (h ^ chunk) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    h = (h ^ TailBytes(id.data() + i, id.size() - i)) * 0x94D049BB133111EBULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return h;
}

namespace {

void Prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address, 1);
#else
    (void)address;
#endif
}

// Puts the points into the order `from` gives (point i becomes the one at
// from[i]), in place: each cycle of the permutation is followed once, so a
// large list is never held twice. The walk jumps around memory; looking a few
// steps ahead along the cycle lets the fetches of the points overlap instead
// of waiting for each in turn.
void ApplyPermutation(CCrdEngine::PointList& points, std::vector<std::uint32_t>& from)
{
    constexpr int Ahead = 8;
    for (std::size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start)
            continue;
        std::size_t ahead = start;
        for (int k = 0; k < Ahead && from[ahead] != start; ++k) {
            ahead = from[ahead];
            Prefetch(&points[ahead]);
        }
        SurveyPoint held = std::move(points[start]);
        std::size_t target = start;
        for (;;) {
            std::size_t source = from[target];
            from[target] = static_cast<std::uint32_t>(target);
            if (from[ahead] != start && from[ahead] != ahead) {
                ahead = from[ahead];
                Prefetch(&points[ahead]);
            }
            if (source == start) {
                points[target] = std::move(held);
                break;
            }
            points[target] = std::move(points[source]);
            target = source;
        }
    }
}

void ApplyOrder(CCrdEngine::PointList& points, std::vector<IdKey>& keys)
{
    std::vector<std::uint32_t> from(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        from[i] = keys[i].index;
    std::vector<IdKey>().swap(keys);
    ApplyPermutation(points, from);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits of `id` at `from`: its digits without leading zeros, and
// where it ends.
struct DigitRun {
    std::string_view value;
    std::size_t end;
};

DigitRun DigitRunAt(std::string_view id, std::size_t from)
{
    while (from < id.size() && id[from] == '0')
        ++from;
    std::size_t end = from;
    while (end < id.size() && IsDigit(id[end]))
        ++end;
    return {id.substr(from, end - from), end};
}

} // namespace

namespace {

template <typename Read>
bool AddRead(CCrdEngine& engine, Read&& read)
{
    // Read straight into the new last place, which a failure gives back.
    CCrdEngine::PointList& points = engine.points;
    points.emplace_back();
    if (!read(points.back())) {
        points.pop_back();
        return false;
    }
    if (engine.format.NumberFrom) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, *engine.format.NumberFrom + (points.size() - 1)).ptr;
        points.back().pointId.assign(digits, end);
    }
    return true;
}

} // namespace

bool CCrdEngine::AddLine(std::string_view line)
{
    return AddRead(*this, [&](SurveyPoint& point) { return ParsePoint(point, line, format); });
}

bool CCrdEngine::AddLine(std::string_view line, PointReason& reason)
{
    return AddRead(*this, [&](SurveyPoint& point) { return ReadPoint(point, line, format, reason); });
}

int CompareIdsNaturally(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = IsDigit(a[i]);
        const bool digitB = IsDigit(b[j]);
        if (digitA && digitB) {
            const DigitRun runA = DigitRunAt(a, i);
            const DigitRun runB = DigitRunAt(b, j);
            // Without leading zeros, the longer run is the larger number.
            if (runA.value.size() != runB.value.size())
                return runA.value.size() < runB.value.size() ? -1 : 1;
            const int c = runA.value.compare(runB.value);
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = runA.end;
            j = runB.end;
            continue;
        }
        const unsigned char byteA = digitA ? '0' : static_cast<unsigned char>(a[i]);
        const unsigned char byteB = digitB ? '0' : static_cast<unsigned char>(b[j]);
        if (byteA != byteB)
            return byteA < byteB ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // std::string_view compares its characters as unsigned bytes.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool CCrdEngine::FindDuplicateIds(std::vector<std::string>& ids) const
{
    IdHashes hashes;
    hashes.Reserve(points.size());
    for (const SurveyPoint& point : points)
        hashes.Add(point.pointId);
    return hashes.FindDuplicates(points, ids);
}

namespace {

IdLookup IdsOf(const CCrdEngine::PointList& points)
{
    return [&points](std::size_t i) { return std::string_view(points[i].pointId); };
}

} // namespace

void IdHashes::Reserve(std::size_t count)
{
    if (count <= hashes_.capacity())
        return;
    hashes_.reserve(count);
    AdviseLargeBuffer(hashes_.data() + hashes_.size(), (hashes_.capacity() - hashes_.size()) * sizeof(std::uint64_t));
}

namespace {

// A large list is dealt and looked through on threads, from this size on.
constexpr std::size_t DealtSplitFrom = std::size_t{1} << 16;
// The pieces a list is cut into when its hashes come all at once.
constexpr std::size_t DealtPiece = std::size_t{1} << 12;
constexpr std::uint64_t NoEntry = ~std::uint64_t{0}; // no position is 2^32 - 1

std::uint32_t TagOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }
std::uint32_t PositionOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry); }

// A piece that Deal made, moved on to follow `by` positions before it: both
// its positions and where its groups begin in the list of entries.
void MoveOn(std::uint64_t* entries, std::size_t count, std::uint32_t* starts, std::uint32_t by)
{
    for (std::size_t k = 0; k < count; ++k)
        entries[k] += by;
    for (std::size_t g = 0; g <= DealtIds::Groups; ++g)
        starts[g] += by;
}

} // namespace

void DealtIds::Deal(const std::uint64_t* hashes, std::size_t count, std::uint64_t* entries, std::uint32_t* starts)
{
    constexpr int Shift = 64 - GroupBits;
    std::uint32_t next[Groups] = {};
    for (std::size_t k = 0; k < count; ++k)
        ++next[hashes[k] >> Shift];
    std::uint32_t at = 0;
    for (std::size_t g = 0; g < Groups; ++g) {
        starts[g] = at;
        at += std::exchange(next[g], at);
    }
    starts[Groups] = at;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t hash = hashes[k];
        entries[next[hash >> Shift]++] = (hash << 32) | k;
    }
}

void DealtIds::Reserve(std::size_t count)
{
    if (count <= entries_.capacity())
        return;
    entries_.reserve(count);
    AdviseLargeBuffer(entries_.data() + entries_.size(), (entries_.capacity() - entries_.size()) * sizeof(std::uint64_t));
}

void DealtIds::Append(const std::uint64_t* entries, const std::uint32_t* starts, std::size_t count)
{
    if (count == 0)
        return;
    const std::uint32_t base = static_cast<std::uint32_t>(entries_.size());
    entries_.insert(entries_.end(), entries, entries + count);
    const std::size_t startsAt = starts_.size();
    starts_.insert(starts_.end(), starts, starts + Groups + 1);
    MoveOn(entries_.data() + base, count, starts_.data() + startsAt, base);
}

void DealtIds::AppendHashes(const std::uint64_t* hashes, std::size_t count)
{
    const std::size_t base = entries_.size();
    const std::size_t pieces = (count + DealtPiece - 1) / DealtPiece;
    const std::size_t startsBase = starts_.size();
    entries_.resize(base + count);
    starts_.resize(startsBase + pieces * (Groups + 1));
    auto deal = [&](std::size_t first, std::size_t many) {
        for (std::size_t piece = first; piece < first + many; ++piece) {
            const std::size_t from = piece * DealtPiece;
            const std::size_t size = std::min(DealtPiece, count - from);
            std::uint32_t* starts = starts_.data() + startsBase + piece * (Groups + 1);
            std::uint64_t* entries = entries_.data() + base + from;
            Deal(hashes + from, size, entries, starts);
            MoveOn(entries, size, starts, static_cast<std::uint32_t>(base + from));
        }
    };
    if (count < DealtSplitFrom) {
        deal(0, pieces);
        return;
    }
    const std::size_t threads = BlockWorkThreads();
    OrderedWork work(static_cast<unsigned>(threads), threads, [&](std::size_t slice) {
        const std::size_t first = pieces * slice / threads;
        deal(first, pieces * (slice + 1) / threads - first);
    });
    for (std::size_t slice = 0; slice < threads; ++slice)
        work.Submit(slice);
    for (std::size_t slice = 0; slice < threads; ++slice)
        work.WaitFor(slice);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> DealtIds::Repeats(const IdLookup& idAt) const
{
    using Repeat = std::pair<std::uint32_t, std::uint32_t>;
    std::vector<Repeat> repeats;
    const std::size_t n = entries_.size();
    if (n < 2)
        return repeats;
    const std::size_t pieces = starts_.size() / (Groups + 1);
    // Each group through a table of its entries, the first of an id held:
    // a later one with the same tag and id is a repeat of it. The table is
    // at most a quarter full: a look then seldom goes past its first slot
    // (on a million points, a quarter less time than half full).
    auto lookThrough = [&](std::size_t firstGroup, std::size_t endGroup, std::vector<Repeat>& found) {
        std::vector<std::uint64_t> table;
        for (std::size_t g = firstGroup; g < endGroup; ++g) {
            std::size_t size = 0;
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                const std::uint32_t* starts = starts_.data() + piece * (Groups + 1);
                size += starts[g + 1] - starts[g];
            }
            if (size < 2)
                continue;
            std::size_t slots = 4;
            while (slots < 4 * size)
                slots *= 2;
            table.assign(slots, NoEntry);
            const std::size_t mask = slots - 1;
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                const std::uint32_t* starts = starts_.data() + piece * (Groups + 1);
                for (std::uint32_t k = starts[g]; k < starts[g + 1]; ++k) {
                    const std::uint64_t entry = entries_[k];
                    for (std::size_t slot = TagOf(entry) & mask;; slot = (slot + 1) & mask) {
                        std::uint64_t& held = table[slot];
                        if (held == NoEntry) {
                            held = entry;
                            break;
                        }
                        if (TagOf(held) == TagOf(entry) && idAt(PositionOf(held)) == idAt(PositionOf(entry))) {
                            found.emplace_back(PositionOf(held), PositionOf(entry));
                            break;
                        }
                    }
                }
            }
        }
    };
    const std::size_t slices = n < DealtSplitFrom ? 1 : BlockWorkThreads();
    std::vector<std::vector<Repeat>> found(slices);
    OrderedWork work(slices < 2 ? 0 : static_cast<unsigned>(slices), slices, [&](std::size_t slice) {
        lookThrough(Groups * slice / slices, Groups * (slice + 1) / slices, found[slice]);
    });
    for (std::size_t slice = 0; slice < slices; ++slice)
        work.Submit(slice);
    for (std::size_t slice = 0; slice < slices; ++slice)
        work.WaitFor(slice);
    for (std::vector<Repeat>& some : found) {
        if (repeats.empty())
            repeats.swap(some);
        else
            repeats.insert(repeats.end(), some.begin(), some.end());
    }
    std::sort(repeats.begin(), repeats.end());
    return repeats;
}

std::vector<std::uint32_t> DealtIds::FirstRepeats(const IdLookup& idAt) const
{
    std::vector<std::uint32_t> firsts;
    for (const auto& repeat : Repeats(idAt))
        if (firsts.empty() || firsts.back() != repeat.first)
            firsts.push_back(repeat.first);
    return firsts;
}

std::size_t DealtIds::FindDuplicatePositions(const IdLookup& idAt, std::size_t most,
                                             std::vector<std::vector<std::uint32_t>>& positions) const
{
    positions.clear();
    std::size_t repeated = 0;
    std::uint32_t first = 0;
    for (const auto& repeat : Repeats(idAt)) {
        if (repeated == 0 || repeat.first != first) {
            first = repeat.first;
            if (++repeated <= most)
                positions.push_back({first});
        }
        if (repeated <= most)
            positions.back().push_back(repeat.second);
    }
    return repeated;
}

DealtIds IdHashes::Dealt() const
{
    DealtIds dealt;
    dealt.Reserve(hashes_.size());
    dealt.AppendHashes(hashes_.data(), hashes_.size());
    return dealt;
}

bool IdHashes::FindDuplicates(const CCrdEngine::PointList& points, std::vector<std::string>& ids) const
{
    ids.clear();
    const std::vector<std::uint32_t> firsts = Dealt().FirstRepeats(IdsOf(points));
    ids.reserve(firsts.size());
    for (std::uint32_t index : firsts)
        ids.push_back(points[index].pointId);
    return !ids.empty();
}

void CCrdEngine::SortAlphabetic()
{
    if (points.size() < 2)
        return;
    std::vector<IdKey> keys = SortedIdKeys(points);
    ApplyOrder(points, keys);
}

void CCrdEngine::SortNatural()
{
    if (points.size() < 2)
        return;
    std::vector<std::uint32_t> from(points.size());
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(from.begin(), from.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareIdsNaturally(points[a].pointId, points[b].pointId) < 0;
    });
    ApplyPermutation(points, from);
}

void CCrdEngine::Reverse() { std::reverse(points.begin(), points.end()); }

void CCrdEngine::SortClosest(const SurveyPoint& from)
{
    SurveyPoint reference;
    reference.northing = from.northing;
    reference.easting = from.easting;
    std::sort(points.begin(), points.end(), CloserThan(reference));
}

CCrdEngine::iterator CCrdEngine::FindPoint(const std::string& id)
{
    return std::find_if(points.begin(), points.end(), [&](const SurveyPoint& p) { return p.pointId == id; });
}

CCrdEngine::const_iterator CCrdEngine::FindPoint(const std::string& id) const
{
    return std::find_if(points.begin(), points.end(), [&](const SurveyPoint& p) { return p.pointId == id; });
}
