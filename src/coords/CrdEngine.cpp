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

std::vector<std::uint32_t> IdHashes::FirstRepeats(const IdLookup& idAt) const
{
    // The first position of each id that occurs again.
    std::vector<std::uint32_t> firsts;
    const std::size_t n = hashes_.size();
    if (n < 2)
        return firsts;
    // Equal ids have equal hashes. The ids are first dealt into groups by
    // the top bits of their hash, a few hundred to a group and in list order
    // within each, each kept as the hash's low half and the position; each
    // group is then looked through with a table small enough to stay in the
    // processor's cache. A large list is cut into slices of consecutive
    // positions that are counted and dealt on threads of their own, each
    // slice's ids after those of the slices before it within every group, so
    // a group keeps list order; the groups are then shared out between the
    // threads. It is the one step of a conversion that would otherwise leave
    // the second processor idle.
    int bits = 0;
    while ((n >> bits) > 256)
        ++bits;
    const int shift = 64 - bits;
    const std::size_t groups = std::size_t{1} << bits;
    auto groupOf = [&](std::uint64_t hash) { return bits == 0 ? std::size_t{0} : static_cast<std::size_t>(hash >> shift); };
    constexpr std::size_t SplitFrom = std::size_t{1} << 16;
    const std::size_t slices = n < SplitFrom ? 1 : BlockWorkThreads();
    auto sliceBegin = [&](std::size_t slice) { return n * slice / slices; };

    // counts[slice * groups + g]: first that slice's ids in group g, then
    // where the next of them goes.
    std::vector<std::uint32_t> counts(slices * groups, 0);
    std::vector<std::uint32_t> starts(groups + 1, 0);
    std::unique_ptr<std::uint64_t[]> dealt(new std::uint64_t[n]);
    AdviseLargeBuffer(dealt.get(), n * sizeof(std::uint64_t));
    std::vector<std::vector<std::uint32_t>> found(slices);

    auto count = [&](std::size_t slice) {
        std::uint32_t* mine = counts.data() + slice * groups;
        for (std::size_t i = sliceBegin(slice), end = sliceBegin(slice + 1); i < end; ++i)
            ++mine[groupOf(hashes_[i])];
    };
    auto deal = [&](std::size_t slice) {
        std::uint32_t* next = counts.data() + slice * groups;
        for (std::size_t i = sliceBegin(slice), end = sliceBegin(slice + 1); i < end; ++i) {
            const std::uint64_t hash = hashes_[i];
            dealt[next[groupOf(hash)]++] = (hash << 32) | i;
        }
    };
    auto indexOf = [](std::uint64_t entry) { return static_cast<std::uint32_t>(entry); };
    auto tagOf = [](std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); };
    auto lookThrough = [&](std::size_t slice) {
        constexpr std::uint32_t Empty = 0xFFFFFFFF;
        constexpr std::uint32_t Reported = 0x80000000; // on a table entry: its id is listed
        std::vector<std::uint32_t>& firstsHere = found[slice];
        std::vector<std::uint32_t> table;
        for (std::size_t g = groups * slice / slices, last = groups * (slice + 1) / slices; g < last; ++g) {
            const std::uint32_t begin = starts[g];
            const std::uint32_t size = starts[g + 1] - begin;
            if (size < 2)
                continue;
            std::size_t slots = 4;
            while (slots < 2 * std::size_t{size})
                slots *= 2;
            table.assign(slots, Empty);
            const std::size_t mask = slots - 1;
            for (std::uint32_t k = 0; k < size; ++k) {
                const std::uint64_t entry = dealt[begin + k];
                std::size_t slot = tagOf(entry) & mask;
                for (;; slot = (slot + 1) & mask) {
                    std::uint32_t& held = table[slot];
                    if (held == Empty) {
                        held = k;
                        break;
                    }
                    const std::uint64_t other = dealt[begin + (held & ~Reported)];
                    if (tagOf(other) == tagOf(entry) && idAt(indexOf(other)) == idAt(indexOf(entry))) {
                        // The entry held came first: the group keeps list order.
                        if ((held & Reported) == 0) {
                            firstsHere.push_back(indexOf(other));
                            held |= Reported;
                        }
                        break;
                    }
                }
            }
        }
    };

    // One step for every slice at once, on the threads (or here, one slice
    // after the other, where there is one slice or no thread to be had).
    int step = 0;
    OrderedWork work(slices < 2 ? 0 : static_cast<unsigned>(slices), slices, [&](std::size_t slice) {
        if (step == 0)
            count(slice);
        else if (step == 1)
            deal(slice);
        else
            lookThrough(slice);
    });
    auto runStep = [&](int which) {
        step = which;
        for (std::size_t slice = 0; slice < slices; ++slice)
            work.Submit(slice);
        for (std::size_t slice = 0; slice < slices; ++slice)
            work.WaitFor(slice);
    };
    runStep(0);
    std::uint32_t at = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        starts[g] = at;
        for (std::size_t slice = 0; slice < slices; ++slice)
            at += std::exchange(counts[slice * groups + g], at);
    }
    starts[groups] = at;
    runStep(1);
    runStep(2);
    for (const std::vector<std::uint32_t>& some : found)
        firsts.insert(firsts.end(), some.begin(), some.end());
    std::sort(firsts.begin(), firsts.end());
    return firsts;
}

bool IdHashes::FindDuplicates(const CCrdEngine::PointList& points, std::vector<std::string>& ids) const
{
    ids.clear();
    const std::vector<std::uint32_t> firsts = FirstRepeats(IdsOf(points));
    ids.reserve(firsts.size());
    for (std::uint32_t index : firsts)
        ids.push_back(points[index].pointId);
    return !ids.empty();
}

std::size_t IdHashes::FindDuplicatePositions(const CCrdEngine::PointList& points, std::size_t most,
                                             std::vector<std::vector<std::uint32_t>>& positions) const
{
    return FindDuplicatePositions(IdsOf(points), most, positions);
}

std::size_t IdHashes::FindDuplicatePositions(const IdLookup& idAt, std::size_t most,
                                             std::vector<std::vector<std::uint32_t>>& positions) const
{
    positions.clear();
    const std::vector<std::uint32_t> firsts = FirstRepeats(idAt);
    const std::size_t shown = std::min(most, firsts.size());
    positions.resize(shown);
    if (shown == 0)
        return firsts.size();
    // One pass from the first of them: a table by the low bits of the hash
    // lets most positions through with one look, the rest are tried against
    // the few ids shown.
    std::uint8_t maybe[256] = {};
    for (std::size_t g = 0; g < shown; ++g)
        maybe[hashes_[firsts[g]] & 255] = 1;
    for (std::size_t i = firsts[0]; i < hashes_.size(); ++i) {
        const std::uint64_t hash = hashes_[i];
        if (!maybe[hash & 255])
            continue;
        for (std::size_t g = 0; g < shown; ++g) {
            const std::uint32_t first = firsts[g];
            if (i >= first && hash == hashes_[first] && idAt(i) == idAt(first)) {
                positions[g].push_back(static_cast<std::uint32_t>(i));
                break;
            }
        }
    }
    return firsts.size();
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
