#include "export/LeastSquares.h"

#include "records/FileNames.h"
#include "records/SurveyRecords.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// Multiplied first and divided after, as the conversions are written.
double Radians(double degrees) { return degrees * kPi / 180; }
double Degrees(double radians) { return radians * 180 / kPi; }

// Past this the turn-by-turn reduction would take too long (a mistyped
// reading such as 1e20 would never finish); whole turns are then removed at
// once, which is exact.
constexpr double kLargeAngle = 360.0 * 16;

double Frac(double x) { return x - std::trunc(x); }

constexpr std::uint64_t kScale[] = {1, 10, 100, 1000};

// One output line, put together column by column in a buffer of its own
// and then added to the text whole.
class Line {
public:
    Line& Text(std::string_view text)
    {
        Reserve(text.size());
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
        return *this;
    }
    Line& Char(char c)
    {
        Reserve(1);
        *end_++ = c;
        return *this;
    }
    Line& Spaces(std::size_t count)
    {
        Reserve(count);
        std::memset(end_, ' ', count);
        end_ += count;
        return *this;
    }
    Line& Right(std::string_view text, std::size_t width)
    {
        if (text.size() < width)
            Spaces(width - text.size());
        return Text(text);
    }
    // "a 0 in w": w - 1 spaces and the character 0.
    Line& Zero(std::size_t width) { return Right("0", width); }
    // A label column: padded on the right or cut to the width, as PadToWidth.
    Line& Label(const std::string& label, std::size_t width)
    {
        if (label.size() >= width)
            return Text(std::string_view(label.data(), width));
        Text(label);
        return Spaces(width - label.size());
    }
    Line& Fixed(double value, int decimals, std::size_t width);
    // `units` / 10^decimals with exactly `decimals` decimals, right-aligned,
    // written in place.
    Line& Number(std::uint64_t units, int decimals, bool minus, std::size_t width)
    {
        std::uint64_t whole = units / kScale[decimals];
        std::uint64_t fraction = units % kScale[decimals];
        std::size_t length = 1;
        for (std::uint64_t w = whole; w >= 10; w /= 10)
            ++length;
        if (minus)
            ++length;
        if (decimals > 0)
            length += 1 + static_cast<std::size_t>(decimals);
        if (length < width)
            Spaces(width - length);
        Reserve(length);
        char* p = end_ + length;
        end_ = p;
        for (int i = 0; i < decimals; ++i) {
            *--p = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        if (decimals > 0)
            *--p = '.';
        do {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (minus)
            *--p = '-';
        return *this;
    }
    Line& Dms(double dms);
    template <typename Sink>
    void AppendTo(Sink& out) const
    {
        out.Append(buffer_, static_cast<std::size_t>(end_ - buffer_));
    }
    std::string Str() const { return std::string(buffer_, static_cast<std::size_t>(end_ - buffer_)); }
    const char* Data() const { return buffer_; }

private:
    // Labels are cut to their columns; only numbers can grow, to a few
    // hundred characters each for the largest doubles.
    void Reserve(std::size_t count)
    {
        if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - end_) < count)
            std::abort();
    }
    char buffer_[2048];
    char* end_ = buffer_;
};

// Fixed point with `decimals` places (0 to 3), rounded to nearest,
// right-aligned. A value that rounds to zero is written without a minus sign.
// The caller makes sure it is finite.
Line& Line::Fixed(double value, int decimals, std::size_t width)
{
    // Most numbers are small and nowhere near a rounding tie: scale and round
    // directly, since the product is then off by far less than its distance
    // to the tie. Everything else goes through the exact conversion.
    const double scaled = std::fabs(value) * static_cast<double>(kScale[decimals]);
    if (scaled < 1e9 && std::fabs(scaled - std::trunc(scaled) - 0.5) > 1e-5) {
        const auto units = static_cast<std::uint64_t>(scaled + 0.5);
        return Number(units, decimals, value < 0 && units != 0, width);
    }
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string_view text = result.ec == std::errc() ? std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)) : std::string_view("?");
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    return Right(text, width);
}

Line& Line::Dms(double dms)
{
    if (!std::isfinite(dms))
        return Spaces(12);
    // Adding whole turns to a negative d.mmss value would mix up minutes and
    // degrees (-5.30 + 360 reads as 354 deg 70 min), so go through degrees.
    if (dms < 0)
        dms = DegreesToDms(Normalize360(DmsToDegrees(dms)));
    const double a = Normalize360(dms) + 1e-7;
    Number(static_cast<std::uint64_t>(std::trunc(a)), 0, false, 3).Char(' ');
    Number(static_cast<std::uint64_t>(std::trunc(Frac(a) * 100)), 0, false, 2).Char(' ');
    // No carry into the minutes: 59.995 seconds and more print as 60.00.
    return Fixed(Frac(a * 100) * 100, 2, 5);
}

// A large export is written into a few hundred megabytes of fresh memory;
// asking for large pages saves most of the page faults of filling it. Only a
// hint: where it is not available nothing changes.
void AdviseLargePages(const void* data, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t kLargePage = std::uintptr_t(1) << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    if (end > first + kLargePage)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(kLargePage - 1), MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void AdviseLargePages(std::string& buffer) { AdviseLargePages(buffer.data(), buffer.capacity()); }

// The direction lines are kept short until the distance block is complete,
// one after another in one byte string: the length of the shot's label as
// its column shows it (at most LabelWidth; NextSetup instead before the
// first shot of each setup, whose part of the line is kept once), the label's
// bytes without their padding, and the direction's 8 bytes. A shot with a
// short label takes 12 bytes or so, a third of a fixed-size entry.
constexpr std::size_t DirectionLabelWidth = 18;
constexpr unsigned char NextSetup = 0xFF;
constexpr std::size_t LargestDirectionEntry = 1 + 1 + DirectionLabelWidth + sizeof(double);

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// The fixed lines of the two layouts, built from their column widths.
struct FixedLines {
    std::string header;
    std::string distancePlaceholder;
    std::string directionPlaceholder;
    std::string tail; // the fixed line(s) and the final line, with line ends
};

FixedLines MakeFixedLines(LeastSquaresLayout layout)
{
    const bool is3D = layout == LeastSquaresLayout::Ls3D;
    FixedLines f;

    Line header;
    header.Text(" 0").Right("0.000", 32);
    if (is3D)
        header.Right("0.000", 17).Right("0.000    3 1", 24);
    else
        header.Right("0.000    1", 22);
    f.header = header.Text("\r\n").Str();

    Line distance;
    distance.Text(" 0");
    if (is3D)
        distance.Zero(19).Text(" ").Text("0.000   0  0  0.00    0.000    0.000 ");
    else
        distance.Zero(28).Right("0.000    ", 42);
    f.distancePlaceholder = distance.Str();

    Line direction;
    f.directionPlaceholder = direction.Text(" 0").Zero(19).Zero(19).Right("0  0  0.00 ", 31).Str();

    Line tail;
    tail.Text(" 0").Zero(26).Right("0  0  0.00   ", 41).Text("1\r\n");
    if (is3D) {
        tail.Text(" 0").Zero(18).Right(".0000 1", 30).Text("\r\n");
        tail.Text(" 0").Right("0.000", 29).Right("0.000", 14).Right("0.000 1", 16).Text("\r\n");
    } else {
        tail.Text(" 0").Right("0.000", 38).Right("0.000    1", 28).Text("\r\n");
    }
    f.tail = tail.Str();
    return f;
}

// One block of observation lines, handed to a sink one after another. Each
// line's flag is written only when the next line starts or the block ends:
// "0" while another follows, "1" on the last.
template <typename Sink>
class Block {
public:
    explicit Block(Sink& out) : out_(out) {}
    Sink& StartLine()
    {
        if (open_)
            out_.Append("0\r\n", 3);
        open_ = true;
        return out_;
    }
    void Finish(const std::string& placeholder)
    {
        if (!open_)
            out_.Append(placeholder);
        out_.Append("1\r\n", 3);
    }

private:
    Sink& out_;
    bool open_ = false;
};

// A text in memory as a sink.
class StringSink final : public TextSink {
public:
    using TextSink::Append;
    explicit StringSink(std::string& text) : text_(text) {}
    void Append(const char* data, std::size_t size) override { text_.append(data, size); }

private:
    std::string& text_;
};

// Takes the text of an export that cannot be written, whose conversion
// still decides what the user is told.
class DiscardingSink final : public TextSink {
public:
    using TextSink::Append;
    void Append(const char*, std::size_t) override {}
};

char OffsetKind(const FldRecType& shot)
{
    if (shot.OffsetDir.empty())
        return 0;
    const char c = shot.OffsetDir[0];
    return (c == 'B' || c == 'F' || c == 'L' || c == 'R') ? c : 0;
}

// What a distance line carries for a backsight or a shot with a slope
// distance (and so a zenith angle).
struct DistanceLine {
    double distance = 0.0; // horizontal (2-D) or slope (3-D)
    double zenithDms = 0.0; // 3-D: d.mmss
};

DistanceLine ComputeDistance(const FldRecType& rec, char offset, bool is3D)
{
    DistanceLine line;
    if (is3D && offset == 0) {
        line.distance = rec.SlopeDist;
        line.zenithDms = rec.ZenithAngle;
        return line;
    }
    const double z = Radians(DmsToDegrees(rec.ZenithAngle));
    double hd = std::fabs(rec.SlopeDist * std::sin(z));
    switch (offset) {
    case 'B': hd -= rec.OffsetDist; break;
    case 'F': hd += rec.OffsetDist; break;
    case 'L':
    case 'R': hd = std::hypot(hd, rec.OffsetDist); break;
    default: break;
    }
    if (!is3D) {
        line.distance = hd;
    } else {
        // The line to the offset point keeps the measured height difference
        // and takes the corrected horizontal length.
        double vd = rec.SlopeDist * std::cos(z);
        line.distance = std::hypot(hd, vd);
        double zenith;
        if (vd > 0) {
            zenith = Degrees(std::atan(hd / vd));
        } else {
            // Level or falling line: the same zenith, measured down from the
            // vertical, through the quadrant the components give (90 deg for
            // a level line, over 90 deg for a falling one). A zero of either
            // sign counts as level.
            vd += 0.0;
            zenith = Degrees(std::atan2(hd, vd));
        }
        // A back offset longer than the horizontal distance puts the point
        // behind the instrument and the angle below zero; bring it round in
        // degrees, where whole turns may be added.
        line.zenithDms = DegreesToDms(Normalize360(zenith));
    }
    return line;
}

// The direction to a shot from the backsight reading, in d.mmss.
double ComputeDirection(const FldRecType& rec, char offset, double backsightDegrees)
{
    double d = DmsToDegrees(rec.HorizAngle) - backsightDegrees;
    if (offset == 'L' || offset == 'R') {
        // Turned towards the offset point, using the uncorrected distance.
        // A shot of no horizontal length puts the point square to its side.
        const double z = Radians(DmsToDegrees(rec.ZenithAngle));
        const double hd = std::fabs(rec.SlopeDist * std::sin(z));
        const double turn = hd > 0 ? Degrees(std::atan(rec.OffsetDist / hd)) : std::copysign(90.0, rec.OffsetDist);
        d = offset == 'L' ? d - turn : d + turn;
    }
    return DegreesToDms(Normalize360(d));
}

bool ReportOutOfRange(int lineNumber)
{
    ShowError("Error at line " + std::to_string(lineNumber) + "\n\rValue out of range!");
    return false;
}

} // namespace

std::string LeastSquaresFileName(const std::string& fieldFileName, LeastSquaresLayout layout)
{
    const std::string name = FileNamePart(fieldFileName);
    const std::size_t dot = name.find('.');
    std::string result = dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
    result += layout == LeastSquaresLayout::Ls3D ? "LS3" : "LSA";
    return result;
}

namespace {

// The distance block goes to `out` as it is made; the direction block, which
// reads the same lines in the same order, is gathered aside in the same pass
// and follows once the distances are complete. Reserving touches no memory;
// only what is written is.
// The export made from the records of a field file's lines, handed over in
// line order. The distance block goes to the sink as it is made; the
// direction block, which reads the same lines in the same order, is gathered
// aside in the same pass and follows once the distances are complete.
// Nothing is written before the first record or Finish.
class Builder {
public:
    Builder(LeastSquaresLayout layout, TextSink& out, std::size_t lines)
        : is3D_(layout == LeastSquaresLayout::Ls3D), fixed_(MakeFixedLines(layout)), out_(out), distances_(out)
    {
        // Until the distances are complete each direction is kept in a third
        // of its line's length. Formatting them at the end also gives the
        // disk the time to write the distances meanwhile. Reserving touches
        // no memory; only what is written is.
        directions_.reserve(lines * LargestDirectionEntry);
        AdviseLargePages(directions_);
    }

    // False when the record gives a number too large to be written; nothing
    // is shown, and the builder takes no more records.
    bool Add(const FldRecType& rec);
    void Finish();

private:
    void Start()
    {
        if (!started_)
            out_.Append(fixed_.header);
        started_ = true;
    }

    const bool is3D_;
    const FixedLines fixed_;
    TextSink& out_;
    bool started_ = false;
    Block<TextSink> distances_;
    std::vector<std::string> setupParts_;
    bool setupPartDue_ = true;
    std::string directions_;
    FldRecType setup_;
    // The backsight reading, held in degrees: a reading of 0 at each setup.
    const double noBacksight_ = DmsToDegrees(0.0);
    double backsightDegrees_ = noBacksight_;
};

bool Builder::Add(const FldRecType& rec)
{
    Start();
    if (rec.DataType.empty())
        return true;
    char type = rec.DataType[0];
    if (type == 'F')
        type = 'S';

    if (type == 'O') {
        setup_ = rec;
        setupPartDue_ = true;
        backsightDegrees_ = noBacksight_;
        return true;
    }
    if ((type != 'B' && type != 'S') || rec.XMarked)
        return true;

    const FldRecType& setup = setup_;
    const char offset = type == 'S' ? OffsetKind(rec) : 0;
    if (type == 'B')
        backsightDegrees_ = DmsToDegrees(rec.HorizAngle);

    if (rec.SlopeDist != NullValue) {
        const DistanceLine d = ComputeDistance(rec, offset, is3D_);
        const double hi = setup.HI == NullValue ? 0.0 : setup.HI;
        const double th = rec.TargetHeight == NullValue ? 0.0 : rec.TargetHeight;
        if (!std::isfinite(d.distance) || !std::isfinite(d.zenithDms) || !std::isfinite(hi) || !std::isfinite(th))
            return false;
        const std::string& to = type == 'B' ? setup.BsLabel : rec.ShotLabel;
        Line out;
        out.Char(' ');
        if (is3D_) {
            out.Label(setup.OccLabel, 16).Char(' ').Label(to, 16).Char(' ');
            out.Fixed(d.distance, 3, 10).Char(' ').Dms(d.zenithDms).Char(' ');
            out.Fixed(hi, 3, 8).Char(' ').Fixed(th, 3, 8).Char(' ');
        } else {
            out.Label(setup.OccLabel, 25).Char(' ').Label(to, 25).Char(' ');
            out.Fixed(d.distance, 3, 13).Spaces(4);
        }
        out.AppendTo(distances_.StartLine());
    }

    if (type == 'S') {
        const double direction = ComputeDirection(rec, offset, backsightDegrees_);
        if (!std::isfinite(direction))
            return false;
        if (setupPartDue_) {
            Line part;
            part.Char(' ').Label(setup.BsLabel, 18).Char(' ').Label(setup.OccLabel, 18).Char(' ');
            setupParts_.push_back(part.Str());
            setupPartDue_ = false;
            directions_.push_back(static_cast<char>(NextSetup));
        }
        const std::size_t labelLength = std::min(rec.ShotLabel.size(), DirectionLabelWidth);
        char bytes[sizeof direction];
        std::memcpy(bytes, &direction, sizeof direction);
        directions_.push_back(static_cast<char>(labelLength));
        directions_.append(rec.ShotLabel.data(), labelLength);
        directions_.append(bytes, sizeof bytes);
    }
    return true;
}

void Builder::Finish()
{
    Start();
    distances_.Finish(fixed_.distancePlaceholder);
    Block<TextSink> directions(out_);
    // Each shot follows its setup's mark, so the count starts before the first.
    std::size_t setup = static_cast<std::size_t>(-1);
    const char* p = directions_.data();
    const char* const end = p + directions_.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) == NextSetup) {
            ++setup;
            ++p;
            continue;
        }
        const std::size_t labelLength = static_cast<unsigned char>(*p++);
        const std::string_view label(p, labelLength);
        p += labelLength;
        double direction;
        std::memcpy(&direction, p, sizeof direction);
        p += sizeof direction;
        Line line;
        line.Text(setupParts_[setup]).Text(label).Spaces(DirectionLabelWidth - labelLength);
        line.Char(' ').Dms(direction).Char(' ');
        line.AppendTo(directions.StartLine());
    }
    directions.Finish(fixed_.directionPlaceholder);
    out_.Append(fixed_.tail);
}

template <typename Lines>
bool BuildInto(const Lines& lines, LeastSquaresLayout layout, TextSink& out)
{
    Builder builder(layout, out, lines.size());
    FldRecType rec;
    std::string carriedBsLabel;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (IsBlankLine(line))
            continue;
        const int lineNumber = static_cast<int>(i + 1);
        if (!ParseFldLine(line, lineNumber, carriedBsLabel, rec))
            return false;
        if (!builder.Add(rec))
            return ReportOutOfRange(lineNumber);
    }
    builder.Finish();
    return true;
}

template <typename Lines>
bool WriteFileFrom(const Lines& lines, LeastSquaresLayout layout, const std::string& fileName)
{
    AtomicFileWriter writer;
    std::string error;
    if (!writer.Open(fileName, error)) {
        // A line that cannot be converted is reported rather than the file.
        DiscardingSink none;
        if (!BuildInto(lines, layout, none))
            return false;
        ShowError("File Error");
        return false;
    }
    return BuildInto(lines, layout, writer) && CommitLeastSquaresFile(writer);
}

} // namespace

bool BuildLeastSquaresText(const std::vector<std::string>& lines, LeastSquaresLayout layout, std::string& text)
{
    std::string result;
    result.reserve(lines.size() * (80 + 74) + 1024);
    AdviseLargePages(result);
    StringSink sink(result);
    if (!BuildInto(lines, layout, sink))
        return false;
    text.swap(result);
    return true;
}

bool BuildLeastSquaresText(const std::vector<std::string_view>& lines, LeastSquaresLayout layout, TextSink& out)
{
    return BuildInto(lines, layout, out);
}

bool CheckAndBuildLeastSquaresText(const std::string& fileName, const std::vector<std::string_view>& lines,
                                   LeastSquaresLayout layout, TextSink& out)
{
    // The conversion takes each line's record from the check. A value out of
    // range is told only once the check has passed the whole file, as when
    // the conversion follows the check.
    Builder builder(layout, out, lines.size());
    int outOfRange = 0;
    bool fieldLines = false;
    const bool checked = CheckDocument(
        fileName, lines,
        [&](std::size_t index, const FldRecType& record) {
            // The check reads each line without its surrounding spaces, the
            // conversion as it stands: the same fields, which are read
            // without their spaces.
            if (outOfRange == 0 && !builder.Add(record))
                outOfRange = static_cast<int>(index + 1);
        },
        fieldLines);
    if (!checked)
        return false;
    if (!fieldLines)
        return BuildInto(lines, layout, out); // nothing was handed over, so nothing written yet
    if (outOfRange != 0)
        return ReportOutOfRange(outOfRange);
    builder.Finish();
    return true;
}



bool WriteLeastSquaresFile(const std::vector<std::string>& lines, LeastSquaresLayout layout, const std::string& fileName)
{
    return WriteFileFrom(lines, layout, fileName);
}

bool WriteLeastSquaresFile(const std::vector<std::string_view>& lines, LeastSquaresLayout layout,
                           const std::string& fileName)
{
    return WriteFileFrom(lines, layout, fileName);
}

bool CommitLeastSquaresFile(AtomicFileWriter& writer)
{
    std::string error;
    if (!writer.Commit(error)) {
        ShowError("File Error");
        return false;
    }
    ShowInformation("Conversion Complete!");
    return true;
}

bool WriteLeastSquaresText(const std::string& text, const std::string& fileName)
{
    std::string error;
    if (!WriteFileAtomically(fileName, text, error)) {
        ShowError("File Error");
        return false;
    }
    ShowInformation("Conversion Complete!");
    return true;
}

double DmsToDegrees(double dms)
{
    const double sign = dms < 0 ? -1.0 : 1.0;
    const double a = std::fabs(dms) + 1e-8;
    const double d = std::trunc(a);
    const double m = std::trunc(Frac(a) * 100);
    const double s = Frac(Frac(a) * 100) * 100;
    return (m / 60 + d + s / 3600) * sign;
}

double DegreesToDms(double degrees)
{
    const double sign = degrees < 0 ? -1.0 : 1.0;
    const double a = std::fabs(degrees) + 1e-6;
    const double d = std::trunc(a);
    const double f = Frac(a);
    const double m = std::trunc(f * 60);
    const double s = (f * 60 - m) * 60;
    return (m / 100 + d + s / 10000) * sign;
}

double Normalize360(double angle)
{
    if (!std::isfinite(angle))
        return angle;
    if (std::fabs(angle) > kLargeAngle) {
        const double rest = std::fmod(angle, 360.0);
        // A positive whole number of turns ends on 360, as turn by turn.
        angle = (angle > 0 && rest == 0) ? 360.0 : rest + 0.0;
    }
    while (angle < 0)
        angle += 360;
    while (angle > 360)
        angle -= 360;
    return angle;
}

std::string DmsText(double dms)
{
    Line text;
    return text.Dms(dms).Str();
}
