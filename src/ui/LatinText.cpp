#include "LatinText.h"

#include "coords/BlockWork.h"
#include "coords/LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <QtAlgorithms>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

QString LineText(const char* line, std::size_t length)
{
    if (!std::memchr(line, '\r', length))
        return QString::fromLatin1(line, static_cast<qsizetype>(length));
    QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        out[static_cast<qsizetype>(i)] = c == '\r' ? QChar(LoneCarriageReturn) : QChar(c);
    }
    return out;
}

// One editor character as its byte; false when no byte holds it.
bool ByteOf(char16_t u, char& byte)
{
    if (u == 0x2029 || u == 0x2028)
        byte = '\n';
    else if (u == LoneCarriageReturn)
        byte = '\r';
    else if (u <= 0xFF)
        byte = static_cast<char>(static_cast<unsigned char>(u));
    else {
        byte = '?';
        return false;
    }
    return true;
}

} // namespace

void AppendEditorLines(const std::string_view* lines, std::size_t count, EditorLines& out)
{
    using Characters = QTypedArrayData<char16_t>;
    // Under 64 KiB each: a line that keeps its share holds no more than
    // that, and the allocator takes them from its heaps (a larger block it
    // would map for itself, fresh and cleared by the system each time).
    constexpr std::size_t ShareCharacters = (std::size_t{64} << 10) / sizeof(char16_t) - 64;
    out.reserve(out.size() + count); // nothing throws once the shares are counted
    std::size_t next = 0;
    while (next < count) {
        std::size_t end = next;
        std::size_t characters = 0;
        do
            characters += lines[end++].size() + 1; // each ends in a null, as every QString's text does
        while (end < count && characters + lines[end].size() + 1 <= ShareCharacters);
        auto [shared, at] = Characters::allocate(static_cast<qsizetype>(characters));
        if (!shared)
            throw std::bad_alloc();
        shared->ref_.storeRelaxed(static_cast<int>(end - next));
        for (; next < end; ++next) {
            const std::string_view line = lines[next];
            const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(line.data());
            for (std::size_t i = 0; i < line.size(); ++i)
                at[i] = bytes[i];
            if (std::memchr(line.data(), '\r', line.size())) {
                for (std::size_t i = 0; i < line.size(); ++i)
                    if (at[i] == u'\r')
                        at[i] = LoneCarriageReturn;
            }
            at[line.size()] = 0;
            out.emplace_back(QString::DataPointer(shared, at, static_cast<qsizetype>(line.size())));
            at += line.size() + 1;
        }
    }
}

namespace {

// The bytes of `line` at `out`, its line feed after them; false where a
// character has no byte or breaks the line.
bool PutLineBytes(const QString& line, char* out)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(line.utf16());
    const char16_t* const end = in + line.size();
    // Mostly ASCII: eight characters at a time where none is beyond a byte,
    // one at a time around those that are.
    while (end - in >= 8) {
        std::uint64_t words[2];
        std::memcpy(words, in, sizeof words);
        if (((words[0] | words[1]) & 0xFF00FF00FF00FF00ULL) != 0)
            break;
        for (int k = 0; k < 8; ++k)
            out[k] = static_cast<char>(in[k]);
        in += 8;
        out += 8;
    }
    for (; in != end; ++in) {
        const char16_t u = *in;
        if (u <= 0xFF)
            *out++ = static_cast<char>(static_cast<unsigned char>(u));
        else if (u == LoneCarriageReturn)
            *out++ = '\r';
        else
            return false; // a line separator, or a character no byte holds
    }
    *out = '\n';
    return true;
}

} // namespace

EditorLineBlocks::EditorLineBlocks(const EditorLines& lines)
    : lines_(lines), count_(lines.size() > 0 && lines.back().isEmpty() ? lines.size() - 1 : lines.size())
{
    for (std::size_t n = 0; n < count_; ++n)
        size_ += static_cast<std::uint64_t>(lines[n].size()) + 1;
}

bool EditorLineBlocks::Next(std::vector<char>& buffer, std::string_view& text)
{
    if (failed_ || next_ >= count_)
        return false;
    // Whole lines up to the buffer's size, or one line longer than that.
    std::size_t size = 0;
    for (; next_ < count_; ++next_) {
        const QString& line = lines_[next_];
        const std::size_t need = static_cast<std::size_t>(line.size()) + 1;
        if (size + need > buffer.size()) {
            if (size > 0)
                break;
            buffer.resize(need);
        }
        if (!PutLineBytes(line, buffer.data() + size)) {
            failed_ = true;
            return false;
        }
        size += need;
    }
    text = std::string_view(buffer.data(), size);
    return true;
}

namespace {

using Characters = QTypedArrayData<char16_t>;

constexpr std::size_t HugePage = std::size_t{2} << 20;

// The line of `bytes` that ends at `stop` (its line end, or the end of the
// text), from `start`: its end, without one carriage return before a line
// feed or at the end of the text, gets the null that ends a QString's text
// in the share, and the line joins `out`.
inline void EndLine(const char* bytes, std::size_t start, std::size_t stop, char lineEnd, Characters* shared,
                    char16_t* at, int& made, EditorLines& out)
{
    std::size_t end = stop;
    if (lineEnd == '\n' && end > start && bytes[end - 1] == '\r')
        --end;
    at[end] = 0;
    // Counted before the line holds it, so that a line given up half made
    // (the list failing to grow) gives back what it took.
    if (made > 0)
        shared->ref_.storeRelaxed(made + 1);
    ++made;
    out.emplace_back(QString::DataPointer(shared, at + start, static_cast<qsizetype>(end - start)));
}

// The lines of `bytes` (at least one byte of whole lines ending at
// `lineEnd`, only the file's last one perhaps without it) after the end of
// `out`, all in one share: the bytes are widened to characters where they
// stand, a line's end becoming the null after its text, so that one pass
// over the bytes finds the lines and makes their text. A share of
// megabytes is in whole huge pages where the system allows them (fresh
// memory comes a page at a time otherwise, each cleared by the system:
// most of the time a million lines took). The share goes with the last
// line that holds it, as with the shares of AppendEditorLines.
void MakeShare(const char* bytes, std::size_t size, char lineEnd, EditorLines& out)
{
    const std::size_t characters = size + 1; // the last line's null may follow the text
    // From a huge page's start, in whole huge pages (at least the two the
    // advice asks for): room never written costs no memory.
    std::size_t hugeBytes = 0;
    if (characters * sizeof(char16_t) >= HugePage)
        hugeBytes = std::max<std::size_t>((characters * sizeof(char16_t) + HugePage - 1) / HugePage, 2) * HugePage;
    auto [shared, data] = Characters::allocate(
        static_cast<qsizetype>(hugeBytes > 0 ? (hugeBytes + HugePage) / sizeof(char16_t) : characters));
    if (!shared)
        throw std::bad_alloc();
    char16_t* at = data;
    if (hugeBytes > 0) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
        at += ((HugePage - address % HugePage) % HugePage) / sizeof(char16_t);
        AdviseLargeBuffer(at, hugeBytes);
    }
    const unsigned char* const in = reinterpret_cast<const unsigned char*>(bytes);
    const bool lineFeeds = lineEnd == '\n';
    int made = 0;
    std::size_t start = 0;
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen bytes at a time: widened, and the line ends and carriage
    // returns among them found by comparison (one bit per byte).
    const __m128i zero = _mm_setzero_si128();
    const __m128i ends = _mm_set1_epi8(lineEnd);
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i feeds = _mm_set1_epi8('\n');
    for (; i + 17 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i + 8), _mm_unpackhi_epi8(v, zero));
        if (lineFeeds) {
            // A carriage return not before a line feed is one inside its line.
            unsigned lone = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, returns)));
            if (lone) {
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
                lone &= ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, feeds)));
                for (; lone; lone &= lone - 1)
                    at[i + static_cast<std::size_t>(qCountTrailingZeroBits(lone))] = LoneCarriageReturn;
            }
        }
        for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ends))); found;
             found &= found - 1) {
            const std::size_t stop = i + static_cast<std::size_t>(qCountTrailingZeroBits(found));
            EndLine(bytes, start, stop, lineEnd, shared, at, made, out);
            start = stop + 1;
        }
    }
#endif
    for (; i < size; ++i) {
        const unsigned char c = in[i];
        at[i] = c;
        if (c == static_cast<unsigned char>(lineEnd)) {
            EndLine(bytes, start, i, lineEnd, shared, at, made, out);
            start = i + 1;
        } else if (lineFeeds && c == '\r' && i + 1 < size && in[i + 1] != '\n') {
            at[i] = LoneCarriageReturn;
        }
    }
    if (start < size)
        EndLine(bytes, start, size, lineEnd, shared, at, made, out);
}

// The lines of `bytes` after the end of `out`, in shares of at most 8 MB of
// bytes (or one longer line): a file without line feeds is one block, and
// a share counts its lines in an int.
void MakeLines(const char* bytes, std::size_t size, char lineEnd, EditorLines& out)
{
    constexpr std::size_t ShareBytes = std::size_t{8} << 20;
    while (size > 0) {
        std::size_t take = size;
        if (size > ShareBytes) {
            std::size_t last = std::string_view(bytes, ShareBytes).rfind(lineEnd);
            if (last == std::string_view::npos)
                last = std::string_view(bytes, size).find(lineEnd, ShareBytes);
            if (last != std::string_view::npos)
                take = last + 1;
        }
        MakeShare(bytes, take, lineEnd, out);
        bytes += take;
        size -= take;
    }
}

} // namespace

bool ReadEditorLines(const std::string& path, EditorLines& lines, qsizetype& longest, std::string& error)
{
    // Blocks of whole lines are read while the threads of the block work
    // make the lines of the blocks before them: the file is never held
    // whole, and the reading goes on beside the work.
    TextLineReader reader;
    if (!reader.Open(path, error))
        return false;
    // A block's characters with the null after them fill two huge pages.
    // The first is smaller, so that the threads start sooner.
    constexpr std::size_t BlockBytes = (std::size_t{2} << 20) - 64;
    constexpr std::size_t FirstBlockBytes = std::size_t{256} << 10;
    bool first = true;
    struct Block {
        std::vector<char> bytes;
        std::size_t size = 0;
        char lineEnd = '\n';
        EditorLines lines;
    };
    const unsigned threads = BlockWorkThreads();
    std::vector<Block> blocks(threads < 2 ? 1 : std::size_t{threads} + 2);
    EditorLines result;
    qsizetype longestLine = 0;
    RunInOrder(
        threads, blocks.size(),
        [&](std::size_t slot) {
            Block& block = blocks[slot];
            if (!reader.NextBlock(block.bytes, block.size, first ? FirstBlockBytes : BlockBytes))
                return false;
            first = false;
            block.lineEnd = reader.LineEnd();
            return true;
        },
        [&](std::size_t slot) {
            Block& block = blocks[slot];
            block.lines.clear();
            MakeLines(block.bytes.data(), block.size, block.lineEnd, block.lines);
        },
        [&](std::size_t slot) {
            Block& block = blocks[slot];
            if (result.capacity() == 0 && block.size > 0) {
                // As many as the first block's lines say the file holds, and
                // a little more: what is never used costs no memory.
                const double perByte = static_cast<double>(block.lines.size()) / static_cast<double>(block.size);
                const double expected =
                    perByte * static_cast<double>(std::max(reader.FileSize(), std::uint64_t{block.size}));
                result.reserve(static_cast<std::size_t>(expected * 1.05) + 2);
                AdviseLargeBuffer(result.data(), result.capacity() * sizeof(QString));
            }
            for (QString& line : block.lines) {
                longestLine = std::max(longestLine, line.size());
                result.push_back(std::move(line));
            }
            block.lines.clear();
            return true;
        });
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    result.emplace_back();
    lines.swap(result);
    longest = longestLine;
    return true;
}

EditorLines EditorLinesFromLines(const TextLines& lines)
{
    EditorLines out;
    out.reserve(lines.size() + 1);
    for (const std::string& line : lines)
        out.push_back(LineText(line.data(), line.size()));
    out.emplace_back();
    return out;
}

EditorLines EditorLinesFromText(const QString& text)
{
    EditorLines lines;
    qsizetype start = 0;
    for (qsizetype stop; (stop = text.indexOf(QLatin1Char('\n'), start)) >= 0; start = stop + 1)
        lines.push_back(text.mid(start, stop - start));
    lines.push_back(text.mid(start));
    return lines;
}

std::string BytesFromEditorText(const QString& text, bool* lossy)
{
    std::string out(static_cast<std::size_t>(text.size()), '\0');
    bool lost = false;
    std::size_t i = 0;
    for (QChar ch : text)
        lost |= !ByteOf(ch.unicode(), out[i++]);
    if (lossy)
        *lossy = lost;
    return out;
}

TextLines LinesFromEditorLines(const EditorLines& lines, bool* lossy)
{
    // A line break typed as a line separator (U+2028, from a paste) splits
    // the line as a file would.
    TextLines out;
    std::size_t count = lines.size();
    if (count > 0 && lines.back().isEmpty())
        --count;
    out.reserve(count);
    bool lost = false;
    for (std::size_t n = 0; n < count; ++n) {
        const QString& line = lines[n];
        std::string bytes(static_cast<std::size_t>(line.size()), '\0');
        std::size_t i = 0;
        bool split = false;
        for (QChar ch : line) {
            const char16_t u = ch.unicode();
            if (u < 0x80) {
                bytes[i++] = static_cast<char>(u);
                continue;
            }
            lost |= !ByteOf(u, bytes[i]);
            split |= bytes[i] == '\n';
            ++i;
        }
        if (!split) {
            out.push_back(std::move(bytes));
            continue;
        }
        std::size_t start = 0;
        for (std::size_t stop; (stop = bytes.find('\n', start)) != std::string::npos; start = stop + 1)
            out.emplace_back(bytes, start, stop - start);
        out.emplace_back(bytes, start);
    }
    if (lossy)
        *lossy = lost;
    return out;
}
