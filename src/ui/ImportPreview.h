// What the import dialog shows of a file: its first lines, each marked as a
// header, a point or a line that cannot be read (with the reason), and the
// points those lines give under the layout being edited. The reading is the
// import's own (ReadPointList), so the preview cannot tell a different story
// from the import that follows it.
#pragma once

#include "coords/CrdCommands.h"
#include "coords/CrdEngine.h"
#include "coords/CrdFileFormat.h"
#include "records/TextFile.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <string>
#include <vector>

// How many of a file's lines the dialog shows, and how many of the points
// of a window its export preview shows.
inline constexpr int PreviewFileLines = 200;
inline constexpr int PreviewExportLines = 20;

enum class PreviewLineKind : unsigned char {
    Header, // one of the lines skipped at the top
    Empty,  // an empty line, passed over as an import passes it
    Point,  // read as a point
    Bad,    // cannot be read: `reason` says why
};

struct PreviewLine {
    PreviewLineKind kind = PreviewLineKind::Empty;
    int point = -1; // Point: its index in the preview's points
    std::string reason;
};

struct PointPreview {
    std::vector<PreviewLine> lines; // one per line read, in file order
    CCrdEngine points;              // the points those lines give
    PointReadReport report;         // skipped lines and the header hint
    // The warning an import of these lines would show about repeated ids,
    // or empty.
    std::string duplicates;
    int badLines = 0;
};

// Reads `lines` (a file's first lines) as an import under `layout` and
// `options` would, but past every bad line and without showing anything.
void readPreview(const TextLineViews& lines, const CrdFileFormat& layout, const PointReadOptions& options,
                 PointPreview& preview);

// A line of a file as the preview shows it: bytes as Latin-1, a tab as an
// arrow padded to the next stop of eight, other control characters as
// their symbols (U+2400...), so that nothing in the line is invisible.
QString visibleLine(std::string_view line);

// The file's lines with their numbers (the vertical header): header lines
// greyed, lines that cannot be read in red with their reason as the tooltip.
// Also the export preview's lines, with nothing marked.
class FileLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // New lines, all unmarked.
    void setLines(const TextLineViews& lines);
    void setLines(const TextLines& lines);
    // Marks follow `preview.lines` (line for line; lines beyond it unmarked).
    void setMarks(const PointPreview& preview);
    void clearMarks();

    PreviewLineKind kind(int row) const;
    QString reason(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString text;
        PreviewLineKind kind = PreviewLineKind::Empty;
        QString reason;
    };
    QVector<Row> rows_;
    bool marked_ = false;
};

// The points as read, one row per line that is neither a header nor empty:
// its line number, then id, northing, easting, elevation and description as
// the coordinate file writes them, or, for a line that cannot be read, its
// reason (the view spans it over the five columns).
class PreviewPointsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LineColumn, IdColumn, NorthingColumn, EastingColumn, ElevationColumn, DescriptionColumn };

    using QAbstractTableModel::QAbstractTableModel;

    void setPreview(const PointPreview& preview);

    // The 1-based file line of a row, and whether it could not be read.
    int lineOf(int row) const;
    bool isBad(int row) const;
    // The row of a file line, or -1.
    int rowOfLine(int line) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        int line = 0;
        bool bad = false;
        QString fields[5]; // id, N, E, Z, D; for a bad line fields[0] is the reason
    };
    QVector<Row> rows_;
};
