#include "records/SurveyRecords.h"

#include "records/TextFields.h"
#include "records/UserMessages.h"

#include <charconv>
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

// An empty text leaves the value absent; anything else must be a number.
bool ConvertOptional(const std::string& text, double& value)
{
    return text.empty() || ConvertNumberText(text, value);
}

// The name part of a file name given with or without its folder; both
// separators count, since names come from Windows users as well.
std::string NamePart(const std::string& fileName)
{
    std::size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExtensionOf(const std::string& name)
{
    std::size_t point = name.rfind('.');
    return point == std::string::npos ? std::string() : name.substr(point);
}

bool IsObservation(const std::string& type) { return type == "S" || type == "B" || type == "FS" || type == "BS"; }

bool CheckFieldLines(const std::vector<std::string>& lines)
{
    std::string carriedBsLabel;
    FldRecType record;
    // Line 1 is the header; index i holds line i + 1.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        std::string line = TrimBlanks(lines[i]);
        if (line.empty())
            continue;
        if (!ParseFldLine(line, n, carriedBsLabel, record))
            return false;
        if (record.DataType != "OCC")
            continue;
        // A setup must be followed at once by its first observation; the
        // follower is read as it stands, so a blank one is an error here.
        const std::string setupError = "Error at line " + std::to_string(n);
        if (i + 1 >= lines.size()) {
            ShowError(setupError);
            return false;
        }
        if (!ParseFldLine(lines[i + 1], n + 1, carriedBsLabel, record) || !IsObservation(record.DataType)) {
            ShowError(setupError);
            return false;
        }
    }
    return true;
}

bool CheckCoordinateLines(const std::vector<std::string>& lines)
{
    CrdRecType record;
    // Coordinate lines are numbered from 0 in their messages.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = TrimBlanks(lines[i]);
        if (line.empty())
            continue;
        if (!ParseCrdLine(line, static_cast<int>(i), record))
            return false;
    }
    return true;
}

} // namespace

bool ConvertNumberText(const std::string& text, double& value)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n)
        return false; // nothing, or a sign alone
    const std::size_t mantissa = i;
    bool digits = false;
    while (i < n && IsDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        if (i == exponentDigits)
            return false;
    }
    if (i != n)
        return false;

    // Digits may be missing altogether: "." and "E5" read as 0.
    double result = 0.0;
    if (digits) {
        const char* first = text.data() + mantissa;
        const char* last = text.data() + n;
        auto [end, ec] = std::from_chars(first, last, result, std::chars_format::general);
        // Beyond the range of a double there is no sound value to give.
        if (ec != std::errc() || end != last)
            return false;
    }
    value = negative ? -result : result;
    return true;
}

bool ParseFldLine(const std::string& line, int lineNumber, std::string& carriedBsLabel, FldRecType& record)
{
    ResetFld(record);
    if (line.empty())
        return FailFld(lineNumber, "Error");
    if (line.find('"') != std::string::npos)
        return FailFld(lineNumber, "\" not allowed!");

    // A wide cursor, so that a line longer than a 16-bit cursor can count
    // is still read field by field and never from its start again.
    std::size_t cursor = 1;
    std::string type = GetCommaField(line, cursor);
    if (type.empty())
        return FailFld(lineNumber, "No data type.");
    if (type[0] == 'X' || type[0] == 'x') {
        record.XMarked = true;
        type = UpCaseAscii(type.substr(1));
    }
    record.DataType = type;

    if (type == "NTE" || type == "NT") {
        record.Note = GetCommaField(line, cursor);
        if (record.Note.size() > MaxNote)
            return FailFld(lineNumber, "Note greater than 90 characters!");
        return true;
    }

    if (type == "OCC" || type == "OC") {
        record.OccLabel = GetCommaField(line, cursor);
        record.OccDesc = GetCommaField(line, cursor);
        record.BsLabel = GetCommaField(line, cursor);
        record.BsDesc = GetCommaField(line, cursor);
        record.SetupExtra = GetCommaField(line, cursor);
        std::string hi = GetCommaField(line, cursor);
        if (record.OccLabel.size() > MaxLabel || record.BsLabel.size() > MaxLabel)
            return FailFld(lineNumber, "Label greater than 30 characters!");
        // Handed on even if the rest of the setup line fails.
        carriedBsLabel = record.BsLabel;
        if (record.OccDesc.size() > MaxDescription || record.BsDesc.size() > MaxDescription)
            return FailFld(lineNumber, "Description greater than 80 characters!");
        if (!ConvertOptional(hi, record.HI))
            return FailFld(lineNumber, "Invalid HI!");
        return true;
    }

    const bool shot = type == "S" || type == "FS";
    if (!shot && type != "B" && type != "BS")
        return FailFld(lineNumber, "Invalid data type!");

    if (shot) {
        record.ShotLabel = GetCommaField(line, cursor);
        if (record.ShotLabel.size() > MaxLabel)
            return FailFld(lineNumber, "Label greater than 30 characters!");
    } else {
        // A backsight names no point: it sights the one its setup named.
        record.BsLabel = carriedBsLabel;
    }

    std::string horizText = GetCommaField(line, cursor);
    std::string slopeText = GetCommaField(line, cursor);
    std::string zenithText = GetCommaField(line, cursor);
    std::string targetText = GetCommaField(line, cursor);
    if (horizText.empty())
        return FailFld(lineNumber, "No horiz. angle reading!");
    if (!ConvertNumberText(horizText, record.HorizAngle))
        return FailFld(lineNumber, "Invalid horiz. angle reading!");
    if (!ConvertOptional(slopeText, record.SlopeDist))
        return FailFld(lineNumber, "Invalid slope distance!");
    if (!ConvertOptional(zenithText, record.ZenithAngle))
        return FailFld(lineNumber, "Invalid zenith angle!");
    if (!ConvertOptional(targetText, record.TargetHeight))
        return FailFld(lineNumber, "Invalid target height!");
    if ((record.SlopeDist == NullValue) != (record.ZenithAngle == NullValue))
        return FailFld(lineNumber, "Missing zenith or distance!");
    if (record.TargetHeight != NullValue && record.SlopeDist == NullValue)
        return FailFld(lineNumber, "Missing slope distance!");
    if (!shot)
        return true;

    record.OffsetDir = GetCommaField(line, cursor);
    if (record.OffsetDir.empty()) {
        GetCommaField(line, cursor); // no offset: its distance is not read
    } else {
        const char side = record.OffsetDir[0];
        if (side != 'B' && side != 'F' && side != 'L' && side != 'R')
            return FailFld(lineNumber, "Invalid offset direction!");
        std::string distText = GetCommaField(line, cursor);
        if (!ConvertNumberText(distText, record.OffsetDist))
            return FailFld(lineNumber, "Invalid offset distance!");
        if (record.SlopeDist == NullValue)
            return FailFld(lineNumber, "Missing distance!");
        if (record.OffsetDist == 0.0) {
            record.OffsetDir.clear();
            record.OffsetDist = NullValue;
        }
    }

    record.ShotDesc = GetCommaField(line, cursor);
    if (record.ShotDesc.size() > MaxDescription)
        return FailFld(lineNumber, "Description greater than 80 characters!");
    return true;
}

bool ParseCrdLine(const std::string& line, int lineNumber, CrdRecType& record)
{
    record.PointId.clear();
    record.Description.clear();
    record.Northing = NullValue;
    record.Easting = NullValue;
    record.Elevation = NullValue;

    if (line.empty())
        return FailCrd(lineNumber, "Missing Coordinate");
    if (line.find('"') != std::string::npos)
        return FailCrd(lineNumber, "\" not allowed!");

    std::size_t cursor = 1;
    record.PointId = GetCommaField(line, cursor);
    if (record.PointId.size() > MaxLabel)
        return FailCrd(lineNumber, "Point Label greater than\n\r30 characters!");
    std::string northText = GetCommaField(line, cursor);
    std::string eastText = GetCommaField(line, cursor);
    std::string elevText = GetCommaField(line, cursor);
    record.Description = GetCommaField(line, cursor);

    // Every conversion is tried; one message covers the three numbers.
    bool ok = ConvertNumberText(northText, record.Northing);
    ok = ConvertNumberText(eastText, record.Easting) && ok;
    ok = ConvertOptional(elevText, record.Elevation) && ok;
    if (!ok)
        return FailCrd(lineNumber, "Invalid Coordinate!\n\r");
    return true;
}

bool CheckDocument(const std::string& fileName, const std::vector<std::string>& lines)
{
    if (lines.empty()) {
        ShowError("No data to send!");
        return false;
    }
    const std::string extension = ExtensionOf(UpCaseAscii(NamePart(fileName)));
    if (extension == ".FLD")
        return CheckFieldLines(lines);
    if (extension == ".PRJ")
        return true;
    if (extension == ".CRD")
        return CheckCoordinateLines(lines);
    ShowError("Unrecognized File Extension!");
    return false;
}
