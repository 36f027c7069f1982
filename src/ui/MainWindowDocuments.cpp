// The main window's document windows: creating, finding and arranging them,
// and the File and Edit commands that act on them.
#include "MainWindow.h"

#include "CoordinateWindow.h"
#include "FieldWindow.h"
#include "LineEditor.h"
#include "ProjectWindow.h"
#include "TextWindow.h"
#include "UiDialogs.h"
#include "records/ProjectFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Document commands here find their target through activeDocumentWindow and do nothing when there
// is none. Creating and opening both go through openDocumentWindow, which sets up a window, adds
// it to the area, places it and makes it active; openFiles then loads the file, and newDocument
// gives a project its first text. The shared folder lastPath is handed to a window before a save
// or a close, and taken back from a successful save or from the files opened. The tools menu and
// the recent files menu mirror this state, so a change of windows or of recentFiles has to be
// followed by the matching update.
const char* const OpenFilter =
    "Tessal file (*.crd *.fld *.prj *.CRD *.FLD *.PRJ);;Coordinate file (*.crd *.CRD);;"
    "Field file (*.fld *.FLD);;Project file (*.prj *.PRJ);;Text file (*.txt *.TXT);;Any file (*)";

// The part after the last dot decides, in capitals so that case does not matter: site.fld gives
// Field, while site.crd.txt gives Text.
DocumentKind kindOfExtension(const QString& path)
{
    const QString suffix = QFileInfo(DocumentWindow::namePart(path)).suffix().toUpper();
    if (suffix == QLatin1String("CRD"))
        return DocumentKind::Coordinate;
    if (suffix == QLatin1String("FLD"))
        return DocumentKind::Field;
    if (suffix == QLatin1String("PRJ"))
        return DocumentKind::Project;
    return DocumentKind::Text;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

} // namespace

// Hands the new window to the MDI area, which owns it from then on; callers may still delete it to
// close it. Nothing is read here: `fileName` is just the name the window goes under, and loading
// is left to the caller.
DocumentWindow* MainWindow::openDocumentWindow(const QString& fileName, DocumentKind kind)
{
    DocumentWindow* child = nullptr;
    switch (kind) {
    case DocumentKind::Text: child = new TextWindow; break;
    case DocumentKind::Coordinate: child = new CoordinateWindow; break;
    case DocumentKind::Field: child = new FieldWindow; break;
    case DocumentKind::Project: child = new ProjectWindow; break;
    }
    child->fileName = fileName;
    child->initialDir = lastPath;
    child->updateCaption();
    child->applyFont(mainFont, fontColor);
    // The viewport is a widget of its own with its own events, so the filter has to be installed
    // on both to see what reaches either.
    child->editor()->installEventFilter(this);
    child->editor()->viewport()->installEventFilter(this);
    mdiArea_->addSubWindow(child);
    placeNewWindow(child);

    // The signal comes while the window is still being torn down, so the update waits for the next
    // turn of the event loop, when activeDocumentWindow no longer meets it. With `this` as
    // context, the call is dropped if the main window goes first.
    connect(child, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { updateToolsMenu(); }); });
    connect(child, &DocumentWindow::savedUnderNewName, this, &MainWindow::rememberRecentFile);
    child->show();
    // Callers count on the new window being the active one: the coordinate import fetches it with
    // activeDocumentWindow straight after newCoordinateFile.
    mdiArea_->setActiveSubWindow(child);
    updateToolsMenu();
    return child;
}

// Falls back on the activation history when the area has no current document window. The history
// lists the latest activated window last, hence the walk from the end. Null means that no document
// window is open.
DocumentWindow* MainWindow::activeDocumentWindow() const
{
    if (auto* current = qobject_cast<DocumentWindow*>(mdiArea_->currentSubWindow()))
        return current;
    const QList<QMdiSubWindow*> history = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (auto* child = qobject_cast<DocumentWindow*>(*it))
            return child;
    return nullptr;
}

// The active window comes first and the others follow from front to back, as the stacking order
// lists the topmost window last. The active one is skipped in the loop so that it is not listed
// twice.
QList<DocumentWindow*> MainWindow::documentWindows() const
{
    QList<DocumentWindow*> children;
    DocumentWindow* active = activeDocumentWindow();
    if (active)
        children.append(active);
    const QList<QMdiSubWindow*> stacking = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (auto* child = qobject_cast<DocumentWindow*>(*it); child && child != active)
            children.append(child);
    return children;
}

// Shows the tools menu of the active coordinate window in the menu bar, or none for other kinds.
// toolsMenuAction_ remembers which action was put there, so a call that changes nothing returns
// early and leaves the bar alone.
void MainWindow::updateToolsMenu()
{
    QAction* wanted = nullptr;
    if (auto* crd = qobject_cast<CoordinateWindow*>(activeDocumentWindow()))
        wanted = crd->toolsMenu()->menuAction();
    if (wanted == toolsMenuAction_)
        return;
    const QList<QAction*> barActions = menuBar()->actions();
    // The remembered action may have been deleted along with its menu, and Qt then takes it off
    // the bar by itself. Looking it up compares pointers without following them, so a stale one is
    // merely dropped.
    if (toolsMenuAction_ && barActions.contains(toolsMenuAction_))
        menuBar()->removeAction(toolsMenuAction_);
    if (wanted)
        menuBar()->addAction(wanted);
    toolsMenuAction_ = wanted;
}

void MainWindow::rebuildWindowList()
{
    // Deleting an action also removes it from the menus that show it, so the old items need no
    // separate removal.
    qDeleteAll(windowListItems_);
    windowListItems_.clear();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    windowListSeparator_->setVisible(!windows.isEmpty());
    DocumentWindow* active = activeDocumentWindow();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        QString text = window->windowTitle();
        // A doubled ampersand is shown as one; a single one would be taken for a shortcut mark.
        // This must come before the number's own mark is put in front. The first nine windows get
        // a digit as shortcut.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (number <= 9)
            text = QLatin1Char('&') + QString::number(number) + QLatin1Char(' ') + text;
        auto* item = new QAction(text, viewMenu_);
        // Windows of two files of the same name tell apart by their paths.
        if (auto* child = qobject_cast<DocumentWindow*>(window))
            item->setStatusTip(QDir::toNativeSeparators(child->fileName));
        item->setCheckable(true);
        item->setChecked(window == active);
        // The item keeps the bare window pointer, so the list has to be rebuilt after a window has
        // gone and before its items are used again.
        connect(item, &QAction::triggered, this, [this, window] {
            if (window->isMinimized())
                window->showNormal();
            mdiArea_->setActiveSubWindow(window);
        });
        viewMenu_->addAction(item);
        windowListItems_.append(item);
        ++number;
    }
}

int MainWindow::cascadeStep(const QWidget* window) const
{
    const QStyle* style = window->style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) +
           style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
}

void MainWindow::placeNewWindow(QMdiSubWindow* child)
{
    // Three quarters of the area's height (250 pixels in a small one) and
    // width, never more than the area: the whole window is in view.
    const QSize area = mdiArea_->viewport()->size();
    // An area 250 pixels high or less is filled completely, because the cap on the next statement
    // cuts 250 down to the area's height. An area of 1000 by 800 gives a window of 750 by 600.
    const int wanted = area.height() <= 250 ? 250 : static_cast<int>(area.height() * 0.75);
    const QSize size(std::min(std::max(400, static_cast<int>(area.width() * 0.75)), area.width()),
                     std::min(wanted, area.height()));

    // The first free place of a cascade from the top left, one title bar
    // apart; when every place is taken, the places are used again in turn.
    const int step = std::max(1, cascadeStep(child));
    // Counts the steps that fit both ways, plus the corner itself. With 1000 by 800, a window of
    // 750 by 600 and a step of 30, 250 / 30 = 8 and 200 / 30 = 6, so there are 7 places. The step
    // is at least 1, which keeps the division valid.
    const int places = 1 + std::max(0, std::min((area.width() - size.width()) / step,
                                                (area.height() - size.height()) / step));
    QList<QPoint> taken;
    // Minimized and maximized windows do not sit at a place of the cascade, so their positions
    // must not block one.
    for (QMdiSubWindow* other : mdiArea_->subWindowList())
        if (other != child && !other->isMinimized() && !other->isMaximized())
            taken.append(other->pos());
    int place = 0;
    while (place < places && taken.contains(QPoint(place * step, place * step)))
        ++place;
    if (place == places)
        place = static_cast<int>(taken.size()) % places;
    child->setGeometry(QRect(QPoint(place * step, place * step), size));
}

void MainWindow::cascadeWindows()
{
    // Back to front, so that the front window stays in front, at the end of
    // the cascade.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (!w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    // Noted before the loop, since restoring and raising windows may change which one is active;
    // it is activated again at the end.
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    // Two thirds of the area each: the text of every window stays readable.
    const QSize area = mdiArea_->viewport()->size();
    const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
    const int step = std::max(1, cascadeStep(windows.first()));
    // An area of 900 by 600 gives windows of 600 by 400; with a step of 30 that makes 1 + min(10,
    // 6) = 7 places, and the eighth window starts again at the top left.
    const int places = 1 + std::max(0, std::min((area.width() - size.width()) / step,
                                                (area.height() - size.height()) / step));
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        const int place = i % places;
        w->setGeometry(QRect(QPoint(place * step, place * step), size));
        w->raise();
    }
    if (active)
        mdiArea_->setActiveSubWindow(active);
}

// Divides the area among the windows that are not minimized, in the order of their creation.
// Horizontal means full-width strips one above the other, the other orientation full-height
// columns side by side.
void MainWindow::tileWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (!w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = mdiArea_->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized())
            w->showNormal();
        QRect r;
        if (orientation == Qt::Horizontal) {
            // One above the other, each the full width.
            const int top = area.height() * i / count;
            const int bottom = area.height() * (i + 1) / count;
            r = QRect(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / count;
            const int right = area.width() * (i + 1) / count;
            r = QRect(left, 0, right - left, area.height());
        }
        w->setGeometry(r);
    }
}

// Returns true when a window was closed. False covers both no window at all and a window whose
// closeAction answered something other than Free; `action` then tells the caller what that was.
bool MainWindow::closeActiveDocumentWindow(CloseAction& action)
{
    DocumentWindow* child = activeDocumentWindow();
    if (!child)
        return false;
    child->initialDir = lastPath;
    child->closeAction(action);
    if (action != CloseAction::Free)
        return false;
    // Deleted at once, not through the event loop: closeAllWindows asks for the active window
    // again right away and would otherwise meet the same one.
    delete child;
    updateToolsMenu();
    return true;
}

void MainWindow::prepareSaveDialog(DocumentWindow& child) const { child.initialDir = lastPath; }

// ---------------------------------------------------------------- commands

void MainWindow::newDocument(DocumentKind kind, const char* extension)
{
    // Counts the windows already open: with two of them, a new coordinate file is called
    // NONAME3.CRD. The name has no folder.
    const QString name = QStringLiteral("NONAME") + QString::number(mdiArea_->subWindowList().size() + 1) +
                         QLatin1String(extension);
    DocumentWindow* child = openDocumentWindow(name, kind);
    if (kind == DocumentKind::Project)
        child->setText(QString::fromLatin1(NewProjectText().c_str()));
}

void MainWindow::newProjectFile() { newDocument(DocumentKind::Project, ".PRJ"); }
void MainWindow::newFieldFile() { newDocument(DocumentKind::Field, ".FLD"); }
void MainWindow::newCoordinateFile() { newDocument(DocumentKind::Coordinate, ".CRD"); }
void MainWindow::newTextFile() { newDocument(DocumentKind::Text, ".TXT"); }

void MainWindow::openFile()
{
    const QStringList paths =
        dialogs().openFileNames(this, QStringLiteral("Open"), lastPath, QLatin1String(OpenFilter));
    if (paths.isEmpty())
        return;
    openFiles(paths);
}

void MainWindow::openFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths) {
        const bool exists = QFileInfo::exists(path);
        DocumentWindow* child = openDocumentWindow(path, kindOfExtension(path));
        // A path that does not exist still gets its window, empty and under that name, but is not
        // put on the recent files.
        if (!exists)
            continue;
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = child->loadFromFile(path, error);
        // The normal cursor is back before the error box below can appear.
        QApplication::restoreOverrideCursor();
        if (!loaded) {
            // An empty window under the name of a file that could not be
            // read would overwrite that file on the next save.
            delete child;
            updateToolsMenu();
            showErrorBox(this, QStringLiteral("Cannot open ") + path + QStringLiteral(":\n") + error);
            continue;
        }
        rememberRecentFile(path);
    }
    // The first path decides, whether or not it could be loaded. The early return for an empty
    // list is what makes first() valid here.
    lastPath = folderOf(paths.first());
}

void MainWindow::saveFile()
{
    DocumentWindow* child = activeDocumentWindow();
    if (!child)
        return;
    prepareSaveDialog(*child);
    // The folder is read after the save, because saving may have given the document a new name. A
    // save that did not go through leaves lastPath as it was.
    if (child->save())
        lastPath = folderOf(child->fileName);
}

void MainWindow::saveAllFiles()
{
    // Goes on with the next document when one is not saved, and leaves lastPath alone.
    for (DocumentWindow* child : documentWindows()) {
        prepareSaveDialog(*child);
        child->save();
    }
}

void MainWindow::saveFileAs()
{
    DocumentWindow* child = activeDocumentWindow();
    if (!child)
        return;
    prepareSaveDialog(*child);
    if (child->saveAs())
        lastPath = folderOf(child->fileName);
}

void MainWindow::closeWindow()
{
    CloseAction action = CloseAction::Free;
    closeActiveDocumentWindow(action);
}

void MainWindow::closeAllWindows()
{
    while (activeDocumentWindow()) {
        CloseAction action = CloseAction::Free;
        // A window that is not free to close ends the loop; going on would ask about the same
        // window again without end.
        if (!closeActiveDocumentWindow(action))
            break;
    }
}

void MainWindow::applyToDocument(void (DocumentWindow::*command)())
{
    if (DocumentWindow* child = activeDocumentWindow())
        (child->*command)();
}

void MainWindow::printDocument() { applyToDocument(&DocumentWindow::printDocument); }
void MainWindow::undoEdit() { applyToDocument(&DocumentWindow::undoEdit); }

// Redo and Select All go to the focused editor, unlike undo, which is a command of the document
// window.
void MainWindow::redoEdit() { applyToEditor([](LineEditor* e) { e->redo(); }); }
void MainWindow::selectAllText() { applyToEditor([](LineEditor* e) { e->selectAll(); }); }

void MainWindow::findText() { applyToDocument(&DocumentWindow::showFindBar); }
void MainWindow::findNextMatch() { applyToDocument(&DocumentWindow::findNext); }
void MainWindow::findPreviousMatch() { applyToDocument(&DocumentWindow::findPrevious); }
void MainWindow::goToLine() { applyToDocument(&DocumentWindow::goToLine); }

// ---------------------------------------------------------------- recent files

void MainWindow::rememberRecentFile(const QString& path)
{
    // Made absolute so that a relative and a full spelling of one file count as the same entry,
    // and so that the entry does not depend on the current folder later on.
    const QString full = QFileInfo(path).absoluteFilePath();
#if defined(Q_OS_WIN)
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    recentFiles.erase(std::remove_if(recentFiles.begin(), recentFiles.end(),
                                     [&](const QString& known) { return known.compare(full, sensitivity) == 0; }),
                      recentFiles.end());
    // The older entry was removed first, so a file opened again moves to the top instead of
    // appearing twice. The list runs from newest to oldest, and trimming drops the oldest.
    recentFiles.prepend(full);
    while (recentFiles.size() > MaxRecentFiles)
        recentFiles.removeLast();
    rebuildRecentFilesMenu();
}

void MainWindow::rebuildRecentFilesMenu()
{
    while (recentFiles.size() > MaxRecentFiles)
        recentFiles.removeLast();
    // Clearing deletes the actions the menu owns, which are the file items made below.
    // clearRecentFilesAction_ is added again afterwards, so it must belong to something other than
    // this menu.
    recentFilesMenu_->clear();
    const QFontMetrics metrics(recentFilesMenu_->font());
    int number = 1;
    for (const QString& path : recentFiles) {
        // Shortened in the middle, which keeps the start of the path and the file name in view; at
        // a font height of 16 the limit is 480 pixels. Ampersands are doubled afterwards so that
        // the cut cannot split a pair.
        QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 30 * metrics.height());
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = QLatin1Char('&') + QString::number(number++) + QLatin1Char(' ') + shown;
        auto* item = new QAction(text, recentFilesMenu_);
        item->setObjectName(QStringLiteral("recentFileAction"));
        item->setData(path);
        item->setStatusTip(QDir::toNativeSeparators(path));
        // The path is captured by value, because openRecentFile may remove the entry from
        // recentFiles while still using it.
        connect(item, &QAction::triggered, this, [this, path] { openRecentFile(path); });
        recentFilesMenu_->addAction(item);
    }
    recentFilesMenu_->addSeparator();
    recentFilesMenu_->addAction(clearRecentFilesAction_);
    recentFilesMenu_->menuAction()->setEnabled(!recentFiles.isEmpty());
}

void MainWindow::openRecentFile(const QString& path)
{
    // Checked here because openFiles would show an empty window under the name of a missing file.
    if (!QFileInfo::exists(path)) {
        recentFiles.removeAll(path);
        rebuildRecentFilesMenu();
        showErrorBox(this, QStringLiteral("The file ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(" no longer exists; it may have been moved, renamed or deleted. "
                                              "It is taken off the recent files: open it with File > Open."));
        return;
    }
    openFiles({path});
}

void MainWindow::clearRecentFiles()
{
    recentFiles.clear();
    rebuildRecentFilesMenu();
}

// An editor that has the focus takes precedence, even if it is not the active document's;
// otherwise the active document's editor is used. With neither, nothing happens.
void MainWindow::applyToEditor(void (*action)(LineEditor*))
{
    auto* editor = qobject_cast<LineEditor*>(QApplication::focusWidget());
    if (!editor)
        if (DocumentWindow* child = activeDocumentWindow())
            editor = child->editor();
    if (editor)
        action(editor);
}
