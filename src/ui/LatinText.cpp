#include "LatinText.h"

#include "coords/BlockWork.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

QString LineText(const char* line, std::size_t length)
{
    if (!std::memchr(line, '\r', length))
        return QString::fromLatin1(line, static_cast<qsizetype>(length));
    QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        out[static_cast<qsizetype>(i)] = c == '\r' ? QChar(LoneCarriageReturn) : QChar(c);
    }
    return out;
}

// One editor character as its byte; false when no byte holds it.
bool ByteOf(char16_t u, char& byte)
{
    if (u == 0x2029 || u == 0x2028)
        byte = '\n';
    else if (u == LoneCarriageReturn)
        byte = '\r';
    else if (u <= 0xFF)
        byte = static_cast<char>(static_cast<unsigned char>(u));
    else {
        byte = '?';
        return false;
    }
    return true;
}

} // namespace

void AppendEditorLines(const std::string_view* lines, std::size_t count, EditorLines& out)
{
    using Characters = QTypedArrayData<char16_t>;
    // Under 64 KiB each: a line that keeps its share holds no more than
    // that, and the allocator takes them from its heaps (a larger block it
    // would map for itself, fresh and cleared by the system each time).
    constexpr std::size_t ShareCharacters = (std::size_t{64} << 10) / sizeof(char16_t) - 64;
    out.reserve(out.size() + count); // nothing throws once the shares are counted
    std::size_t next = 0;
    while (next < count) {
        std::size_t end = next;
        std::size_t characters = 0;
        do
            characters += lines[end++].size() + 1; // each ends in a null, as every QString's text does
        while (end < count && characters + lines[end].size() + 1 <= ShareCharacters);
        auto [shared, at] = Characters::allocate(static_cast<qsizetype>(characters));
        if (!shared)
            throw std::bad_alloc();
        shared->ref_.storeRelaxed(static_cast<int>(end - next));
        for (; next < end; ++next) {
            const std::string_view line = lines[next];
            const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(line.data());
            for (std::size_t i = 0; i < line.size(); ++i)
                at[i] = bytes[i];
            if (std::memchr(line.data(), '\r', line.size())) {
                for (std::size_t i = 0; i < line.size(); ++i)
                    if (at[i] == u'\r')
                        at[i] = LoneCarriageReturn;
            }
            at[line.size()] = 0;
            out.emplace_back(QString::DataPointer(shared, at, static_cast<qsizetype>(line.size())));
            at += line.size() + 1;
        }
    }
}

namespace {

// The bytes of `line` at `out`, its line feed after them; false where a
// character has no byte or breaks the line.
bool PutLineBytes(const QString& line, char* out)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(line.utf16());
    const char16_t* const end = in + line.size();
    // Mostly ASCII: eight characters at a time where none is beyond a byte,
    // one at a time around those that are.
    while (end - in >= 8) {
        std::uint64_t words[2];
        std::memcpy(words, in, sizeof words);
        if (((words[0] | words[1]) & 0xFF00FF00FF00FF00ULL) != 0)
            break;
        for (int k = 0; k < 8; ++k)
            out[k] = static_cast<char>(in[k]);
        in += 8;
        out += 8;
    }
    for (; in != end; ++in) {
        const char16_t u = *in;
        if (u <= 0xFF)
            *out++ = static_cast<char>(static_cast<unsigned char>(u));
        else if (u == LoneCarriageReturn)
            *out++ = '\r';
        else
            return false; // a line separator, or a character no byte holds
    }
    *out = '\n';
    return true;
}

} // namespace

EditorLineBlocks::EditorLineBlocks(const EditorLines& lines)
    : lines_(lines), count_(lines.size() > 0 && lines.back().isEmpty() ? lines.size() - 1 : lines.size())
{
    for (std::size_t n = 0; n < count_; ++n)
        size_ += static_cast<std::uint64_t>(lines[n].size()) + 1;
}

bool EditorLineBlocks::Next(std::vector<char>& buffer, std::string_view& text)
{
    if (failed_ || next_ >= count_)
        return false;
    // Whole lines up to the buffer's size, or one line longer than that.
    std::size_t size = 0;
    for (; next_ < count_; ++next_) {
        const QString& line = lines_[next_];
        const std::size_t need = static_cast<std::size_t>(line.size()) + 1;
        if (size + need > buffer.size()) {
            if (size > 0)
                break;
            buffer.resize(need);
        }
        if (!PutLineBytes(line, buffer.data() + size)) {
            failed_ = true;
            return false;
        }
        size += need;
    }
    text = std::string_view(buffer.data(), size);
    return true;
}

EditorLines EditorLinesFromBytes(const char* bytes, std::size_t size)
{
    const std::string_view text = WithoutByteOrderMark(std::string_view(bytes, size));
    // A file from an old Mac ends its lines with carriage returns alone.
    const char lineEnd = HasCarriageReturnLineEnds(text) ? '\r' : '\n';
    // Counted first so that a file of a million lines fills the list
    // without it growing.
    std::size_t breaks = 0;
    for (const char *at = text.data(), *const end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, lineEnd, static_cast<std::size_t>(end - at)))); ++at)
        ++breaks;
    // Pieces of whole lines, about 1 MB each, made into lines on the threads
    // of the block work: most of the time goes to fresh memory, which the
    // system gives several threads at once.
    std::vector<std::string_view> pieces;
    TextBlocks blocks(text, TextBlocks::Rule::JoinedLines, std::size_t{1} << 20);
    std::vector<char> unused;
    std::string_view piece;
    while (blocks.Next(unused, piece))
        pieces.push_back(piece);
    EditorLines lines;
    lines.reserve(breaks + 2);
    struct Part {
        std::vector<std::string_view> texts;
        EditorLines lines;
    };
    EachRange<Part>(
        pieces.size(), 1,
        [&](std::size_t first, std::size_t count, Part& part) {
            part.texts.clear();
            part.lines.clear();
            for (std::size_t n = first; n < first + count; ++n) {
                const std::string_view lineText = pieces[n];
                std::size_t start = 0;
                while (start < lineText.size()) {
                    std::size_t stop = lineText.find(lineEnd, start);
                    if (stop == std::string_view::npos)
                        stop = lineText.size();
                    std::size_t lineEndAt = stop;
                    if (lineEnd == '\n' && lineEndAt > start && lineText[lineEndAt - 1] == '\r')
                        --lineEndAt;
                    part.texts.push_back(lineText.substr(start, lineEndAt - start));
                    start = stop + 1;
                }
            }
            AppendEditorLines(part.texts.data(), part.texts.size(), part.lines);
        },
        [&](Part& part) {
            for (QString& line : part.lines)
                lines.push_back(std::move(line));
        });
    lines.emplace_back();
    return lines;
}

EditorLines EditorLinesFromLines(const TextLines& lines)
{
    EditorLines out;
    out.reserve(lines.size() + 1);
    for (const std::string& line : lines)
        out.push_back(LineText(line.data(), line.size()));
    out.emplace_back();
    return out;
}

EditorLines EditorLinesFromText(const QString& text)
{
    EditorLines lines;
    qsizetype start = 0;
    for (qsizetype stop; (stop = text.indexOf(QLatin1Char('\n'), start)) >= 0; start = stop + 1)
        lines.push_back(text.mid(start, stop - start));
    lines.push_back(text.mid(start));
    return lines;
}

std::string BytesFromEditorText(const QString& text, bool* lossy)
{
    std::string out(static_cast<std::size_t>(text.size()), '\0');
    bool lost = false;
    std::size_t i = 0;
    for (QChar ch : text)
        lost |= !ByteOf(ch.unicode(), out[i++]);
    if (lossy)
        *lossy = lost;
    return out;
}

TextLines LinesFromEditorLines(const EditorLines& lines, bool* lossy)
{
    // A line break typed as a line separator (U+2028, from a paste) splits
    // the line as a file would.
    TextLines out;
    std::size_t count = lines.size();
    if (count > 0 && lines.back().isEmpty())
        --count;
    out.reserve(count);
    bool lost = false;
    for (std::size_t n = 0; n < count; ++n) {
        const QString& line = lines[n];
        std::string bytes(static_cast<std::size_t>(line.size()), '\0');
        std::size_t i = 0;
        bool split = false;
        for (QChar ch : line) {
            const char16_t u = ch.unicode();
            if (u < 0x80) {
                bytes[i++] = static_cast<char>(u);
                continue;
            }
            lost |= !ByteOf(u, bytes[i]);
            split |= bytes[i] == '\n';
            ++i;
        }
        if (!split) {
            out.push_back(std::move(bytes));
            continue;
        }
        std::size_t start = 0;
        for (std::size_t stop; (stop = bytes.find('\n', start)) != std::string::npos; start = stop + 1)
            out.emplace_back(bytes, start, stop - start);
        out.emplace_back(bytes, start);
    }
    if (lossy)
        *lossy = lost;
    return out;
}
