/*
 * Builds the starting lines of a project and reads single lines back. The editor text is joined
 * from the same template list, so the two forms cannot differ. Each reader judges one line alone
 * and keeps no state, so the caller must know which section it is in.
 */
#include "records/ProjectFile.h"

#include "records/TextFields.h"

#include <charconv>
#include <system_error>

std::vector<std::string> NewProjectTemplate()
{
    return {TessalVersionText,     FilesHeading, "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", EndHeading,
            PointIndexHeading,     EndHeading,   TraverseLabelsHeading, EndHeading};
}

std::string NewProjectText()
{
    std::string text;
    for (const auto& line : NewProjectTemplate()) {
        text += line;
        text += '\n';
    }
    return text;
}

bool IsProjectHeading(const std::string& line, const std::string& heading)
{
    return UpCaseAscii(TrimBlanks(line)) == UpCaseAscii(TrimBlanks(heading));
}

bool SplitProjectFileLine(const std::string& line, std::string& key, std::string& name)
{
    const std::string text = UpCaseAscii(TrimBlanks(line));
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    // In "FLDFILE=A.FLD" `equals` is 7, so the name starts at position 9.
    std::size_t cursor = equals + 2; // 1-based, just after the '='
    name = GetSpaceField(text, cursor);
    key = text.substr(0, equals + 1);
    return true;
}

bool IsValidProjectFileLine(const std::string& line, const std::string& expectedKey)
{
    std::string key, name;
    // `expectedKey` must include its '=', since the split key keeps it; "FLDFILE =" fails for the
    // inner space.
    return SplitProjectFileLine(line, key, name) && key == UpCaseAscii(expectedKey) &&
           name.size() <= MaxProjectFileName;
}

bool ParsePointIndexLine(const std::string& line, std::string& label, std::uint16_t& number)
{
    const std::string text = TrimBlanks(line);
    if (text.empty())
        return false;
    std::size_t cursor = 1;
    std::string readLabel = GetCommaField(text, cursor);
    const std::string numberText = GetNumberString(text, cursor);
    long long value = 0;
    const char* first = numberText.data();
    const char* last = first + numberText.size();
    auto [end, ec] = std::from_chars(first, last, value);
    // Stopping short of the end refuses "12.5"; a value too large for `long long` fails through
    // `ec`.
    if (numberText.empty() || ec != std::errc() || end != last)
        return false;
    // Assigned only once the number has passed, so failure leaves both outputs alone.
    label = readLabel;
    // The calculator holds the number in 16 bits and keeps it modulo 65536.
    number = static_cast<std::uint16_t>(static_cast<unsigned long long>(value) & 0xFFFFu);
    return true;
}
