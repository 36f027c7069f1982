/*
 * Reads the pairs of an INI file's [General] section into a map from name to value.
 * ReadSettingsFile picks out the lines and passes what follows the equals sign to
 * UnquoteSettingValue, which drops the outer quotes and resolves backslash escapes. An unreadable
 * file gives the same empty map as one without settings.
 */
#include "cli/DesktopSettings.h"

#include "records/TextFields.h"
#include "records/TextFile.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string UnquoteSettingValue(const std::string& raw)
{
    std::string text = TrimBlanks(raw);
    bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    std::size_t begin = quoted ? 1 : 0;
    std::size_t end = quoted ? text.size() - 1 : text.size();
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        // A backslash that ends the value is kept as text, so that the read of text[++i] below
        // stays before end.
        if (c != '\\' || i + 1 >= end) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        // Takes hex digits as far as they go, four at most: \x41 gives 4 * 16 + 1 = 65, the letter
        // A.
        case 'x': {
            unsigned code = 0;
            int digits = 0;
            while (digits < 4 && i + 1 < end && HexDigit(text[i + 1]) >= 0) {
                code = code * 16 + static_cast<unsigned>(HexDigit(text[++i]));
                ++digits;
            }
            AppendUtf8(out, code);
            break;
        }
        default: out += e; break;
        }
    }
    return out;
}

std::map<std::string, std::string> ReadSettingsFile(const std::string& path)
{
    std::map<std::string, std::string> values;
    TextLines lines;
    std::string error;
    if (path.empty() || !ReadTextLines(path, lines, error))
        return values;
    bool general = false;
    for (const std::string& rawLine : lines) {
        std::string line = TrimBlanks(rawLine);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            general = line == "[General]";
            continue;
        }
        std::size_t equals = line.find('=');
        if (!general || equals == std::string::npos)
            continue;
        // The first equals sign splits the line, so a value may hold others; a repeated name keeps
        // its last value.
        values[TrimBlanks(line.substr(0, equals))] = UnquoteSettingValue(line.substr(equals + 1));
    }
    return values;
}
