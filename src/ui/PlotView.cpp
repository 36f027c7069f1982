/*
 * Draws survey points as a plan with north up, and lets the user zoom, pan, pick a start and an
 * end point, and save or print the view. Points come from an engine or from an editor's text; both
 * ways end in buildGrid, which sorts them into parallel arrays ordered by grid cell, so that
 * drawing and picking visit only the cells cellRange returns. The centre, the scale and viewSize()
 * define the view, and toScreen and toWorld convert by them. Screen, image, SVG and printer share
 * drawView. Picks are kept as copies with their ids, because a rebuild reorders the arrays.
 */
#include "PlotView.h"

#include "LatinText.h"
#include "LineEditor.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// More points in view than this are set as pixels, not drawn as marks.
constexpr std::size_t MarkerLimit = 20000;
// Labels are tried only for up to this many points in view.
constexpr std::size_t LabelLimit = 3000;
// Points per cell of the grid, on average.
constexpr std::size_t PointsPerCell = 16;
// Bounds the grid's memory: 2048 by 2048 is 4,194,304 cells, whose numbers still fit the 32-bit
// cell indexes buildGrid uses.
constexpr int MaxCellsPerSide = 2048;
// How near a click must be to a point to pick it, in pixels.
constexpr double PickRadius = 6.0;
// The left margin of fitAll in pixels, and the least it leaves on the other sides.
constexpr int FitMargin = 24;
// A label starts this far right of its point's cross; a picked point's
// label clears the ring around it.
constexpr int LabelGap = 5;
// The ring has a radius of 6 and a pen 2 wide, so it reaches 7 pixels from the point; 9 leaves a
// small space before the text.
constexpr int PickedLabelGap = 9;
constexpr double PickRing = 6.0;
constexpr int RebuildPauseMs = 250;

const QColor PointColor(0, 70, 160);
const QColor FirstPickColor(200, 30, 30);
const QColor SecondPickColor(20, 140, 40);

// The length is passed along with the data, so the conversion does not depend on a terminating
// zero. Each byte becomes one character.
QString latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A number as a coordinate file shows it: a point as decimal separator.
QString coordinateText(double value) { return QString::number(value, 'f', 4); }

// A round length near `length`: 1, 2 or 5 times a power of ten.
double roundLength(double length)
{
    // Written as a negated comparison so that NaN is caught as well. The 0 returned tells
    // drawOverlay to leave out the scale bar.
    if (!(length > 0.0) || !std::isfinite(length))
        return 0.0;
    // The largest round value not above the length is taken: for 37 the power is 10, 20 still
    // fits, 50 does not, so the result is 20. The factor 10 matters only when the logarithm of an
    // exact power comes out slightly too small and floor drops a whole decade.
    const double power = std::pow(10.0, std::floor(std::log10(length)));
    double best = power;
    for (double m : {2.0, 5.0, 10.0})
        if (m * power <= length)
            best = m * power;
    return best;
}

} // namespace

PlotView::PlotView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plotView"));
    // Takes the focus by click as well as by Tab; keyPressEvent needs it to receive the zoom, pan
    // and Esc keys.
    setFocusPolicy(Qt::StrongFocus);
    // Moves are reported only while a button is held, which is all that mouseMoveEvent needs for
    // dragging.
    setMouseTracking(false);
    setMinimumSize(120, 90);
    // Starting the timer again restarts its interval, so a run of edits leads to one rebuild, 250
    // ms after the last of them.
    rebuildTimer_.setSingleShot(true);
    rebuildTimer_.setInterval(RebuildPauseMs);
    connect(&rebuildTimer_, &QTimer::timeout, this, &PlotView::rebuildNow);
}

// ---------------------------------------------------------------- data

void PlotView::setPoints(const CCrdEngine& engine)
{
    std::vector<double> north, east, elev;
    std::vector<std::string> ids;
    north.reserve(engine.size());
    east.reserve(engine.size());
    elev.reserve(engine.size());
    ids.reserve(engine.size());
    // Points without a finite position are left out: they would spoil the extent and could not be
    // given a cell number.
    for (const SurveyPoint& p : engine) {
        if (!std::isfinite(p.northing) || !std::isfinite(p.easting))
            continue;
        north.push_back(p.northing);
        east.push_back(p.easting);
        // NullValue stands for a missing elevation in the array; refreshPicks and pickAt turn it
        // back into a flag.
        elev.push_back(p.hasElevation ? p.elevation : NullValue);
        ids.push_back(p.pointId);
    }
    // Only setLines counts unread lines; a count left over from an earlier text would be shown in
    // the overlay for these points.
    unread_ = 0;
    buildGrid(north, east, elev, ids);
}

// Reads points straight from coordinate file lines. The views need to stay valid only during the
// call, since the values kept are copied out of them.
void PlotView::setLines(const LineViews& lines)
{
    std::vector<double> north, east, elev;
    std::vector<std::string> ids;
    north.reserve(lines.size());
    east.reserve(lines.size());
    elev.reserve(lines.size());
    ids.reserve(lines.size());
    const CrdFileFormat fileLayout;
    SurveyPoint point;
    std::size_t unread = 0;
    for (std::string_view line : lines) {
        // An empty line is not a point and not an error either: it is skipped without being
        // counted as unread.
        if (line.empty())
            continue;
        if (!ParsePoint(point, line, fileLayout) || !std::isfinite(point.northing) || !std::isfinite(point.easting)) {
            ++unread;
            continue;
        }
        north.push_back(point.northing);
        east.push_back(point.easting);
        elev.push_back(point.hasElevation ? point.elevation : NullValue);
        ids.push_back(std::move(point.pointId));
    }
    // Set before buildGrid, which emits picksChanged, so a listener already finds the count that
    // belongs to the new points.
    unread_ = unread;
    buildGrid(north, east, elev, ids);
}

// Sorts the points by grid cell with a counting sort and replaces the old data. The four arrays
// must have the same length and the coordinates must be finite. The ids are moved out, so the
// caller's strings are used up.
void PlotView::buildGrid(std::vector<double>& north, std::vector<double>& east, std::vector<double>& elev,
                         std::vector<std::string>& ids)
{
    // Must be noted before east_ is overwritten: the first points to arrive in an empty plot are
    // brought into view at the end.
    const bool wasEmpty = east_.empty();
    const std::size_t n = east.size();
    if (n == 0) {
        north_.clear();
        east_.clear();
        elevation_.clear();
        ids_.clear();
        // With no points there are no cells; cellRange then returns an empty range, so the loops
        // over cells do not run.
        cellStart_.assign(1, 0);
        cellsX_ = cellsY_ = 0;
    } else {
        minEast_ = maxEast_ = east[0];
        minNorth_ = maxNorth_ = north[0];
        for (std::size_t i = 1; i < n; ++i) {
            minEast_ = std::min(minEast_, east[i]);
            maxEast_ = std::max(maxEast_, east[i]);
            minNorth_ = std::min(minNorth_, north[i]);
            maxNorth_ = std::max(maxNorth_, north[i]);
        }
        const double width = maxEast_ - minEast_;
        const double height = maxNorth_ - minNorth_;
        // For example, 1000 points give 1000 / 16 = 62 cells. Over an extent of 300 by 200 the
        // cell size is sqrt(60000 / 62), about 31.1, which makes 10 columns and 7 rows. If the
        // extent is flat in one direction, its length alone is divided by the number of cells.
        const double cells = std::max<double>(1.0, static_cast<double>(n / PointsPerCell));
        // Square cells over the points' extent.
        if (width > 0.0 && height > 0.0)
            cellSize_ = std::sqrt(width * height / cells);
        else
            cellSize_ = std::max(width, height) / cells;
        // A long, narrow extent would otherwise give far too many cells along its length; the
        // larger size keeps both sides within the limit.
        cellSize_ = std::max({cellSize_, width / MaxCellsPerSide, height / MaxCellsPerSide});
        // Reached when all points share one position: any positive size will do, and one cell
        // holds them all.
        if (!(cellSize_ > 0.0) || !std::isfinite(cellSize_))
            cellSize_ = 1.0;
        // The extra cell takes the points on the far edge. When the size came from the side limit,
        // the division can give 2048 itself, so the count is capped again, and the points' own
        // cell numbers are capped below to match.
        cellsX_ = std::min(MaxCellsPerSide, static_cast<int>(width / cellSize_) + 1);
        cellsY_ = std::min(MaxCellsPerSide, static_cast<int>(height / cellSize_) + 1);

        std::vector<std::uint32_t> cellOf(n);
        // Cell c owns the indexes from cellStart_[c] up to, but not including, cellStart_[c + 1];
        // the additional last entry closes the last cell. Counting into slot c + 1 lets the
        // running sum below turn counts into starts.
        cellStart_.assign(static_cast<std::size_t>(cellsX_) * cellsY_ + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const int cx = std::min(cellsX_ - 1, static_cast<int>((east[i] - minEast_) / cellSize_));
            const int cy = std::min(cellsY_ - 1, static_cast<int>((north[i] - minNorth_) / cellSize_));
            cellOf[i] = static_cast<std::uint32_t>(cy) * cellsX_ + cx;
            ++cellStart_[cellOf[i] + 1];
        }
        // With 2, 0 and 3 points in three cells, the entries 0, 2, 0, 3 become 0, 2, 2, 5: the
        // second cell is empty and the third starts at index 2.
        for (std::size_t c = 1; c < cellStart_.size(); ++c)
            cellStart_[c] += cellStart_[c - 1];
        // A separate copy serves as the write positions, because cellStart_ itself must keep the
        // starts. Points of the same cell keep their input order.
        std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
        north_.assign(n, 0.0);
        east_.assign(n, 0.0);
        elevation_.assign(n, 0.0);
        ids_.assign(n, std::string());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t at = next[cellOf[i]]++;
            north_[at] = north[i];
            east_[at] = east[i];
            elevation_[at] = elev[i];
            ids_[at] = std::move(ids[i]);
        }
    }
    // The new version makes drawDense discard its cached image, and -1 makes widestLabel measure
    // again. Both must come before fitAll, which uses the label width.
    ++dataVersion_;
    widestLabel_ = -1;
    refreshPicks();
    // A view the user has zoomed or panned is kept when the text changes; otherwise the new extent
    // is fitted.
    if (!fitted_ || wasEmpty || autoFit_)
        fitAll();
    update();
}

// Attaches the plot to an editor without reading its text yet. The dirty mark makes showEvent do
// that, so a hidden plot costs nothing while the user types; a visible one follows through the
// timer.
void PlotView::follow(LineEditor* editor)
{
    editor_ = editor;
    dirty_ = true;
    connect(editor, &LineEditor::textChanged, this, [this] {
        dirty_ = true;
        if (isVisible())
            rebuildTimer_.start();
    });
}

void PlotView::rebuildNow()
{
    // When showEvent rebuilds, a pending timer would only repeat the same work.
    rebuildTimer_.stop();
    if (!editor_)
        return;
    dirty_ = false;
    // Held in a local so that the text outlives the views handed to setLines.
    const TextLines lines = LinesFromEditorLines(editor_->editorLines());
    setLines(LineViews(lines.begin(), lines.end()));
}

// Finds each pick again by its id after the arrays were rebuilt, and takes over its new position
// and elevation. A pick whose id is gone is dropped. If an id occurs more than once, the first in
// grid order is taken.
void PlotView::refreshPicks()
{
    for (Pick& pick : picks_) {
        if (!pick.valid)
            continue;
        const auto found = std::find(ids_.begin(), ids_.end(), pick.id);
        if (found == ids_.end()) {
            pick.valid = false;
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(found - ids_.begin());
        pick.north = north_[i];
        pick.east = east_[i];
        pick.hasElevation = elevation_[i] != NullValue;
        pick.elevation = elevation_[i];
    }
    // Sent after each rebuild, even when the same ids stay picked, since their coordinates may
    // have changed.
    Q_EMIT picksChanged();
}

// ---------------------------------------------------------------- view

QSize PlotView::viewSize() const { return size().isEmpty() ? QSize(600, 400) : size(); }

void PlotView::fitAll()
{
    const QSize view = viewSize();
    fitted_ = true;
    // With nothing to fit, the scale is still set to 1, because the conversions divide by it.
    if (east_.empty()) {
        centerEast_ = centerNorth_ = 0.0;
        scale_ = 1.0;
        update();
        return;
    }
    const double width = maxEast_ - minEast_;
    const double height = maxNorth_ - minNorth_;
    // Labels stand to the right of their points: the easternmost ones need
    // room for the widest label, as long as that leaves room for the points.
    const int labelRoom = widestLabel() > 0 ? PickedLabelGap + widestLabel() + 4 : 0;
    // In a view 600 wide with a widest label of 50, the room is 9 + 50 + 4 = 63, within the limits
    // of 24 and 200, which leaves w = 513. The centre set below is shifted by (63 - 24) / 2 = 19.5
    // pixels, so the points' middle lands at 280.5, which is 24 + 513 / 2. The inner max keeps the
    // upper limit from falling below the lower one, as clamp requires.
    const int right = std::clamp(labelRoom, FitMargin, std::max(FitMargin, view.width() / 3));
    const int vertical = std::max(FitMargin, QFontMetrics(labelFont()).height());
    // At least one pixel, so that a very small view cannot give a zero or negative scale.
    const double w = std::max(1, view.width() - FitMargin - right);
    const double h = std::max(1, view.height() - 2 * vertical);
    centerNorth_ = minNorth_ + height / 2.0;
    // Only a direction in which the points spread can set the scale; a single point or a straight
    // row along an axis would otherwise divide by zero.
    if (width > 0.0 && height > 0.0)
        scale_ = std::min(w / width, h / height);
    else if (width > 0.0)
        scale_ = w / width;
    else if (height > 0.0)
        scale_ = h / height;
    else
        scale_ = 1.0;
    // The points' middle sits in the middle of the room between the margins.
    centerEast_ = minEast_ + width / 2.0 + (right - FitMargin) / 2.0 / scale_;
    update();
}

// Unlike a bare fitAll, this also turns automatic fitting back on: resizing, a new font and new
// data then fit again until the user zooms or pans.
void PlotView::showAll()
{
    autoFit_ = true;
    fitAll();
}

// The size is fixed in pixels because a size in points would grow with the resolution of a printer
// or SVG, while labelRect lays the text out in view pixels.
QFont PlotView::labelFont() const
{
    QFont labels = font();
    labels.setPixelSize(std::max(1, QFontInfo(labels).pixelSize()));
    return labels;
}

// Places a label to the right of its point, centred on its height. drawMarkers reserves room for
// picked labels with the same call drawOverlay draws them with, so the two must agree. Rounding
// down, not towards zero, keeps the offset the same for negative positions.
QRect PlotView::labelRect(QPointF at, const QString& text, const QFontMetrics& metrics, bool picked)
{
    const int gap = picked ? PickedLabelGap : LabelGap;
    return QRect(static_cast<int>(std::floor(at.x())) + gap, static_cast<int>(std::floor(at.y())) - metrics.height() / 2,
                 metrics.horizontalAdvance(text), metrics.height());
}

// The position is compared along with the id, so another point with the same id is not taken for
// the picked one. Exact comparison works because the pick's values are copies from these arrays.
bool PlotView::isPicked(std::size_t index) const
{
    for (const Pick& pick : picks_)
        if (pick.valid && pick.east == east_[index] && pick.north == north_[index] && pick.id == ids_[index])
            return true;
    return false;
}

// Measured on first need and kept; -1 means not measured. buildGrid and a font change reset it.
int PlotView::widestLabel() const
{
    if (widestLabel_ >= 0)
        return widestLabel_;
    widestLabel_ = 0;
    // A view of all points labels them only when they are few; a million
    // ids are not measured for labels that are never drawn.
    if (east_.size() <= LabelLimit) {
        // Bold, as picked labels are drawn, so that the room also suffices once the easternmost
        // point is picked.
        QFont bold = labelFont();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (const std::string& id : ids_)
            widestLabel_ = std::max(widestLabel_, metrics.horizontalAdvance(latin(id)));
    }
    return widestLabel_;
}

// Keeps the world position under the pixel in place. In a view 600 wide, centred on 0 at scale 1,
// pixel 400 shows easting 100; a factor of 1.25 moves the centre to 100 - 100 / 1.25 = 20, and 300
// + (100 - 20) * 1.25 is 400 again.
void PlotView::zoomAt(QPointF pixel, double factor)
{
    const QPointF world = toWorld(pixel);
    const QSize view = viewSize();
    // Limited before the centre is worked out, since the centre must match the scale really used.
    scale_ = std::clamp(scale_ * factor, 1e-9, 1e9);
    centerEast_ = world.x() - (pixel.x() - view.width() / 2.0) / scale_;
    centerNorth_ = world.y() + (pixel.y() - view.height() / 2.0) / scale_;
    update();
}

// The content follows the pixels, so the centre moves the other way. The north sign differs
// because screen y grows downwards and northing upwards.
void PlotView::panBy(QPointF pixels)
{
    centerEast_ -= pixels.x() / scale_;
    centerNorth_ += pixels.y() / scale_;
    update();
}

// Takes north first, then east, while the point returned has x to the right and y downwards.
// toWorld is its exact counterpart, with easting in x and northing in y; a change to one needs the
// same change in the other.
QPointF PlotView::toScreen(double north, double east) const
{
    const QSize view = viewSize();
    return QPointF(view.width() / 2.0 + (east - centerEast_) * scale_,
                   view.height() / 2.0 - (north - centerNorth_) * scale_);
}

QPointF PlotView::toWorld(QPointF pixel) const
{
    const QSize view = viewSize();
    return QPointF(centerEast_ + (pixel.x() - view.width() / 2.0) / scale_,
                   centerNorth_ - (pixel.y() - view.height() / 2.0) / scale_);
}

void PlotView::cellRange(double east0, double north0, double east1, double north1, int& cx0, int& cy0, int& cx1,
                         int& cy1) const
{
    // The range is inclusive, so a last cell of -1 stands for nothing in view and makes the
    // callers' loops run zero times.
    cx0 = cy0 = 0;
    cx1 = cy1 = -1;
    if (east_.empty() || east1 < minEast_ || east0 > maxEast_ || north1 < minNorth_ || north0 > maxNorth_)
        return;
    auto cell = [this](double offset, int cells) {
        // Limited while still a double: far zoomed out, the quotient may be too large for an int,
        // and converting it first would be undefined.
        const double c = std::floor(offset / cellSize_);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(cells - 1)));
    };
    cx0 = cell(east0 - minEast_, cellsX_);
    cx1 = cell(east1 - minEast_, cellsX_);
    cy0 = cell(north0 - minNorth_, cellsY_);
    cy1 = cell(north1 - minNorth_, cellsY_);
}

// ---------------------------------------------------------------- picking

std::ptrdiff_t PlotView::pointAt(QPointF pixel) const
{
    const QPointF world = toWorld(pixel);
    // The radius is turned into world units, 6 pixels at scale 2 being 3 units, and distances are
    // compared squared. The search starts at the squared radius, so a point farther off cannot
    // win.
    const double radius = PickRadius / scale_;
    int cx0, cy0, cx1, cy1;
    cellRange(world.x() - radius, world.y() - radius, world.x() + radius, world.y() + radius, cx0, cy0, cx1, cy1);
    std::ptrdiff_t best = -1;
    double bestDistance = radius * radius;
    for (int cy = cy0; cy <= cy1; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * cellsX_;
        // Cells of one row are neighbours in the arrays, so the columns cx0 to cx1 form one
        // unbroken run of points.
        for (std::uint32_t i = cellStart_[row + cx0]; i < cellStart_[row + cx1 + 1]; ++i) {
            const double de = east_[i] - world.x();
            const double dn = north_[i] - world.y();
            const double d = de * de + dn * dn;
            if (d <= bestDistance) {
                bestDistance = d;
                best = static_cast<std::ptrdiff_t>(i);
            }
        }
    }
    return best;
}

// Picks the nearest point as start (0) or end (any other value). Where no point is near enough,
// both picks are let go and -1 is returned. The index returned holds only until the next
// buildGrid.
std::ptrdiff_t PlotView::pickAt(QPointF pixel, int which)
{
    const std::ptrdiff_t found = pointAt(pixel);
    if (found < 0) {
        clearPicks();
        return -1;
    }
    Pick& pick = picks_[which == 0 ? 0 : 1];
    const auto i = static_cast<std::size_t>(found);
    pick.id = ids_[i];
    pick.north = north_[i];
    pick.east = east_[i];
    pick.hasElevation = elevation_[i] != NullValue;
    pick.elevation = elevation_[i];
    pick.valid = true;
    update();
    Q_EMIT picksChanged();
    return found;
}

QString PlotView::pickedId(int which) const
{
    const Pick& pick = picks_[which == 0 ? 0 : 1];
    return pick.valid ? latin(pick.id) : QString();
}

void PlotView::clearPicks()
{
    // Only the flags are cleared; the other fields of a pick count for nothing while it is not
    // valid.
    picks_[0].valid = picks_[1].valid = false;
    update();
    Q_EMIT picksChanged();
}

// ---------------------------------------------------------------- drawing

void PlotView::drawView(QPainter& painter, QSize size) const
{
    // The size must agree with viewSize(), from which the conversions take the middle. The font is
    // set first because the marks' labels and the overlay measure with the painter's own font.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setFont(labelFont());
    if (!east_.empty()) {
        // A cross reaches 3 pixels from its point, so points just outside the edge still have an
        // arm in view.
        const double margin = 4.0 / scale_;
        const QPointF topLeft = toWorld(QPointF(0, 0));
        const QPointF bottomRight = toWorld(QPointF(size.width(), size.height()));
        int cx0, cy0, cx1, cy1;
        // Screen y runs down, so the bottom right corner gives the lower northing and the top left
        // the higher one.
        cellRange(topLeft.x() - margin, bottomRight.y() - margin, bottomRight.x() + margin, topLeft.y() + margin,
                  cx0, cy0, cx1, cy1);
        // Counted from the cell starts alone, without touching a point. Cells partly in view count
        // in full, so this is an upper bound; labels are therefore allowed up to four times the
        // limit here, and drawMarkers checks the exact number.
        std::size_t candidates = 0;
        for (int cy = cy0; cy <= cy1; ++cy) {
            const std::size_t row = static_cast<std::size_t>(cy) * cellsX_;
            candidates += cellStart_[row + cx1 + 1] - cellStart_[row + cx0];
        }
        if (candidates > MarkerLimit)
            drawDense(painter, size, cx0, cy0, cx1, cy1);
        else if (candidates > 0)
            drawMarkers(painter, size, cx0, cy0, cx1, cy1, candidates <= LabelLimit * 4);
    }
    drawOverlay(painter, size);
}

void PlotView::drawDense(QPainter& painter, QSize size, int cx0, int cy0, int cx1, int cy1) const
{
    // Covers what the image depends on: size, centre, scale and data. A repaint after a mere
    // change of picks reuses the image, since picks are drawn over it.
    const quint64 key = qHashMulti(0, size.width(), size.height(), centerEast_, centerNorth_, scale_, dataVersion_);
    if (denseImage_.size() != size || key != denseKey_) {
        if (denseImage_.size() != size)
            denseImage_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        denseImage_.fill(Qt::transparent);
        auto* bits = reinterpret_cast<quint32*>(denseImage_.bits());
        // The line length counted in 32-bit pixels instead of bytes, because the pointer steps by
        // pixels.
        const qsizetype stride = denseImage_.bytesPerLine() / 4;
        // One less than the size, so that the second column and row of a two by two block still
        // lie inside the image.
        const unsigned w = static_cast<unsigned>(size.width()) - 1;
        const unsigned h = static_cast<unsigned>(size.height()) - 1;
        const quint32 color = PointColor.rgba();
        const double east0 = centerEast_ - size.width() / 2.0 / scale_;
        const double north1 = centerNorth_ + size.height() / 2.0 / scale_;
        for (int cy = cy0; cy <= cy1; ++cy) {
            const std::size_t row = static_cast<std::size_t>(cy) * cellsX_;
            const std::uint32_t end = cellStart_[row + cx1 + 1];
            for (std::uint32_t i = cellStart_[row + cx0]; i < end; ++i) {
                const double x = (east_[i] - east0) * scale_;
                const double y = (north1 - north_[i]) * scale_;
                // Must stand before the conversion to unsigned, which is undefined for negative
                // values.
                if (!(x >= 0.0 && y >= 0.0))
                    continue;
                // Two by two pixels, so that a lone point is still seen.
                const auto px = static_cast<unsigned>(x);
                const auto py = static_cast<unsigned>(y);
                if (px >= w || py >= h)
                    continue;
                quint32* at = bits + static_cast<qsizetype>(py) * stride + px;
                at[0] = at[1] = color;
                at[stride] = at[stride + 1] = color;
            }
        }
        denseKey_ = key;
    }
    painter.drawImage(0, 0, denseImage_);
}

void PlotView::drawMarkers(QPainter& painter, QSize size, int cx0, int cy0, int cx1, int cy1, bool labels) const
{
    // Four pixels wider than the view on each side, to match the margin used for the cells in
    // drawView.
    const QRectF area(-4.0, -4.0, size.width() + 8.0, size.height() + 8.0);
    std::vector<std::uint32_t> shown;
    std::vector<QPointF> at;
    QList<QLineF> marks;
    for (int cy = cy0; cy <= cy1; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * cellsX_;
        for (std::uint32_t i = cellStart_[row + cx0]; i < cellStart_[row + cx1 + 1]; ++i) {
            // On whole pixels: a cross between two pixels is drawn a pixel off
            // its point, one way or the other.
            const QPointF p = toScreen(north_[i], east_[i]).toPoint();
            if (!area.contains(p))
                continue;
            // shown and at run in parallel: at[k] is the screen position of point shown[k].
            shown.push_back(i);
            at.push_back(p);
            marks.append(QLineF(p.x() - 3, p.y(), p.x() + 3, p.y()));
            marks.append(QLineF(p.x(), p.y() - 3, p.x(), p.y() + 3));
        }
    }
    QPen pen(PointColor);
    // A cosmetic pen keeps its width when print scales the painter.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLines(marks);
    if (!labels || shown.size() > LabelLimit)
        return;

    // A label goes where no other label is yet: the view is divided into
    // small cells, and a label takes the cells it covers. The picked
    // points' labels are drawn bold over the rest (drawOverlay): their
    // places are taken first, and their plain labels left out.
    constexpr int Cell = 4;
    const int columns = size.width() / Cell + 1;
    const int rows = size.height() / Cell + 1;
    // One flag per cell of 4 by 4 pixels, row by row; the extra column and row above cover a
    // remainder at the edges.
    std::vector<unsigned char> taken(static_cast<std::size_t>(columns) * rows, 0);
    // Reserves all the cells of a box or none: everything is tested before anything is marked, so
    // a refused label blocks no room. A box from x 103 to 130 covers columns 25 to 32. Parts
    // outside the view are cut off, and a box wholly outside is refused.
    auto take = [&](const QRect& box) {
        const int c0 = std::max(0, box.left() / Cell), c1 = std::min(columns - 1, box.right() / Cell);
        const int r0 = std::max(0, box.top() / Cell), r1 = std::min(rows - 1, box.bottom() / Cell);
        if (c0 > c1 || r0 > r1)
            return false;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (taken[static_cast<std::size_t>(r) * columns + c])
                    return false;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                taken[static_cast<std::size_t>(r) * columns + c] = 1;
        return true;
    };
    QFont bold = painter.font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // The result is ignored, because drawOverlay draws these labels whether or not the room was
    // free.
    for (const Pick& pick : picks_)
        if (pick.valid)
            take(labelRect(toScreen(pick.north, pick.east), latin(pick.id), boldMetrics, true));
    const QFontMetrics metrics(painter.font());
    painter.setPen(Qt::black);
    // Where labels compete, the point that comes first in grid order gets the room.
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const QString text = latin(ids_[shown[k]]);
        if (text.isEmpty() || isPicked(shown[k]))
            continue;
        const QRect box = labelRect(at[k], text, metrics, false);
        if (take(box))
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void PlotView::drawOverlay(QPainter& painter, QSize size) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics(painter.font());

    // The picked points, and the line between them.
    const Pick& first = picks_[0];
    const Pick& second = picks_[1];
    if (first.valid && second.valid) {
        QPen line(Qt::darkGray, 1, Qt::DashLine);
        painter.setPen(line);
        painter.drawLine(toScreen(first.north, first.east), toScreen(second.north, second.east));
    }
    // The picks, their colours and the names further down share the index: 0 is the start, 1 the
    // end.
    const Pick* picks[] = {&first, &second};
    const QColor colors[] = {FirstPickColor, SecondPickColor};
    for (int k = 0; k < 2; ++k) {
        if (!picks[k]->valid)
            continue;
        const QPointF p = toScreen(picks[k]->north, picks[k]->east);
        painter.setPen(QPen(colors[k], 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(p, PickRing, PickRing);
        const QString id = latin(picks[k]->id);
        QFont bold = painter.font();
        bold.setBold(true);
        // The bold font applies to the id alone; the text box below is laid out with the metrics
        // of the normal font.
        painter.save();
        painter.setFont(bold);
        painter.drawText(labelRect(p, id, QFontMetrics(bold), true), Qt::AlignLeft | Qt::AlignVCenter, id);
        painter.restore();
    }

    // What is shown, in the top left corner.
    QStringList lines;
    QString count =
        QString::number(pointCount()) + (pointCount() == 1 ? QStringLiteral(" point") : QStringLiteral(" points"));
    if (unread_ > 0)
        count += QStringLiteral(", %1 line(s) not read").arg(unread_);
    lines.append(count);
    const char* const names[] = {"Start", "End"};
    for (int k = 0; k < 2; ++k) {
        if (!picks[k]->valid)
            continue;
        QString text = QLatin1String(names[k]) + QStringLiteral(": ") + latin(picks[k]->id) + QStringLiteral("  N ") +
                       coordinateText(picks[k]->north) + QStringLiteral("  E ") + coordinateText(picks[k]->east);
        if (picks[k]->hasElevation)
            text += QStringLiteral("  Z ") + coordinateText(picks[k]->elevation);
        lines.append(text);
    }
    // The box is as wide as its longest line plus 4 pixels on either side, and is filled not quite
    // opaque, so that points under it still show through.
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QRect box(4, 4, width + 8, static_cast<int>(lines.size()) * metrics.height() + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    // Text placed at a point stands on its baseline, so the ascent is added to get from the top of
    // the line to it.
    for (int k = 0; k < lines.size(); ++k)
        painter.drawText(QPointF(8, 7 + metrics.ascent() + k * metrics.height()), lines[k]);

    // A scale bar of a round length, about a hundred pixels long.
    const double length = roundLength(100.0 / scale_);
    // At scale 2.5, a hundred pixels are 40 units, rounded to 20, so the bar is 50 pixels long.
    // Because rounding goes down, it ranges from about 40 to 100 pixels. An empty plot gets none,
    // as its scale means nothing.
    if (length > 0.0 && !east_.empty()) {
        const double pixels = length * scale_;
        const QPointF left(12, size.height() - 14);
        const QPointF right = left + QPointF(pixels, 0);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(left, right);
        painter.drawLine(left, left + QPointF(0, -5));
        painter.drawLine(right, right + QPointF(0, -5));
        // Up to 12 significant digits without trailing zeros, so that usual lengths read as 0.5 or
        // 2000.
        painter.drawText(left + QPointF(0, -8), QString::number(length, 'g', 12));
    }
    // North is up.
    const QPointF arrow(size.width() - 18, 30);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(arrow, arrow + QPointF(0, -18));
    painter.drawLine(arrow + QPointF(0, -18), arrow + QPointF(-4, -12));
    painter.drawLine(arrow + QPointF(0, -18), arrow + QPointF(4, -12));
    painter.drawText(arrow + QPointF(-4, 14), QStringLiteral("N"));
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// ---------------------------------------------------------------- output

QString PlotView::controlsHint()
{
    return QStringLiteral("Click: pick start, then end \u00B7 Wheel: zoom \u00B7 Drag: pan \u00B7 "
                          "Double-click: show all \u00B7 Right-click: save or print");
}

QString PlotView::controlsHelp()
{
    // Describes the bindings of the mouse and key handlers below, as does the short hint above; a
    // change there needs a change in both texts.
    return QStringLiteral("Click a point to pick it: the first click picks the start (or base) point, the second the "
                          "end point; Shift+click always picks the end point, a click on empty ground or Esc lets go "
                          "of both.\nZoom with the wheel or + and \u2212, pan by dragging or with the arrow keys, "
                          "show all with a double-click on empty ground or Home.\nRight-click to save the plot as "
                          "an image or drawing, or to print it.");
}

QImage PlotView::renderImage(qreal pixelRatio) const
{
    const QSize view = viewSize();
    // At a ratio of 2 a view of 600 by 400 becomes 1200 by 800 pixels. The device pixel ratio set
    // next lets drawView go on working in view units.
    QImage image(view * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawView(painter, view);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

bool PlotView::writeSvg(QIODevice& device, const QString& title) const
{
    const QSize view = viewSize();
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(view);
    // A screen's 96 pixels to the inch, so that a browser shows the drawing
    // at the size the window showed it.
    svg.setResolution(96);
    svg.setViewBox(QRect(QPoint(0, 0), view));
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    drawView(painter, view);
    return painter.end();
}

bool PlotView::print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The view as the screen shows it, scaled to fill the page: marks,
    // labels and scale bar keep their proportions.
    const QSize view = viewSize();
    const QRectF page(0, 0, printer.width(), printer.height());
    // The smaller factor lets the whole view fit: 600 by 400 on a page of 4800 by 6600 gives 8,
    // not 16.5, and the 3200 units of height are centred with 1700 above and below.
    const double factor = std::min(page.width() / view.width(), page.height() / view.height());
    // The shift comes before the scaling because it is measured in page units.
    painter.translate((page.width() - view.width() * factor) / 2.0, (page.height() - view.height() * factor) / 2.0);
    painter.scale(factor, factor);
    // Given in view units, now that the painter is scaled. Marks reaching over the view's edge
    // would otherwise spill into the rest of the page.
    painter.setClipRect(QRect(QPoint(0, 0), view));
    drawView(painter, view);
    return painter.end();
}

bool PlotView::saveTo(const QString& path, QString& error) const
{
    const QByteArray extension = QFileInfo(path).suffix().toLower().toLatin1();
    const bool svg = extension == "svg";
    if (!svg && (extension.isEmpty() || !QImageWriter::supportedImageFormats().contains(extension))) {
        error = QStringLiteral("a plot is saved as a PNG image (.png) or an SVG drawing (.svg)");
        return false;
    }
    // The data goes to a temporary file that takes the place of the target only at commit, so a
    // failed save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool written = false;
    if (svg) {
        written = writeSvg(file, QFileInfo(path).completeBaseName());
    } else {
        // Twice the screen's pixels: sharp when printed in a report.
        QImageWriter writer(&file, extension);
        written = writer.write(renderImage(2.0));
        if (!written)
            error = writer.errorString();
    }
    if (!written) {
        // writeSvg reports only success or failure, so the text then comes from the file.
        if (error.isEmpty())
            error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // The last step can fail too, for instance when the target cannot be replaced, so its result
    // decides whether the plot was saved.
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- events

void PlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawView(painter, size());
}

void PlotView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Label widths belong to the old font. They are measured again when next needed, at once
        // if the view is being fitted automatically.
        widestLabel_ = -1;
        if (fitted_ && autoFit_)
            fitAll();
    }
}

void PlotView::resizeEvent(QResizeEvent*)
{
    // Once the user has zoomed or panned, resizing keeps scale and centre. Before the first fit
    // there is nothing to redo, as buildGrid does that one.
    if (fitted_ && autoFit_)
        fitAll();
}

void PlotView::showEvent(QShowEvent*)
{
    if (dirty_)
        rebuildNow();
}

void PlotView::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120 units. Finer devices send less: 60 units make half a
    // step, a factor of about 1.12. A purely sideways movement gives 0 and leaves automatic
    // fitting on.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0)
        return;
    autoFit_ = false;
    zoomAt(event->position(), std::pow(1.25, steps));
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Nothing is picked yet, since the press may begin a drag; the release decides.
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->position().toPoint();
    lastDrag_ = event->position();
}

void PlotView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    // Up to 3 pixels of movement still count as a click, so a slightly unsteady hand does not lose
    // its pick. The first pan is measured from the press itself, so the ground stays under the
    // cursor.
    if (!dragging_ && (event->position().toPoint() - pressAt_).manhattanLength() > 3) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (dragging_) {
        autoFit_ = false;
        panBy(event->position() - lastDrag_);
        lastDrag_ = event->position();
    }
}

void PlotView::mouseReleaseEvent(QMouseEvent* event)
{
    // The second press of a double-click arrives as mouseDoubleClickEvent, which does not set
    // pressed_, so its release ends here and does not pick a second time.
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    // First click the start, second the end; a third starts again.
    int which = 0;
    // With Shift the end is picked even when there is no start yet. Without it, the end is next
    // only if a start stands alone; in the other cases the old end is dropped and a new start is
    // picked. pickAt lets go of both if the click hits no point.
    if (event->modifiers() & Qt::ShiftModifier)
        which = 1;
    else if (picks_[0].valid && !picks_[1].valid)
        which = 1;
    else
        picks_[1].valid = false;
    pickAt(event->position(), which);
}

void PlotView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only a double-click on empty ground shows all; on a point its first
    // click has picked it.
    if (pointAt(event->position()) >= 0)
        return;
    showAll();
}

void PlotView::keyPressEvent(QKeyEvent* event)
{
    // Zooming by key keeps the middle of the view in place, whereas the wheel keeps the spot under
    // the cursor.
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    // The equals key is accepted too, because on many keyboards plus is the same key with Shift.
    // The factor 0.8 for minus is 1 / 1.25, so one press undoes the other, short of the scale
    // limits.
    case Qt::Key_Equal: autoFit_ = false; zoomAt(middle, 1.25); break;
    case Qt::Key_Minus: autoFit_ = false; zoomAt(middle, 0.8); break;
    case Qt::Key_Home: showAll(); break;
    // The arrows move the view, not the content: Left shifts the points right by a tenth of the
    // width, bringing the ground to the west into view.
    case Qt::Key_Left: autoFit_ = false; panBy(QPointF(width() / 10.0, 0)); break;
    case Qt::Key_Right: autoFit_ = false; panBy(QPointF(-width() / 10.0, 0)); break;
    case Qt::Key_Up: autoFit_ = false; panBy(QPointF(0, height() / 10.0)); break;
    case Qt::Key_Down: autoFit_ = false; panBy(QPointF(0, -height() / 10.0)); break;
    case Qt::Key_Escape: clearPicks(); break;
    // Other keys go to the base class, which lets them pass on to the parent widget.
    default: QWidget::keyPressEvent(event); return;
    }
}
