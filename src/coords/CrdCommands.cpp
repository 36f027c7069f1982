#include "coords/CrdCommands.h"

#include "coords/LargeBuffer.h"
#include "coords/NumberText.h"
#include "records/UserMessages.h"

#include <algorithm>
#include <utility>

namespace {

// The lines of a list, or of a whole text, one after another.
template <typename Lines>
class ListLines {
public:
    explicit ListLines(const Lines& lines) : lines_(lines) {}
    std::size_t Count() const { return lines_.size(); }
    bool Next(std::string_view& line)
    {
        if (next_ >= lines_.size())
            return false;
        line = lines_[next_++];
        return true;
    }

private:
    const Lines& lines_;
    std::size_t next_ = 0;
};

class TextLinesOf {
public:
    explicit TextLinesOf(std::string_view text) : text_(text) {}
    // Lines as SplitLines makes them: a final line break adds no empty line.
    std::size_t Count() const
    {
        std::size_t breaks = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
        return breaks + (!text_.empty() && text_.back() != '\n');
    }
    bool Next(std::string_view& line)
    {
        if (start_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', start_);
        std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos)
            end = text_.size();
        std::size_t length = end - start_;
        if (length > 0 && text_[start_ + length - 1] == '\r')
            --length;
        line = text_.substr(start_, length);
        start_ = next;
        return true;
    }

private:
    std::string_view text_;
    std::size_t start_ = 0;
};

template <typename Source>
int RebuildFrom(CCrdEngine& engine, Source lines)
{
    engine.Clear();
    engine.points.reserve(lines.Count());
    AdviseLargeBuffer(engine.points.data(), engine.points.capacity() * sizeof(SurveyPoint));
    std::string_view line;
    for (std::size_t i = 0; lines.Next(line); ++i) {
        if (line.empty())
            continue;
        if (!engine.AddLine(line)) {
            engine.Clear();
            engine.points.shrink_to_fit();
            int number = static_cast<int>(i + 1);
            ShowError("Error at line " + std::to_string(number));
            return number;
        }
    }
    std::vector<std::string> duplicates;
    if (engine.FindDuplicateIds(duplicates))
        ShowWarning("Duplicate points!");
    return 0;
}

std::string NamePart(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned char FoldCase(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A point picker's own lookup: the letters' case does not count.
bool IsEntry(const TextLines& ids, const std::string& text)
{
    for (const auto& id : ids)
        if (EqualIgnoringCase(id, text))
            return true;
    return false;
}

bool IsExactEntry(const TextLines& ids, const std::string& text)
{
    for (const auto& id : ids)
        if (id == text)
            return true;
    return false;
}

} // namespace

LineViews SplitLineViews(std::string_view text)
{
    LineViews lines;
    std::size_t count = 1;
    for (char c : text)
        count += c == '\n';
    lines.reserve(count);
    AdviseLargeBuffer(lines.data(), lines.capacity() * sizeof(std::string_view));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::size_t length = end - start;
        if (length > 0 && text[start + length - 1] == '\r')
            --length;
        lines.push_back(text.substr(start, length));
        start = next;
    }
    return lines;
}

int RebuildPointList(CCrdEngine& engine, const TextLines& lines) { return RebuildFrom(engine, ListLines<TextLines>(lines)); }

int RebuildPointList(CCrdEngine& engine, const LineViews& lines)
{
    return RebuildFrom(engine, ListLines<LineViews>(lines));
}

int RebuildPointListFromText(CCrdEngine& engine, std::string_view text)
{
    return RebuildFrom(engine, TextLinesOf(text));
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
    for (std::size_t i = 0; i < sample; ++i)
        AppendPoint(text, engine.points[i * (engine.size() / sample)], layout);
    std::size_t estimate = sample == 0 ? 0 : (text.size() + 2 * sample) * (engine.size() / sample + 1) / 16 * 17;
    text.clear();
    text.reserve(estimate + 4096);
    AdviseLargeBuffer(text.data(), text.capacity());
    for (const SurveyPoint& point : engine) {
        AppendPoint(text, point, layout);
        text += "\r\n";
    }
    return text;
}

void WritePointsBack(const CCrdEngine& engine, TextLines& windowLines)
{
    TextLines lines;
    PointsToLines(engine, lines);
    windowLines.swap(lines);
}

void GetPointIds(const CCrdEngine& engine, TextLines& ids)
{
    ids.reserve(ids.size() + engine.size());
    for (const SurveyPoint& point : engine)
        ids.push_back(point.pointId);
}

bool SortLines(CCrdEngine& engine, TextLines& lines, SortKind kind)
{
    if (RebuildPointList(engine, lines) != 0)
        return false;
    if (kind == SortKind::Alphabetic)
        engine.SortAlphabetic();
    else
        engine.Reverse();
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
    int failed;
    {
        ScopedCrdFormat scoped(engine, layout);
        failed = RebuildPointList(engine, lines);
    }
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
    std::string name = NamePart(fileName);
    std::size_t dot = name.find('.');
    return (dot == std::string::npos ? std::string() : name.substr(0, dot + 1)) + "TXT";
}

std::string ImportFileName(const std::string& chosenPath)
{
    std::string name = NamePart(chosenPath);
    return name.substr(0, name.find('.')) + ".CRD";
}

bool ReadEntryNumber(const std::string& text, double& value)
{
    std::string_view trimmed = TrimWhitespace(std::string_view(text));
    return !trimmed.empty() && ReadNumberText(trimmed, value);
}

bool CheckTransRotEntries(const TransRotEntries& entries, const TextLines& ids, const EntryNumberReader& toNumber,
                          TransRotResults& results)
{
    if (!IsExactEntry(ids, entries.baseText)) {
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
        double number = 0.0;
        if (!toNumber(text, number)) {
            ShowError("Invalid Field");
            return false;
        }
        target = number;
        return true;
    };
    if (!readField(entries.northText, results.newNorthing) || !readField(entries.eastText, results.newEasting)
        || !readField(entries.elevText, results.newElevation) || !readField(entries.scaleText, results.scaleFactor))
        return false;

    bool ok = true;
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
        if (!IsEntry(ids, entries.fromText)) {
            ShowError("Invalid from Point ID");
            ok = false;
        }
        if (!IsEntry(ids, entries.toText) || entries.toText == entries.fromText) {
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
