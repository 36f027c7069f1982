// The steps behind the commands of a coordinate window, free of any window:
// they take the window's lines and give back new lines, and report through
// ShowError/ShowWarning. The desktop program and the command line both run
// exactly these, so the two behave alike.
#pragma once

#include "coords/Cogo.h"
#include "coords/CrdEngine.h"
#include "coords/CrdFileFormat.h"
#include "records/TextFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PointTable;

// The lines of a text as views into it (SplitLineViews makes them).
using LineViews = TextLineViews;

// The line each point of a list came from: a reading notes the lines it
// passes over (empty, skipped as a header, or not read) and each point after
// them, so that a point's line can be named again. Kept only where a point
// stops following the line after the one before it.
class PointLines {
public:
    void Clear()
    {
        marks_.clear();
        passed_ = 0;
    }
    // A line that gave no point, before the next point.
    void NotePassedLine() { ++passed_; }
    // The point at `pointIndex` (the next one in the list) follows the lines
    // noted so far.
    void NotePoint(std::size_t pointIndex)
    {
        if (marks_.empty() ? passed_ != 0 : marks_.back().passed != passed_)
            marks_.push_back({pointIndex, passed_});
    }
    // The 1-based number of the line of the point at `pointIndex`.
    std::size_t LineOf(std::size_t pointIndex) const;

private:
    struct Mark {
        std::size_t point;
        std::size_t passed; // lines passed over before this point
    };
    std::vector<Mark> marks_;
    std::size_t passed_ = 0;
};

// Clears the list and reads every non-empty line into it under the engine's
// format (a line of blanks is not empty, and is read). Returns 0, or the
// 1-based number of the first line that cannot be read, after showing
// "Error at line N" and on the next line why; the list is then empty.
// Repeated ids only warn "Duplicate points!", naming the first ten with the
// line numbers of each; the list keeps them all.
int RebuildPointList(CCrdEngine& engine, const TextLines& lines, PointLines* pointLines = nullptr);
int RebuildPointList(CCrdEngine& engine, const LineViews& lines);
// The same for the whole text of a file, split into lines as SplitLines does.
int RebuildPointListFromText(CCrdEngine& engine, std::string_view text);
// The same for the file at `path`, read piece by piece rather than whole.
// Returns -1, with the system's reason in `error` and nothing shown, when the
// file cannot be read (a read failure wins over a bad line before it); the
// list is then empty.
int RebuildPointListFromFile(CCrdEngine& engine, const std::string& path, std::string& error);
// The same from a reader already opened (on standard input, say).
int RebuildPointListFromReader(CCrdEngine& engine, TextLineReader& reader, std::string& error,
                               PointLines* pointLines = nullptr);

// After a command has computed new coordinates: 0 when every point's
// northing, easting and elevation is a finite number, otherwise the line
// number of the first point that is not, after showing "Error at line N" and
// "Value out of range!" (as the least-squares export does), so that no
// "inf" or "nan" is ever written.
int CheckPointsFinite(const CCrdEngine& engine, const PointLines& pointLines);
int CheckPointsFinite(const PointTable& table, const PointLines& pointLines);

// How an import offers to skip lines that look like a header, when the first
// lines fail and a later one reads: in the words of the command line or of
// the import dialog.
enum class HeaderHint : std::uint8_t { None, CommandLine, Dialog };

// What a reading of lines does beyond its layout.
struct PointReadOptions {
    int skipLines = 0;      // the first lines, neither read nor counted as errors; numbers stay the file's own
    bool keepGoing = false; // read every line that can be: bad ones are listed in the report, not shown
    HeaderHint hint = HeaderHint::None;
};

struct SkippedLine {
    int line = 0;        // 1-based, the file's own number
    std::string reason;  // as PointReasonText gives it
};

struct PointReadReport {
    std::vector<SkippedLine> skipped; // with keepGoing: every line not read, in file order
    // Lines headerFrom..headerTo failed before the first line that reads:
    // skipping headerTo lines would read the file. 0 when there are none.
    int headerFrom = 0;
    int headerTo = 0;
};

// As RebuildPointList and its kin, under `options`; `report` is filled in
// anew. Without keepGoing a bad line stops the reading as there, its message
// with the header hint on a third line where one applies. With keepGoing the
// result is 0 (or -1 for a file that cannot be read), the points read are
// kept, and nothing is shown about the bad lines (ShowSkippedLines does).
int ReadPointList(CCrdEngine& engine, const TextLines& lines, const PointReadOptions& options,
                  PointReadReport& report);
int ReadPointList(CCrdEngine& engine, const LineViews& lines, const PointReadOptions& options,
                  PointReadReport& report);
int ReadPointListFromText(CCrdEngine& engine, std::string_view text, const PointReadOptions& options,
                          PointReadReport& report);
int ReadPointListFromFile(CCrdEngine& engine, const std::string& path, const PointReadOptions& options,
                          PointReadReport& report, std::string& error);
int ReadPointListFromReader(CCrdEngine& engine, TextLineReader& reader, const PointReadOptions& options,
                            PointReadReport& report, std::string& error, PointLines* pointLines = nullptr);

// The end of every reading of point lines. Lines that fail before the first
// line that reads look like a header only when there are a few of them.
inline constexpr int MostHeaderLines = 20;
// Sets the report's header lines from the first line that failed (`failed`,
// or the first skipped line) and the first that read, when they look like
// a header after the `skipLines` skipped already.
void NoteHeaderLines(int failed, int firstRead, int skipLines, PointReadReport& report);
// What a reading stopped by a bad line shows: BadLineMessage, and the header
// hint on a third line where the report has one.
std::string BadReadingMessage(int failed, const std::string& reason, const PointReadReport& report, HeaderHint hint);
// "Duplicate points!", then each of the first ten repeated ids with its line
// numbers (ten at most of those too); empty when no id is repeated.
std::string DuplicatePointsMessage(const IdLookup& idAt, const DealtIds& ids, const PointLines& lines);
// The same from what a search found: `repeated` ids in all, and the
// positions of each of the first of them (at most DuplicatesShown, in the
// order of their first points), each in list order.
constexpr std::size_t DuplicatesShown = 10;
std::string DuplicatePointsMessage(const IdLookup& idAt, std::size_t repeated,
                                   const std::vector<std::vector<std::uint32_t>>& positions, const PointLines& lines);

// "Error at line N" and, on the next line, why.
std::string BadLineMessage(int line, const std::string& reason);
// "lines 1-1 look like a header: try --skip-lines 1", or for the dialog
// "lines 1-1 look like a header: skip 1 header line"; empty for None.
std::string HeaderHintText(int from, int to, HeaderHint hint);
// Shows each skipped line of `report` as an error (BadLineMessage), then the
// header hint, if any, as a warning; nothing for a report without skipped
// lines (a reading that stopped has shown its message).
void ShowSkippedLines(const PointReadReport& report, HeaderHint hint);

// One line per point, in list order, under the engine's format (or `layout`).
void PointsToLines(const CCrdEngine& engine, TextLines& lines);
void PointsToLines(const CCrdEngine& engine, const CrdFileFormat& layout, TextLines& lines);
// The same lines as a file's text, the layout's LineEnd after each (carriage
// return and line feed in the coordinate file's own form).
std::string PointsToText(const CCrdEngine& engine);
std::string PointsToText(const CCrdEngine& engine, const CrdFileFormat& layout);
// The same text, handed to `out` piece by piece as it is made.
void AppendPointsText(const CCrdEngine& engine, const CrdFileFormat& layout, TextSink& out);

// Replaces `windowLines` by exactly one line per point: empty lines and any
// peculiarities of the old text are gone.
void WritePointsBack(const CCrdEngine& engine, TextLines& windowLines);

// Appends every point's id in list order, duplicates included.
void GetPointIds(const CCrdEngine& engine, TextLines& ids);

// Sets the engine's format for a scope and restores the previous one on
// every path out of it.
class ScopedCrdFormat {
public:
    ScopedCrdFormat(CCrdEngine& engine, const CrdFileFormat& layout) : engine_(engine), saved_(engine.format)
    {
        engine.format = layout;
    }
    ~ScopedCrdFormat() { engine_.format = saved_; }
    ScopedCrdFormat(const ScopedCrdFormat&) = delete;
    ScopedCrdFormat& operator=(const ScopedCrdFormat&) = delete;

private:
    CCrdEngine& engine_;
    CrdFileFormat saved_;
};

enum class SortKind { Alphabetic, Reverse, Natural };

// The Alphabetic, Reverse and Natural commands: rebuild, sort, write back. False
// after a bad line was reported; `lines` are then unchanged.
bool SortLines(CCrdEngine& engine, TextLines& lines, SortKind kind);

// The closest-to-point sort once a point has been picked, on a list already
// rebuilt: false, with nothing changed and no message, when no point has
// exactly that id. The caller then writes the points back.
bool SortClosestTo(CCrdEngine& engine, const std::string& id);

// Import: reads `lines` (a foreign file's text) under `layout` and, when every
// line is read, replaces them by the coordinate file's lines in the engine's
// own format. Returns 0 or the failing line number, as RebuildPointList; the
// engine's format is the same afterwards in every case.
int ImportLines(CCrdEngine& engine, const CrdFileFormat& layout, TextLines& lines);
// The same under `options` (PointReadOptions); with keepGoing the lines are
// replaced by the points that were read, and the report lists the others.
int ImportLines(CCrdEngine& engine, const CrdFileFormat& layout, const PointReadOptions& options, TextLines& lines,
                PointReadReport& report);

// Export, after the window's lines were rebuilt: the points in `layout`.
void ExportLines(const CCrdEngine& engine, const CrdFileFormat& layout, TextLines& out);

// The name proposed for an export: the name part of `fileName` up to and
// including its first '.', then "TXT" ("C:\JOBS\JOB.CRD" -> "JOB.TXT",
// "MY.SITE.CRD" -> "MY.TXT", "SITE" -> "TXT").
std::string ExportFileName(const std::string& fileName);
// The name an imported window takes: the name part of the chosen file cut
// before its first '.', then ".CRD" ("C:\DATA\SURVEY.TXT" -> "SURVEY.CRD").
// Both '/' and '\' end a folder.
std::string ImportFileName(const std::string& chosenPath);

// What the translation and rotation entries hold, as typed.
struct TransRotEntries {
    std::string baseText;
    std::string northText;
    std::string eastText;
    std::string elevText;
    std::string scaleText;
    RotationKind rotation = RotationKind::None;
    std::string rotText;
    std::string azimuthText;
    std::string fromText;
    std::string toText;
};

// The numbers the entries give; NullValue for a blank entry. They keep their
// values from one use to the next unless an entry replaces them.
struct TransRotResults {
    double newNorthing = NullValue;
    double newEasting = NullValue;
    double newElevation = NullValue;
    double scaleFactor = NullValue;
    double rotationAngle = NullValue;
    double targetAzimuth = NullValue;
};

// Turns an entry's text into a number; false when it is not one.
using EntryNumberReader = std::function<bool(const std::string&, double&)>;

// The C-locale reader: surrounding blanks allowed, then a number as in a
// coordinate file. A text of blanks only is not a number.
bool ReadEntryNumber(const std::string& text, double& value);

// Checks the entries in the order the user meets them and stores their
// numbers, showing "Invalid Rotation Point ID" (the base id must be one of
// `ids` exactly), "Invalid Field", "Scale by zero!?", "Invalid from Point ID"
// and "Invalid to Point ID" (from and to are matched ignoring the case of
// letters, and must differ). The first and "Invalid Field" end the checks;
// the others may follow one another. True when every check passed.
// Numbers stored before a failing entry keep their new values.
bool CheckTransRotEntries(const TransRotEntries& entries, const TextLines& ids, const EntryNumberReader& toNumber,
                          TransRotResults& results);
// The same with the `idCount` ids looked up by position.
bool CheckTransRotEntries(const TransRotEntries& entries, const IdLookup& ids, std::size_t idCount,
                          const EntryNumberReader& toNumber, TransRotResults& results);

// The parameters of TransformPoints from checked entries and their numbers.
TransformParameters MakeTransformParameters(const TransRotEntries& entries, const TransRotResults& results);
