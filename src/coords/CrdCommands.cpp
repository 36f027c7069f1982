/*
 * Reads point lines into the engine and writes the engine's points back as lines or text, with the
 * checks and messages that go with both. Lists, whole texts and files are wrapped as line sources
 * with the same methods, so that a single loop, ReadFrom, does all the reading, and the public
 * functions choose the source and the options. That loop also records which line each point came
 * from, and the later messages on duplicates and values out of range depend on this record. The
 * rest sorts, imports and exports through the same reading and writing, and checks the entries of
 * a transformation before its parameters are made.
 */
#include "coords/CrdCommands.h"

#include "coords/LargeBuffer.h"
#include "coords/NumberText.h"
#include "coords/PointTable.h"
#include "records/FileNames.h"
#include "records/UserMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The sources of a rebuild hand out their lines one after another. Room()
// is the number of points the list should have room for once `points` fill
// it; a source that knows its number of lines gives that at once, so that
// the list is allocated once and not regrown (which would hold it twice for
// a moment). Drain() reads on past a bad line and tells whether the rest
// could be read; Failed() whether the source stopped on a read error.

// The lines of a list, or of a whole text.
template <typename Lines>
class ListLines {
public:
    explicit ListLines(const Lines& lines) : lines_(lines) {}
    // At least one more than the points held, so that a reserve with this number makes room for
    // the next point.
    std::size_t Room(std::size_t points) const { return std::max(lines_.size(), points + 1); }
    bool Next(std::string_view& line)
    {
        if (next_ >= lines_.size())
            return false;
        line = lines_[next_++];
        return true;
    }
    bool Drain() { return true; }
    bool Failed() const { return false; }

private:
    const Lines& lines_;
    std::size_t next_ = 0;
};

class TextLinesOf {
public:
    explicit TextLinesOf(std::string_view text)
        : text_(WithoutByteOrderMark(text)), lineEnd_(HasCarriageReturnLineEnds(text) ? '\r' : '\n')
    {
    }
    // Lines as SplitLines makes them: a final line break adds no empty line.
    std::size_t Room(std::size_t points) const
    {
        // Counts one line per line end, and one more if the text stops without one: "A\nB" and
        // "A\nB\n" both give 2. Blank lines are counted too, so the room may exceed the points.
        std::size_t breaks = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), lineEnd_));
        return std::max(breaks + (!text_.empty() && text_.back() != lineEnd_), points + 1);
    }
    bool Next(std::string_view& line)
    {
        if (start_ >= text_.size())
            return false;
        // The last line may have no line end; it then runs to the end of the text, and the next
        // call finds nothing left.
        std::size_t end = text_.find(lineEnd_, start_);
        std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos)
            end = text_.size();
        std::size_t length = end - start_;
        // With '\n' as the line end, the '\r' of a "\r\n" pair would otherwise stay on the line as
        // part of its last field.
        if (lineEnd_ == '\n' && length > 0 && text_[start_ + length - 1] == '\r')
            --length;
        line = text_.substr(start_, length);
        start_ = next;
        return true;
    }
    bool Drain() { return true; }
    bool Failed() const { return false; }

private:
    std::string_view text_;
    char lineEnd_;
    std::size_t start_ = 0;
};

// A file read piece by piece, whose number of lines is not known before the
// end. Room is estimated from the bytes per line so far and the file's size,
// with a sixteenth to spare: room that is never filled costs no memory.
class FileLines {
public:
    explicit FileLines(TextLineReader& reader) : reader_(reader) {}
    std::size_t Room(std::size_t points) const
    {
        constexpr std::size_t First = 1024;
        const std::uint64_t size = reader_.FileSize();
        const std::uint64_t read = reader_.BytesRead();
        std::size_t doubled = std::max(2 * points, First);
        // Too few points make a poor average, and a size not above the bytes read leaves nothing
        // to project, so the room simply doubles, starting at 1024.
        if (points < First || size <= read || lines_ == 0)
            return doubled;
        // With 1024 points from 1280 lines in 81920 bytes, and 819200 bytes to go, 12800 lines are
        // expected. A sixteenth more makes 13600, and the room is 1024 + 13600 + 1024 = 15648.
        const double linesLeft = static_cast<double>(size - read) * static_cast<double>(lines_) / static_cast<double>(read);
        return std::max(points + static_cast<std::size_t>(linesLeft * 17 / 16) + First, points + First);
    }
    bool Next(std::string_view& line)
    {
        if (!reader_.Next(line))
            return false;
        // Blank, skipped and bad lines count too, since their bytes are part of the bytes read.
        ++lines_;
        return true;
    }
    bool Drain()
    {
        std::string_view line;
        // Reads to the end just to learn whether the file can be read: a read error further on
        // outranks the bad line already found.
        while (reader_.Next(line)) {
        }
        return !reader_.Failed();
    }
    bool Failed() const { return reader_.Failed(); }

private:
    TextLineReader& reader_;
    std::size_t lines_ = 0;
};

// Cannot be taken for a line number, which starts at 1, or for success, which is 0.
constexpr int Unreadable = -1;

} // namespace

std::string DuplicatePointsMessage(const IdLookup& idAt, const DealtIds& ids, const PointLines& lines)
{
    std::vector<std::vector<std::uint32_t>> positions;
    // The result counts all repeated ids, while the lookup is asked for the positions of at most
    // DuplicatesShown of them; the message needs both to say how many it leaves out.
    const std::size_t repeated = ids.FindDuplicatePositions(idAt, DuplicatesShown, positions);
    return DuplicatePointsMessage(idAt, repeated, positions, lines);
}

std::string DuplicatePointsMessage(const IdLookup& idAt, std::size_t repeated,
                                   const std::vector<std::vector<std::uint32_t>>& positions, const PointLines& lines)
{
    constexpr std::size_t Shown = DuplicatesShown;
    if (repeated == 0)
        return std::string();
    auto more = [](std::size_t count) { return " and " + std::to_string(count) + " more"; };
    std::string text = "Duplicate points!";
    // Every group passed in is printed, so the caller must limit the groups to DuplicatesShown for
    // the closing count to be right. Within a group the line numbers are cut at the same limit:
    // three beyond it end in " and 3 more".
    for (const auto& group : positions) {
        text += "\n\r" + std::string(idAt(group.front())) + ": lines ";
        for (std::size_t k = 0; k < group.size() && k < Shown; ++k)
            text += (k > 0 ? ", " : "") + std::to_string(lines.LineOf(group[k]));
        if (group.size() > Shown)
            text += more(group.size() - Shown);
    }
    // The substr drops the leading space, as this text begins a line of its own.
    if (repeated > Shown)
        text += "\n\r" + more(repeated - Shown).substr(1);
    return text;
}

void NoteHeaderLines(int failed, int firstRead, int skipLines, PointReadReport& report)
{
    const int skip = skipLines > 0 ? skipLines : 0;
    // When reading stopped, the bad line is the one it stopped at; when it kept going, the first
    // one it passed over. 0 means that no line was bad.
    const int firstBad = failed != 0 ? failed : report.skipped.empty() ? 0 : report.skipped.front().line;
    if (firstBad != 0 && firstRead > firstBad && firstRead - 1 - skip <= MostHeaderLines) {
        report.headerFrom = firstBad;
        report.headerTo = firstRead - 1;
    }
}

std::string BadReadingMessage(int failed, const std::string& reason, const PointReadReport& report, HeaderHint hint)
{
    std::string message = BadLineMessage(failed, reason);
    if (report.headerTo != 0)
        message += "\n\r" + HeaderHintText(report.headerFrom, report.headerTo, hint);
    return message;
}

namespace {

IdLookup IdsOf(const CCrdEngine& engine)
{
    // The views point into the engine's own ids, so the lookup is good only while the list is
    // neither changed nor destroyed.
    return [&engine](std::size_t i) { return std::string_view(engine.points[i].pointId); };
}

// Reads the source into an emptied engine and returns 0, the number of the bad line it stopped at,
// or Unreadable. In the last two cases the engine is left empty, so no caller can go on with half
// a list. A bad line is shown to the user here, but a read error is not: the caller has to report
// it. Duplicate ids bring a warning and still count as success.
template <typename Source>
int ReadFrom(CCrdEngine& engine, Source& lines, const PointReadOptions& options, PointReadReport& report,
             PointLines* linesOfPoints = nullptr)
{
    engine.Clear();
    report = PointReadReport();
    std::vector<SurveyPoint>& points = engine.points;
    // The ids are taken for the duplicate check while each point is at hand,
    // and the line of each point for its message.
    IdHashes ids;
    PointLines ownLines;
    PointLines& pointLines = linesOfPoints ? *linesOfPoints : ownLines;
    pointLines.Clear();
    PointReason reason;
    std::string_view line;
    const std::size_t skip = options.skipLines > 0 ? static_cast<std::size_t>(options.skipLines) : 0;
    int failed = 0;
    std::string failedReason;
    int firstRead = 0; // the line of the first point
    std::size_t i = 0;
    // i counts every line of the source from 0, blank ones included, so i + 1 is the line number
    // the user sees.
    for (; lines.Next(line); ++i) {
        // The skip goes by lines and not by points: a blank line among the first ones uses up one
        // of them. Passed lines are noted so that LineOf can still find the lines of later points.
        if (line.empty() || i < skip) {
            pointLines.NotePassedLine();
            continue;
        }
        if (points.size() == points.capacity()) {
            points.reserve(lines.Room(points.size()));
            // Must follow the reserve, which may move the buffer. Only the part not yet filled is
            // advised on.
            AdviseLargeBuffer(points.data() + points.size(), (points.capacity() - points.size()) * sizeof(SurveyPoint));
            ids.Reserve(points.capacity());
        }
        if (!engine.AddLine(line, reason)) {
            if (!options.keepGoing) {
                failed = static_cast<int>(i + 1);
                failedReason = PointReasonText(reason, engine.format);
                break;
            }
            // When going on after bad lines, the line is kept for the report and noted as passed,
            // or every later point would be given a line number too low.
            report.skipped.push_back({static_cast<int>(i + 1), PointReasonText(reason, engine.format)});
            pointLines.NotePassedLine();
            continue;
        }
        if (firstRead == 0)
            firstRead = static_cast<int>(i + 1);
        // The point was added just now, so its index is the size less one.
        pointLines.NotePoint(points.size() - 1);
        ids.Add(points.back().pointId);
    }
    if (options.hint != HeaderHint::None) {
        if (failed != 0 && points.empty()) {
            // Read on a little for a line that reads.
            SurveyPoint probe;
            // Starts at the line after the bad one and tries at most MostHeaderLines lines. They
            // are parsed into a probe, so the engine gains no point from them; only the number of
            // the first line that reads is wanted.
            for (++i; static_cast<int>(i) < failed + MostHeaderLines && lines.Next(line); ++i) {
                if (!line.empty() && ParsePoint(probe, line, engine.format)) {
                    firstRead = static_cast<int>(i + 1);
                    break;
                }
            }
        }
        NoteHeaderLines(failed, firstRead, options.skipLines, report);
    }
    if (failed != 0 || lines.Failed()) {
        engine.Clear();
        // Clearing a vector keeps its memory, which can be large here; this asks for it to be
        // given back.
        points.shrink_to_fit();
        // A source that stopped on an error is not read again. Otherwise the rest is read first,
        // so that the bad line is shown only if the whole source could be read.
        if (lines.Failed() || !lines.Drain())
            return Unreadable;
        ShowError(BadReadingMessage(failed, failedReason, report, options.hint));
        return failed;
    }
    std::string duplicates = DuplicatePointsMessage(IdsOf(engine), ids.Dealt(), pointLines);
    if (!duplicates.empty())
        ShowWarning(duplicates);
    return 0;
}

template <typename Source>
int RebuildFrom(CCrdEngine& engine, Source& lines, PointLines* pointLines = nullptr)
{
    PointReadReport report;
    return ReadFrom(engine, lines, PointReadOptions(), report, pointLines);
}

// Only the 26 plain letters are folded, 'a' (97) to 'A' (65). Other bytes, such as those of
// accented letters in UTF-8, must match exactly.
unsigned char FoldCase(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A point picker's own lookup: the letters' case does not count.
bool IsEntry(const IdLookup& ids, std::size_t count, const std::string& text)
{
    for (std::size_t i = 0; i < count; ++i)
        if (EqualIgnoringCase(ids(i), text))
            return true;
    return false;
}

bool IsExactEntry(const IdLookup& ids, std::size_t count, const std::string& text)
{
    for (std::size_t i = 0; i < count; ++i)
        if (ids(i) == text)
            return true;
    return false;
}

} // namespace

std::size_t PointLines::LineOf(std::size_t pointIndex) const
{
    auto after = std::upper_bound(marks_.begin(), marks_.end(), pointIndex,
                                  [](std::size_t p, const Mark& m) { return p < m.point; });
    const std::size_t passed = after == marks_.begin() ? 0 : (after - 1)->passed;
    return pointIndex + passed + 1;
}

int RebuildPointList(CCrdEngine& engine, const TextLines& lines, PointLines* pointLines)
{
    ListLines<TextLines> source(lines);
    return RebuildFrom(engine, source, pointLines);
}

int RebuildPointList(CCrdEngine& engine, const LineViews& lines)
{
    // The views are read during the call, so the text behind them must outlive it.
    ListLines<LineViews> source(lines);
    return RebuildFrom(engine, source);
}

int RebuildPointListFromText(CCrdEngine& engine, std::string_view text)
{
    TextLinesOf source(text);
    return RebuildFrom(engine, source);
}

int RebuildPointListFromFile(CCrdEngine& engine, const std::string& path, std::string& error)
{
    PointReadReport report;
    // The report is dropped here: callers who need the skipped lines or the header range use
    // ReadPointListFromFile.
    return ReadPointListFromFile(engine, path, PointReadOptions(), report, error);
}

int RebuildPointListFromReader(CCrdEngine& engine, TextLineReader& reader, std::string& error, PointLines* pointLines)
{
    PointReadReport report;
    return ReadPointListFromReader(engine, reader, PointReadOptions(), report, error, pointLines);
}

int ReadPointList(CCrdEngine& engine, const TextLines& lines, const PointReadOptions& options,
                  PointReadReport& report)
{
    ListLines<TextLines> source(lines);
    return ReadFrom(engine, source, options, report);
}

int ReadPointList(CCrdEngine& engine, const LineViews& lines, const PointReadOptions& options,
                  PointReadReport& report)
{
    ListLines<LineViews> source(lines);
    return ReadFrom(engine, source, options, report);
}

int ReadPointListFromText(CCrdEngine& engine, std::string_view text, const PointReadOptions& options,
                          PointReadReport& report)
{
    TextLinesOf source(text);
    return ReadFrom(engine, source, options, report);
}

int ReadPointListFromFile(CCrdEngine& engine, const std::string& path, const PointReadOptions& options,
                          PointReadReport& report, std::string& error)
{
    // Reset before opening, so that a file that cannot be opened leaves neither an old report nor
    // an old list behind.
    report = PointReadReport();
    TextLineReader reader;
    if (!reader.Open(path, error)) {
        engine.Clear();
        return Unreadable;
    }
    return ReadPointListFromReader(engine, reader, options, report, error);
}

int ReadPointListFromReader(CCrdEngine& engine, TextLineReader& reader, const PointReadOptions& options,
                            PointReadReport& report, std::string& error, PointLines* pointLines)
{
    FileLines source(reader);
    int result = ReadFrom(engine, source, options, report, pointLines);
    // The error text is set only for a read error. After a bad line it keeps its old content, as
    // the message has already been shown.
    if (result == Unreadable)
        error = reader.Error();
    return result;
}

namespace {

// Stops at the first point with an infinite or undefined value, shows its line and returns that
// line's number, or 0 if there is none. An elevation counts only where the point has one. The line
// numbers are right only while the points are in the order they were read.
template <typename PositionAt>
int CheckFinite(std::size_t count, PositionAt&& positionAt, const PointLines& pointLines)
{
    for (std::size_t i = 0; i < count; ++i) {
        const GenPoint p = positionAt(i);
        if (std::isfinite(p.northing) && std::isfinite(p.easting) && (!p.hasElevation || std::isfinite(p.elevation)))
            continue;
        const std::size_t line = pointLines.LineOf(i);
        ShowError("Error at line " + std::to_string(line) + "\n\rValue out of range!");
        return static_cast<int>(line);
    }
    return 0;
}

} // namespace

int CheckPointsFinite(const CCrdEngine& engine, const PointLines& pointLines)
{
    // The return type cuts the point down to its position; without it, each call would copy the
    // whole SurveyPoint, id text included.
    return CheckFinite(engine.size(), [&](std::size_t i) -> GenPoint { return engine.points[i]; }, pointLines);
}

int CheckPointsFinite(const PointTable& table, const PointLines& pointLines)
{
    return CheckFinite(table.size(), [&](std::size_t i) { return table.Position(i); }, pointLines);
}

std::string BadLineMessage(int line, const std::string& reason)
{
    std::string text = "Error at line " + std::to_string(line);
    if (!reason.empty())
        text += "\n\r" + reason;
    return text;
}

std::string HeaderHintText(int from, int to, HeaderHint hint)
{
    const std::string lines = "lines " + std::to_string(from) + "-" + std::to_string(to) + " look like a header: ";
    switch (hint) {
    case HeaderHint::None:
        break;
    case HeaderHint::CommandLine:
        return lines + "try --skip-lines " + std::to_string(to);
    case HeaderHint::Dialog:
        return lines + "skip " + std::to_string(to) + (to == 1 ? " header line" : " header lines");
    }
    return std::string();
}

// Shows one error for each line passed over, then at most one warning with the header hint, so
// that the advice comes after the errors it explains.
void ShowSkippedLines(const PointReadReport& report, HeaderHint hint)
{
    for (const SkippedLine& skipped : report.skipped)
        ShowError(BadLineMessage(skipped.line, skipped.reason));
    if (!report.skipped.empty() && report.headerTo != 0 && hint != HeaderHint::None)
        ShowWarning(HeaderHintText(report.headerFrom, report.headerTo, hint));
}

void PointsToLines(const CCrdEngine& engine, TextLines& lines) { PointsToLines(engine, engine.format, lines); }

void PointsToLines(const CCrdEngine& engine, const CrdFileFormat& layout, TextLines& lines)
{
    lines.clear();
    lines.reserve(engine.size());
    for (const SurveyPoint& point : engine)
        lines.push_back(FormatPoint(point, layout));
}

std::string PointsToText(const CCrdEngine& engine) { return PointsToText(engine, engine.format); }

std::string PointsToText(const CCrdEngine& engine, const CrdFileFormat& layout)
{
    std::string text;
    // The length from a sample of the lines, so that the text is allocated
    // once and not regrown (which would hold it twice for a moment).
    const std::size_t sample = std::min<std::size_t>(engine.size(), 1000);
    // The sample is spread over the whole list, as later lines may be longer than the first: 5000
    // points are sampled at every fifth. An empty list never gets to the division.
    for (std::size_t i = 0; i < sample; ++i)
        AppendPoint(text, engine.points[i * (engine.size() / sample)], layout);
    const std::size_t lineEnds = layout.LineEnd.size() * sample;
    // With 5000 points and 40 bytes a line, the sample holds 40000 bytes. Times 5 + 1 this is
    // 240000, and a sixteenth more makes 255000 where 200000 are needed. The + 1 makes up for the
    // remainder of the division. If the estimate is too low, the string just grows.
    std::size_t estimate = sample == 0 ? 0 : (text.size() + lineEnds) * (engine.size() / sample + 1) / 16 * 17;
    // The sampled lines served only for measuring; all points are written again from the first.
    text.clear();
    text.reserve(estimate + 4096);
    AdviseLargeBuffer(text.data(), text.capacity());
    for (const SurveyPoint& point : engine) {
        AppendPoint(text, point, layout);
        text += layout.LineEnd;
    }
    return text;
}

void AppendPointsText(const CCrdEngine& engine, const CrdFileFormat& layout, TextSink& out)
{
    // Lines are written into pieces large enough for the sink to pass on
    // without copying them again.
    constexpr std::size_t Piece = std::size_t{1} << 18;
    std::vector<char> piece(Piece + 8192);
    std::size_t used = 0;
    const bool crLf = layout.LineEnd == "\r\n";
    for (const SurveyPoint& point : engine) {
        // WritePoint writes straight into the buffer without being told its size, so the upper
        // bound of the line with its line end must fit beforehand.
        const std::size_t bound = PointLineBound(point, layout) + layout.LineEnd.size();
        if (piece.size() - used < bound) {
            // The piece is overwritten from its start after each Append, so the sink must be done
            // with the bytes, or have its own copy, when the call returns.
            out.Append(piece.data(), used);
            used = 0;
            if (piece.size() < bound)
                piece.resize(bound); // a line longer than a piece, in a piece of its own
        }
        char* end = WritePoint(piece.data() + used, point, layout);
        if (crLf) {
            *end++ = '\r';
            *end++ = '\n';
        } else {
            end = std::copy(layout.LineEnd.begin(), layout.LineEnd.end(), end);
        }
        used = static_cast<std::size_t>(end - piece.data());
        if (used >= Piece) {
            out.Append(piece.data(), used);
            used = 0;
        }
    }
    // Passes on the last piece, which is usually not full; for an empty list it has no bytes.
    out.Append(piece.data(), used);
}

void WritePointsBack(const CCrdEngine& engine, TextLines& windowLines)
{
    // The new lines are complete before the swap, so running out of memory while making them
    // leaves the window's lines as they were.
    TextLines lines;
    PointsToLines(engine, lines);
    windowLines.swap(lines);
}

void GetPointIds(const CCrdEngine& engine, TextLines& ids)
{
    // The ids are added after those already in the list; a caller who wants only these must clear
    // it first.
    ids.reserve(ids.size() + engine.size());
    for (const SurveyPoint& point : engine)
        ids.push_back(point.pointId);
}

// Reads the lines into the engine, sorts there and writes them back. If a line cannot be read, the
// lines stay untouched. After a success they are formatted anew, so blank lines are gone and the
// spacing follows the engine's format.
bool SortLines(CCrdEngine& engine, TextLines& lines, SortKind kind)
{
    if (RebuildPointList(engine, lines) != 0)
        return false;
    switch (kind) {
    case SortKind::Alphabetic: engine.SortAlphabetic(); break;
    case SortKind::Reverse: engine.Reverse(); break;
    case SortKind::Natural: engine.SortNatural(); break;
    }
    WritePointsBack(engine, lines);
    return true;
}

bool SortClosestTo(CCrdEngine& engine, const std::string& id)
{
    auto found = engine.FindPoint(id);
    if (found == engine.end())
        return false;
    // A copy: the sort moves the point it was found at.
    const SurveyPoint reference = *found;
    engine.SortClosest(reference);
    return true;
}

int ImportLines(CCrdEngine& engine, const CrdFileFormat& layout, TextLines& lines)
{
    PointReadReport report;
    return ImportLines(engine, layout, PointReadOptions(), lines, report);
}

int ImportLines(CCrdEngine& engine, const CrdFileFormat& layout, const PointReadOptions& options, TextLines& lines,
                PointReadReport& report)
{
    int failed;
    {
        // The given layout holds only within this block. It must end before the points are written
        // below, as they are to come out in the engine's own format.
        ScopedCrdFormat scoped(engine, layout);
        failed = ReadPointList(engine, lines, options, report);
    }
    // After a failure the caller's lines are left as they were, since the engine holds no points
    // to replace them with.
    if (failed == 0)
        PointsToLines(engine, lines);
    return failed;
}

void ExportLines(const CCrdEngine& engine, const CrdFileFormat& layout, TextLines& out)
{
    PointsToLines(engine, layout, out);
}

std::string ExportFileName(const std::string& fileName)
{
    std::string name = FileNamePart(fileName);
    // The name is cut at its first dot, so "JOB.V2.CRD" becomes "JOB.TXT".
    std::size_t dot = name.find('.');
    return (dot == std::string::npos ? std::string() : name.substr(0, dot + 1)) + "TXT";
}

std::string ImportFileName(const std::string& chosenPath)
{
    std::string name = FileNamePart(chosenPath);
    // Also cut at the first dot: "points.v1.txt" becomes "points.CRD". A name without a dot is
    // kept whole and gets the ending added.
    return name.substr(0, name.find('.')) + ".CRD";
}

bool ReadEntryNumber(const std::string& text, double& value)
{
    std::string_view trimmed = TrimWhitespace(std::string_view(text));
    // Spaces around the number are allowed, but spaces alone are not a number.
    return !trimmed.empty() && ReadNumberText(trimmed, value);
}

bool CheckTransRotEntries(const TransRotEntries& entries, const TextLines& ids, const EntryNumberReader& toNumber,
                          TransRotResults& results)
{
    return CheckTransRotEntries(
        entries, [&ids](std::size_t i) { return std::string_view(ids[i]); }, ids.size(), toNumber, results);
}

// Checks the entries in order and fills the results as it goes. A wrong base point or a field that
// is no number ends the check at once, while a zero scale and wrong from and to points are each
// shown before false is returned. After false the results may be partly filled and must not be
// used.
bool CheckTransRotEntries(const TransRotEntries& entries, const IdLookup& ids, std::size_t idCount,
                          const EntryNumberReader& toNumber, TransRotResults& results)
{
    if (!IsExactEntry(ids, idCount, entries.baseText)) {
        ShowError("Invalid Rotation Point ID");
        return false;
    }
    // Only a text that is exactly empty leaves a value unasked for; a space
    // is not blank.
    auto readField = [&](const std::string& text, double& target) {
        if (text.empty()) {
            target = NullValue;
            return true;
        }
        // Read into a local first, so that a text that is no number leaves the target as it was.
        double number = 0.0;
        if (!toNumber(text, number)) {
            ShowError("Invalid Field");
            return false;
        }
        target = number;
        return true;
    };
    // The first bad field ends the chain, so the user sees one message and not one for each field.
    if (!readField(entries.northText, results.newNorthing) || !readField(entries.eastText, results.newEasting)
        || !readField(entries.elevText, results.newElevation) || !readField(entries.scaleText, results.scaleFactor))
        return false;

    bool ok = true;
    // A factor of zero would bring every point onto the base point.
    if (results.scaleFactor == 0.0) {
        ShowError("Scale by zero!?");
        ok = false;
    }
    switch (entries.rotation) {
    case RotationKind::ByAngle:
        if (!readField(entries.rotText, results.rotationAngle))
            return false;
        break;
    case RotationKind::ByAzimuth:
        if (!readField(entries.azimuthText, results.targetAzimuth))
            return false;
        // Without a target azimuth there is nothing to turn, and the two
        // points are not looked at.
        if (entries.azimuthText.empty())
            break;
        if (!IsEntry(ids, idCount, entries.fromText)) {
            ShowError("Invalid from Point ID");
            ok = false;
        }
        // The two points must differ: a line from a point to itself has no direction, and Azimuth
        // would take it as due east.
        if (!IsEntry(ids, idCount, entries.toText) || entries.toText == entries.fromText) {
            ShowError("Invalid to Point ID");
            ok = false;
        }
        break;
    case RotationKind::None:
        results.rotationAngle = NullValue;
        break;
    }
    return ok;
}

// Meant for results that CheckTransRotEntries has accepted. Fields left empty arrive as NullValue
// and are carried over unchanged, and the transformation then leaves out those parts.
TransformParameters MakeTransformParameters(const TransRotEntries& entries, const TransRotResults& results)
{
    TransformParameters parameters;
    parameters.basePointId = entries.baseText;
    parameters.rotation = entries.rotation;
    parameters.rotationAngle = results.rotationAngle;
    parameters.fromPointId = entries.fromText;
    parameters.toPointId = entries.toText;
    parameters.targetAzimuth = results.targetAzimuth;
    parameters.scaleFactor = results.scaleFactor;
    parameters.newNorthing = results.newNorthing;
    parameters.newEasting = results.newEasting;
    parameters.newElevation = results.newElevation;
    return parameters;
}
