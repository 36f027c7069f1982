#include "LatinText.h"

#include <cstring>

namespace {

void AppendLineText(QString& out, const std::string& line)
{
    for (unsigned char c : line)
        out += c == '\r' ? QChar(LoneCarriageReturn) : QChar(c);
}

} // namespace

QString EditorTextFromLines(const TextLines& lines)
{
    std::size_t total = 0;
    for (const std::string& line : lines)
        total += line.size() + 1;
    QString out;
    out.reserve(static_cast<qsizetype>(total));
    for (const std::string& line : lines) {
        AppendLineText(out, line);
        out += QLatin1Char('\n');
    }
    return out;
}

QString EditorTextFromBytes(const char* bytes, std::size_t size)
{
    // The same line rule as the core's SplitLines, in one pass: a file of a
    // million lines is not copied into a list first.
    QString out;
    out.reserve(static_cast<qsizetype>(size) + 1);
    const std::size_t n = size;
    std::size_t start = 0;
    while (start < n) {
        const void* found = std::memchr(bytes + start, '\n', n - start);
        std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : n;
        std::size_t lineEnd = end;
        if (lineEnd > start && bytes[lineEnd - 1] == '\r')
            --lineEnd;
        const char* line = bytes + start;
        const std::size_t length = lineEnd - start;
        if (std::memchr(line, '\r', length)) {
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned char c = static_cast<unsigned char>(line[i]);
                out += c == '\r' ? QChar(LoneCarriageReturn) : QChar(c);
            }
        } else {
            out += QLatin1StringView(line, static_cast<qsizetype>(length));
        }
        out += QLatin1Char('\n');
        start = end + 1;
    }
    return out;
}

std::string BytesFromEditorText(const QString& text, bool* lossy)
{
    std::string out;
    out.resize(static_cast<std::size_t>(text.size()));
    bool lost = false;
    std::size_t i = 0;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        char byte;
        if (u == 0x2029 || u == 0x2028)
            byte = '\n';
        else if (u == LoneCarriageReturn)
            byte = '\r';
        else if (u <= 0xFF)
            byte = static_cast<char>(static_cast<unsigned char>(u));
        else {
            byte = '?';
            lost = true;
        }
        out[i++] = byte;
    }
    if (lossy)
        *lossy = lost;
    return out;
}

TextLines LinesFromEditorText(const QString& text, bool* lossy)
{
    // Split at the line breaks only: a carriage return left in the text is
    // part of its line (the file's own CR before LF was dropped on loading).
    const std::string bytes = BytesFromEditorText(text, lossy);
    TextLines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        lines.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return lines;
}
