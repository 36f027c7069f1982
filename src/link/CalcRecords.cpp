// Field and coordinate records in the calculator's object form, and back.
#include "link/CalcRecords.h"

#include "records/TextFields.h"

#include <charconv>
#include <cmath>

namespace {

// Turns parsed survey records into the calculator's brace-and-quote object texts and turns
// received texts back into comma-separated file lines. Going out, numbers pass through
// FormatCalcNumber, which leaves an absent value out entirely, so a letter from ShotCode has to
// tell the reader which numbers follow. Coming in, DecodeCalcRecord picks the layout from the
// group name and, for an observation, from that same letter. It reads through one cursor shared by
// its two helpers, so fields must be taken in exactly the order they were sent.
constexpr int CalcDecimals = 11;
// The calculator keeps 12 digits; 13 characters hold them and the point.
constexpr std::size_t CalcNumberWidth = 13;

// Fixed point with 11 decimals, cut to the calculator's width, before the
// trailing zeros go. Empty for a value to_chars cannot write.
std::string CutFixedText(double x)
{
    // 10^308 in fixed form needs 309 digits, the point and 11 decimals.
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, CalcDecimals);
    if (result.ec != std::errc())
        return {};
    std::string text(buf, result.ptr);
    bool negative = !text.empty() && text[0] == '-';
    // For example, -0.000000000001 prints as "-0.00000000000", which holds nothing but signs,
    // zeros and the point, so the minus goes. This has to come before the width is chosen, because
    // the sign decides whether 13 or 14 characters are kept.
    if (negative && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);  // a value that rounds to zero is written as 0, not -0
    std::size_t width = CalcNumberWidth + (text[0] == '-' ? 1 : 0);
    if (text.size() > width)
        text.resize(width);
    return text;
}

bool IsSetupType(const std::string& type)
{
    return type == "OCC" || type == "OC";
}

bool IsBacksightType(const std::string& type)
{
    return type == "B" || type == "BS";
}

bool IsShotType(const std::string& type)
{
    return type == "S" || type == "FS";
}

bool Present(double value)
{
    // An exact comparison: an absent value must be stored as NullValue itself, not as something
    // calculated from it.
    return value != NullValue;
}

// Empty parts still get their comma, so later fields keep their position: "A", "" and "5" give
// "A,,5".
std::string JoinWithCommas(std::initializer_list<const std::string*> parts)
{
    std::string line;
    bool first = true;
    for (const std::string* part : parts) {
        if (!first)
            line += ',';
        line += *part;
        first = false;
    }
    return line;
}

}  // namespace

std::string FormatCalcNumber(double x)
{
    if (x == NullValue)
        return {};
    std::string text = CutFixedText(x);
    // Trailing zeros go, the point stays: the calculator reads "90." as a
    // real number.
    std::size_t last = text.find_last_not_of('0');
    // The point stops the trimming, so zeros in front of it survive: 100 becomes "100. " and 12.5
    // becomes "12.5 ".
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text + ' ';
}

bool FitsCalcNumber(double x)
{
    if (x == NullValue)
        return true;
    if (!std::isfinite(x))
        return false;
    // The cut text is tested, not the value: 999999999999.5 is cut to "999999999999." and passes,
    // while 10^12 fills all 13 characters with digits, loses its point and fails.
    return CutFixedText(x).find('.') != std::string::npos;
}

char ShotCode(const FldRecType& record)
{
    char code;
    if (IsBacksightType(record.DataType)) {
        code = 'A';
        if (Present(record.SlopeDist))
            code = 'B';
        if (Present(record.TargetHeight))
            code = 'C';
    } else {
        code = 'H';
        if (Present(record.SlopeDist))
            code = 'I';
        if (Present(record.TargetHeight))
            code = 'J';
        bool offset = !record.OffsetDir.empty();
        if (offset && !Present(record.TargetHeight))
            code = 'K';
        if (offset && Present(record.TargetHeight))
            code = 'L';
    }
    // The calculator marks excluded observations by the letter's case.
    if (record.XMarked)
        code = static_cast<char>(code + ('a' - 'A'));
    return code;
}

std::string EncodeFldRecord(const FldRecType& record)
{
    const std::string& type = record.DataType;
    if (IsSetupType(type)) {
        // The five quoted texts and the height match, in number and order, what DecodeCalcRecord
        // reads under "SSHDR"; change both together.
        return "{\"" + record.OccLabel + "\"{\"" + record.OccDesc + "\"\"" + record.BsLabel + "\"\"" + record.BsDesc
            + "\"\"" + record.SetupExtra + "\"" + FormatCalcNumber(record.HI) + "}}";
    }
    if (IsBacksightType(type) || IsShotType(type)) {
        const std::string& label = IsBacksightType(type) ? record.BsLabel : record.ShotLabel;
        std::string text = "{\"" + label + "\"{\"" + ShotCode(record) + "\"" + FormatCalcNumber(record.HorizAngle)
            + FormatCalcNumber(record.SlopeDist) + FormatCalcNumber(record.ZenithAngle)
            + FormatCalcNumber(record.TargetHeight);
        if (IsBacksightType(type))
            return text + "}}";
        // The direction is written only when there is one, matching codes K and L, the only ones
        // after which DecodeCalcRecord looks for an offset.
        if (!record.OffsetDir.empty())
            text += "\"" + record.OffsetDir + "\"";
        return text + FormatCalcNumber(record.OffsetDist) + "\"" + record.ShotDesc + "\"}}";
    }
    return "{\"" + record.Note + "\"}";
}

std::string EncodeCrdRecord(const CrdRecType& record)
{
    // FormatCalcNumber already ends in a space, so two spaces separate the coordinates.
    std::string text = "{\"" + record.PointId + "\"{" + FormatCalcNumber(record.Northing) + " "
        + FormatCalcNumber(record.Easting);
    if (Present(record.Elevation))
        text += " " + FormatCalcNumber(record.Elevation);
    return text + "\"" + record.Description + "\"}}";
}

std::string DecodeCalcRecord(const std::string& name, const std::string& text, bool& success)
{
    TextCursor cursor = 1;
    success = true;
    std::string line;
    auto quoted = [&]() { return GetQuotedString(text, cursor, success); };
    auto number = [&]() { return GetNumberString(text, cursor); };

    if (name.compare(0, 3, "CRD") == 0) {
        std::string label = quoted();
        if (success) {
            std::string northing = number();
            std::string easting = number();
            std::string elevation = number();
            std::string description = quoted();
            // Without a northing the line stays empty while `success` remains true, so a caller
            // has to check for an empty line as well as for failure.
            if (success && !northing.empty())
                line = JoinWithCommas({&label, &northing, &easting, &elevation, &description});
        }
    } else if (name == "SSHDR") {
        std::string texts[5];
        for (std::string& t : texts) {
            if (!success)
                break;
            t = quoted();
        }
        if (success) {
            std::string hi = number();
            line = "OC," + JoinWithCommas({&texts[0], &texts[1], &texts[2], &texts[3], &texts[4]});
            // The height gets its comma only when present, so a setup without one ends after the
            // fifth text.
            if (!hi.empty())
                line += "," + hi;
        }
    } else if (name == "OCC") {
        // Here "OCC" names an observation, not a setup as it does in EncodeFldRecord. The label
        // must be read even for a backsight, whose line does not carry it, to move the cursor on
        // to the code.
        std::string label = quoted();
        std::string code;
        if (success)
            code = quoted();
        // The calculator always sends a letter; a record without one has no
        // shape that could be read safely.
        if (success && code.empty())
            success = false;
        if (success) {
            bool xMarked = false;
            // '`' is the character just before 'a', so a lower-case code means X-marked. It is
            // folded to upper case for the tests below: "l" becomes "L" and the line will start
            // with "xFS".
            if (static_cast<unsigned char>(code[0]) > '`') {
                code.assign(1, static_cast<char>(static_cast<unsigned char>(code[0]) - ('a' - 'A')));
                xMarked = true;
            }
            if (static_cast<unsigned char>(code[0]) < 'H') {
                std::string angle = number();
                std::string distance = number();
                std::string zenith = number();
                std::string height = number();
                line = (xMarked ? "xBS," : "BS,") + JoinWithCommas({&angle, &distance, &zenith, &height});
            } else {
                std::string angle = number();
                std::string distance, zenith, height, offsetDir, offsetDist;
                if (code > "H") {
                    distance = number();
                    zenith = number();
                }
                if (code == "J" || code == "L")
                    height = number();
                if (code > "J") {
                    offsetDir = quoted();
                    offsetDist = number();
                }
                std::string description = quoted();
                if (success) {
                    std::string type = xMarked ? "xFS" : "FS";
                    line = JoinWithCommas(
                        {&type, &label, &angle, &distance, &zenith, &height, &offsetDir, &offsetDist, &description});
                }
            }
        }
    } else if (name == "NTE" || name == "NT") {
        std::string note = quoted();
        if (success)
            line = "NT," + note;
    }

    // A line may already be partly built when a quoted text fails, so it is cleared here for every
    // record kind.
    if (!success)
        line.clear();
    return line;
}
