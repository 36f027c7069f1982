#include "export/LeastSquares.h"

#include "records/SurveyRecords.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kRadPerDeg = kPi / 180.0;

// Past this the turn-by-turn reduction would take too long (a mistyped
// reading such as 1e20 would never finish); whole turns are then removed at
// once, which is exact.
constexpr double kLargeAngle = 360.0 * 16;

double Frac(double x) { return x - std::trunc(x); }

void AppendRight(std::string& out, std::string_view text, std::size_t width)
{
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out.append(text.data(), text.size());
}

// A label column: padded on the right or cut to the width, as PadToWidth.
void AppendLabel(std::string& out, const std::string& label, std::size_t width)
{
    if (label.size() >= width) {
        out.append(label, 0, width);
    } else {
        out += label;
        out.append(width - label.size(), ' ');
    }
}

// "a 0 in w": w - 1 spaces and the character 0.
void AppendZero(std::string& out, std::size_t width) { AppendRight(out, "0", width); }

// Fixed point with `decimals` places, right-aligned. A value that rounds to
// zero is written without a minus sign. The caller makes sure it is finite.
void AppendFixed(std::string& out, double value, int decimals, std::size_t width)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string_view text = result.ec == std::errc() ? std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)) : std::string_view("?");
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    AppendRight(out, text, width);
}

void AppendInteger(std::string& out, int value, std::size_t width)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    AppendRight(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), width);
}

void AppendDmsText(std::string& out, double dms)
{
    if (!std::isfinite(dms)) {
        out.append(12, ' ');
        return;
    }
    // Adding whole turns to a negative d.mmss value would mix up minutes and
    // degrees (-5.30 + 360 reads as 354 deg 70 min), so go through degrees.
    if (dms < 0)
        dms = DegreesToDms(Normalize360(DmsToDegrees(dms)));
    const double a = Normalize360(dms) + 1e-7;
    AppendInteger(out, static_cast<int>(std::trunc(a)), 3);
    out += ' ';
    AppendInteger(out, static_cast<int>(std::trunc(Frac(a) * 100)), 2);
    out += ' ';
    // No carry into the minutes: 59.995 seconds and more print as 60.00.
    AppendFixed(out, Frac(a * 100) * 100, 2, 5);
}

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The fixed lines of the two layouts, built from their column widths.
struct FixedLines {
    std::string header;
    std::string distancePlaceholder;
    std::string directionPlaceholder;
    std::string tail; // the fixed line(s) and the final line, with line ends
};

FixedLines MakeFixedLines(LeastSquaresLayout layout)
{
    FixedLines f;
    const bool is3D = layout == LeastSquaresLayout::Ls3D;

    f.header = " 0";
    AppendRight(f.header, "0.000", 32);
    if (is3D) {
        AppendRight(f.header, "0.000", 17);
        AppendRight(f.header, "0.000    3 1", 24);
    } else {
        AppendRight(f.header, "0.000    1", 22);
    }
    f.header += "\r\n";

    f.distancePlaceholder = " 0";
    if (is3D) {
        AppendZero(f.distancePlaceholder, 19);
        f.distancePlaceholder += " 0.000   0  0  0.00    0.000    0.000 ";
    } else {
        AppendZero(f.distancePlaceholder, 28);
        AppendRight(f.distancePlaceholder, "0.000    ", 42);
    }

    f.directionPlaceholder = " 0";
    AppendZero(f.directionPlaceholder, 19);
    AppendZero(f.directionPlaceholder, 19);
    AppendRight(f.directionPlaceholder, "0  0  0.00 ", 31);

    f.tail = " 0";
    AppendZero(f.tail, 26);
    AppendRight(f.tail, "0  0  0.00   ", 41);
    f.tail += "1\r\n";
    if (is3D) {
        f.tail += " 0";
        AppendZero(f.tail, 18);
        AppendRight(f.tail, ".0000 1", 30);
        f.tail += "\r\n";
        f.tail += " 0";
        AppendRight(f.tail, "0.000", 29);
        AppendRight(f.tail, "0.000", 14);
        AppendRight(f.tail, "0.000 1", 16);
    } else {
        f.tail += " 0";
        AppendRight(f.tail, "0.000", 38);
        AppendRight(f.tail, "0.000    1", 28);
    }
    f.tail += "\r\n";
    return f;
}

// One block of observation lines. Each line's flag is written only when the
// next line starts or the block ends: "0" while another follows, "1" last.
class Block {
public:
    std::string& StartLine()
    {
        if (open_)
            text_ += "0\r\n";
        open_ = true;
        return text_;
    }
    void Finish(const std::string& placeholder)
    {
        if (!open_)
            text_ += placeholder;
        text_ += "1\r\n";
    }
    void Reserve(std::size_t bytes) { text_.reserve(bytes); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool open_ = false;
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
    const double z = DmsToDegrees(rec.ZenithAngle) * kRadPerDeg;
    double hd = std::fabs(rec.SlopeDist * std::sin(z));
    switch (offset) {
    case 'B': hd -= rec.OffsetDist; break;
    case 'F': hd += rec.OffsetDist; break;
    case 'L':
    case 'R': hd = std::hypot(hd, rec.OffsetDist); break;
    default: break;
    }
    DistanceLine line;
    if (!is3D) {
        line.distance = hd;
    } else if (offset == 0) {
        line.distance = rec.SlopeDist;
        line.zenithDms = rec.ZenithAngle;
    } else {
        // The line to the offset point keeps the measured height difference
        // and takes the corrected horizontal length.
        double vd = rec.SlopeDist * std::cos(z);
        line.distance = std::hypot(hd, vd);
        double zenith;
        if (vd > 0) {
            zenith = std::atan(hd / vd) * kDegPerRad;
        } else {
            // Level or falling line: the same zenith, measured down from the
            // vertical, through the quadrant the components give (90 deg for
            // a level line, over 90 deg for a falling one). A zero of either
            // sign counts as level.
            vd += 0.0;
            zenith = std::atan2(hd, vd) * kDegPerRad;
        }
        // A back offset longer than the horizontal distance puts the point
        // behind the instrument and the angle below zero; bring it round in
        // degrees, where whole turns may be added.
        line.zenithDms = DegreesToDms(Normalize360(zenith));
    }
    return line;
}

// The direction to a shot from the backsight reading, in d.mmss.
double ComputeDirection(const FldRecType& rec, char offset, double backsightReading)
{
    double d = DmsToDegrees(rec.HorizAngle) - DmsToDegrees(backsightReading);
    if (offset == 'L' || offset == 'R') {
        // Turned towards the offset point, using the uncorrected distance.
        // A shot of no horizontal length puts the point square to its side.
        const double z = DmsToDegrees(rec.ZenithAngle) * kRadPerDeg;
        const double hd = std::fabs(rec.SlopeDist * std::sin(z));
        const double turn = hd > 0 ? std::atan(rec.OffsetDist / hd) * kDegPerRad : std::copysign(90.0, rec.OffsetDist);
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
#ifdef _WIN32
    const std::size_t slash = fieldFileName.find_last_of("/\\:");
#else
    const std::size_t slash = fieldFileName.find_last_of('/');
#endif
    const std::string name = slash == std::string::npos ? fieldFileName : fieldFileName.substr(slash + 1);
    const std::size_t dot = name.find('.');
    std::string result = dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
    result += layout == LeastSquaresLayout::Ls3D ? "LS3" : "LSA";
    return result;
}

bool BuildLeastSquaresText(const std::vector<std::string>& lines, LeastSquaresLayout layout, std::string& text)
{
    const bool is3D = layout == LeastSquaresLayout::Ls3D;
    const FixedLines fixed = MakeFixedLines(layout);

    // The distance and the direction blocks read the same lines in the same
    // order, so one pass fills both.
    Block distances;
    Block directions;
    distances.Reserve(lines.size() * (is3D ? 80 : 73));
    directions.Reserve(lines.size() * 74);

    FldRecType setup;
    FldRecType rec;
    std::string carriedBsLabel;
    double backsightReading = 0.0;

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsBlankLine(line))
            continue;
        const int lineNumber = static_cast<int>(i + 1);
        if (!ParseFldLine(line, lineNumber, carriedBsLabel, rec))
            return false;
        if (rec.DataType.empty())
            continue;
        char type = rec.DataType[0];
        if (type == 'F')
            type = 'S';

        if (type == 'O') {
            setup = rec;
            backsightReading = 0.0;
            continue;
        }
        if ((type != 'B' && type != 'S') || rec.XMarked)
            continue;

        const char offset = type == 'S' ? OffsetKind(rec) : 0;
        if (type == 'B')
            backsightReading = rec.HorizAngle;

        if (rec.SlopeDist != NullValue) {
            const DistanceLine d = ComputeDistance(rec, offset, is3D);
            const double hi = setup.HI == NullValue ? 0.0 : setup.HI;
            const double th = rec.TargetHeight == NullValue ? 0.0 : rec.TargetHeight;
            if (!std::isfinite(d.distance) || !std::isfinite(d.zenithDms) || !std::isfinite(hi) || !std::isfinite(th))
                return ReportOutOfRange(lineNumber);
            const std::string& to = type == 'B' ? setup.BsLabel : rec.ShotLabel;
            std::string& out = distances.StartLine();
            out += ' ';
            if (is3D) {
                AppendLabel(out, setup.OccLabel, 16);
                out += ' ';
                AppendLabel(out, to, 16);
                out += ' ';
                AppendFixed(out, d.distance, 3, 10);
                out += ' ';
                AppendDmsText(out, d.zenithDms);
                out += ' ';
                AppendFixed(out, hi, 3, 8);
                out += ' ';
                AppendFixed(out, th, 3, 8);
                out += ' ';
            } else {
                AppendLabel(out, setup.OccLabel, 25);
                out += ' ';
                AppendLabel(out, to, 25);
                out += ' ';
                AppendFixed(out, d.distance, 3, 13);
                out += "    ";
            }
        }

        if (type == 'S') {
            const double direction = ComputeDirection(rec, offset, backsightReading);
            if (!std::isfinite(direction))
                return ReportOutOfRange(lineNumber);
            std::string& out = directions.StartLine();
            out += ' ';
            AppendLabel(out, setup.BsLabel, 18);
            out += ' ';
            AppendLabel(out, setup.OccLabel, 18);
            out += ' ';
            AppendLabel(out, rec.ShotLabel, 18);
            out += ' ';
            AppendDmsText(out, direction);
            out += ' ';
        }
    }
    distances.Finish(fixed.distancePlaceholder);
    directions.Finish(fixed.directionPlaceholder);

    std::string result;
    result.reserve(fixed.header.size() + distances.Text().size() + directions.Text().size() + fixed.tail.size());
    result += fixed.header;
    result += distances.Text();
    result += directions.Text();
    result += fixed.tail;
    text.swap(result);
    return true;
}

bool WriteLeastSquaresFile(const std::vector<std::string>& lines, LeastSquaresLayout layout, const std::string& fileName)
{
    std::string text;
    return BuildLeastSquaresText(lines, layout, text) && WriteLeastSquaresText(text, fileName);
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
    std::string text;
    text.reserve(16);
    AppendDmsText(text, dms);
    return text;
}
