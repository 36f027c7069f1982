/*
 * Reads the lines of a coordinate file into a preview and shows it through two table models, one
 * for the lines and one for the points. readPreview() runs the point reader and then gives each
 * line its kind by walking the lines, the reader's skipped lines and the points side by side.
 * setMarks() and setPreview() copy what the models show, so a changed preview appears only once it
 * is handed over again. File bytes are shown as Latin-1, one character each.
 */
#include "ImportPreview.h"

#include "LineMessages.h"

#include <QColor>

#include <algorithm>

namespace {

// Takes the length from the view, so the text needs no terminating null, and any byte value
// converts.
QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// Header lines are there but not read; bad lines stand out in either view.
const QColor HeaderText(128, 128, 128);
const QColor BadText(150, 0, 0);
const QColor BadBackground(255, 222, 222);

// One field of a point as the coordinate file writes it.
CrdFileFormat fieldLayout(char letter)
{
    // All settings but Order keep their defaults, whatever layout the file itself is read with.
    CrdFileFormat layout;
    layout.Order = std::string(1, letter);
    return layout;
}

} // namespace

void readPreview(const TextLineViews& lines, const CrdFileFormat& layout, const PointReadOptions& options,
                 PointPreview& preview)
{
    PointReadOptions reading = options;
    // Set on a copy, so the caller's options stay as they are. The marking below needs a report
    // that goes on past the first bad line.
    reading.keepGoing = true;
    preview.duplicates.clear();
    {
        // The preview follows every keystroke: nothing of it may open a box.
        HeldMessages held;
        ScopedCrdFormat scoped(preview.points, layout);
        ReadPointList(preview.points, lines, reading, preview.report);
        // Has to run while `held` still exists. Of several warnings the last one stays.
        for (const auto& [kind, text] : held.held)
            if (kind == MessageKind::Warning)
                preview.duplicates = text;
    }

    preview.lines.assign(lines.size(), PreviewLine());
    preview.badLines = 0;
    // A negative count is taken as 0; cast directly, it would become a huge number and turn every
    // line into a header.
    const std::size_t skip = static_cast<std::size_t>(std::max(options.skipLines, 0));
    auto skipped = preview.report.skipped.begin();
    const auto skippedEnd = preview.report.skipped.end();
    int point = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PreviewLine& line = preview.lines[i];
        const int number = static_cast<int>(i + 1);
        // The skipped lines are walked only once, which relies on the report listing them in
        // ascending order. Entries for lines already passed are dropped here.
        while (skipped != skippedEnd && skipped->line < number)
            ++skipped;
        // The order of the tests decides: a header line stays a header even when empty, and an
        // empty line is not marked bad. With skipLines at 2, indexes 0 and 1, the lines numbered 1
        // and 2, are headers.
        if (i < skip) {
            line.kind = PreviewLineKind::Header;
        } else if (lines[i].empty()) {
            line.kind = PreviewLineKind::Empty;
        } else if (skipped != skippedEnd && skipped->line == number) {
            line.kind = PreviewLineKind::Bad;
            line.reason = skipped->reason;
            ++preview.badLines;
        } else if (static_cast<std::size_t>(point) < preview.points.size()) {
            line.kind = PreviewLineKind::Point;
            line.point = point++;
        }
    }
}

QString visibleLine(std::string_view line)
{
    constexpr int TabStop = 8;
    QString text;
    text.reserve(static_cast<qsizetype>(line.size()));
    for (char byte : line) {
        // Where char is signed, bytes from 0x80 on are negative and would pass for control
        // characters below.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\t') {
            // Each byte before adds one character, so the text's size is the column. A tab after
            // "abc" gives the arrow and four blanks, up to column 8; a tab at column 7 gives the
            // arrow alone.
            text += QChar(0x2192);
            while (text.size() % TabStop != 0)
                text += QLatin1Char(' ');
        } else if (c < 0x20) {
            // Unicode's control pictures follow the order of the control codes, so a carriage
            // return, 0x0D, shows as U+240D. DEL lies outside that run and has its own picture.
            text += QChar(0x2400 + c);
        } else if (c == 0x7F) {
            text += QChar(0x2421);
        } else {
            text += QChar(c);
        }
    }
    return text;
}

// ---------------------------------------------------------------- file lines

void FileLinesModel::setLines(const TextLineViews& lines)
{
    // The text is converted and stored here, so the views need to be valid only during the call.
    // The rows carry no marks until setMarks().
    beginResetModel();
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(lines.size()));
    for (std::string_view line : lines)
        rows_.append({visibleLine(line), PreviewLineKind::Empty, QString()});
    marked_ = false;
    endResetModel();
}

void FileLinesModel::setLines(const TextLines& lines)
{
    const TextLineViews views(lines.begin(), lines.end());
    setLines(views);
}

void FileLinesModel::setMarks(const PointPreview& preview)
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        // Rows beyond the preview's lines are reset, so no mark of an earlier preview stays on
        // them.
        if (static_cast<std::size_t>(i) < preview.lines.size()) {
            const PreviewLine& line = preview.lines[static_cast<std::size_t>(i)];
            row.kind = line.kind;
            row.reason = line.kind == PreviewLineKind::Bad ? latin(line.reason) : QString();
        } else {
            row.kind = PreviewLineKind::Empty;
            row.reason.clear();
        }
    }
    marked_ = true;
    // Only the marks have changed, so dataChanged is enough and the view keeps its selection and
    // scroll position. Without rows there is no valid index to report.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0));
}

void FileLinesModel::clearMarks()
{
    for (Row& row : rows_) {
        row.kind = PreviewLineKind::Empty;
        row.reason.clear();
    }
    marked_ = false;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0));
}

PreviewLineKind FileLinesModel::kind(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].kind : PreviewLineKind::Empty;
}

QString FileLinesModel::reason(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].reason : QString(); }

int FileLinesModel::rowCount(const QModelIndex& parent) const
{
    // The rows have no children, so a valid parent has to report none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant FileLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    const Row& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::ForegroundRole:
        if (row.kind == PreviewLineKind::Header)
            return HeaderText;
        if (row.kind == PreviewLineKind::Bad)
            return BadText;
        return QVariant();
    case Qt::BackgroundRole:
        return row.kind == PreviewLineKind::Bad ? QVariant(BadBackground) : QVariant();
    case Qt::ToolTipRole:
        if (row.kind == PreviewLineKind::Bad)
            return row.reason;
        if (row.kind == PreviewLineKind::Header)
            return QStringLiteral("Header line: not read");
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant FileLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole && section == 0)
        return QStringLiteral("Text");
    return QVariant();
}

// ---------------------------------------------------------------- points

void PreviewPointsModel::setPreview(const PointPreview& preview)
{
    static const CrdFileFormat northing = fieldLayout('N');
    static const CrdFileFormat easting = fieldLayout('E');
    static const CrdFileFormat elevation = fieldLayout('Z');
    beginResetModel();
    rows_.clear();
    // Header and empty lines get no row, so row and line numbers drift apart and row.line keeps
    // the link. Rows are added in ascending line order, which rowOfLine() needs for its search.
    for (std::size_t i = 0; i < preview.lines.size(); ++i) {
        const PreviewLine& line = preview.lines[i];
        Row row;
        row.line = static_cast<int>(i + 1);
        if (line.kind == PreviewLineKind::Bad) {
            row.bad = true;
            // The reason takes the place of the point ID, and the other fields stay empty.
            row.fields[0] = latin(line.reason);
        } else if (line.kind == PreviewLineKind::Point) {
            // The index comes from readPreview(), so points and lines have to be from the same
            // reading.
            const SurveyPoint& point = *(preview.points.begin() + line.point);
            row.fields[0] = latin(point.pointId);
            row.fields[1] = latin(FormatPoint(point, northing));
            row.fields[2] = latin(FormatPoint(point, easting));
            row.fields[3] = latin(FormatPoint(point, elevation));
            row.fields[4] = latin(point.description);
        } else {
            continue;
        }
        rows_.append(row);
    }
    endResetModel();
}

// Lines count from 1, so 0 stands for a row that does not exist.
int PreviewPointsModel::lineOf(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].line : 0; }

bool PreviewPointsModel::isBad(int row) const { return row >= 0 && row < rows_.size() && rows_[row].bad; }

int PreviewPointsModel::rowOfLine(int line) const
{
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), line,
                                        [](const Row& row, int wanted) { return row.line < wanted; });
    return found != rows_.end() && found->line == line ? static_cast<int>(found - rows_.begin()) : -1;
}

int PreviewPointsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PreviewPointsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant PreviewPointsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    const Row& row = rows_[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == LineColumn)
            return row.line;
        // The line number fills the first column, so the fields lie one behind: the point ID is
        // fields[0].
        return row.fields[column - 1];
    case Qt::TextAlignmentRole:
        // Coordinates are aligned right like other numbers, but a bad row holds words and stays
        // left. The range test relies on the three coordinate columns being next to each other.
        if (column == LineColumn || (!row.bad && column >= NorthingColumn && column <= ElevationColumn))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (row.bad)
            return BadText;
        return column == LineColumn ? QVariant(HeaderText) : QVariant();
    case Qt::BackgroundRole:
        return row.bad ? QVariant(BadBackground) : QVariant();
    case Qt::ToolTipRole:
        return row.bad ? QVariant(row.fields[0]) : QVariant();
    default:
        return QVariant();
    }
}

QVariant PreviewPointsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case LineColumn: return QStringLiteral("Line");
    case IdColumn: return QStringLiteral("Point ID");
    case NorthingColumn: return QStringLiteral("Northing");
    case EastingColumn: return QStringLiteral("Easting");
    case ElevationColumn: return QStringLiteral("Elevation");
    case DescriptionColumn: return QStringLiteral("Description");
    default: return QVariant();
    }
}
