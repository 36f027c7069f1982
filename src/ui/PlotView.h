// A picture of a coordinate window's points: northing up, easting right, one
// scale for both, each point labelled with its id where there is room. The
// wheel zooms about the pointer, dragging pans, a double-click shows all.
// Clicking a point picks it: the first pick names the start (or base) point
// of the coordinate tools, the second the end (or "to") point. What is shown
// can be printed and saved as a PNG image or an SVG drawing.
//
// Drawing is made for a million points: the points are kept in a grid of
// cells, so only the cells in view are visited; when more points are in view
// than can be drawn one by one they are set as single pixels into an image,
// and labels are left out where they would overlap.
#pragma once

#include "coords/CrdEngine.h"
#include "coords/CrdCommands.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QIODevice;
class QFontMetrics;
class QPainter;
class QPrinter;
class LineEditor;

class PlotView : public QWidget {
    Q_OBJECT
public:
    explicit PlotView(QWidget* parent = nullptr);

    // Replaces the points by those of `engine`, or of the non-empty lines
    // that the coordinate file's layout reads; `unread` lines are counted,
    // never reported (the plot follows the text while it is being typed).
    void setPoints(const CCrdEngine& engine);
    void setLines(const LineViews& lines);

    // Follows the editor's text: each change is taken in after a short
    // pause, at once when the plot is shown after changes made while hidden.
    void follow(LineEditor* editor);
    // Takes in the editor's current text now.
    void rebuildNow();

    std::size_t pointCount() const { return east_.size(); }
    std::size_t unreadLines() const { return unread_; }

    // The view: the world position at the widget's centre and pixels per
    // coordinate unit.
    void fitAll();
    void zoomAt(QPointF pixel, double factor);
    void panBy(QPointF pixels);
    double scale() const { return scale_; }
    QPointF toScreen(double north, double east) const;
    // The northing (y) and easting (x) at a pixel.
    QPointF toWorld(QPointF pixel) const;

    // The point nearest to `pixel` within a few pixels, or -1.
    std::ptrdiff_t pointAt(QPointF pixel) const;
    // Picks the point at `pixel` as pick 0 or 1; a click where there is no
    // point clears both picks. Returns the point's index or -1.
    std::ptrdiff_t pickAt(QPointF pixel, int which);
    // The id of pick 0 (first) or 1 (second); empty when not picked.
    QString pickedId(int which) const;
    void clearPicks();

    // Draws the view into `painter` as the widget shows it: the same centre
    // and scale, over an area of `size`.
    void drawView(QPainter& painter, QSize size) const;

    // The view as the widget shows it, `pixelRatio` image pixels to a screen
    // pixel.
    QImage renderImage(qreal pixelRatio) const;
    // The view as an SVG drawing of the widget's size.
    bool writeSvg(QIODevice& device, const QString& title) const;
    // The view scaled to fill the printer's page, in its proportions.
    bool print(QPrinter& printer) const;
    // Saves the view to `path`: an SVG drawing for a name ending in ".svg",
    // otherwise an image in the format its extension names (PNG, JPEG,
    // BMP). The file is replaced only once the new one is complete. False
    // with the reason in `error`.
    bool saveTo(const QString& path, QString& error) const;

    // The keys and clicks of the view, in one short line, and in full.
    static QString controlsHint();
    static QString controlsHelp();

public Q_SLOTS:
    // All points in view, and kept there as they change (Home, a
    // double-click on empty ground).
    void showAll();

Q_SIGNALS:
    void picksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Pick {
        std::string id;
        double north = 0.0;
        double east = 0.0;
        double elevation = 0.0;
        bool hasElevation = false;
        bool valid = false;
    };

    void buildGrid(std::vector<double>& north, std::vector<double>& east, std::vector<double>& elev,
                   std::vector<std::string>& ids);
    // The cells overlapping the world rectangle, clamped to the grid.
    void cellRange(double east0, double north0, double east1, double north1, int& cx0, int& cy0, int& cx1,
                   int& cy1) const;
    void refreshPicks();
    void drawDense(QPainter& painter, QSize size, int cx0, int cy0, int cx1, int cy1) const;
    void drawMarkers(QPainter& painter, QSize size, int cx0, int cy0, int cx1, int cy1, bool labels) const;
    void drawOverlay(QPainter& painter, QSize size) const;
    // The font of the labels, in pixels so that a printer's resolution
    // scales it with the rest of the view.
    QFont labelFont() const;
    // Where the label of a point at `at` goes, in `metrics`' font; a
    // picked point's label (bold) stands clear of its ring.
    static QRect labelRect(QPointF at, const QString& text, const QFontMetrics& metrics, bool picked);
    bool isPicked(std::size_t index) const;
    // The widest label that a view of all points can show, in pixels; 0
    // when there are too many points for labels.
    int widestLabel() const;
    QSize viewSize() const;

    // The points in cell order: cell (cx, cy) holds the indices
    // cellStart_[cy * cellsX_ + cx] up to the next cell's start.
    std::vector<double> north_;
    std::vector<double> east_;
    std::vector<double> elevation_; // NullValue where there is none
    std::vector<std::string> ids_;
    std::vector<std::uint32_t> cellStart_;
    int cellsX_ = 0;
    int cellsY_ = 0;
    double minEast_ = 0.0;
    double minNorth_ = 0.0;
    double maxEast_ = 0.0;
    double maxNorth_ = 0.0;
    double cellSize_ = 1.0;
    std::size_t unread_ = 0;

    double centerEast_ = 0.0;
    double centerNorth_ = 0.0;
    double scale_ = 1.0;
    bool fitted_ = false;
    // The view shows all points until the user zooms or pans.
    bool autoFit_ = true;

    Pick picks_[2];
    int nextPick_ = 0;

    LineEditor* editor_ = nullptr;
    QTimer rebuildTimer_;
    bool dirty_ = false;

    QPoint pressAt_;
    QPointF lastDrag_;
    bool pressed_ = false;
    bool dragging_ = false;

    mutable int widestLabel_ = -1; // -1: not measured since the points or the font changed

    // The dense layer of the last frame, reused while nothing moved.
    mutable QImage denseImage_;
    mutable quint64 denseKey_ = 0;
    quint64 dataVersion_ = 0;
};
