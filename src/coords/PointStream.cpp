#include "coords/PointStream.h"

#include "coords/BlockWork.h"
#include "coords/ByteScan.h"
#include "coords/LargeBuffer.h"
#include "records/UserMessages.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <optional>
#include <utility>

namespace {

// Large enough that the threads hardly ever wait on each other, small
// enough that a block's lines and points stay in the processor's cache
// while they are worked on.
constexpr std::size_t BlockBytes = std::size_t{1} << 20;
// A conversion keeps nothing of a block once it is written: smaller blocks
// keep its lines and their output within the processor's cache while they
// are worked on and then written, and hold less fresh memory.
constexpr std::size_t ConvertBlockBytes = std::size_t{1} << 18;
constexpr std::size_t PointsPerBlock = 16384;
constexpr std::size_t None = static_cast<std::size_t>(-1);
constexpr int Unreadable = -1;

// Hands each line of `text` (ending at `lineEnd`, without one carriage
// return before it when `dropsCarriageReturn`) to `take` with its position,
// until `take` returns false; returns the number of lines all the same.
template <typename Take>
std::size_t EachLine(std::string_view text, char lineEnd, bool dropsCarriageReturn, Take&& take)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t count = 0;
    bool taking = true;
    // The line ends are looked for 64 bytes at a time, as bits taken one by
    // one (cheaper than a search for each end on lines of a few dozen
    // bytes), and in the last few bytes by a search. Every end before
    // `window` is known: those not yet taken are the bits of `ends`.
    const char* window = p;
    std::uint64_t ends = 0;
    while (p < end) {
        const char* found = nullptr;
#if defined(__SSE2__)
        while (ends == 0 && end - window >= 64) {
            ends = std::uint64_t{ByteScan::EqualBits(ByteScan::Load16(window), lineEnd)} |
                   std::uint64_t{ByteScan::EqualBits(ByteScan::Load16(window + 16), lineEnd)} << 16 |
                   std::uint64_t{ByteScan::EqualBits(ByteScan::Load16(window + 32), lineEnd)} << 32 |
                   std::uint64_t{ByteScan::EqualBits(ByteScan::Load16(window + 48), lineEnd)} << 48;
            window += 64;
        }
        if (ends != 0) {
            found = window - 64 + ByteScan::LowestBit(ends);
            ends &= ends - 1;
        } else
#endif
        {
            found = static_cast<const char*>(std::memchr(window, lineEnd, static_cast<std::size_t>(end - window)));
            window = found ? found + 1 : end;
        }
        const char* stop = found ? found : end;
        if (taking) {
            std::size_t length = static_cast<std::size_t>(stop - p);
            if (dropsCarriageReturn && length > 0 && p[length - 1] == '\r')
                --length;
            taking = take(count, std::string_view(p, length));
        }
        ++count;
        p = found ? found + 1 : end;
    }
    return count;
}

// Lines of `text` up to `most` of them.
std::size_t CountLines(std::string_view text, char lineEnd, std::size_t most)
{
    std::size_t count = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && count < most) {
        const char* found = static_cast<const char*>(std::memchr(p, lineEnd, static_cast<std::size_t>(end - p)));
        ++count;
        p = found ? found + 1 : end;
    }
    return count;
}

// How many threads for the blocks of `lines`: none below a few blocks,
// where starting them would cost more than they save.
unsigned ThreadsFor(const LineBlocks& lines)
{
    const std::uint64_t bytes = lines.Size();
    return bytes != 0 && bytes < 2 * lines.BlockSize() ? 1 : BlockWorkThreads();
}

// One block for each thread to work on, one being read and one being taken:
// more would only hold more memory.
std::size_t SlotsFor(unsigned threads) { return threads < 2 ? 1 : std::size_t{threads} + 2; }

// A line that gave no point: passed over (empty, or a header skipped), or,
// when reading goes on past bad lines, not read.
struct Note {
    std::uint32_t line; // within its block
    bool failed;
};

// The points into a table; into their lines in another layout, written out
// as they come; into their lines in the coordinate file's own layout, kept.
enum class Mode { Table, Convert, Lines };

// One block of lines and what its reading found.
struct LineBlock {
    std::vector<char> buffer;
    std::string_view text;
    char lineEnd = '\n';
    bool dropsCarriageReturn = true;
    std::size_t skip = 0; // its first lines are header lines to skip
    bool hashesIds = true; // false: the ids are checked for repeats by the caller

    std::size_t lines = 0;
    std::size_t points = 0;            // read before the line that stopped the reading, if any
    std::vector<Note> notes;           // in line order, up to that line
    std::vector<std::string> reasons;  // of the failed notes
    std::size_t failedAt = None;       // the line that stopped the reading
    std::string failureReason;
    std::size_t firstRead = None;      // the first line read, before failedAt
    std::size_t readAfterFailure = None; // the first line after failedAt that reads (for the header hint)
    std::vector<std::uint64_t> hashes; // of the ids, point by point
    std::vector<std::uint64_t> dealt;  // the same dealt out for the check (DealtIds::Deal)
    std::uint32_t dealtStarts[DealtIds::Groups + 1] = {};
    PointTable part;                   // Mode::Table: the points
    ByteBuffer output;                 // Mode::Convert and Mode::Lines: the points written out
    std::size_t outputSize = 0;
    ByteBuffer ids;                    // Mode::Convert: the ids, one after another
    std::vector<std::uint32_t> idEnds; // where each ends in `ids`
    std::vector<LineTable::PieceLine> lineEntries; // Mode::Lines: where each line is in `output`
    std::string scratch;

    void Reset()
    {
        points = 0;
        notes.clear();
        reasons.clear();
        failedAt = None;
        failureReason.clear();
        firstRead = None;
        readAfterFailure = None;
        hashes.clear();
        part.Clear();
        outputSize = 0;
        idEnds.clear();
        lineEntries.clear();
    }
};

struct ReadSettings {
    const CrdFileFormat& format;
    Mode mode;
    bool keepGoing;
    bool hint;                  // the header hint is wanted
    bool numbered;              // the points are numbered as they are taken
    const CrdFileFormat* to;    // Mode::Convert and Mode::Lines: the layout written
    bool checksIds = true;      // false: the caller checks for repeated ids
};

void Room(ByteBuffer& buffer, std::size_t used, std::size_t more)
{
    if (buffer.capacity() - used < more)
        buffer.Grow(used, std::max(2 * buffer.capacity(), used + more));
}

char* PutLineEnd(char* out, const std::string& lineEnd)
{
    if (lineEnd.size() == 2) {
        out[0] = lineEnd[0];
        out[1] = lineEnd[1];
        return out + 2;
    }
    return std::copy(lineEnd.begin(), lineEnd.end(), out);
}

// The point of `line`, read and written at the end of the block's output:
// false where the line is not read.
bool ConvertPoint(LineBlock& block, PointLineConverter& converter, std::string_view line, const CrdFileFormat& to,
                  Mode mode)
{
    Room(block.output, block.outputSize, converter.BoundFor(line.size()) + to.LineEnd.size());
    char* const start = block.output.data() + block.outputSize;
    std::string_view id;
    char* end = converter.Convert(line, block.text.data() + block.text.size(), start, id);
    if (!end)
        return false;
    if (block.hashesIds)
        block.hashes.push_back(HashId(id));
    if (mode == Mode::Lines) {
        // The line alone; it begins with the id.
        block.lineEntries.push_back(
            {block.outputSize, static_cast<std::uint32_t>(end - start), static_cast<std::uint32_t>(id.size())});
        block.outputSize += static_cast<std::size_t>(end - start);
        return true;
    }
    end = PutLineEnd(end, to.LineEnd);
    block.outputSize += static_cast<std::size_t>(end - start);
    const std::size_t at = block.idEnds.empty() ? 0 : block.idEnds.back();
    Room(block.ids, at, id.size());
    ByteScan::Copy(block.ids.data() + at, id.data(), id.size());
    block.idEnds.push_back(static_cast<std::uint32_t>(at + id.size()));
    return true;
}

// The work on one block: every line read, as the reading of a whole list
// reads them, but with what only the order of the blocks can settle (the
// line numbers, the points before, whether an earlier block stopped the
// reading) left to the one who takes the blocks.
void ReadBlock(LineBlock& block, const ReadSettings& settings)
{
    block.Reset();
    // Room for the lines written at once, as a table keeps its blocks' text.
    // A conversion's buffers go round between the blocks and the writer: room
    // for any usual layout's lines (a fixed-width line is about 1.4 times
    // its comma line) keeps each one's memory from being made again, and
    // room never written costs no memory.
    if (settings.mode == Mode::Lines)
        block.output.Grow(0, block.text.size() + block.text.size() / 4 + 4096);
    else if (settings.mode == Mode::Convert)
        block.output.Grow(0, 2 * std::max(block.text.size(), ConvertBlockBytes) + 65536);
    PointView view;
    PointReason reason;
    const bool converting = settings.mode != Mode::Table;
    std::optional<PointLineConverter> converter;
    if (converting)
        converter.emplace(settings.format, *settings.to);
    block.lines = EachLine(block.text, block.lineEnd, block.dropsCarriageReturn, [&](std::size_t i, std::string_view line) {
        if (i < block.skip || line.empty()) {
            if (block.failedAt == None)
                block.notes.push_back({static_cast<std::uint32_t>(i), false});
            return true;
        }
        if (block.failedAt != None) {
            // Only for the header hint: the first line after it that reads.
            if (ReadPointView(view, line, settings.format)) {
                block.readAfterFailure = i;
                return false;
            }
            return true;
        }
        if (converting ? ConvertPoint(block, *converter, line, *settings.to, settings.mode)
                       : ReadPointView(view, line, settings.format)) {
            if (block.firstRead == None)
                block.firstRead = i;
            ++block.points;
            if (!converting) {
                block.part.Append(view, settings.format.StringDelim);
                if (!settings.numbered)
                    block.hashes.push_back(HashId(block.part.Id(block.part.size() - 1)));
            }
            return true;
        }
        // Why the line is not read: looked for only now, the line failing.
        ReadPointView(view, line, settings.format, reason);
        std::string why = PointReasonText(reason, settings.format);
        if (settings.keepGoing) {
            block.notes.push_back({static_cast<std::uint32_t>(i), true});
            block.reasons.push_back(std::move(why));
            return true;
        }
        block.failedAt = i;
        block.failureReason = std::move(why);
        return settings.hint;
    });
    // The block's share of the check for repeated ids, done here beside the
    // other blocks while its hashes are at hand.
    if (!block.hashes.empty()) {
        block.dealt.resize(block.hashes.size());
        DealtIds::Deal(block.hashes.data(), block.hashes.size(), block.dealt.data(), block.dealtStarts);
    }
}

// Hands blocks of text to a sink on a thread of its own, in order, so that
// the writing (the system copying them into the file) goes on beside the
// reading and parsing of the next blocks. Without a thread the blocks are
// written at once.
class SinkThread {
public:
    explicit SinkThread(TextSink& out) : out_(out)
    {
        try {
            thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
        }
    }
    ~SinkThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    // Takes the `size` bytes at the start of `buffer`, which it swaps for
    // one written already (or an empty one).
    void Write(ByteBuffer& buffer, std::size_t size)
    {
        if (!thread_.joinable()) {
            out_.Append(buffer.data(), size);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < 2 || error_; });
        if (error_)
            std::rethrow_exception(error_);
        queue_.push_back({std::move(buffer), size});
        buffer = ByteBuffer();
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
        lock.unlock();
        changed_.notify_all();
    }
    // Returns once everything is written.
    void Finish()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || error_; });
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    struct Piece {
        ByteBuffer bytes;
        std::size_t size;
    };
    void Loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            Piece piece = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                out_.Append(piece.bytes.data(), piece.size);
            } catch (...) {
                lock.lock();
                error_ = std::current_exception();
                busy_ = false;
                changed_.notify_all();
                return;
            }
            lock.lock();
            busy_ = false;
            free_.push_back(std::move(piece.bytes));
            changed_.notify_all();
        }
    }

    TextSink& out_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> queue_;
    std::vector<ByteBuffer> free_;
    bool busy_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

// The ids of a conversion, kept for the check for repeated ids once all
// lines are read.
static_assert(MaxInputBytes < (std::uint64_t{1} << 32), "the ids of an input are counted in 32 bits");
class IdStore {
public:
    void Reserve(std::size_t ids, std::size_t bytes)
    {
        ends_.reserve(ids);
        bytes_.reserve(bytes);
        AdviseLargeBuffer(ends_.data(), ends_.capacity() * sizeof(std::uint32_t));
        AdviseLargeBuffer(bytes_.data(), bytes_.capacity());
    }
    void Append(const LineBlock& block)
    {
        const std::uint32_t base = static_cast<std::uint32_t>(bytes_.size());
        const char* const ids = block.ids.data();
        bytes_.insert(bytes_.end(), ids, ids + (block.idEnds.empty() ? 0 : block.idEnds.back()));
        for (std::uint32_t end : block.idEnds)
            ends_.push_back(base + end);
    }
    IdLookup Ids() const
    {
        return [this](std::size_t i) {
            const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
            return std::string_view(bytes_.data() + begin, ends_[i] - begin);
        };
    }

private:
    std::vector<char> bytes_;
    // Where each id ends: the ids of a file the program reads (at most
    // MaxInputBytes) are counted in 32 bits.
    std::vector<std::uint32_t> ends_;
};

// What the reading of a whole list keeps as it goes, here taken block by
// block in the order of the lines.
class Reading {
public:
    Reading(LineBlocks& lines, const ReadSettings& settings, const PointReadOptions& options, PointReadReport& report,
            PointLines& pointLines)
        : lines_(lines), settings_(settings), options_(options), report_(report), pointLines_(pointLines)
    {
    }

    // Mode::Table: where the points go; Mode::Convert: where their lines go;
    // Mode::Lines: where the lines are kept.
    PointTable* table = nullptr;
    LineTable* lineTable = nullptr;
    SinkThread* out = nullptr;
    IdStore idStore;
    const std::function<void()>* written = nullptr;

    bool Take(LineBlock& block);
    int Finish();

private:
    void Reserve(const LineBlock& block);
    void TakePoints(LineBlock& block);
    void TakeIds(const LineBlock& block) { ids_.Append(block.dealt.data(), block.dealtStarts, block.hashes.size()); }

    LineBlocks& lines_;
    const ReadSettings& settings_;
    const PointReadOptions& options_;
    PointReadReport& report_;
    PointLines& pointLines_;
    DealtIds ids_;
    std::size_t linesBefore_ = 0;
    std::size_t points_ = 0;
    bool reserved_ = false;
    int failed_ = 0;
    std::size_t failIndex_ = 0;
    std::string failedReason_;
    int firstRead_ = 0;  // the line of the first point
    bool probing_ = false; // a bad line came first: looking on for a line that reads
};

void Reading::Reserve(const LineBlock& block)
{
    // From the bytes per line of the first block and the size of the whole,
    // with a sixteenth to spare: room that is never filled costs no memory.
    reserved_ = true;
    const std::uint64_t size = lines_.Size();
    if (size == 0 || block.lines == 0 || block.text.empty())
        return;
    const double perByte = static_cast<double>(block.lines) / static_cast<double>(block.text.size());
    const std::size_t points = static_cast<std::size_t>(static_cast<double>(size) * perByte * 17 / 16) + 1024;
    if (lineTable) {
        lineTable->Reserve(points);
    } else if (table) {
        std::size_t texts = 0;
        for (std::size_t i = 0; i < block.part.size(); ++i)
            texts += block.part.Id(i).size() + block.part.Description(i).size();
        const std::size_t perPoint = block.part.size() == 0 ? 16 : texts / block.part.size() + 1;
        table->Reserve(points, points * (perPoint + (settings_.numbered ? 8 : 0)));
    } else {
        const std::size_t idBytes = block.idEnds.empty() ? 0 : block.idEnds.back();
        idStore.Reserve(points, points * (block.points == 0 ? 16 : idBytes / block.points + 1));
    }
    if (settings_.checksIds)
        ids_.Reserve(points);
}

void Reading::TakePoints(LineBlock& block)
{
    if (settings_.mode == Mode::Lines) {
        // The block's text as it is: the next block gets a buffer of its own.
        lineTable->AppendPiece(block.output, block.lineEntries);
        if (settings_.checksIds)
            TakeIds(block);
        return;
    }
    if (settings_.mode == Mode::Convert) {
        out->Write(block.output, block.outputSize);
        idStore.Append(block);
        TakeIds(block);
        return;
    }
    if (!settings_.numbered) {
        table->AppendTable(block.part);
        TakeIds(block);
        return;
    }
    // Numbered in the order they are read, as CCrdEngine::AddLine numbers.
    block.hashes.clear();
    for (std::size_t k = 0; k < block.part.size(); ++k) {
        char digits[24];
        const std::uint64_t number = *settings_.format.NumberFrom + (points_ + k);
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        table->Append(block.part.View(k), std::string_view(digits, static_cast<std::size_t>(end - digits)),
                      settings_.format.StringDelim);
        block.hashes.push_back(HashId(table->Id(table->size() - 1)));
    }
    ids_.AppendHashes(block.hashes.data(), block.hashes.size());
}

bool Reading::Take(LineBlock& block)
{
    const std::size_t base = linesBefore_;
    if (probing_) {
        // The lines after a bad line that came before any point, for the
        // header hint: the first that reads, within MostHeaderLines.
        if (base > failIndex_ + MostHeaderLines)
            return false;
        const std::size_t first = block.firstRead != None ? block.firstRead : block.readAfterFailure;
        if (first == None) {
            linesBefore_ += block.lines;
            return true;
        }
        if (base + first <= failIndex_ + MostHeaderLines)
            firstRead_ = static_cast<int>(base + first + 1);
        return false;
    }
    if (!reserved_)
        Reserve(block);
    // The lines that gave no point, in order, and the points between them.
    std::size_t line = 0;
    std::size_t point = 0;
    auto pointsUpTo = [&](std::size_t upTo) {
        if (upTo > line) {
            // Only the first of a run of points can start a new mark.
            pointLines_.NotePoint(points_ + point);
            point += upTo - line;
        }
        line = upTo;
    };
    std::size_t reason = 0;
    for (const Note& note : block.notes) {
        pointsUpTo(note.line);
        if (note.failed)
            report_.skipped.push_back({static_cast<int>(base + note.line + 1), std::move(block.reasons[reason++])});
        pointLines_.NotePassedLine();
        line = note.line + 1;
    }
    pointsUpTo(block.failedAt != None ? block.failedAt : block.lines);
    if (firstRead_ == 0 && block.firstRead != None)
        firstRead_ = static_cast<int>(base + block.firstRead + 1);
    TakePoints(block);
    points_ += block.points;
    if (block.failedAt == None) {
        linesBefore_ += block.lines;
        return true;
    }
    failIndex_ = base + block.failedAt;
    failed_ = static_cast<int>(failIndex_ + 1);
    failedReason_ = std::move(block.failureReason);
    if (!settings_.hint || points_ != 0)
        return false;
    if (block.readAfterFailure != None) {
        if (block.readAfterFailure <= block.failedAt + MostHeaderLines)
            firstRead_ = static_cast<int>(base + block.readAfterFailure + 1);
        return false;
    }
    probing_ = true;
    linesBefore_ += block.lines;
    return true;
}

int Reading::Finish()
{
    if (settings_.hint)
        NoteHeaderLines(failed_, firstRead_, options_.skipLines, report_);
    if (failed_ != 0 || lines_.Failed()) {
        if (table)
            *table = PointTable(); // its memory too
        if (lineTable)
            *lineTable = LineTable();
        if (lines_.Failed() || !lines_.Drain())
            return Unreadable;
        ShowError(BadReadingMessage(failed_, failedReason_, report_, options_.hint));
        return failed_;
    }
    if (out) {
        out->Finish();
        if (written && *written)
            (*written)();
    }
    if (!settings_.checksIds)
        return 0;
    const std::string duplicates = DuplicatePointsMessage(
        table ? table->Ids() : lineTable ? lineTable->Ids() : idStore.Ids(), ids_, pointLines_);
    if (!duplicates.empty())
        ShowWarning(duplicates);
    return 0;
}

int ReadBlocks(LineBlocks& lines, const ReadSettings& settings, const PointReadOptions& options,
               PointReadReport& report, PointLines* pointLines, PointTable* table, TextSink* out,
               const std::function<void()>* written = nullptr, LineTable* lineTable = nullptr)
{
    std::optional<SinkThread> writer;
    if (out)
        writer.emplace(*out);
    report = PointReadReport();
    PointLines ownLines;
    PointLines& linesOfPoints = pointLines ? *pointLines : ownLines;
    linesOfPoints.Clear();
    Reading reading(lines, settings, options, report, linesOfPoints);
    reading.table = table;
    reading.lineTable = lineTable;
    reading.out = writer ? &*writer : nullptr;
    reading.written = written;
    const unsigned threads = ThreadsFor(lines);
    std::vector<LineBlock> blocks(SlotsFor(threads));
    std::size_t skipLeft = options.skipLines > 0 ? static_cast<std::size_t>(options.skipLines) : 0;
    RunInOrder(
        threads, blocks.size(),
        [&](std::size_t slot) {
            LineBlock& block = blocks[slot];
            const std::size_t least = settings.mode == Mode::Convert ? ConvertBlockBytes : BlockBytes;
            if (block.buffer.size() < least)
                block.buffer.resize(least);
            if (!lines.Next(block.buffer, block.text))
                return false;
            block.lineEnd = lines.LineEnd();
            block.dropsCarriageReturn = lines.DropsCarriageReturn();
            block.hashesIds = settings.checksIds;
            block.skip = skipLeft == 0 ? 0 : CountLines(block.text, block.lineEnd, skipLeft);
            skipLeft -= block.skip;
            return true;
        },
        [&](std::size_t slot) { ReadBlock(blocks[slot], settings); },
        [&](std::size_t slot) { return reading.Take(blocks[slot]); });
    std::vector<LineBlock>().swap(blocks); // their memory, before the check for repeated ids
    return reading.Finish();
}

} // namespace

bool ReaderBlocks::Next(std::vector<char>& buffer, std::string_view& text)
{
    std::size_t size = 0;
    // As much as the buffer the reading made for its blocks holds.
    if (!reader_.NextBlock(buffer, size, buffer.empty() ? BlockBytes : buffer.size()))
        return false;
    text = std::string_view(buffer.data(), size);
    return true;
}

bool ReaderBlocks::Drain()
{
    std::vector<char> buffer;
    std::size_t size = 0;
    while (reader_.NextBlock(buffer, size, BlockBytes)) {
    }
    return !reader_.Failed();
}

std::size_t LineBlocks::BlockSize() const { return BlockBytes; }

TextBlocks::TextBlocks(std::string_view text, Rule rule, std::size_t blockSize)
    : text_(rule == Rule::AsFile ? WithoutByteOrderMark(text) : text),
      lineEnd_(rule == Rule::AsFile && HasCarriageReturnLineEnds(text_) ? '\r' : '\n'),
      dropsCarriageReturn_(rule == Rule::AsFile && lineEnd_ == '\n'), blockSize_(blockSize != 0 ? blockSize : BlockBytes)
{
}

bool TextBlocks::Next(std::vector<char>&, std::string_view& text)
{
    if (next_ >= text_.size())
        return false;
    // Up to the last line end within a block's bytes, or the whole of a
    // line longer than that.
    std::size_t end = std::min(text_.size(), next_ + blockSize_);
    if (end < text_.size()) {
        const std::size_t last = text_.rfind(lineEnd_, end - 1);
        if (last != std::string_view::npos && last >= next_) {
            end = last + 1;
        } else {
            const std::size_t found = text_.find(lineEnd_, end);
            end = found == std::string_view::npos ? text_.size() : found + 1;
        }
    }
    text = text_.substr(next_, end - next_);
    next_ = end;
    return true;
}

int ReadPointTable(PointTable& table, LineBlocks& lines, const CrdFileFormat& format, const PointReadOptions& options,
                   PointReadReport& report, PointLines* pointLines)
{
    table.Clear();
    const ReadSettings settings{format, Mode::Table, options.keepGoing, options.hint != HeaderHint::None,
                                format.NumberFrom.has_value(), nullptr};
    return ReadBlocks(lines, settings, options, report, pointLines, &table, nullptr);
}

int ConvertPointLines(LineBlocks& lines, const CrdFileFormat& from, const PointReadOptions& options,
                      PointReadReport& report, const CrdFileFormat& to, TextSink& out,
                      const std::function<void()>& written)
{
    const ReadSettings settings{from, Mode::Convert, options.keepGoing, options.hint != HeaderHint::None, false, &to};
    return ReadBlocks(lines, settings, options, report, nullptr, nullptr, &out, &written);
}

int ReadLineTable(LineTable& table, LineBlocks& lines, const PointReadOptions& options, PointReadReport& report,
                  PointLines* pointLines, IdCheck check)
{
    table.Clear();
    const CrdFileFormat layout;
    const ReadSettings settings{layout, Mode::Lines, options.keepGoing, options.hint != HeaderHint::None, false,
                                &layout, check == IdCheck::WhileReading};
    return ReadBlocks(lines, settings, options, report, pointLines, nullptr, nullptr, nullptr, &table);
}

namespace {

template <typename Result, typename Work, typename Take>
void EachRange(std::size_t total, Work&& work, Take&& take)
{
    ::EachRange<Result>(total, PointsPerBlock, std::forward<Work>(work), std::forward<Take>(take));
}

struct Written {
    ByteBuffer bytes;
    std::size_t size = 0;
};

} // namespace

void WritePointTable(const PointTable& table, const std::vector<std::uint32_t>* order, const CrdFileFormat& layout,
                     TextSink& out)
{
    EachRange<Written>(
        table.size(),
        [&](std::size_t first, std::size_t count, Written& written) {
            written.size = 0;
            for (std::size_t k = first; k < first + count; ++k) {
                const PointView point = table.View(order ? (*order)[k] : k);
                Room(written.bytes, written.size, PointLineBound(point, layout) + layout.LineEnd.size());
                char* const start = written.bytes.data() + written.size;
                char* end = WritePoint(start, point, layout);
                end = std::copy(layout.LineEnd.begin(), layout.LineEnd.end(), end);
                written.size += static_cast<std::size_t>(end - start);
            }
        },
        [&](Written& written) { out.Append(written.bytes.data(), written.size); });
}

namespace {

// The part of a sort order that is final, told by the thread that makes it
// to the ones that write the lines.
class SortedFront {
public:
    void Set(std::size_t upTo)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            upTo_ = upTo;
        }
        changed_.notify_all();
    }
    // After the sort failed there is no order to wait for.
    void Fail()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
        changed_.notify_all();
    }
    // False when the sort failed.
    bool WaitFor(std::size_t upTo)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || upTo_ >= upTo; });
        return !failed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t upTo_ = 0;
    bool failed_ = false;
};

void WriteLinesInOrder(const LineTable& table, const std::uint32_t* order, const std::string& lineEnd, TextSink& out,
                       SortedFront* front)
{
    EachRange<Written>(
        table.size(),
        [&](std::size_t first, std::size_t count, Written& written) {
            written.size = 0;
            if (front && !front->WaitFor(first + count))
                return;
            for (std::size_t k = first; k < first + count; ++k) {
                const std::string_view line = table.Line(order[k]);
                Room(written.bytes, written.size, line.size() + lineEnd.size());
                char* const start = written.bytes.data() + written.size;
                ByteScan::Copy(start, line.data(), line.size());
                written.size += static_cast<std::size_t>(PutLineEnd(start + line.size(), lineEnd) - start);
            }
        },
        [&](Written& written) { out.Append(written.bytes.data(), written.size); });
}

} // namespace

void WriteLineTable(const LineTable& table, const std::vector<std::uint32_t>& order, const std::string& lineEnd,
                    TextSink& out)
{
    WriteLinesInOrder(table, order.data(), lineEnd, out, nullptr);
}

std::string WriteSortedLineTable(LineTable& table, SortKind kind, const std::string& lineEnd, TextSink& out,
                                 const PointLines* repeatsOf)
{
    const std::size_t n = table.size();
    std::unique_ptr<std::uint32_t[]> order(new std::uint32_t[n == 0 ? 1 : n]);
    std::vector<IdRun> runs;
    std::vector<IdRun>* const repeats = repeatsOf && kind != SortKind::Reverse ? &runs : nullptr;
    auto message = [&] { return repeats ? RepeatedIdsMessage(table, order.get(), runs, *repeatsOf) : std::string(); };
    SortedFront front;
    std::exception_ptr failure;
    std::thread sorter;
    try {
        sorter = std::thread([&] {
            try {
                SortedOrderInPieces(table, kind, order.get(), [&](std::size_t upTo) { front.Set(upTo); }, repeats);
            } catch (...) {
                failure = std::current_exception();
                front.Fail();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the order first, then the lines.
        SortedOrderInPieces(table, kind, order.get(), nullptr, repeats);
        WriteLinesInOrder(table, order.get(), lineEnd, out, nullptr);
        return message();
    }
    try {
        WriteLinesInOrder(table, order.get(), lineEnd, out, &front);
    } catch (...) {
        sorter.join();
        throw;
    }
    sorter.join();
    if (failure)
        std::rethrow_exception(failure);
    return message();
}

bool SortLineBlocks(LineBlocks& lines, SortKind kind, SortedLineTable& sorted)
{
    sorted.table.Clear();
    sorted.table.MakeSortKeys(kind);
    PointReadReport report;
    const IdCheck check = kind == SortKind::Reverse ? IdCheck::WhileReading : IdCheck::BySort;
    if (ReadLineTable(sorted.table, lines, PointReadOptions(), report, &sorted.pointLines, check) != 0
        || lines.Failed())
        return false;
    std::vector<IdRun> repeats;
    sorted.order = SortedOrder(sorted.table, kind, check == IdCheck::BySort ? &repeats : nullptr);
    const std::string duplicates = RepeatedIdsMessage(sorted.table, sorted.order.data(), repeats, sorted.pointLines);
    if (!duplicates.empty())
        ShowWarning(duplicates);
    return true;
}
