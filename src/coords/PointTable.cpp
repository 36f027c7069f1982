#include "coords/PointTable.h"

#include "coords/CrdCommands.h"
#include "coords/LargeBuffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

void PointTable::Clear()
{
    entries_.clear();
    texts_.clear();
}

void PointTable::Reserve(std::size_t points, std::size_t textBytes)
{
    if (points > entries_.capacity()) {
        std::vector<Entry> more;
        more.reserve(points);
        AdviseLargeBuffer(more.data(), more.capacity() * sizeof(Entry));
        more.insert(more.end(), entries_.begin(), entries_.end());
        entries_.swap(more);
    }
    if (textBytes > texts_.capacity()) {
        std::vector<char> more;
        more.reserve(textBytes);
        AdviseLargeBuffer(more.data(), more.capacity());
        more.insert(more.end(), texts_.begin(), texts_.end());
        texts_.swap(more);
    }
}

PointView PointTable::View(std::size_t i) const
{
    const Entry& e = entries_[i];
    PointView view;
    view.northing = e.northing;
    view.easting = e.easting;
    view.elevation = e.elevation;
    view.hasElevation = (e.descriptionLength & ElevationBit) != 0;
    view.pointId = std::string_view(texts_.data() + e.text, e.idLength);
    view.description = std::string_view(texts_.data() + e.text + e.idLength, e.descriptionLength & ~ElevationBit);
    return view;
}

SurveyPoint PointTable::Point(std::size_t i) const
{
    const PointView view = View(i);
    SurveyPoint point;
    point.northing = view.northing;
    point.easting = view.easting;
    point.elevation = view.elevation;
    point.hasElevation = view.hasElevation;
    point.pointId.assign(view.pointId.data(), view.pointId.size());
    point.description.assign(view.description.data(), view.description.size());
    return point;
}

GenPoint PointTable::Position(std::size_t i) const
{
    const Entry& e = entries_[i];
    GenPoint p;
    p.northing = e.northing;
    p.easting = e.easting;
    p.elevation = e.elevation;
    p.hasElevation = (e.descriptionLength & ElevationBit) != 0;
    return p;
}

void PointTable::SetPosition(std::size_t i, const GenPoint& position)
{
    Entry& e = entries_[i];
    e.northing = position.northing;
    e.easting = position.easting;
    e.elevation = position.elevation;
    e.descriptionLength = (e.descriptionLength & ~ElevationBit) | (position.hasElevation ? ElevationBit : 0);
}

void PointTable::AppendText(std::string_view text, bool doubled, std::string_view quotes)
{
    if (!doubled) {
        texts_.insert(texts_.end(), text.begin(), text.end());
        return;
    }
    const std::size_t at = texts_.size();
    texts_.resize(at + text.size());
    char* end = PutUndoubled(texts_.data() + at, text, quotes);
    texts_.resize(static_cast<std::size_t>(end - texts_.data()));
}

void PointTable::Append(const PointView& point, std::string_view quotes)
{
    const std::size_t start = texts_.size();
    AppendText(point.pointId, point.idDoubled, quotes);
    const std::size_t idEnd = texts_.size();
    AppendText(point.description, point.descriptionDoubled, quotes);
    entries_.push_back({point.northing, point.easting, point.elevation, start,
                        static_cast<std::uint32_t>(idEnd - start),
                        static_cast<std::uint32_t>(texts_.size() - idEnd) | (point.hasElevation ? ElevationBit : 0)});
}

void PointTable::Append(const PointView& point, std::string_view id, std::string_view quotes)
{
    PointView numbered = point;
    numbered.pointId = id;
    numbered.idDoubled = false;
    Append(numbered, quotes);
}

void PointTable::AppendTable(const PointTable& part)
{
    const std::uint64_t base = texts_.size();
    texts_.insert(texts_.end(), part.texts_.begin(), part.texts_.end());
    const std::size_t first = entries_.size();
    entries_.insert(entries_.end(), part.entries_.begin(), part.entries_.end());
    for (std::size_t i = first; i < entries_.size(); ++i)
        entries_[i].text += base;
}

std::size_t PointTable::Find(std::string_view id) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (Id(i) == id)
            return i;
    return entries_.size();
}

IdLookup PointTable::Ids() const
{
    return [this](std::size_t i) { return Id(i); };
}

void LineTable::Clear()
{
    entries_.clear();
    pieces_.clear();
    keys_.clear();
    keyCounts_ = ByteCounts{};
}

namespace {

template <typename T>
void ReserveLarge(std::vector<T>& list, std::size_t size)
{
    if (size <= list.capacity())
        return;
    std::vector<T> more;
    more.reserve(size);
    AdviseLargeBuffer(more.data(), more.capacity() * sizeof(T));
    more.insert(more.end(), list.begin(), list.end());
    list.swap(more);
}

} // namespace

void LineTable::Reserve(std::size_t lines)
{
    ReserveLarge(entries_, lines);
    if (makesKeys_)
        ReserveLarge(keys_, lines);
}

IdLookup LineTable::Ids() const
{
    return [this](std::size_t i) { return Id(i); };
}

void LineTable::MakeSortKeys(SortKind kind)
{
    makesKeys_ = kind != SortKind::Reverse;
    keyKind_ = kind;
    keys_.clear();
    keyCounts_ = ByteCounts{};
}

bool LineTable::TakeSortKeys(SortKind kind, std::vector<SortKey>& keys, ByteCounts& counts)
{
    if (!makesKeys_ || kind != keyKind_ || keys_.size() != entries_.size())
        return false;
    keys.swap(keys_);
    std::vector<SortKey>().swap(keys_);
    counts = keyCounts_;
    makesKeys_ = false;
    return true;
}

namespace {

// Byte by byte in registers: bytes copied into a padded array and read back
// as one word stall the processor (the store is not forwarded to the load).
std::uint64_t BigEndianPrefix(const unsigned char* bytes, std::size_t n)
{
    std::uint64_t key = 0;
    const std::size_t used = std::min<std::size_t>(n, 8);
    for (std::size_t i = 0; i < used; ++i)
        key |= std::uint64_t{bytes[i]} << (56 - 8 * i);
    return key;
}

std::uint64_t AlphabeticKey(std::string_view id)
{
    return BigEndianPrefix(reinterpret_cast<const unsigned char*>(id.data()), id.size());
}

// The same for an id at the start of a text of at least eight bytes, in
// one read.
std::uint64_t AlphabeticKeyOfLongText(const char* text, std::size_t idLength)
{
    if (idLength == 0)
        return 0;
    std::uint64_t word;
    std::memcpy(&word, text, 8);
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const std::uint64_t key = __builtin_bswap64(word);
#else
    const std::uint64_t key = BigEndianPrefix(reinterpret_cast<const unsigned char*>(text), 8);
#endif
    return idLength >= 8 ? key : key & ~(~std::uint64_t{0} >> (8 * idLength));
}

// The natural order as bytes that compare in it: a byte that is not a digit
// stands for itself; a run of digits becomes '0' (where a digit stands among
// other bytes), the count of its digits without leading zeros, and those
// digits two to a byte. So a longer number orders after a shorter one and
// numbers of one length by their digits. Only the first eight bytes are
// kept; a run of 255 digits or more ends the key there.
std::uint64_t NaturalKey(std::string_view id)
{
    unsigned char out[8] = {};
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < id.size() && n < 8) {
        const char c = id[i];
        if (c < '0' || c > '9') {
            out[n++] = static_cast<unsigned char>(c);
            ++i;
            continue;
        }
        while (i < id.size() && id[i] == '0')
            ++i;
        std::size_t end = i;
        while (end < id.size() && id[end] >= '0' && id[end] <= '9')
            ++end;
        const std::size_t digits = end - i;
        out[n++] = '0';
        if (n < 8)
            out[n++] = static_cast<unsigned char>(std::min<std::size_t>(digits, 255));
        if (digits >= 255)
            break;
        for (std::size_t k = 0; k < digits && n < 8; k += 2) {
            const unsigned high = static_cast<unsigned>(id[i + k] - '0');
            const unsigned low = k + 1 < digits ? static_cast<unsigned>(id[i + k + 1] - '0') : 0;
            out[n++] = static_cast<unsigned char>((high << 4) | low);
        }
        i = end;
    }
    return BigEndianPrefix(out, 8);
}

void CountKey(ByteCounts& counts, std::uint64_t key)
{
    for (int b = 0; b < 8; ++b)
        ++counts[b][(key >> (8 * b)) & 0xFF];
}

template <int Bytes>
void CountLowBytes(const SortKey* keys, std::size_t n, ByteCounts& counts)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = keys[i].Key();
        for (int b = 0; b < Bytes; ++b)
            ++counts[b][(key >> (8 * b)) & 0xFF];
    }
}

// How many keys have each value in each of their `bytes` lowest bytes (the
// counts of the others are left at 0). A loop for each count of bytes, so
// that the compiler unrolls it.
ByteCounts CountBytes(const SortKey* keys, std::size_t n, int bytes)
{
    ByteCounts counts{};
    switch (bytes) {
    case 1: CountLowBytes<1>(keys, n, counts); break;
    case 2: CountLowBytes<2>(keys, n, counts); break;
    case 3: CountLowBytes<3>(keys, n, counts); break;
    case 4: CountLowBytes<4>(keys, n, counts); break;
    case 5: CountLowBytes<5>(keys, n, counts); break;
    case 6: CountLowBytes<6>(keys, n, counts); break;
    case 7: CountLowBytes<7>(keys, n, counts); break;
    case 8: CountLowBytes<8>(keys, n, counts); break;
    default: break;
    }
    return counts;
}

bool SameInEveryKey(const std::array<std::uint32_t, 256>& count, std::size_t n)
{
    return std::find(count.begin(), count.end(), static_cast<std::uint32_t>(n)) != count.end();
}

// Least significant byte first through the bytes below `bytes`, each pass
// stable, so that keys equal in those bytes keep their order (that of the
// points); a byte that is the same in every key costs no pass. Returns where
// the sorted keys are, `keys` or `other`. (Passes shared among threads were
// tried: on two processors they were slower.)
SortKey* RadixSort(SortKey* keys, SortKey* other, std::size_t n, ByteCounts& counts, int bytes)
{
    for (int b = 0; b < bytes; ++b) {
        std::array<std::uint32_t, 256>& count = counts[b];
        if (SameInEveryKey(count, n))
            continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        const int shift = 8 * b;
        for (std::size_t i = 0; i < n; ++i)
            other[count[(keys[i].Key() >> shift) & 0xFF]++] = keys[i];
        std::swap(keys, other);
    }
    return keys;
}

// Sorts each run of equal keys of sorted `keys` by `before` (a full
// comparison, the position last). One id repeated has one key, and `before`
// puts its points beside each other: with `repeats`, each run of them (told
// by `same`) is listed, `first` being the place of `keys` in the order.
template <typename Before, typename Same>
void SortTies(SortKey* keys, std::size_t n, Before&& before, Same&& same, std::size_t first,
              std::vector<IdRun>* repeats)
{
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && keys[end].high == keys[start].high && keys[end].low == keys[start].low)
            ++end;
        if (end - start > 1) {
            std::sort(keys + start, keys + end, before);
            for (std::size_t i = start; repeats && i + 1 < end;) {
                std::size_t j = i + 1;
                while (j < end && same(keys[i].index, keys[j].index))
                    ++j;
                if (j - i > 1)
                    repeats->push_back({static_cast<std::uint32_t>(first + i), static_cast<std::uint32_t>(j - i)});
                i = j;
            }
        }
        start = end;
    }
}

// A group of keys at most this large is sorted with a pass for each byte
// that differs within it: it stays in the processor's cache for the passes,
// with the room for them beside it.
constexpr std::size_t GroupKeys = 65536;

// Sorts the keys into `order` (their positions), the front first: the keys
// are dealt in place by their most significant byte that differs among
// them, and again within each group larger than GroupKeys, and each group is
// sorted on its own by the bytes below and handed over through `sortedUpTo`
// (the count of positions of `order` that are final) while the groups after
// it are still to do. The dealing does not keep the keys' order; the passes
// within a group do not need it, and equal keys are put in order by
// `before`, which tells every two points apart. So the order is the same as
// sorting all the keys at once.
template <typename Before, typename Same>
class KeySorter {
public:
    KeySorter(Before& before, Same& same, std::uint32_t* order, const std::function<void(std::size_t)>& sortedUpTo,
              std::vector<IdRun>* repeats, std::size_t n)
        : before_(before), same_(same), order_(order), sortedUpTo_(sortedUpTo), repeats_(repeats),
          room_(new SortKey[std::min(n, GroupKeys)])
    {
    }

    // The `n` keys at `keys`, position `first` of the order on, which are the
    // same in every byte from `bytes` up, and their counts.
    void Sort(SortKey* keys, std::size_t first, std::size_t n, int bytes)
    {
        Sort(keys, first, n, bytes, CountBytes(keys, n, bytes));
    }
    void Sort(SortKey* keys, std::size_t first, std::size_t n, int bytes, ByteCounts counts)
    {
        int top = bytes - 1;
        while (top >= 0 && SameInEveryKey(counts[top], n))
            --top;
        if (top < 0 || n <= GroupKeys) {
            Hand(RadixSort(keys, room_.get(), n, counts, top + 1), first, n);
            return;
        }
        const int shift = 8 * top;
        auto groupOf = [shift](const SortKey& key) { return static_cast<int>((key.Key() >> shift) & 0xFF); };
        std::array<std::uint32_t, 257> starts{};
        for (int v = 0; v < 256; ++v)
            starts[v + 1] = starts[v] + counts[top][v];
        // Each key into its group, each place filled once: a key taken out
        // of a place that is not yet its group's goes on to its own group's
        // next.
        std::array<std::uint32_t, 256> next;
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (int v = 0; v < 256; ++v) {
            while (next[v] < starts[v + 1]) {
                SortKey key = keys[next[v]];
                for (int g = groupOf(key); g != v; g = groupOf(key))
                    std::swap(key, keys[next[g]++]);
                keys[next[v]++] = key;
            }
        }
        for (int v = 0; v < 256; ++v)
            if (starts[v + 1] > starts[v])
                Sort(keys + starts[v], first + starts[v], starts[v + 1] - starts[v], top);
    }

private:
    void Hand(SortKey* sorted, std::size_t first, std::size_t n)
    {
        SortTies(sorted, n, before_, same_, first, repeats_);
        for (std::size_t i = 0; i < n; ++i)
            order_[first + i] = sorted[i].index;
        if (sortedUpTo_)
            sortedUpTo_(first + n);
    }

    Before& before_;
    Same& same_;
    std::uint32_t* const order_;
    const std::function<void(std::size_t)>& sortedUpTo_;
    std::vector<IdRun>* const repeats_;
    std::unique_ptr<SortKey[]> room_;
};

} // namespace

namespace {

// The keys of the ids, made as the sort needs them.
template <typename Ids>
void MakeKeys(std::size_t n, Ids&& idAt, SortKind kind, SortKey* keys)
{
    if (kind == SortKind::Alphabetic) {
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = SortKey(AlphabeticKey(idAt(i)), static_cast<std::uint32_t>(i));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = SortKey(NaturalKey(idAt(i)), static_cast<std::uint32_t>(i));
    }
}

// The order of `n` ids by `kind` into `order`. `keys` (room for n) holds the
// keys already where `counts` is given.
template <typename Ids>
void OrderOfIds(std::size_t n, Ids&& idAt, SortKind kind, SortKey* keys, const ByteCounts* counts,
                std::uint32_t* order, const std::function<void(std::size_t)>& sortedUpTo,
                std::vector<IdRun>* repeats)
{
    if (kind == SortKind::Reverse || n < 2) {
        for (std::size_t i = 0; i < n; ++i)
            order[i] = static_cast<std::uint32_t>(kind == SortKind::Reverse ? n - 1 - i : i);
        if (sortedUpTo)
            sortedUpTo(n);
        return;
    }
    if (!counts)
        MakeKeys(n, idAt, kind, keys);
    auto same = [&](std::uint32_t a, std::uint32_t b) { return idAt(a) == idAt(b); };
    auto sort = [&](auto&& before) {
        KeySorter<std::remove_reference_t<decltype(before)>, decltype(same)> sorter(before, same, order, sortedUpTo,
                                                                                    repeats, n);
        if (counts)
            sorter.Sort(keys, 0, n, 8, *counts);
        else
            sorter.Sort(keys, 0, n, 8);
    };
    if (kind == SortKind::Alphabetic) {
        sort([&](const SortKey& a, const SortKey& b) {
            // With equal keys, where one id is no longer than the key it is
            // all in it, padded with zero bytes: the shorter id comes first.
            // string_view compares its characters as unsigned bytes.
            const int c = idAt(a.index).compare(idAt(b.index));
            return c != 0 ? c < 0 : a.index < b.index;
        });
    } else {
        sort([&](const SortKey& a, const SortKey& b) {
            const int c = CompareIdsNaturally(idAt(a.index), idAt(b.index));
            return c != 0 ? c < 0 : a.index < b.index;
        });
    }
}

// The same with the keys made here, in room that is not filled in first:
// every key is written before it is read.
template <typename Ids>
void OrderOfIds(std::size_t n, Ids&& idAt, SortKind kind, std::uint32_t* order,
                const std::function<void(std::size_t)>& sortedUpTo, std::vector<IdRun>* repeats)
{
    std::unique_ptr<SortKey[]> keys(kind == SortKind::Reverse ? nullptr : new SortKey[n]);
    OrderOfIds(n, idAt, kind, keys.get(), nullptr, order, sortedUpTo, repeats);
}

// The order of the table's lines, from the keys it made as they were read
// where it has them.
void OrderOfLines(LineTable& table, SortKind kind, std::uint32_t* order,
                  const std::function<void(std::size_t)>& sortedUpTo, std::vector<IdRun>* repeats)
{
    auto idAt = [&](std::size_t i) { return table.Id(i); };
    std::vector<SortKey> keys;
    ByteCounts counts;
    if (table.TakeSortKeys(kind, keys, counts))
        OrderOfIds(table.size(), idAt, kind, keys.data(), &counts, order, sortedUpTo, repeats);
    else
        OrderOfIds(table.size(), idAt, kind, order, sortedUpTo, repeats);
}

} // namespace

void LineTable::AppendPiece(ByteBuffer& piece, const std::vector<PieceLine>& lines)
{
    pieces_.emplace_back();
    std::swap(pieces_.back(), piece);
    const char* const base = pieces_.back().data();
    const std::size_t first = entries_.size();
    // Field by field: an entry made whole on the stack and copied in one
    // read of 16 bytes stalls the processor.
    entries_.resize(first + lines.size());
    Entry* entry = entries_.data() + first;
    for (const PieceLine& line : lines) {
        entry->text = base + line.offset;
        entry->length = line.length;
        entry->idLength = line.idLength;
        ++entry;
    }
    if (!makesKeys_)
        return;
    // Made here, as the next blocks are read, rather than all at once
    // before the sort can start.
    for (std::size_t i = first; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const std::uint64_t key = keyKind_ != SortKind::Alphabetic ? NaturalKey(Id(i))
                                  : e.length >= 8                  ? AlphabeticKeyOfLongText(e.text, e.idLength)
                                                                   : AlphabeticKey(Id(i));
        keys_.emplace_back(key, static_cast<std::uint32_t>(i));
        CountKey(keyCounts_, key);
    }
}

std::vector<std::uint32_t> SortedOrder(const PointTable& table, SortKind kind)
{
    std::vector<std::uint32_t> order(table.size());
    OrderOfIds(table.size(), [&](std::size_t i) { return table.Id(i); }, kind, order.data(), nullptr, nullptr);
    return order;
}

std::vector<std::uint32_t> SortedOrder(LineTable& table, SortKind kind, std::vector<IdRun>* repeats)
{
    std::vector<std::uint32_t> order(table.size());
    OrderOfLines(table, kind, order.data(), nullptr, repeats);
    return order;
}

void SortedOrderInPieces(LineTable& table, SortKind kind, std::uint32_t* order,
                         const std::function<void(std::size_t)>& sortedUpTo, std::vector<IdRun>* repeats)
{
    OrderOfLines(table, kind, order, sortedUpTo, repeats);
}

std::string RepeatedIdsMessage(const LineTable& table, const std::uint32_t* order, const std::vector<IdRun>& repeats,
                               const PointLines& lines)
{
    // The runs by the first position of each (each run is in list order),
    // as the check for repeated ids while reading lists them.
    std::vector<std::pair<std::uint32_t, const IdRun*>> firsts;
    firsts.reserve(repeats.size());
    for (const IdRun& run : repeats)
        firsts.push_back({order[run.start], &run});
    const std::size_t shown = std::min(DuplicatesShown, firsts.size());
    std::partial_sort(firsts.begin(), firsts.begin() + static_cast<std::ptrdiff_t>(shown), firsts.end());
    std::vector<std::vector<std::uint32_t>> positions(shown);
    for (std::size_t g = 0; g < shown; ++g)
        positions[g].assign(order + firsts[g].second->start, order + firsts[g].second->start + firsts[g].second->count);
    return DuplicatePointsMessage(table.Ids(), repeats.size(), positions, lines);
}

bool ClosestOrder(const PointTable& table, std::string_view id, std::vector<std::uint32_t>& order)
{
    const std::size_t found = table.Find(id);
    if (found == table.size())
        return false;
    GenPoint reference;
    reference.northing = table.At(found).northing;
    reference.easting = table.At(found).easting;
    // Each distance worked out once, the same way CloserThan works it out,
    // and the positions sorted as the points themselves would be: the same
    // comparisons in the same sort give the same order, ties and all.
    std::vector<double> distance(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        distance[i] = HorizontalDistance(reference, table.Position(i));
    order.resize(table.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return distance[a] < distance[b]; });
    return true;
}
