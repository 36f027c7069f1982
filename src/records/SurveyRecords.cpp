#include "records/SurveyRecords.h"

#include "records/FileNames.h"
#include "records/TextFields.h"
#include "records/UserMessages.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace {

// Message parts are joined by a line feed and then a carriage return, in
// that order; a message box shows the pair as one line break.
constexpr const char* LineBreak = "\n\r";

constexpr std::size_t MaxLabel = 30;
constexpr std::size_t MaxDescription = 80;
constexpr std::size_t MaxNote = 90;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool FailFld(int lineNumber, const char* message)
{
    ShowError("Error at line " + std::to_string(lineNumber) + LineBreak + message);
    return false;
}

bool FailCrd(int lineNumber, const char* message)
{
    ShowError(std::string(message) + LineBreak + std::to_string(lineNumber));
    return false;
}

void ResetFld(FldRecType& record)
{
    // clear() rather than a fresh record keeps the texts' storage for the
    // next line of the pass.
    record.DataType.clear();
    record.OccLabel.clear();
    record.OccDesc.clear();
    record.BsLabel.clear();
    record.BsDesc.clear();
    record.ShotLabel.clear();
    record.ShotDesc.clear();
    record.SetupExtra.clear();
    record.OffsetDir.clear();
    record.Note.clear();
    record.HorizAngle = 0.0;
    record.SlopeDist = NullValue;
    record.ZenithAngle = NullValue;
    record.HI = NullValue;
    record.TargetHeight = NullValue;
    record.OffsetDist = NullValue;
    record.XMarked = false;
}

// Powers of ten that a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool ConvertNumberView(std::string_view text, double& value)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end)
        return false; // nothing, or a sign alone
    const char* const mantissa = p;

    // The digits on both sides of the point as one integer; exact, and so
    // used, only while there are at most 15 of them after leading zeros.
    std::uint64_t significand = 0;
    const char* const intStart = p;
    while (p != end && IsDigit(*p)) {
        significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    const char* const intEnd = p;
    const char* fracStart = p;
    if (p != end && *p == '.') {
        fracStart = ++p;
        while (p != end && IsDigit(*p)) {
            significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
    }
    const char* const fracEnd = p;
    long exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        const char* const exponentDigits = p;
        long written = 0;
        while (p != end && IsDigit(*p)) {
            if (written < 100000)
                written = written * 10 + (*p - '0');
            ++p;
        }
        if (p == exponentDigits)
            return false;
        exponent = negativeExponent ? -written : written;
    }
    if (p != end)
        return false;

    // Digits may be missing altogether: "." and "E5" read as 0.
    double result = 0.0;
    const std::size_t intDigits = static_cast<std::size_t>(intEnd - intStart);
    const std::size_t fracDigits = static_cast<std::size_t>(fracEnd - fracStart);
    const char* first = intStart;
    while (first != intEnd && *first == '0')
        ++first;
    std::size_t leadingZeros = static_cast<std::size_t>(first - intStart);
    if (first == intEnd) {
        first = fracStart;
        while (first != fracEnd && *first == '0')
            ++first;
        leadingZeros += static_cast<std::size_t>(first - fracStart);
    }
    const std::size_t significant = intDigits + fracDigits - leadingZeros;
    if (significant != 0) {
        exponent -= static_cast<long>(fracDigits);
        if (significant <= 15 && exponent >= -22 && exponent <= 22) {
            // Both operands are exact, so one rounding gives the nearest double.
            const double m = static_cast<double>(significand);
            result = exponent >= 0 ? m * ExactPowersOfTen[exponent] : m / ExactPowersOfTen[-exponent];
        } else {
            auto [stop, ec] = std::from_chars(mantissa, end, result, std::chars_format::general);
            // Beyond the range of a double there is no sound value to give.
            if (ec != std::errc() || stop != end)
                return false;
        }
    }
    value = negative ? -result : result;
    return true;
}

// An empty text leaves the value absent; anything else must be a number.
bool ConvertOptional(std::string_view text, double& value)
{
    return text.empty() || ConvertNumberView(text, value);
}

// The comma-separated fields of one line, left to right, as views into it,
// each without its surrounding spaces; past the last field every field is
// empty. Fields are a few characters, so a plain scan beats a library call
// per field; and the scan never goes back, however long the line.
class CommaFields {
public:
    explicit CommaFields(std::string_view line) : next_(line.data()), end_(line.data() + line.size()) {}
    std::string_view Next()
    {
        if (done_)
            return std::string_view();
        const char* first = next_;
        const char* last = next_;
        while (last != end_ && *last != ',')
            ++last;
        if (last == end_)
            done_ = true;
        else
            next_ = last + 1;
        while (first != last && *first == ' ')
            ++first;
        while (last != first && last[-1] == ' ')
            --last;
        return std::string_view(first, static_cast<std::size_t>(last - first));
    }

private:
    const char* next_;
    const char* end_;
    bool done_ = false;
};

std::string ExtensionOf(const std::string& name)
{
    std::size_t point = name.rfind('.');
    return point == std::string::npos ? std::string() : name.substr(point);
}

bool IsObservation(std::string_view type) { return type == "S" || type == "B" || type == "FS" || type == "BS"; }

// The message for the first control character of a line (a byte below 32,
// or 127), empty when there is none. None of them is typed into a survey
// file; a carriage return or a line feed would split the record on the
// calculator's side, and the others turn up only from a damaged file.
std::string ControlCharacterMessage(std::string_view line)
{
    for (char c : line) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127)
            continue;
        std::string name;
        switch (byte) {
        case 0: name = "NUL"; break;
        case 9: name = "tab"; break;
        case 10: name = "line feed"; break;
        case 13: name = "carriage return"; break;
        case 27: name = "ESC"; break;
        default: name = "byte " + std::to_string(byte); break;
        }
        return "Control character (" + name + ") not allowed!";
    }
    return std::string();
}

bool RefusedForControlCharacter(std::string_view line, int fieldLineNumber)
{
    const std::string message = ControlCharacterMessage(line);
    if (message.empty())
        return false;
    ShowError("Error at line " + std::to_string(fieldLineNumber) + LineBreak + message);
    return true;
}

// The line without its surrounding spaces.
std::string_view Trimmed(std::string_view line)
{
    if (line.empty() || (line.front() != ' ' && line.back() != ' '))
        return line;
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string_view();
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Each line that parses is handed to `visit` (its index and record) before
// the rule for what follows a setup is applied to it.
// ParseFldLine and ParseCrdLine, which also name the first reading the line
// gives as exactly NullValue (null when there is none): such a reading would
// go to the calculator as absent.
bool ParseFldRecord(std::string_view line, int lineNumber, std::string& carriedBsLabel, FldRecType& record,
                    const char*& markerReading);
bool ParseCrdRecord(std::string_view line, int lineNumber, CrdRecType& record, const char*& markerReading);

std::string MarkerMessage(const char* reading)
{
    return std::string("Invalid ") + reading + ": -9999999999 marks an absent value!";
}

template <typename Lines, typename Visit>
bool CheckFieldLines(const Lines& lines, Visit&& visit)
{
    std::string carriedBsLabel;
    FldRecType record;
    // Line 1 is the header; index i holds line i + 1.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        const std::string_view line = Trimmed(lines[i]);
        if (line.empty())
            continue;
        const char* markerReading = nullptr;
        if (!ParseFldRecord(line, n, carriedBsLabel, record, markerReading) || RefusedForControlCharacter(line, n))
            return false;
        if (markerReading) {
            ShowError("Error at line " + std::to_string(n) + LineBreak + MarkerMessage(markerReading));
            return false;
        }
        visit(i, record);
        if (record.DataType != "OCC")
            continue;
        // A setup must be followed at once by its first observation; the
        // follower is read as it stands, so a blank one is an error here.
        if (i + 1 >= lines.size() || !ParseFldLine(lines[i + 1], n + 1, carriedBsLabel, record) ||
            !IsObservation(record.DataType)) {
            ShowError("Error at line " + std::to_string(n));
            return false;
        }
    }
    return true;
}

template <typename Lines>
bool CheckCoordinateLines(const Lines& lines)
{
    CrdRecType record;
    // Coordinate lines are numbered from 0 in their messages.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trimmed(lines[i]);
        if (line.empty())
            continue;
        const char* markerReading = nullptr;
        if (!ParseCrdRecord(line, static_cast<int>(i), record, markerReading))
            return false;
        std::string message = ControlCharacterMessage(line);
        if (message.empty() && markerReading)
            message = MarkerMessage(markerReading);
        if (!message.empty()) {
            ShowError(message + LineBreak + std::to_string(i));
            return false;
        }
    }
    return true;
}

// A project's lines from the third on go to the calculator as they are.
template <typename Lines>
bool CheckProjectLines(const Lines& lines)
{
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (RefusedForControlCharacter(lines[i], static_cast<int>(i + 1)))
            return false;
    return true;
}

} // namespace

bool ConvertNumberText(const std::string& text, double& value) { return ConvertNumberView(text, value); }

bool ParseFldLine(std::string_view line, int lineNumber, std::string& carriedBsLabel, FldRecType& record)
{
    const char* markerReading = nullptr;
    return ParseFldRecord(line, lineNumber, carriedBsLabel, record, markerReading);
}

bool ParseCrdLine(std::string_view line, int lineNumber, CrdRecType& record)
{
    const char* markerReading = nullptr;
    return ParseCrdRecord(line, lineNumber, record, markerReading);
}

namespace {

bool ParseFldRecord(std::string_view line, int lineNumber, std::string& carriedBsLabel, FldRecType& record,
                    const char*& markerReading)
{
    // A reading given as text that reads exactly NullValue.
    auto noteMarker = [&markerReading](std::string_view text, double value, const char* reading) {
        if (!markerReading && !text.empty() && value == NullValue)
            markerReading = reading;
    };
    ResetFld(record);
    if (line.empty())
        return FailFld(lineNumber, "Error");
    if (line.find('"') != std::string_view::npos)
        return FailFld(lineNumber, "\" not allowed!");

    CommaFields fields(line);
    const std::string_view typeField = fields.Next();
    if (typeField.empty())
        return FailFld(lineNumber, "No data type.");
    if (typeField[0] == 'X' || typeField[0] == 'x') {
        record.XMarked = true;
        record.DataType.assign(typeField.substr(1));
        for (char& c : record.DataType)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - ('a' - 'A'));
    } else {
        record.DataType.assign(typeField);
    }
    const std::string_view type = record.DataType;

    if (type == "NTE" || type == "NT") {
        record.Note.assign(fields.Next());
        if (record.Note.size() > MaxNote)
            return FailFld(lineNumber, "Note greater than 90 characters!");
        return true;
    }

    if (type == "OCC" || type == "OC") {
        record.OccLabel.assign(fields.Next());
        record.OccDesc.assign(fields.Next());
        record.BsLabel.assign(fields.Next());
        record.BsDesc.assign(fields.Next());
        record.SetupExtra.assign(fields.Next());
        const std::string_view hi = fields.Next();
        if (record.OccLabel.size() > MaxLabel || record.BsLabel.size() > MaxLabel)
            return FailFld(lineNumber, "Label greater than 30 characters!");
        // Handed on even if the rest of the setup line fails.
        carriedBsLabel = record.BsLabel;
        if (record.OccDesc.size() > MaxDescription || record.BsDesc.size() > MaxDescription)
            return FailFld(lineNumber, "Description greater than 80 characters!");
        if (!ConvertOptional(hi, record.HI))
            return FailFld(lineNumber, "Invalid HI!");
        noteMarker(hi, record.HI, "HI");
        return true;
    }

    const bool shot = type == "S" || type == "FS";
    if (!shot && type != "B" && type != "BS")
        return FailFld(lineNumber, "Invalid data type!");

    if (shot) {
        record.ShotLabel.assign(fields.Next());
        if (record.ShotLabel.size() > MaxLabel)
            return FailFld(lineNumber, "Label greater than 30 characters!");
    } else {
        // A backsight names no point: it sights the one its setup named.
        record.BsLabel = carriedBsLabel;
    }

    const std::string_view horizText = fields.Next();
    const std::string_view slopeText = fields.Next();
    const std::string_view zenithText = fields.Next();
    const std::string_view targetText = fields.Next();
    if (horizText.empty())
        return FailFld(lineNumber, "No horiz. angle reading!");
    if (!ConvertNumberView(horizText, record.HorizAngle))
        return FailFld(lineNumber, "Invalid horiz. angle reading!");
    if (!ConvertOptional(slopeText, record.SlopeDist))
        return FailFld(lineNumber, "Invalid slope distance!");
    if (!ConvertOptional(zenithText, record.ZenithAngle))
        return FailFld(lineNumber, "Invalid zenith angle!");
    if (!ConvertOptional(targetText, record.TargetHeight))
        return FailFld(lineNumber, "Invalid target height!");
    noteMarker(horizText, record.HorizAngle, "horiz. angle reading");
    noteMarker(slopeText, record.SlopeDist, "slope distance");
    noteMarker(zenithText, record.ZenithAngle, "zenith angle");
    noteMarker(targetText, record.TargetHeight, "target height");
    if ((record.SlopeDist == NullValue) != (record.ZenithAngle == NullValue))
        return FailFld(lineNumber, "Missing zenith or distance!");
    if (record.TargetHeight != NullValue && record.SlopeDist == NullValue)
        return FailFld(lineNumber, "Missing slope distance!");
    if (!shot)
        return true;

    record.OffsetDir.assign(fields.Next());
    const std::string_view distText = fields.Next(); // read even without an offset, and then ignored
    if (!record.OffsetDir.empty()) {
        const char side = record.OffsetDir[0];
        if (side != 'B' && side != 'F' && side != 'L' && side != 'R')
            return FailFld(lineNumber, "Invalid offset direction!");
        if (!ConvertNumberView(distText, record.OffsetDist))
            return FailFld(lineNumber, "Invalid offset distance!");
        noteMarker(distText, record.OffsetDist, "offset distance");
        if (record.SlopeDist == NullValue)
            return FailFld(lineNumber, "Missing distance!");
        if (record.OffsetDist == 0.0) {
            record.OffsetDir.clear();
            record.OffsetDist = NullValue;
        }
    }

    record.ShotDesc.assign(fields.Next());
    if (record.ShotDesc.size() > MaxDescription)
        return FailFld(lineNumber, "Description greater than 80 characters!");
    return true;
}

bool ParseCrdRecord(std::string_view line, int lineNumber, CrdRecType& record, const char*& markerReading)
{
    record.PointId.clear();
    record.Description.clear();
    record.Northing = NullValue;
    record.Easting = NullValue;
    record.Elevation = NullValue;

    if (line.empty())
        return FailCrd(lineNumber, "Missing Coordinate");
    if (line.find('"') != std::string_view::npos)
        return FailCrd(lineNumber, "\" not allowed!");

    CommaFields fields(line);
    record.PointId.assign(fields.Next());
    if (record.PointId.size() > MaxLabel)
        return FailCrd(lineNumber, "Point Label greater than\n\r30 characters!");
    const std::string_view northText = fields.Next();
    const std::string_view eastText = fields.Next();
    const std::string_view elevText = fields.Next();
    record.Description.assign(fields.Next());

    // Every conversion is tried; one message covers the three numbers.
    bool ok = ConvertNumberView(northText, record.Northing);
    ok = ConvertNumberView(eastText, record.Easting) && ok;
    ok = ConvertOptional(elevText, record.Elevation) && ok;
    if (!ok)
        return FailCrd(lineNumber, "Invalid Coordinate!\n\r");
    if (record.Northing == NullValue)
        markerReading = "northing";
    else if (record.Easting == NullValue)
        markerReading = "easting";
    else if (!elevText.empty() && record.Elevation == NullValue)
        markerReading = "elevation";
    return true;
}

template <typename Lines, typename Visit>
bool CheckLines(const std::string& fileName, const Lines& lines, Visit&& visit, bool& fieldLines)
{
    fieldLines = false;
    if (lines.empty()) {
        ShowError("No data to send!");
        return false;
    }
    const std::string extension = ExtensionOf(UpCaseAscii(FileNamePart(fileName)));
    if (extension == ".FLD") {
        fieldLines = true;
        return CheckFieldLines(lines, visit);
    }
    if (extension == ".PRJ")
        return CheckProjectLines(lines);
    if (extension == ".CRD")
        return CheckCoordinateLines(lines);
    ShowError("Unrecognized File Extension!");
    return false;
}

void Ignore(std::size_t, const FldRecType&) {}

} // namespace

bool CheckDocument(const std::string& fileName, const std::vector<std::string>& lines)
{
    bool fieldLines = false;
    return CheckLines(fileName, lines, Ignore, fieldLines);
}

bool CheckDocument(const std::string& fileName, const std::vector<std::string_view>& lines)
{
    bool fieldLines = false;
    return CheckLines(fileName, lines, Ignore, fieldLines);
}

bool CheckDocument(const std::string& fileName, const std::vector<std::string_view>& lines,
                   const FieldLineVisitor& passed, bool& fieldLines)
{
    return CheckLines(fileName, lines, passed, fieldLines);
}
