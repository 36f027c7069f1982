/*
 * Converts between the lines of field, coordinate and project files and the packet texts that
 * carry them. Going out, EncodeFile clears the body and hands the lines to one of three encoders;
 * field and coordinate records are split with Fields, checked with ReadOptional and written as
 * quoted texts and CalcNumber numbers inside braces. CountText then works out the count from the
 * finished body. Coming back, each Decode function reads one packet through ObjectReader and joins
 * the parts into a record line. Nothing is kept between calls, and a function that returns false
 * may leave its output partly filled.
 */
#include "Records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The comma-separated fields of a record line, each trimmed; a missing
// field reads as empty.
class Fields {
public:
    // There is no quoting, so every comma splits: "7,100,,oak" gives four fields, the third empty,
    // and an empty line gives one empty field.
    explicit Fields(const std::string& line)
    {
        std::size_t start = 0;
        for (;;) {
            std::size_t comma = line.find(',', start);
            fields_.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    std::string operator[](std::size_t i) const { return i < fields_.size() ? fields_[i] : std::string(); }

private:
    std::vector<std::string> fields_;
};

// A number field that may be empty (absent).
struct Number {
    bool present = false;
    double value = 0;
};

// Empty text succeeds with present false; only malformed text fails. A caller that needs the
// number must therefore test present as well.
bool ReadOptional(const std::string& text, Number& n)
{
    n = Number{};
    if (text.empty())
        return true;
    n.present = ReadNumber(text, n.value);
    return n.present;
}

std::string N(const Number& n) { return n.present ? CalcNumber(n.value) : std::string(); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The tokens of an object text: braces, quoted texts and bare numbers.
struct Token {
    enum Kind { Open, Close, Text, Num } kind;
    std::string text;
    bool closed = true;  // a quoted text that found its closing quote
};

// A quote that is never closed takes the rest of the string and is marked as not closed. Any other
// run up to white space, a brace or a quote becomes a Num token, without a check that it is a
// number. {"7"{100. "oak"}} gives Open, Text 7, Open, Num 100., Text oak, Close, Close.
std::vector<Token> Tokenize(const std::string& s)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '{' || c == '}') {
            tokens.push_back({c == '{' ? Token::Open : Token::Close, {}});
            ++i;
        } else if (c == '"') {
            std::size_t end = s.find('"', i + 1);
            Token t{Token::Text, s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1)};
            t.closed = end != std::string::npos;
            tokens.push_back(t);
            i = end == std::string::npos ? s.size() : end + 1;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++i;
        } else {
            std::size_t b = i;
            while (i < s.size() && std::string(" \n\r\t{}\"").find(s[i]) == std::string::npos)
                ++i;
            tokens.push_back({Token::Num, s.substr(b, i - b)});
        }
    }
    return tokens;
}

// Reads an object text in order: the next quoted text (skipping anything
// before it), or the next number (skipping only opening braces; anything
// else means the number is not there and reads as empty).
class ObjectReader {
public:
    explicit ObjectReader(const std::string& text) : tokens_(Tokenize(text)) {}
    // A missing or unclosed text clears ok_ for good, so a caller can read several parts and test
    // Ok once at the end.
    std::string Text()
    {
        while (i_ < tokens_.size() && tokens_[i_].kind != Token::Text)
            ++i_;
        if (i_ == tokens_.size()) {
            ok_ = false;
            return {};
        }
        const Token& t = tokens_[i_++];
        ok_ = ok_ && t.closed;
        return t.text;
    }
    // A missing number leaves ok_ alone and does not step over the text or closing brace found in
    // its place, so the next Text call still gets that text. This is what lets numbers be
    // optional.
    std::string Number()
    {
        while (i_ < tokens_.size() && tokens_[i_].kind == Token::Open)
            ++i_;
        if (i_ < tokens_.size() && tokens_[i_].kind == Token::Num)
            return tokens_[i_++].text;
        return {};
    }
    bool Ok() const { return ok_; }

private:
    std::vector<Token> tokens_;
    std::size_t i_ = 0;
    bool ok_ = true;
};

std::string Join(const std::vector<std::string>& parts)
{
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i)
        s += (i ? "," : "") + parts[i];
    return s;
}

std::string At(std::size_t index) { return "line " + std::to_string(index + 1) + ": "; }

// Packets are grouped: a setup with its observations, or a run of notes, each opened by a type
// packet and closed by an end mark. After the header, the lines OC, BS, NT, NT become OCC, the
// setup object, the observation, an end mark, NTE, two note objects, an end mark and EotText.
bool EncodeField(const TextLines& lines, Texts& body, std::string& error)
{
    enum { NoGroup, SetupGroup, NoteGroup } group = NoGroup;
    std::string carriedBacksight;
    // The first line is the file's header (the version text); it is not sent.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty())
            continue;
        // Texts travel between double quotes with no escape, so a quote inside one would end it
        // early.
        if (line.find('"') != std::string::npos) {
            error = At(i) + "a double quote cannot be sent";
            return false;
        }
        Fields f(line);
        std::string type = f[0];
        // The mark is split off before the type is matched and comes back below as a lower-case
        // code letter. It has no effect on setups and notes.
        bool xMarked = !type.empty() && (type[0] == 'X' || type[0] == 'x');
        if (xMarked)
            type = Upper(type.substr(1));
        if (type == "OCC" || type == "OC") {
            Number hi;
            if (!ReadOptional(f[6], hi)) {
                error = At(i) + "the HI is not a number";
                return false;
            }
            if (group != NoGroup)
                body.push_back("<end>");
            // B and BS records have no label field of their own, so their observations are sent
            // under this one until the next setup replaces it.
            carriedBacksight = f[3];
            body.push_back("OCC");
            body.push_back("{" + Quoted(f[1]) + "{" + Quoted(f[2]) + Quoted(f[3]) + Quoted(f[4]) + Quoted(f[5]) + N(hi) + "}}");
            group = SetupGroup;
        } else if (type == "NTE" || type == "NT") {
            // Consecutive notes travel as one group.
            if (group == SetupGroup)
                body.push_back("<end>");
            if (group != NoteGroup)
                body.push_back("NTE");
            body.push_back("{" + Quoted(f[1]) + "}");
            group = NoteGroup;
        } else if (type == "B" || type == "BS" || type == "S" || type == "FS") {
            if (group != SetupGroup) {
                error = At(i) + "an observation outside a setup group";
                return false;
            }
            bool shot = type == "S" || type == "FS";
            std::size_t k = shot ? 2 : 1;  // the horizontal angle's field
            Number angle, distance, zenith, height, offset;
            // Only the angle is required; the other three may be empty but not malformed.
            if (!ReadOptional(f[k], angle) || !angle.present || !ReadOptional(f[k + 1], distance) ||
                !ReadOptional(f[k + 2], zenith) || !ReadOptional(f[k + 3], height)) {
                error = At(i) + "an angle, distance or height is missing or not a number";
                return false;
            }
            std::string direction = shot ? f[6] : std::string();
            if (!direction.empty()) {
                if (!ReadOptional(f[7], offset) || !offset.present) {
                    error = At(i) + "the offset distance is not a number";
                    return false;
                }
                // An offset of exactly 0 is no offset.
                if (offset.value == 0) {
                    direction.clear();
                    offset = Number{};
                }
            }
            char code;
            // The code tells DecodeObservation which numbers follow, so both must use the letters
            // alike. FS,12,45.5,100,90,1.5,,,tree has a height and no direction, which gives J and
            // the text {"12"{"J"45.5 100. 90. 1.5 "tree"}}.
            if (!shot)
                code = height.present ? 'C' : distance.present ? 'B' : 'A';
            else if (!direction.empty())
                code = height.present ? 'L' : 'K';
            else
                code = height.present ? 'J' : distance.present ? 'I' : 'H';
            if (xMarked)
                code = static_cast<char>(code - 'A' + 'a');
            std::string text = "{" + Quoted(shot ? f[1] : carriedBacksight) + "{" + Quoted(std::string(1, code)) +
                               N(angle) + N(distance) + N(zenith) + N(height);
            if (shot)
                text += (direction.empty() ? "" : Quoted(direction)) + N(offset) + Quoted(f[8]) + "}}";
            else
                text += "}}";
            body.push_back(text);
        } else {
            error = At(i) + "no record type \"" + f[0] + "\"";
            return false;
        }
    }
    // The last group has no following record to close it. With no records at all, only EotText is
    // sent.
    if (group != NoGroup)
        body.push_back("<end>");
    body.push_back(EotText);
    return true;
}

// There is no header to skip here, so the first line is already a point. "7,100,200,,oak" becomes
// {"7"{100.  200. "oak"}}: the absent elevation is left out, and DecodePoint notices because a
// text follows instead of a number.
bool EncodeCoordinates(const TextLines& lines, Texts& body, std::string& error)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty())
            continue;
        Fields f(line);
        Number north, east, elevation;
        if (line.find('"') != std::string::npos || !ReadOptional(f[1], north) || !north.present ||
            !ReadOptional(f[2], east) || !east.present || !ReadOptional(f[3], elevation)) {
            error = At(i) + "not a point (label, northing, easting, elevation, description)";
            return false;
        }
        body.push_back("{" + Quoted(f[0]) + "{" + N(north) + " " + N(east) +
                       (elevation.present ? " " + N(elevation) : std::string()) + Quoted(f[4]) + "}}");
    }
    body.push_back(EotText);
    return true;
}

// "FLDFILE=JOB1.FLD OLD" names JOB1.FLD: the name ends at a space.
std::string NameAfterKey(const std::string& line)
{
    // The caller passes the upper-cased line, so names are sent in upper case. A space straight
    // after the equals sign gives an empty name, which EncodeProject reports as missing.
    std::string name = line.substr(line.find('=') + 1);
    return name.substr(0, name.find(' '));
}

// The point index and traverse labels may come in either order, because their lines are gathered
// separately and put together at the end: names, points, labels, each part closed by an end mark.
// EotText is not added, unlike in the other two encoders. An unknown heading inside a section
// counts as one of its lines.
bool EncodeProject(const TextLines& lines, Texts& body, std::string& error)
{
    std::string fieldFile, coordinateFile;
    Texts points, traverse;
    Texts* section = nullptr;
    bool inFiles = false;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        std::string heading = Upper(line);
        if (heading == "[FILES]") {
            inFiles = true;
        } else if (heading == "[POINT INDEX]") {
            section = &points;
        } else if (heading == "[TRAVERSE LABELS]") {
            section = &traverse;
        } else if (heading == "[END]") {
            inFiles = false;
            section = nullptr;
        } else if (inFiles && heading.rfind("FLDFILE=", 0) == 0) {
            fieldFile = NameAfterKey(heading);
        } else if (inFiles && heading.rfind("CRDFILE=", 0) == 0) {
            coordinateFile = NameAfterKey(heading);
        } else if (section && !line.empty()) {
            section->push_back(line);
        }
    }
    if (fieldFile.empty() || coordinateFile.empty()) {
        error = "no FLDFILE= and CRDFILE= lines in a [Files] section";
        return false;
    }
    body = {fieldFile, coordinateFile, "<end>"};
    body.insert(body.end(), points.begin(), points.end());
    body.push_back("<end>");
    body.insert(body.end(), traverse.begin(), traverse.end());
    body.push_back("<end>");
    return true;
}

}  // namespace

// Looks only at what follows the last dot, in either case; a name without a dot is None.
FileKind KindOfName(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : Upper(name.substr(dot));
    if (ext == ".FLD")
        return FileKind::Field;
    if (ext == ".CRD")
        return FileKind::Coordinate;
    if (ext == ".PRJ")
        return FileKind::Project;
    return FileKind::None;
}

// Prints 11 decimals, then cuts to 12 digits and a point, plus any minus sign, and drops trailing
// zeros but not the point. 45.5 prints as 45.50000000000, is cut to 45.5000000000 and ends as
// "45.5 "; 0 ends as "0. ". The whole part must not exceed 12 digits, or the cut falls before the
// point. The closing space keeps neighbouring numbers apart.
std::string CalcNumber(double value)
{
    if (value == 0)
        value = 0;  // no "-0."
    // The longest double takes 322 characters here (sign, 309 digits, point, 11 decimals), so the
    // conversion cannot run out of room.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 11);
    std::string s(buf, r.ptr);
    s.resize(std::min(s.size(), std::size_t(value < 0 ? 14 : 13)));
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return s + " ";
}

// The whole text must be a number: trailing characters, an empty text or a lone sign fail. The
// parts are collected and rebuilt because std::from_chars takes no leading plus sign. "+.5E2"
// becomes "0.5e2" and reads as 50.
bool ReadNumber(const std::string& text, double& value)
{
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string whole, fraction, exponent;
    bool point = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            (point ? fraction : whole) += c;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    bool hasExponent = i < n && (text[i] == 'e' || text[i] == 'E');
    if (hasExponent) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            exponent += text[i++];
        std::size_t digits = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            exponent += text[i];
        if (digits == 0)
            return false;
    }
    if (i != n || (whole.empty() && fraction.empty() && !point && !hasExponent))
        return false;
    if (whole.empty() && fraction.empty()) {
        value = 0;  // "." and "E5" read as 0
        return true;
    }
    std::string s = (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
    if (hasExponent)
        s += "e" + exponent;
    // A number outside the range of a double fails here.
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    if (negative)
        value = -value;
    return true;
}

bool EncodeFile(FileKind kind, const TextLines& lines, Texts& body, std::string& error)
{
    body.clear();
    switch (kind) {
    case FileKind::Field:
        return EncodeField(lines, body, error);
    case FileKind::Coordinate:
        return EncodeCoordinates(lines, body, error);
    case FileKind::Project:
        return EncodeProject(lines, body, error);
    case FileKind::None:
        break;
    }
    error = "not a field, coordinate or project file";
    return false;
}

// Field files count end marks and EotText, coordinate files count points, and both are doubled; a
// project counts its packets as they are. Two groups and EotText are 3 steps, so "6". A project
// with 3 points and 1 label has 2 names, 4 lines and 3 end marks, so "9".
std::string CountText(FileKind kind, const Texts& body)
{
    std::size_t steps = 0;
    if (kind == FileKind::Project)
        return std::to_string(body.size());
    for (const std::string& p : body)
        if (kind == FileKind::Field ? (p == "<end>" || p == EotText) : p != EotText)
            ++steps;
    return std::to_string(2 * steps);
}

bool DecodeSetup(const std::string& text, std::string& line)
{
    ObjectReader r(text);
    std::vector<std::string> parts{"OC"};
    for (int i = 0; i < 5 && r.Ok(); ++i)
        parts.push_back(r.Text());
    // The HI is optional; when it is absent the line ends after the fifth text, with no trailing
    // comma.
    std::string hi = r.Ok() ? r.Number() : std::string();
    if (!hi.empty())
        parts.push_back(hi);
    line = Join(parts);
    return r.Ok();
}

bool DecodeObservation(const std::string& text, std::string& line)
{
    ObjectReader r(text);
    std::string label = r.Text();
    std::string code = r.Ok() ? r.Text() : std::string();
    if (!r.Ok() || code.empty())
        return false;
    char letter = code[0];
    // The backquote comes just before 'a' in ASCII, so this tests for lower case, and taking off
    // 32 gives the capital.
    bool xMarked = letter > '`';
    if (xMarked)
        letter = static_cast<char>(letter - 32);
    // The label was read only to step past it, since these records have no field for it. Four
    // number fields are always written, so an angle alone gives BS,45.5,,, with the rest empty.
    if (letter < 'H') {
        std::vector<std::string> parts{xMarked ? "xBS" : "BS"};
        for (int i = 0; i < 4; ++i)
            parts.push_back(r.Number());
        line = Join(parts);
        return true;
    }
    std::string angle = r.Number(), distance, zenith, height, direction, offset;
    if (letter > 'H') {
        distance = r.Number();
        zenith = r.Number();
    }
    if (letter == 'J' || letter == 'L')
        height = r.Number();
    if (letter > 'J') {
        direction = r.Text();
        offset = r.Number();
    }
    std::string description = r.Text();
    line = Join({xMarked ? "xFS" : "FS", label, angle, distance, zenith, height, direction, offset, description});
    return r.Ok();
}

bool DecodeNote(const std::string& text, std::string& line)
{
    ObjectReader r(text);
    line = "NT," + r.Text();
    return r.Ok();
}

bool DecodePoint(const std::string& text, std::string& line)
{
    ObjectReader r(text);
    std::string label = r.Text();
    std::string north = r.Number(), east = r.Number(), elevation = r.Number();
    std::string description = r.Text();
    line = Join({label, north, east, elevation, description});
    // A point without a northing is refused even when its texts are well formed; an absent
    // elevation just leaves its field empty.
    return r.Ok() && !north.empty();
}

std::string EscapeText(const std::string& text)
{
    std::string out;
    // Unsigned, so that a byte of 0x80 or more prints as two hex digits and not as a sign-extended
    // value. A carriage return becomes \x0D.
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

bool UnescapeText(const std::string& line, std::string& text)
{
    text.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '\\') {
            text += '\\';
            ++i;
            continue;
        }
        unsigned value = 0;
        // The length test comes first and keeps the reads inside the line. The end pointer then
        // shows that both hex digits were taken, so \xG1 fails; digits in lower case are accepted
        // too.
        if (i + 3 >= line.size() || line[i + 1] != 'x' ||
            std::from_chars(line.data() + i + 2, line.data() + i + 4, value, 16).ptr != line.data() + i + 4)
            return false;
        text += static_cast<char>(value);
        i += 3;
    }
    return true;
}
