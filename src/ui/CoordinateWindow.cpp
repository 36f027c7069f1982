/*
 * Runs the window of a coordinate document: it builds the Tools menu, puts the editor and a plot
 * of its points on two tabs, and carries out the sorts and the plot's saving and printing. The
 * editor's text is what the sorts start from and what they replace. The three plain sorts share
 * one routine that works on the editor's lines in blocks and falls back to the file's lines, while
 * the sort by distance first rebuilds `pointList` from the text and then writes the points back.
 * Saving, sending and printing the text are handed to functions from outside this code.
 */
#include "CoordinateWindow.h"

#include "ClosestSortDialog.h"
#include "PlotView.h"
#include "LatinText.h"
#include "LineEditor.h"
#include "LineMessages.h"
#include "UiDialogs.h"
#include "coords/BlockWork.h"
#include "coords/CrdCommands.h"
#include "coords/PointStream.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPrinter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// A large file takes a moment to rewrite. (Never around a message box.)
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor gives it
    // on every way out of the scope, and copying is deleted because a copy would restore a second
    // time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A one-line hint that gives up its end, not the window's width, when the
// window is narrow; its tooltip says it all in full.
class HintLabel final : public QLabel {
public:
    HintLabel(const QString& text, const QString& help, QWidget* parent) : QLabel(parent), full_(text)
    {
        setToolTip(help);
        setTextFormat(Qt::PlainText);
        // The ignored width keeps the text's length out of the layout, so the label can become
        // narrower than its words. The height stays that of one line.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setContentsMargins(6, 2, 6, 2);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Shortened from `full_`, not from the text on show, so that words cut off in a narrow
        // window come back when it widens.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString full_;
};

} // namespace

CoordinateWindow::CoordinateWindow(QWidget* parent)
    : DocumentWindow(DocumentKind::Coordinate, QStringLiteral("Coordinate File"),
                     QStringLiteral("Coordinate files (*.crd *.CRD)"), parent)
{
    toolsMenu_ = new QMenu(QStringLiteral("T&ools"), this);
    toolsMenu_->setObjectName(QStringLiteral("toolsMenu"));
    // Takes the member pointer by reference, so one call both makes the action and stores it.
    auto item = [this](QMenu* menu, QAction*& member, const char* name, const QString& caption) {
        member = menu->addAction(caption);
        member->setObjectName(QLatin1String(name));
    };
    item(toolsMenu_, inverseAction_, "inverseAction", QStringLiteral("&Inverse"));
    item(toolsMenu_, transformAction_, "transformAction", QStringLiteral("&Translation/Rotation..."));
    sortMenu_ = toolsMenu_->addMenu(QStringLiteral("&Sort"));
    sortMenu_->setObjectName(QStringLiteral("sortMenu"));
    item(sortMenu_, sortAlphabeticallyAction_, "sortAlphabeticallyAction", QStringLiteral("&Alphabetic"));
    item(sortMenu_, sortClosestToPointAction_, "sortClosestToPointAction", QStringLiteral("&Closest to point..."));
    item(sortMenu_, reverseOrderAction_, "reverseOrderAction", QStringLiteral("&Reverse"));
    item(sortMenu_, sortNaturallyAction_, "sortNaturallyAction", QStringLiteral("&Natural"));
    sortNaturallyAction_->setStatusTip(QStringLiteral("Sort the point ids as numbers where they hold digits: "
                                                      "1, 2, 10, P2, P10"));
    toolsMenu_->addSeparator();
    item(toolsMenu_, plotAction_, "plotAction", QStringLiteral("&Plot"));
    plotAction_->setCheckable(true);
    plotAction_->setStatusTip(QStringLiteral("Show the points as a picture"));
    item(toolsMenu_, savePlotAction_, "savePlotAction", QStringLiteral("Save Plot &As..."));
    savePlotAction_->setStatusTip(QStringLiteral("Save the plot as a PNG image or an SVG drawing"));
    item(toolsMenu_, printPlotAction_, "printPlotAction", QStringLiteral("Print Pl&ot..."));
    printPlotAction_->setStatusTip(QStringLiteral("Print the plot as it is shown"));
    connect(inverseAction_, &QAction::triggered, this, &CoordinateWindow::showInverse);
    connect(transformAction_, &QAction::triggered, this, &CoordinateWindow::transformPoints);
    connect(sortAlphabeticallyAction_, &QAction::triggered, this, &CoordinateWindow::sortAlphabetically);
    connect(sortClosestToPointAction_, &QAction::triggered, this, &CoordinateWindow::sortClosestToPoint);
    connect(reverseOrderAction_, &QAction::triggered, this, &CoordinateWindow::reverseOrder);
    connect(sortNaturallyAction_, &QAction::triggered, this, &CoordinateWindow::sortNaturally);
    connect(plotAction_, &QAction::triggered, this, &CoordinateWindow::showPlot);
    connect(savePlotAction_, &QAction::triggered, this, &CoordinateWindow::savePlot);
    connect(printPlotAction_, &QAction::triggered, this, &CoordinateWindow::printPlot);

    // The editor moves into the first of two tabs; the plot is the second.
    QLayout* body = widget()->layout();
    // The order matters here: the tabs take the editor's place while the editor is still in the
    // layout. addTab then gives the editor a new parent, after which the layout would no longer
    // find it to replace.
    tabs_ = new QTabWidget(widget());
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    delete body->replaceWidget(editor(), tabs_); // the editor's old layout item is ours to free
    tabs_->addTab(editor(), QStringLiteral("Text"));
    plotPage_ = new QWidget(tabs_);
    plotPage_->setObjectName(QStringLiteral("plotPage"));
    auto* page = new QVBoxLayout(plotPage_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    plotView_ = new PlotView(plotPage_);
    plotHintLabel_ = new HintLabel(PlotView::controlsHint(), PlotView::controlsHelp(), plotPage_);
    plotHintLabel_->setObjectName(QStringLiteral("plotHintLabel"));
    page->addWidget(plotView_, 1);
    page->addWidget(plotHintLabel_);
    // The plot must stay at index 1: showPlot and the currentChanged handler below both count on
    // that number.
    tabs_->addTab(plotPage_, QStringLiteral("Plot"));
    plotView_->follow(editor());
    auto* showAll = new QAction(QStringLiteral("Show &All"), plotView_);
    showAll->setObjectName(QStringLiteral("showAllAction"));
    connect(showAll, &QAction::triggered, plotView_, &PlotView::showAll);
    auto* separator = new QAction(plotView_);
    separator->setSeparator(true);
    // The context menu shares the save and print actions with the Tools menu, so they must exist
    // by now, and one connection serves both places.
    plotView_->addActions({showAll, separator, savePlotAction_, printPlotAction_});
    plotView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Keeps the check mark right when the user clicks a tab instead of the menu item. setChecked
    // does not emit triggered, so this does not call showPlot again.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { plotAction_->setChecked(index == 1); });
}

bool CoordinateWindow::saveAs() { return saveDocumentAs(); }
bool CoordinateWindow::querySave() { return querySaveDocument(); }
void CoordinateWindow::undoEdit() { undoDocument(); }
bool CoordinateWindow::save() { return saveDocument(); }
void CoordinateWindow::printDocument()
{
    if (tabs_->currentWidget() == plotPage_)
        printPlot();
    else
        printWholeDocument();
}

bool CoordinateWindow::sendToCalculator(bool moreFiles) { return sendCheckedDocument(moreFiles); }

void CoordinateWindow::sortAlphabetically() { sortLines(SortKind::Alphabetic); }
void CoordinateWindow::reverseOrder() { sortLines(SortKind::Reverse); }
void CoordinateWindow::sortNaturally() { sortLines(SortKind::Natural); }

// Sorts the whole text by `kind`. The editor is changed only at the end of either path, so a sort
// that does not succeed leaves the text as it was.
void CoordinateWindow::sortLines(SortKind kind)
{
    // A million lines: the editor's lines are read in blocks as the file's
    // bytes, and most come back unchanged (rewritten in the default layout,
    // most already are), so the editor keeps its own text of them instead
    // of a new one.
    const EditorLines& current = editor()->editorLines();
    SortedLineTable sorted;
    bool asFile = false;
    {
        const LineMessages messages(*this);
        EditorLineBlocks source(current);
        const bool read = SortLineBlocks(source, kind, sorted);
        // Where a line is not the file's as it stands the reading stopped
        // there, showing nothing: the file's lines are sorted instead.
        asFile = source.Failed();
        if (!read && !asFile)
            return;
    }
    if (asFile) {
        TextLines lines = fileLines();
        bool done;
        {
            const LineMessages messages(*this);
            done = SortLines(pointList, lines, kind);
        }
        if (done)
            replaceLines(lines);
        return;
    }
    EditorLines lines;
    lines.reserve(sorted.order.size() + 1);
    // The working space for one range. `texts` holds only the changed lines, while `oldLines` has
    // an entry for every line of the range and so keeps their order.
    struct NewLines {
        std::vector<std::string_view> texts;
        std::vector<const QString*> oldLines; // null where the line changed
        EditorLines lines;
        EditorLines ordered;
    };
    // The first function reads shared data but writes only to its own `part`. Only the second
    // appends to `lines`, so the result is in sorted order as long as the parts reach it in the
    // order of their ranges.
    EachRange<NewLines>(
        sorted.order.size(), 16384,
        [&](std::size_t first, std::size_t count, NewLines& part) {
            // The lines that changed are made together, then put in place.
            part.texts.clear();
            part.oldLines.clear();
            for (std::size_t k = first; k < first + count; ++k) {
                const std::uint32_t point = sorted.order[k];
                const std::string_view text = sorted.table.Line(point);
                const QString* old = &current[sorted.pointLines.LineOf(point) - 1];
                // Compares byte for character as Latin-1, without building a QString for a line
                // that has not changed.
                if (*old != QLatin1String(text.data(), static_cast<qsizetype>(text.size()))) {
                    part.texts.push_back(text);
                    old = nullptr;
                }
                part.oldLines.push_back(old);
            }
            part.lines.clear();
            AppendEditorLines(part.texts.data(), part.texts.size(), part.lines);
            auto made = part.lines.begin();
            part.ordered.clear();
            // Each null takes the next made line, so there must be as many made lines as nulls, in
            // the same order. With old lines A, null, B and one new text X, the result is A, X, B.
            // An unchanged line is a QString copy that shares its characters with the editor's.
            for (const QString* old : part.oldLines)
                part.ordered.push_back(old ? *old : std::move(*made++));
        },
        [&](NewLines& part) {
            for (QString& line : part.ordered)
                lines.push_back(std::move(line));
        });
    lines.emplace_back(); // the place after the last line break
    editor()->replaceAll(std::move(lines));
}

// True only when RebuildPointList returns 0; callers must not go on with `pointList` otherwise.
bool CoordinateWindow::rebuildPoints(PointLines* pointLines)
{
    const LineMessages messages(*this);
    return RebuildPointList(pointList, fileLines(), pointLines) == 0;
}

void CoordinateWindow::sortClosestToPoint()
{
    if (!rebuildPoints() || pointList.empty())
        return;
    TextLines idLines;
    GetPointIds(pointList, idLines);
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(idLines.size()));
    for (const std::string& id : idLines)
        ids.append(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())));
    // The user's own text order, letters' case ignored; repeated ids stay.
    // (Folded first: not every collation backend ignores case itself.)
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each key is made once and carries the id's old position, so sorting the keys is enough to
    // reorder the ids afterwards.
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(static_cast<std::size_t>(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i)
        keys.emplace_back(collator.sortKey(ids[i].toCaseFolded()), i);
    // Stable, so ids that differ only in case, such as "A1" and "a1", stay in the order of the
    // point list.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QStringList sorted;
    sorted.reserve(ids.size());
    for (const auto& key : keys)
        sorted.append(ids[key.second]);
    ids.swap(sorted);

    ClosestSortDialog& dialog = closestSortDialog(this);
    setPointEntries(*dialog.pointBox(), ids);
    if (dialog.execute() != QDialog::Accepted)
        return;
    // The chosen id goes back to Latin-1, the encoding the ids were read with above. When the sort
    // returns false the text is left alone.
    if (!SortClosestTo(pointList, dialog.pointBox()->currentText().toLatin1().toStdString()))
        return;
    // Set only once the dialog has closed and the sort is done; it covers writing the points and
    // replacing the text.
    WaitCursor wait;
    TextLines lines;
    WritePointsBack(pointList, lines);
    replaceLines(lines);
}

void CoordinateWindow::showPlot(bool show) { tabs_->setCurrentIndex(show ? 1 : 0); }

void CoordinateWindow::showText() { showPlot(false); }

void CoordinateWindow::savePlot()
{
    showPlot(true);
    // Proposes the document's own folder when its name has one, otherwise `initialDir`.
    const QString folder = hasFolder(fileName) ? QFileInfo(fileName).absolutePath() : initialDir;
    // Only the last extension is dropped: "site.v2.crd" proposes "site.v2.png".
    const QString base = QFileInfo(namePart(fileName)).completeBaseName();
    const QString preset = folder.isEmpty() ? base + QStringLiteral(".png")
                                            : QDir(folder).filePath(base + QStringLiteral(".png"));
    // A name typed without an extension is a PNG image; the dialog adds it
    // before it asks about overwriting.
    QString path = dialogs().saveFileName(this, QStringLiteral("Save Plot As"), preset,
                                          QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), QStringLiteral("png"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    QString error;
    if (!plotView_->saveTo(path, error))
        showErrorBox(this, QStringLiteral("The plot could not be saved to ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(": ") + error + QLatin1Char('.'));
}

void CoordinateWindow::printPlot()
{
    // The plot's tab comes to the front first, so the width and height compared below are those of
    // the plot as shown.
    showPlot(true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(namePart(fileName));
    // Set before the printer is chosen, so the choice starts from the plot's shape: 800 by 600
    // gives landscape, a square gives portrait.
    printer.setPageOrientation(plotView_->width() > plotView_->height() ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    if (!dialogs().choosePrinter(this, printer))
        return;
    // Both checks are needed, since the printer can be in its error state even when print returned
    // true.
    if (!plotView_->print(printer) || printer.printerState() == QPrinter::Error)
        showErrorBox(this, QStringLiteral("Printing the plot of ") + namePart(fileName) + QStringLiteral(" failed."));
}
