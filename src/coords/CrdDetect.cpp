#include "coords/CrdDetect.h"

#include "coords/NumberText.h"
#include "coords/PointFieldNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>

namespace {

// Lines above the first point that a guess may skip.
constexpr std::size_t MostHeaderLines = 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNumber(std::string_view text, double& value) { return !text.empty() && ReadNumberText(text, value); }

// Digits alone, with an optional sign: a point number rather than a measure.
bool IsWholeNumberText(std::string_view text)
{
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

std::string_view Unquoted(std::string_view text, char quote)
{
    if (quote != 0 && text.size() >= 2 && text.front() == quote && text.back() == quote)
        return text.substr(1, text.size() - 2);
    return text;
}

// The fields of a delimited line as the reader would find them: trimmed,
// a quoted field kept whole, and for the space a run of blanks one
// separator. A tab is a delimiter only when it is `delim`.
void SplitFields(std::string_view line, char delim, char quote, std::vector<std::string_view>& fields)
{
    fields.clear();
    const bool blanks = delim == ' ';
    auto skipped = [&](char c) { return c == ' ' || c == '\r' || c == '\n' || (c == '\t' && delim != '\t'); };
    std::size_t i = 0;
    while (i < line.size() && skipped(line[i]))
        ++i;
    if (i == line.size())
        return;
    for (;;) {
        const std::size_t begin = i;
        bool inQuote = false;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (quote != 0 && c == quote)
                inQuote = !inQuote;
            else if (!inQuote && (blanks ? skipped(c) : c == delim))
                break;
        }
        fields.push_back(Unquoted(TrimWhitespace(line.substr(begin, i - begin)), quote));
        if (i == line.size())
            return;
        ++i;
        if (blanks) {
            while (i < line.size() && skipped(line[i]))
                ++i;
            if (i == line.size())
                return;
        }
    }
}

// The lines cut into cells, one row per non-empty line.
struct Table {
    std::vector<std::size_t> lineIndex;
    std::vector<std::vector<std::string_view>> rows;
};

// Each line that holds anything as a row of its fields.
Table Cut(const TextLineViews& lines, char delim, char quote)
{
    Table table;
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SplitFields(lines[i], delim, quote, fields);
        if (fields.empty())
            continue;
        table.lineIndex.push_back(i);
        table.rows.push_back(fields);
    }
    return table;
}

std::size_t NumberCells(const std::vector<std::string_view>& row)
{
    std::size_t count = 0;
    double value;
    for (std::string_view cell : row)
        count += IsNumber(cell, value);
    return count;
}

// What a column holds over the rows that carry points.
struct Column {
    std::size_t values = 0;   // cells not empty
    std::size_t numbers = 0;
    std::size_t wholeNumbers = 0;
    std::size_t decimals = 0; // numbers written with a decimal point
    std::size_t fine = 0;     // ... and five decimals or more, as degrees are written
    std::size_t others = 0;   // cells that are no number
    std::string_view otherText;
    bool othersDiffer = false;
    std::string_view firstText;
    bool allSame = true;
    bool increasing = true;
    double last = -HUGE_VAL;
    double lowest = HUGE_VAL;  // of the numbers' magnitudes
    double highest = 0.0;

    void Add(std::string_view cell)
    {
        if (cell.empty())
            return;
        if (values == 0)
            firstText = cell;
        else if (cell != firstText)
            allSame = false;
        ++values;
        double value;
        if (IsNumber(cell, value)) {
            ++numbers;
            wholeNumbers += IsWholeNumberText(cell);
            const std::size_t point = cell.find('.');
            decimals += point != std::string_view::npos;
            fine += point != std::string_view::npos && cell.size() - point > 5;
            increasing = increasing && value > last;
            last = value;
            lowest = std::min(lowest, std::fabs(value));
            highest = std::max(highest, std::fabs(value));
        } else {
            if (others == 0)
                otherText = cell;
            else if (cell != otherText)
                othersDiffer = true;
            ++others;
        }
    }
    // Numbers, perhaps with one marker text for "none" or a stray text.
    bool Numeric() const { return numbers > 0 && numbers >= others && (!othersDiffer || others * 10 <= values); }
    bool Text() const { return values > 0 && !Numeric(); }
    bool Constant() const { return values >= 2 && allSame; }
    bool WholeNumbers() const { return numbers > 0 && wholeNumbers == numbers; }
    bool Within(double low, double high) const { return numbers > 0 && lowest >= low && highest < high; }
    bool Degrees() const { return numbers > 0 && fine * 2 > numbers; }
    bool LatitudeLike() const { return Degrees() && highest <= 90.0; }
    bool LongitudeLike() const { return Degrees() && highest <= 180.0; }
};

// The letter a header's column name asks for, or 0; `weak` for latitude and
// longitude, which serve as northing and easting only without better names.
char LetterOfName(std::string_view name, bool& weak)
{
    const PointFieldRole role = ClassifyPointFieldName(name).role;
    weak = role == PointFieldRole::Latitude || role == PointFieldRole::Longitude;
    switch (role) {
    case PointFieldRole::Id: return 'P';
    case PointFieldRole::Northing:
    case PointFieldRole::Latitude: return 'N';
    case PointFieldRole::Easting:
    case PointFieldRole::Longitude: return 'E';
    case PointFieldRole::Elevation: return 'Z';
    case PointFieldRole::Description: return 'D';
    case PointFieldRole::None: break;
    }
    return 0;
}

struct Roles {
    std::vector<char> letter; // by column: P, N, E, Z, D, or 0 for none
    bool fromLatLongNames = false;
    bool latLong = false;
};

int ColumnOf(const Roles& roles, char letter)
{
    for (std::size_t c = 0; c < roles.letter.size(); ++c)
        if (roles.letter[c] == letter)
            return static_cast<int>(c);
    return -1;
}

// The roles a header's names give; none unless they name a northing and an
// easting.
Roles RolesFromNames(const std::vector<std::string>& names, std::size_t columns)
{
    Roles roles;
    roles.letter.assign(columns, 0);
    std::vector<char> strong(columns, 0);
    std::vector<char> weak(columns, 0);
    for (std::size_t c = 0; c < columns && c < names.size(); ++c) {
        bool isWeak = false;
        const char letter = LetterOfName(names[c], isWeak);
        (isWeak ? weak : strong)[c] = letter;
    }
    for (char letter : {'P', 'N', 'E', 'Z', 'D'}) {
        for (const auto* pass : {&strong, &weak}) {
            auto found = std::find(pass->begin(), pass->end(), letter);
            if (found == pass->end())
                continue;
            const std::size_t c = static_cast<std::size_t>(found - pass->begin());
            if (roles.letter[c] != 0)
                continue;
            roles.letter[c] = letter;
            if (pass == &weak)
                roles.fromLatLongNames = true;
            break;
        }
    }
    if (ColumnOf(roles, 'N') < 0 || ColumnOf(roles, 'E') < 0)
        return Roles();
    return roles;
}

// The roles the columns' contents suggest.
Roles RolesFromContents(const std::vector<Column>& columns)
{
    Roles roles;
    roles.letter.assign(columns.size(), 0);
    std::vector<std::size_t> numeric;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].Numeric() && !columns[c].Constant())
            numeric.push_back(c);
    // The id: the first column that is neither empty nor the same text on
    // every line (a record code), if it is text, or whole numbers counting
    // up ahead of at least two other numbers.
    // Whole numbers are point numbers rather than measures when texts stand
    // among them (101, 102, CP1), when they count up, when three measures
    // follow, or when the measures have decimals and they have none.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        if (column.values == 0 || (column.Text() && column.Constant()))
            continue;
        std::size_t numbersAfter = 0;
        bool decimalsAfter = false;
        for (std::size_t n : numeric) {
            if (n > c) {
                ++numbersAfter;
                decimalsAfter = decimalsAfter || columns[n].decimals > 0;
            }
        }
        const bool pointNumbers = column.WholeNumbers() && numbersAfter >= 2 &&
                                  (column.others > 0 || column.increasing || numbersAfter >= 3 || decimalsAfter);
        if (column.Text() || pointNumbers)
            roles.letter[c] = 'P';
        break;
    }
    std::vector<std::size_t> measures;
    for (std::size_t c : numeric)
        if (roles.letter[c] == 0)
            measures.push_back(c);
    if (measures.size() < 2)
        return roles;
    std::size_t north = measures[0];
    std::size_t east = measures[1];
    const Column& first = columns[north];
    const Column& second = columns[east];
    // UTM northings run to ten million, eastings stay within a million.
    const bool utm = first.Within(100000.0, 1000000.0) && second.Within(1000000.0, 10000000.0);
    // A longitude passes 90 degrees where a latitude cannot.
    const bool lonFirst = first.LongitudeLike() && !first.LatitudeLike() && second.LatitudeLike();
    if (utm || lonFirst)
        std::swap(north, east);
    roles.letter[north] = 'N';
    roles.letter[east] = 'E';
    roles.latLong = columns[north].LatitudeLike() && columns[east].LongitudeLike();
    // The elevation: the next number after both.
    for (std::size_t c : measures) {
        if (c > std::max(north, east)) {
            roles.letter[c] = 'Z';
            break;
        }
    }
    // The description: the first text after the id that is not a record code.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (roles.letter[c] == 0 && columns[c].Text() && !columns[c].Constant() && c > static_cast<std::size_t>(std::max(0, ColumnOf(roles, 'P')))) {
            roles.letter[c] = 'D';
            break;
        }
    }
    return roles;
}

// The columns of the point lines that have them all: where a line lacks
// some (an elevation left out of a space-delimited line), the cells that
// remain stand in other columns.
std::vector<Column> ColumnsOf(const Table& table, std::size_t count, std::size_t fromRow)
{
    std::vector<Column> columns(count);
    for (std::size_t r = fromRow; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        if (row.size() < count || NumberCells(row) < 2)
            continue;
        for (std::size_t c = 0; c < count && c < row.size(); ++c)
            columns[c].Add(row[c]);
    }
    return columns;
}

// The first row that holds at least two numbers, or the end.
std::size_t FirstNumberRow(const Table& table)
{
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        if (NumberCells(table.rows[r]) >= 2)
            return r;
    return table.rows.size();
}

struct Candidate {
    CrdFileFormat layout;
    Roles roles;
    std::vector<std::string> names;
    std::size_t columns = 0;
    std::size_t skip = 0;
    std::size_t read = 0;
    std::size_t failed = 0;
    bool valid = false;
};

// Reads the lines under the candidate's layout from each skip worth trying
// and keeps the best: the most lines read, then the fewest failing, then
// the fewest skipped.
void Evaluate(const TextLineViews& lines, const Table& table, std::size_t firstRow, Candidate& candidate)
{
    SurveyPoint point;
    std::vector<char> reads(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        reads[i] = !lines[i].empty() && ParsePoint(point, lines[i], candidate.layout);
    bool first = true;
    for (std::size_t r = firstRow; r < table.rows.size() && r <= firstRow + MostHeaderLines; ++r) {
        const std::size_t skip = table.lineIndex[r];
        if (skip > MostHeaderLines + table.lineIndex[firstRow])
            break;
        std::size_t read = 0;
        std::size_t failed = 0;
        for (std::size_t i = skip; i < lines.size(); ++i) {
            if (lines[i].empty())
                continue;
            reads[i] ? ++read : ++failed;
        }
        if (first || read > candidate.read || (read == candidate.read && failed < candidate.failed)) {
            candidate.skip = skip;
            candidate.read = read;
            candidate.failed = failed;
            first = false;
        }
    }
    candidate.valid = candidate.read > 0;
}

// The order of letters for roles by column; passed-over columns are X in a
// delimited line and their width in I's in fixed width. `restIsText`: the
// columns after the last role are words of it (a description with spaces).
std::string OrderOf(const Roles& roles, bool delimited, const std::vector<std::size_t>& widths, bool restIsText)
{
    std::size_t lastRole = 0;
    for (std::size_t c = 0; c < roles.letter.size(); ++c)
        if (roles.letter[c] != 0)
            lastRole = c;
    std::string order;
    for (std::size_t c = 0; c <= lastRole && c < roles.letter.size(); ++c) {
        const char letter = roles.letter[c];
        if (letter != 0)
            order += letter;
        else if (delimited)
            order += 'X';
        else
            order.append(widths[c], 'I');
    }
    // A final id, northing or description takes the rest of a delimited
    // line: stop it at its own field when more columns follow.
    const char final = order.empty() ? 0 : order.back();
    if (delimited && !restIsText && lastRole + 1 < roles.letter.size() && (final == 'P' || final == 'N' || final == 'D'))
        order += 'X';
    return order;
}

// The marker of an absent elevation: the one text an elevation column
// holds besides numbers, where no elevation is left empty.
void SetNullText(const Table& table, const Roles& roles, const std::vector<Column>& columns, CrdFileFormat& layout)
{
    const int z = ColumnOf(roles, 'Z');
    if (z < 0 || columns[z].others == 0 || columns[z].othersDiffer)
        return;
    for (const auto& row : table.rows)
        if (static_cast<std::size_t>(z) < row.size() && row[z].empty() && NumberCells(row) >= 2)
            return;
    layout.NullElevStrg = std::string(columns[z].otherText);
}

void FinishLayout(const Table& table, const std::vector<Column>& columns, Candidate& candidate)
{
    if (ColumnOf(candidate.roles, 'P') < 0)
        candidate.layout.NumberFrom = 1;
    SetNullText(table, candidate.roles, columns, candidate.layout);
}

// The text delimiter a file uses, if fields of it begin with one.
char QuoteOf(const TextLineViews& lines, char delim)
{
    std::vector<std::string_view> fields;
    std::size_t doubles = 0;
    std::size_t singles = 0;
    for (std::string_view line : lines) {
        SplitFields(line, delim, 0, fields);
        for (std::string_view f : fields) {
            if (f.size() >= 2 && f.front() == '"')
                ++doubles;
            else if (f.size() >= 2 && f.front() == '\'' && f.back() == '\'')
                ++singles;
        }
    }
    return doubles > 0 ? '"' : singles > 0 ? '\'' : 0;
}

std::vector<std::string> NamesOf(const std::vector<std::string_view>& header)
{
    if (header.size() < 2 || NumberCells(header) * 2 >= header.size())
        return {};
    return std::vector<std::string>(header.begin(), header.end());
}

Candidate TryDelimiter(const TextLineViews& lines, char delim)
{
    Candidate candidate;
    const char quote = QuoteOf(lines, delim);
    const Table table = Cut(lines, delim, quote);
    const std::size_t firstRow = FirstNumberRow(table);
    if (firstRow == table.rows.size())
        return candidate;
    // The columns: as many as at least half of the point lines have (a
    // line may lack its last fields, or have a description of several
    // words between blanks). Where the lines split evenly, as two lines
    // that disagree do, the fuller half counts: its fields are kept, and
    // the shorter lines still read, their last fields empty.
    std::vector<std::size_t> counts;
    for (std::size_t r = firstRow; r < table.rows.size(); ++r)
        if (NumberCells(table.rows[r]) >= 2)
            counts.push_back(table.rows[r].size());
    std::sort(counts.begin(), counts.end(), std::greater<std::size_t>());
    const std::size_t mode = counts[(counts.size() - 1) / 2];
    const std::vector<Column> columns = ColumnsOf(table, mode, firstRow);
    if (firstRow > 0)
        candidate.names = NamesOf(table.rows[firstRow - 1]);
    candidate.roles = RolesFromNames(candidate.names, mode);
    if (candidate.roles.letter.empty())
        candidate.roles = RolesFromContents(columns);
    if (ColumnOf(candidate.roles, 'N') < 0 || ColumnOf(candidate.roles, 'E') < 0)
        return candidate;
    candidate.columns = mode;
    CrdFileFormat& layout = candidate.layout;
    layout.DataDelim = std::string(1, delim);
    if (quote != 0) {
        layout.StringDelim = std::string(1, quote);
        layout.OptionalQuotes = true;
    }
    bool restIsText = delim == ' ';
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (c > static_cast<std::size_t>(ColumnOf(candidate.roles, 'D')) && columns[c].Numeric())
            restIsText = false;
    layout.Order = OrderOf(candidate.roles, true, {}, restIsText);
    FinishLayout(table, columns, candidate);
    Evaluate(lines, table, firstRow, candidate);
    return candidate;
}

// Fixed width: columns are the stretches that some point line fills,
// between positions that are blank on every one of them; each column runs
// from its own start to the next one's.
Candidate TryFixedWidth(const TextLineViews& lines)
{
    Candidate candidate;
    for (std::string_view line : lines)
        if (line.find('\t') != std::string_view::npos)
            return candidate; // tabs put no two lines' columns in line
    const Table words = Cut(lines, ' ', 0);
    const std::size_t firstRow = FirstNumberRow(words);
    if (firstRow == words.rows.size())
        return candidate;
    std::vector<char> filled;
    for (std::size_t r = firstRow; r < words.rows.size(); ++r) {
        if (NumberCells(words.rows[r]) < 2)
            continue;
        std::string_view line = lines[words.lineIndex[r]];
        if (filled.size() < line.size())
            filled.resize(line.size(), 0);
        for (std::size_t k = 0; k < line.size(); ++k)
            if (!IsBlank(line[k]))
                filled[k] = 1;
    }
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < filled.size(); ++k)
        if (filled[k] && (k == 0 || !filled[k - 1]))
            starts.push_back(k);
    if (starts.size() < 2)
        return candidate;
    starts[0] = 0;
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < starts.size(); ++c)
        widths.push_back((c + 1 < starts.size() ? starts[c + 1] : filled.size()) - starts[c]);
    Table table;
    for (std::size_t r = 0; r < words.rows.size(); ++r) {
        std::string_view line = lines[words.lineIndex[r]];
        std::vector<std::string_view> cells;
        for (std::size_t c = 0; c < starts.size(); ++c)
            cells.push_back(starts[c] < line.size() ? TrimWhitespace(line.substr(starts[c], widths[c])) : std::string_view());
        table.lineIndex.push_back(words.lineIndex[r]);
        table.rows.push_back(cells);
    }
    const std::vector<Column> columns = ColumnsOf(table, starts.size(), firstRow);
    if (firstRow > 0) {
        // A header's names stand over their columns, however aligned.
        std::string_view header = lines[words.lineIndex[firstRow - 1]];
        std::vector<std::string> names(starts.size());
        std::size_t k = 0;
        while (k < header.size()) {
            while (k < header.size() && IsBlank(header[k]))
                ++k;
            const std::size_t begin = k;
            while (k < header.size() && !IsBlank(header[k]))
                ++k;
            if (begin == k)
                break;
            std::size_t most = 0;
            for (std::size_t c = 0; c < starts.size(); ++c) {
                const std::size_t end = starts[c] + widths[c];
                const std::size_t overlap = std::min(end, k) > std::max(starts[c], begin) ? std::min(end, k) - std::max(starts[c], begin) : 0;
                if (overlap > most) {
                    most = overlap;
                    names[c] = std::string(header.substr(begin, k - begin));
                }
            }
        }
        if (NumberCells(words.rows[firstRow - 1]) * 2 < words.rows[firstRow - 1].size())
            candidate.names = names;
    }
    candidate.roles = RolesFromNames(candidate.names, starts.size());
    if (candidate.roles.letter.empty())
        candidate.roles = RolesFromContents(columns);
    if (ColumnOf(candidate.roles, 'N') < 0 || ColumnOf(candidate.roles, 'E') < 0)
        return candidate;
    CrdFileFormat& layout = candidate.layout;
    layout.DataDelim.clear();
    // A description runs to the end of the line when only words follow it
    // (the blanks between its words may line up on a few lines).
    const int d = ColumnOf(candidate.roles, 'D');
    if (d >= 0) {
        bool onlyWords = true;
        for (std::size_t c = static_cast<std::size_t>(d) + 1; c < starts.size(); ++c)
            onlyWords = onlyWords && candidate.roles.letter[c] == 0 && !columns[c].Numeric();
        if (onlyWords)
            widths[static_cast<std::size_t>(d)] = filled.size() - starts[static_cast<std::size_t>(d)];
    }
    // Each letter has one width of its own, at most 99 as the dialog takes
    // it; a description may be cut there.
    for (std::size_t c = 0; c < starts.size(); ++c) {
        const char letter = candidate.roles.letter[c];
        if (letter != 0 && letter != 'D' && widths[c] > 99)
            return candidate;
        const std::int32_t width = static_cast<std::int32_t>(std::min<std::size_t>(widths[c], 99));
        switch (letter) {
        case 'P': layout.Pwidth = width; break;
        case 'N': layout.Nwidth = width; break;
        case 'E': layout.Ewidth = width; break;
        case 'Z': layout.Zwidth = width; break;
        case 'D': layout.Dwidth = width; break;
        default: break;
        }
    }
    candidate.columns = starts.size();
    layout.Order = OrderOf(candidate.roles, false, widths, true);
    FinishLayout(table, columns, candidate);
    Evaluate(lines, table, firstRow, candidate);
    return candidate;
}

} // namespace

CrdLayoutGuess DetectCrdLayout(const TextLineViews& lines)
{
    CrdLayoutGuess guess;
    // Tried in this order; a later one must read more lines to win, so a
    // file that several read keeps the more particular delimiter.
    std::vector<Candidate> candidates;
    for (char delim : {'\t', ';', ',', '|', ' '})
        candidates.push_back(TryDelimiter(lines, delim));
    candidates.push_back(TryFixedWidth(lines));
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        if (!c.valid)
            continue;
        if (!best || c.read > best->read || (c.read == best->read && c.failed < best->failed))
            best = &c;
    }
    if (!best)
        return guess;
    guess.found = true;
    guess.layout = best->layout;
    guess.skipLines = static_cast<int>(best->skip);
    guess.columnNames = best->names;
    guess.linesRead = best->read;
    guess.dataLines = best->read + best->failed;
    if (best->roles.fromLatLongNames || best->roles.latLong) {
        const int north = ColumnOf(best->roles, 'N') + 1;
        const int east = ColumnOf(best->roles, 'E') + 1;
        guess.warning = "columns " + std::to_string(north) + " and " + std::to_string(east) +
                        " look like latitude and longitude: they are read as northing and easting as they stand";
    }
    return guess;
}

void ReadGuessedLines(CCrdEngine& engine, const TextLineViews& lines, const CrdLayoutGuess& guess,
                      PointReadReport& report)
{
    PointReadOptions options;
    options.skipLines = guess.skipLines;
    options.keepGoing = true;
    ScopedCrdFormat scoped(engine, guess.layout);
    ReadPointList(engine, lines, options, report);
}
