// The editor holds the 8-bit text of a file as Latin-1 characters, so every
// byte 0x00..0xFF comes back unchanged when the file is saved. The editor's
// lines are the file's lines followed by one empty line (the place after
// the last line break); a carriage return inside a line (one that is not
// part of a line break) is shown as the symbol U+240D and written back as
// the byte it was. A file with carriage returns and no line feed at all has
// its lines end at the carriage returns, and is saved with CR LF. A leading
// UTF-8 byte-order mark is not part of the text.
#pragma once

#include "coords/PointStream.h"
#include "records/TextFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t LoneCarriageReturn = 0x240D;

using EditorLines = std::vector<QString>;

// A file's lines as the editor shows them, by the same line rule as the
// core's SplitLines. Refuses what ReadFileBytes refuses (a device, a pipe, a
// file beyond MaxInputBytes) with its reasons; false, with the reason in
// `error` and `lines` unchanged, when the file cannot be read. `longest`:
// the length of the longest line.
bool ReadEditorLines(const std::string& path, EditorLines& lines, qsizetype& longest, std::string& error);
EditorLines EditorLinesFromLines(const TextLines& lines);
// Editor text with '\n' between lines (a final '\n' gives the empty last
// line) to editor lines.
EditorLines EditorLinesFromText(const QString& text);

// Editor text back to bytes. A character that an 8-bit file cannot hold
// becomes '?' and sets `lossy`; U+2028 and U+2029 become '\n'.
std::string BytesFromEditorText(const QString& text, bool* lossy = nullptr);
// The editor's lines back to the file's lines (the empty line after the
// last line break is not a line of the file).
TextLines LinesFromEditorLines(const EditorLines& lines, bool* lossy = nullptr);

// Lines of a file, their bytes, as the editor shows them, after the end of
// `out`. A million lines of their own are a million allocations; here
// the characters of many lines are in one, which the lines share as copies
// of one string share theirs: an edited line is copied out first, and the
// memory goes with the last of them. This builds the strings from Qt's own
// array data (QString::DataPointer, QTypedArrayData), which Qt 6 exposes but
// does not promise to keep: the LineEditor tests of shared lines are what
// tell whether a newer Qt still takes it. The plain way, one QString per
// line, spent much of a million-line sort in the allocator and its locks
// (bench/README.md, the desktop benchmarks).
void AppendEditorLines(const std::string_view* lines, std::size_t count, EditorLines& out);
// The file's lines (as LinesFromEditorLines gives them) for a reading by
// blocks, each followed by a line feed (as TextBlocks::Rule::JoinedLines
// gives a text's lines): for work on a million lines at once, without a
// string of its own for each or a copy of the whole text. Fails (Failed(),
// and no further block) at a line that is not a line of the file one for
// one, or holds a character with no byte (LinesFromEditorLines would change
// the text), so that the lines' own text cannot stand for them.
class EditorLineBlocks final : public LineBlocks {
public:
    explicit EditorLineBlocks(const EditorLines& lines);
    bool Next(std::vector<char>& buffer, std::string_view& text) override;
    char LineEnd() const override { return '\n'; }
    bool DropsCarriageReturn() const override { return false; }
    bool Failed() const override { return failed_; }
    std::uint64_t Size() const override { return size_; }

private:
    const EditorLines& lines_;
    std::size_t count_;
    std::size_t next_ = 0;
    std::uint64_t size_ = 0;
    bool failed_ = false;
};
