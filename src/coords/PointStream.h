// The coordinate commands on large files: the lines are read in blocks of
// whole lines, each block parsed (and, in a conversion, written in the new
// layout) on worker threads while the calling thread reads the next blocks
// and writes out the finished ones in order. What these give is exactly
// what ReadPointList and PointsToText give on the same lines: the same
// points, the same messages in the same order, the same report and result.
#pragma once

#include "coords/CrdCommands.h"
#include "coords/PointTable.h"
#include "records/TextFile.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Where a reading takes its lines from, a block of whole lines at a time.
class LineBlocks {
public:
    virtual ~LineBlocks() = default;
    // The next block: `text` holds whole lines, in `buffer` (grown as
    // needed) or in memory the source keeps. False at the end and after a
    // read error.
    virtual bool Next(std::vector<char>& buffer, std::string_view& text) = 0;
    // What ends the lines of the blocks so far, and whether each line drops
    // one carriage return before it.
    virtual char LineEnd() const = 0;
    virtual bool DropsCarriageReturn() const = 0;
    virtual bool Failed() const { return false; }
    // Reads all that is left; false when that fails.
    virtual bool Drain() { return true; }
    // The bytes in all, as far as is known before the end (0: not known).
    virtual std::uint64_t Size() const = 0;
    // About how many bytes a block holds.
    virtual std::size_t BlockSize() const;
};

// A file or standard input opened by a TextLineReader, read as it reads.
class ReaderBlocks final : public LineBlocks {
public:
    explicit ReaderBlocks(TextLineReader& reader) : reader_(reader) {}
    bool Next(std::vector<char>& buffer, std::string_view& text) override;
    char LineEnd() const override { return reader_.LineEnd(); }
    bool DropsCarriageReturn() const override { return reader_.LineEnd() == '\n'; }
    bool Failed() const override { return reader_.Failed(); }
    bool Drain() override;
    std::uint64_t Size() const override { return reader_.FileSize(); }

private:
    TextLineReader& reader_;
};

// A text in memory. As a file: split as SplitLines splits (the byte-order
// mark dropped, lines ending at line feeds or, without any, at carriage
// returns). Otherwise every line ends at a line feed, taken as it is: the
// lines of a list joined with a line feed after each give that list back.
// `blockSize` (0: the usual) is for tests of how blocks meet.
class TextBlocks final : public LineBlocks {
public:
    enum class Rule { AsFile, JoinedLines };
    TextBlocks(std::string_view text, Rule rule, std::size_t blockSize = 0);
    bool Next(std::vector<char>& buffer, std::string_view& text) override;
    char LineEnd() const override { return lineEnd_; }
    bool DropsCarriageReturn() const override { return dropsCarriageReturn_; }
    std::uint64_t Size() const override { return text_.size(); }
    std::size_t BlockSize() const override { return blockSize_; }

private:
    std::string_view text_;
    char lineEnd_;
    bool dropsCarriageReturn_;
    std::size_t blockSize_;
    std::size_t next_ = 0;
};

// ReadPointList into a table, from blocks of lines: 0, the failing line
// number after its message, or -1 when the lines cannot be read (nothing
// shown); with keepGoing the bad lines are in the report. The table is empty
// after a failure. `pointLines`, when given, gets the line of each point.
int ReadPointTable(PointTable& table, LineBlocks& lines, const CrdFileFormat& format, const PointReadOptions& options,
                   PointReadReport& report, PointLines* pointLines = nullptr);

// ReadPointTable under the coordinate file's own layout into the lines it
// writes for each point (what the sorts by id need): the same result and
// messages. With IdCheck::BySort the check for repeated ids is left to a
// sort by id that comes next (which finds them beside each other, with
// less work): its warning is then not shown here.
enum class IdCheck { WhileReading, BySort };
int ReadLineTable(LineTable& table, LineBlocks& lines, const PointReadOptions& options, PointReadReport& report,
                  PointLines* pointLines = nullptr, IdCheck check = IdCheck::WhileReading);
// The lines of the table in `order`, each followed by `lineEnd`, handed to
// `out` piece by piece.
void WriteLineTable(const LineTable& table, const std::vector<std::uint32_t>& order, const std::string& lineEnd,
                    TextSink& out);
// The lines of the table sorted by `kind`, as WriteLineTable of SortedOrder
// gives them: the order is made on a thread of its own, its front first,
// and each piece of lines goes out as soon as its part of the order is
// final, so that the writing (and the disk) starts while the rest is sorted.
// With `repeatsOf` (the lines of the table's points, read with
// IdCheck::BySort, and a sort by id) returns the warning about repeated
// ids that the reading left out, once every line went out; otherwise, and
// without repeated ids, empty.
std::string WriteSortedLineTable(LineTable& table, SortKind kind, const std::string& lineEnd, TextSink& out,
                                 const PointLines* repeatsOf = nullptr);

// Reads every line under `from` and hands each point to `out` under `to`,
// its LineEnd after it, as the blocks are read: what ReadPointTable and then
// WritePointTable would give, without holding the points. The result and
// messages are ReadPointTable's; unless it is 0 (with keepGoing: unless the
// report lists no line either), what went to `out` is not the whole output
// and is to be thrown away. Not for a layout that numbers its points.
// `written`, when given, is called once the last point went to `out` and the
// reading went well, before the check for repeated ids: a file can be
// flushed to disk meanwhile.
int ConvertPointLines(LineBlocks& lines, const CrdFileFormat& from, const PointReadOptions& options,
                      PointReadReport& report, const CrdFileFormat& to, TextSink& out,
                      const std::function<void()>& written = {});

// The points of the table (in `order`, when given: the positions one after
// another) under `layout`, its LineEnd after each, handed to `out` piece by
// piece: what PointsToText gives for a list holding them.
void WritePointTable(const PointTable& table, const std::vector<std::uint32_t>* order, const CrdFileFormat& layout,
                     TextSink& out);

// A sort of lines as the coordinate window's text holds them, for a window
// that keeps its own text of each line: the points' lines in the default
// layout, the order to write them in, and the line each came from, so that
// a line that comes back unchanged (most are in the default layout already)
// can keep its old text.
struct SortedLineTable {
    LineTable table;
    std::vector<std::uint32_t> order;
    PointLines pointLines;
};
// SortLines on `lines`. False after a bad line was reported, as SortLines,
// and where `lines` failed to hand out a block (nothing reported then).
bool SortLineBlocks(LineBlocks& lines, SortKind kind, SortedLineTable& sorted);
