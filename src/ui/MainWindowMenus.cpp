// The main window's menus, tool bar and commands: every action with its
// caption, hint and shortcut, and the menus and buttons that carry them.
#include "MainWindow.h"

#include "LineEditor.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// A hint in the short-and-long form: the short part on the button, the long
// part in the status bar.
void setHint(QAction* action, const QString& shortHint, const QString& longHint)
{
    // Qt shows an action's tool tip on its tool bar button and its status tip in the status bar
    // while the pointer rests on the item. createToolBar() reads both back from the Transfer
    // actions to label its own buttons.
    action->setToolTip(shortHint);
    action->setStatusTip(longHint);
}

// The desktop's own keys for a command; `fallback` where it has none (Save
// As on Windows).
void setStandardShortcut(QAction* action, QKeySequence::StandardKey key, const QKeySequence& fallback = {})
{
    // A desktop can bind several keys to one command, and all of them are taken: Close on Windows
    // gives both Ctrl+F4 and Ctrl+W. The fallback joins only an empty list, so it cannot displace
    // a key of the desktop.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty() && !fallback.isEmpty())
        keys.append(fallback);
    // setShortcuts() replaces whatever keys the action had. An empty list, from a command with
    // neither a desktop key nor a fallback, leaves the action without a shortcut.
    action->setShortcuts(keys);
}

} // namespace

// Creates the actions that createMenus() and createToolBar() place afterwards, so it has to run
// before both: they add the member pointers filled in here. The window is the parent of each
// action and deletes it with itself. An "&" in a caption marks the letter that picks the item in
// its open menu, so a new caption needs a letter its neighbours do not use.
void MainWindow::createActions()
{
    // `member` is a reference to the window's own pointer, so the call fills that pointer as well
    // as building the action. The handler takes no arguments, and connect() drops the checked flag
    // that triggered() carries. Actions that need an argument or a lambda do not fit this form and
    // are built by hand below.
    auto make = [this](QAction*& member, const char* name, const QString& caption, const QString& hint,
                       void (MainWindow::*handler)()) {
        member = new QAction(caption, this);
        // The object name is what findChild() and style sheets go by, and createToolBar() derives
        // the names of the Transfer buttons from it. Changing a name here changes those too.
        member->setObjectName(QLatin1String(name));
        // An empty hint leaves the status tip unset. Callers pass one either because setHint()
        // follows and sets both parts, or because the item has no hint, as with Undo.
        if (!hint.isEmpty())
            member->setStatusTip(hint);
        connect(member, &QAction::triggered, this, handler);
    };
    // The style's standard icons stand in where the desktop's icon theme lacks the named icon,
    // which is usual outside Linux desktops.
    QStyle* st = style();

    // This runs the same handler as the Text File item of File > New File, but sits on the tool
    // bar and in no menu made by createMenus(). A shortcut works only while its action belongs to
    // a widget, so taking the button off the tool bar would also take Ctrl+N away.
    make(newAction_, "newAction", QStringLiteral("&New"), QString(), &MainWindow::newTextFile);
    setHint(newAction_, QStringLiteral("New"), QStringLiteral("Create a new file"));
    newAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newAction_->setIcon(QIcon::fromTheme(QStringLiteral("document-new"), st->standardIcon(QStyle::SP_FileIcon)));

    // These four go into the New File submenu, one for each kind of document. They carry no
    // shortcut, since Ctrl+N belongs to the tool bar's New.
    make(newProjectFileAction_, "newProjectFileAction", QStringLiteral("&Project File"),
         QStringLiteral("Create project file"), &MainWindow::newProjectFile);
    make(newFieldFileAction_, "newFieldFileAction", QStringLiteral("&Field File"), QStringLiteral("Create field file"),
         &MainWindow::newFieldFile);
    make(newCoordinateFileAction_, "newCoordinateFileAction", QStringLiteral("&Coordinate File"),
         QStringLiteral("Create coordinate file"), &MainWindow::newCoordinateFile);
    make(newTextFileAction_, "newTextFileAction", QStringLiteral("&Text File"), QStringLiteral("Create text file"),
         &MainWindow::newTextFile);

    make(openAction_, "openAction", QStringLiteral("&Open..."), QString(), &MainWindow::openFile);
    setHint(openAction_, QStringLiteral("Open"), QStringLiteral("Open a file"));
    // No fallback is passed here: Open has a key on the desktops Qt knows, and should one lack it,
    // the item would simply show none.
    setStandardShortcut(openAction_, QKeySequence::Open);
    openAction_->setIcon(
        QIcon::fromTheme(QStringLiteral("document-open"), st->standardIcon(QStyle::SP_DialogOpenButton)));

    make(saveAction_, "saveAction", QStringLiteral("&Save"), QStringLiteral("Save active file"), &MainWindow::saveFile);
    make(saveAllAction_, "saveAllAction", QStringLiteral("Save &All"), QStringLiteral("Save all files"),
         &MainWindow::saveAllFiles);
    make(saveAsAction_, "saveAsAction", QStringLiteral("Save As..."), QStringLiteral("Save active file as..."),
         &MainWindow::saveFileAs);
    setStandardShortcut(saveAction_, QKeySequence::Save);
    // The third argument counts only where the desktop has no Save As key: there the list comes
    // back empty and Ctrl+Shift+S is appended. Elsewhere the list already has an entry and the
    // argument is ignored.
    setStandardShortcut(saveAsAction_, QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    make(closeWindowAction_, "closeWindowAction", QStringLiteral("&Close"), QStringLiteral("Close active window"),
         &MainWindow::closeWindow);
    setStandardShortcut(closeWindowAction_, QKeySequence::Close);
    make(closeAllAction_, "closeAllAction", QStringLiteral("Close All"), QStringLiteral("Close all windows"),
         &MainWindow::closeAllWindows);
    make(clearRecentFilesAction_, "clearRecentFilesAction", QStringLiteral("&Clear List"),
         QStringLiteral("Forget the recently used files"), &MainWindow::clearRecentFiles);
    make(importCoordinateFileAction_, "importCoordinateFileAction", QStringLiteral("&Coord File"),
         QStringLiteral("Import coodinate file"), &MainWindow::importCoordinateFile);
    make(exportCoordinateFileAction_, "exportCoordinateFileAction", QStringLiteral("&Coord File"),
         QStringLiteral("Export coordinate file"), &MainWindow::exportCoordinateFile);
    // The same two handlers exist with and without GDAL: in a build without it they show a box
    // saying so. The actions can therefore be made without asking the build switch, and exactly
    // one of the two definitions has to be linked.
    make(importExchangeFileAction_, "importExchangeFileAction", QStringLiteral("CAD or &GIS file..."),
         QStringLiteral("Import the points of a DXF, GeoPackage, Shapefile, GeoJSON, KML or CSV file"),
         &MainWindow::importExchangeFile);
    // Import and export share this caption, as do the two Coord File items. The submenu tells them
    // apart for the user, and the object name does so in code.
    make(exportExchangeFileAction_, "exportExchangeFileAction", QStringLiteral("CAD or &GIS file..."),
         QStringLiteral("Export the points to a DXF, GeoPackage, Shapefile, GeoJSON, KML or CSV file"),
         &MainWindow::exportExchangeFile);
    make(exportLsa2dAction_, "exportLsa2dAction", QStringLiteral("CMM LSA (2D)"), QString(),
         &MainWindow::exportLeastSquares2d);
    make(exportLs3dAction_, "exportLs3dAction", QStringLiteral("CMM LS3 (3D)"), QString(),
         &MainWindow::exportLeastSquares3d);
    make(printAction_, "printAction", QStringLiteral("&Print..."), QStringLiteral("Print active window"),
         &MainWindow::printDocument);
    setStandardShortcut(printAction_, QKeySequence::Print);
    make(exitAction_, "exitAction", QStringLiteral("E&xit"), QString(), &MainWindow::exitProgram);
    setHint(exitAction_, QStringLiteral("Exit"), QStringLiteral("Exit application"));
    // A desktop without a quit key leaves Exit without a shortcut, as no fallback is given.
    setStandardShortcut(exitAction_, QKeySequence::Quit);

    // A second action for the same handler, so that the button can have its own caption, hint and
    // icon. It gets no shortcut on purpose of uniqueness: Qt treats a key held by two actions of
    // one window as ambiguous and triggers neither, so Save's keys must stay on the menu item
    // alone.
    make(toolBarSaveAction_, "toolBarSaveAction", QStringLiteral("Save"), QString(), &MainWindow::saveFile);
    setHint(toolBarSaveAction_, QStringLiteral("Save"), QStringLiteral("Save current file"));
    toolBarSaveAction_->setIcon(
        QIcon::fromTheme(QStringLiteral("document-save"), st->standardIcon(QStyle::SP_DialogSaveButton)));
    make(toolBarPrintAction_, "toolBarPrintAction", QStringLiteral("Print"), QString(), &MainWindow::printDocument);
    setHint(toolBarPrintAction_, QStringLiteral("Print contents of active window"),
            QStringLiteral("Print contents of active window"));
    // There is no standard icon to fall back on. If the theme lacks this one the icon is null, and
    // a tool button without an icon shows its text, "Print".
    toolBarPrintAction_->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));

    // Undo has Ctrl+Z fixed, while Redo takes the desktop's keys, which differ more from one
    // desktop to another.
    make(undoAction_, "undoAction", QStringLiteral("&Undo"), QString(), &MainWindow::undoEdit);
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    make(redoAction_, "redoAction", QStringLiteral("&Redo"), QStringLiteral("Redo what was undone"),
         &MainWindow::redoEdit);
    setStandardShortcut(redoAction_, QKeySequence::Redo);
    make(selectAllAction_, "selectAllAction", QStringLiteral("Select &All"), QStringLiteral("Select the whole text"),
         &MainWindow::selectAllText);
    setStandardShortcut(selectAllAction_, QKeySequence::SelectAll);
    make(findAction_, "findAction", QStringLiteral("&Find..."), QStringLiteral("Find text in the active window"),
         &MainWindow::findText);
    setStandardShortcut(findAction_, QKeySequence::Find);
    // F3 alone: some desktops also give Find Next Ctrl+G, which is Go to Line here.
    make(findNextAction_, "findNextAction", QStringLiteral("Find &Next"), QStringLiteral("Find the next match"),
         &MainWindow::findNextMatch);
    // setShortcut() sets exactly one key, where setStandardShortcut() would bring in the desktop's
    // whole list.
    findNextAction_->setShortcut(QKeySequence(Qt::Key_F3));
    make(findPreviousAction_, "findPreviousAction", QStringLiteral("Find Pre&vious"),
         QStringLiteral("Find the previous match"), &MainWindow::findPreviousMatch);
    findPreviousAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    make(goToLineAction_, "goToLineAction", QStringLiteral("&Go to Line..."),
         QStringLiteral("Put the caret on a line given by its number"), &MainWindow::goToLine);
    // Two actions of one window holding the same key make it ambiguous, and neither would run.
    // Before giving another action Ctrl+G, or a standard key that may include it, this one has to
    // change.
    goToLineAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));

    // Cut, Copy and Paste are built by hand because their handlers are lambdas and not member
    // functions of the window. Each passes applyToEditor() a small function that is called with a
    // LineEditor, so the choice of the editor stays in one place.
    cutAction_ = new QAction(QStringLiteral("Cu&t"), this);
    cutAction_->setObjectName(QStringLiteral("cutAction"));
    cutAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    setHint(cutAction_, QStringLiteral("Cut"), QStringLiteral("Cuts the selection and puts it on the Clipboard"));
    cutAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-cut")));
    connect(cutAction_, &QAction::triggered, this, [this] { applyToEditor([](LineEditor* e) { e->cut(); }); });
    copyAction_ = new QAction(QStringLiteral("&Copy"), this);
    copyAction_->setObjectName(QStringLiteral("copyAction"));
    copyAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    setHint(copyAction_, QStringLiteral("Copy"), QStringLiteral("Copies the selection and puts it on the Clipboard"));
    copyAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    connect(copyAction_, &QAction::triggered, this, [this] { applyToEditor([](LineEditor* e) { e->copy(); }); });
    pasteAction_ = new QAction(QStringLiteral("&Paste"), this);
    pasteAction_->setObjectName(QStringLiteral("pasteAction"));
    pasteAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    setHint(pasteAction_, QStringLiteral("Paste"), QStringLiteral("Inserts Clipboard contents"));
    pasteAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste")));
    connect(pasteAction_, &QAction::triggered, this, [this] { applyToEditor([](LineEditor* e) { e->paste(); }); });

    // The short hint becomes the tool tip of the tool bar's button as well: createToolBar() copies
    // it once, so it has to be set by then.
    make(sendAction_, "sendAction", QStringLiteral("&Send"), QString(), &MainWindow::sendFile);
    setHint(sendAction_, QStringLiteral("Send active file to HP48"), QStringLiteral("Send active file to HP48"));
    make(sendAllAction_, "sendAllAction", QStringLiteral("Send &All"), QString(), &MainWindow::sendAllFiles);
    setHint(sendAllAction_, QStringLiteral("Send all open files to HP48"),
            QStringLiteral("Send all open files to HP48"));
    make(receiveAction_, "receiveAction", QStringLiteral("&Receive"), QString(), &MainWindow::receiveFiles);
    setHint(receiveAction_, QStringLiteral("Receive file(s) from HP48"), QStringLiteral("Receive file(s) from HP48"));
    make(installAction_, "installAction", QStringLiteral("&Install Tessal48..."),
         QStringLiteral("Install Tessal48 to HP48"), &MainWindow::installCalculatorProgram);

    // One text serves all the COM items. scanPorts() gives the same words to the device items it
    // adds, so a change here belongs there too.
    const QString portHint = QStringLiteral("Set serial COM port for communication with HP48");
    // Ports count from 1 and the array from 0, so COM1 is stored at index 0 and COM4 at index 3.
    // The array must hold at least four items: scanPorts() and checkSelectedPort() use
    // comAction(1) to comAction(4) without testing for null.
    for (int n = 1; n <= static_cast<int>(comActions_.size()); ++n) {
        const QString name = QStringLiteral("COM") + QString::number(n);
        auto* item = new QAction(name, this);
        // The number goes into the name, so n = 2 gives "com2Action".
        item->setObjectName(QStringLiteral("com%1Action").arg(n));
        item->setStatusTip(portHint);
        item->setCheckable(true);
        // The items start greyed and stay so until scanPorts() has looked at the ports and enabled
        // those that can be used. selectPort() refuses a disabled one.
        item->setEnabled(false);
        // `n` is captured by value, since the loop variable is gone when the item is clicked. The
        // items are in no action group: a click toggles the clicked one, and checkSelectedPort()
        // then sets the ticks of them all from the stored choice.
        connect(item, &QAction::triggered, this, [this, n] { selectPort(n); });
        comActions_[static_cast<std::size_t>(n - 1)] = item;
    }
    // Not checkable: a device chosen this way shows its tick on the item that scanPorts() makes
    // for it, or on its COM item.
    make(otherDeviceAction_, "otherDeviceAction", QStringLiteral("Other device..."),
         QStringLiteral("Use a serial device by its path"), &MainWindow::chooseOtherDevice);
    make(rescanPortsAction_, "rescanPortsAction", QStringLiteral("Rescan ports"),
         QStringLiteral("Look for serial ports again (after plugging in an adapter)"), &MainWindow::rescanPorts);
    make(automaticPortAction_, "automaticPortAction", QStringLiteral("&Automatic (find the calculator)"),
         QStringLiteral("Look for the calculator on every free serial port at each transfer"),
         &MainWindow::selectAutomaticPort);
    // Clicking it while ticked would clear the tick; selectAutomaticPort() ends by setting it
    // again.
    automaticPortAction_->setCheckable(true);
    make(checkConnectionAction_, "checkConnectionAction", QStringLiteral("C&heck connection..."),
         QStringLiteral("Find out whether the calculator answers, on which port, and if not, why"),
         &MainWindow::checkConnection);

    make(fontAction_, "fontAction", QStringLiteral("&Font..."), QStringLiteral("Set font for all windows"),
         &MainWindow::chooseWindowFont);

    // The window commands are connected through lambdas, since tileWindows() needs the orientation
    // as an argument. The same actions serve the View menu and the tool bar.
    cascadeAction_ = new QAction(QStringLiteral("&Cascade"), this);
    cascadeAction_->setObjectName(QStringLiteral("cascadeAction"));
    setHint(cascadeAction_, QStringLiteral("Cascade"), QStringLiteral("Cascade"));
    connect(cascadeAction_, &QAction::triggered, this, [this] { cascadeWindows(); });
    tileHorizontallyAction_ = new QAction(QStringLiteral("Tile &Horizontally"), this);
    tileHorizontallyAction_->setObjectName(QStringLiteral("tileHorizontallyAction"));
    setHint(tileHorizontallyAction_, QStringLiteral("Tile Horizontally"), QStringLiteral("Tile Horizontally"));
    connect(tileHorizontallyAction_, &QAction::triggered, this, [this] { tileWindows(Qt::Horizontal); });
    tileVerticallyAction_ = new QAction(QStringLiteral("Tile &Vertically"), this);
    tileVerticallyAction_->setObjectName(QStringLiteral("tileVerticallyAction"));
    setHint(tileVerticallyAction_, QStringLiteral("Tile Vertically"), QStringLiteral("Tile Vertically"));
    connect(tileVerticallyAction_, &QAction::triggered, this, [this] { tileWindows(Qt::Vertical); });
    minimizeAllAction_ = new QAction(QStringLiteral("&Minimize All"), this);
    minimizeAllAction_->setObjectName(QStringLiteral("minimizeAllAction"));
    setHint(minimizeAllAction_, QStringLiteral("Minimize All"), QStringLiteral("Minimize All"));
    // subWindowList() returns a list of its own, so the loop does not depend on the area's order
    // of windows while they are being minimized.
    connect(minimizeAllAction_, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : mdiArea_->subWindowList())
            w->showMinimized();
    });

    make(manualAction_, "manualAction", QStringLiteral("&Manual"), QString(), &MainWindow::showManual);
    make(tutorialAction_, "tutorialAction", QStringLiteral("&Tutorial"), QString(), &MainWindow::showTutorial);
    make(keyCommandsAction_, "keyCommandsAction", QStringLiteral("T48 Key Commands"), QString(),
         &MainWindow::showKeyCommands);
    make(aboutAction_, "aboutAction", QStringLiteral("&About..."), QString(), &MainWindow::showAbout);
}

// Builds the menu bar from the actions, so createActions() must have run. An item's place is given
// by the order of the calls. Two separators are kept in members because items are added next to
// them later, and scanPorts() needs portMenu_ and portSeparator_ to exist before its first run.
void MainWindow::createMenus()
{
    QMenuBar* bar = menuBar();
    // Takes the menu that addMenu() has just made, which its parent already owns, names it and
    // hands it back for the member. The hint goes on menuAction(), the entry that opens the menu,
    // because that is the item the pointer rests on.
    auto menu = [](QMenu* m, const char* name, const QString& hint) {
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setStatusTip(hint);
        return m;
    };

    fileMenu_ = menu(bar->addMenu(QStringLiteral("&File")), "fileMenu", QStringLiteral("File related commands"));
    newFileMenu_ =
        menu(fileMenu_->addMenu(QStringLiteral("&New File")), "newFileMenu", QStringLiteral("Create new file"));
    newFileMenu_->addAction(newProjectFileAction_);
    newFileMenu_->addAction(newFieldFileAction_);
    newFileMenu_->addAction(newCoordinateFileAction_);
    newFileMenu_->addAction(newTextFileAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(openAction_);
    recentFilesMenu_ = menu(fileMenu_->addMenu(QStringLiteral("Open &Recent")), "recentFilesMenu",
                            QStringLiteral("Open a file used recently"));
    // The submenu starts out empty and gets no addAction() calls here, unlike its neighbours. It
    // is filled by this call, which comes after recentFilesMenu_ has been set.
    rebuildRecentFilesMenu();
    fileMenu_->addSeparator();
    fileMenu_->addAction(saveAction_);
    fileMenu_->addAction(saveAllAction_);
    fileMenu_->addAction(saveAsAction_);
    fileMenu_->addAction(closeWindowAction_);
    fileMenu_->addAction(closeAllAction_);
    fileMenu_->addSeparator();
    importMenu_ = menu(fileMenu_->addMenu(QStringLiteral("&Import")), "importMenu", QStringLiteral("Import file"));
    importMenu_->addAction(importCoordinateFileAction_);
    importMenu_->addAction(importExchangeFileAction_);
    exportMenu_ = menu(fileMenu_->addMenu(QStringLiteral("&Export")), "exportMenu", QStringLiteral("Export file"));
    exportMenu_->addAction(exportCoordinateFileAction_);
    exportMenu_->addAction(exportExchangeFileAction_);
    // The two field file exports sit one level deeper, in a submenu of Export. An empty hint shows
    // nothing in the status bar.
    exportFieldFileMenu_ = menu(exportMenu_->addMenu(QStringLiteral("&Field File")), "exportFieldFileMenu", QString());
    exportFieldFileMenu_->addAction(exportLsa2dAction_);
    exportFieldFileMenu_->addAction(exportLs3dAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(printAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);

    editMenu_ = menu(bar->addMenu(QStringLiteral("&Edit")), "editMenu", QStringLiteral("Edit commands"));
    editMenu_->addAction(undoAction_);
    editMenu_->addAction(redoAction_);
    editMenu_->addSeparator();
    editMenu_->addAction(cutAction_);
    editMenu_->addAction(copyAction_);
    editMenu_->addAction(pasteAction_);
    editMenu_->addAction(selectAllAction_);
    editMenu_->addSeparator();
    editMenu_->addAction(findAction_);
    editMenu_->addAction(findNextAction_);
    editMenu_->addAction(findPreviousAction_);
    editMenu_->addAction(goToLineAction_);

    transferMenu_ = menu(bar->addMenu(QStringLiteral("&Transfer")), "transferMenu", QString());
    transferMenu_->addAction(sendAction_);
    transferMenu_->addAction(sendAllAction_);
    transferMenu_->addAction(receiveAction_);
    transferMenu_->addAction(installAction_);
    portMenu_ = menu(transferMenu_->addMenu(QStringLiteral("&COM Port")), "portMenu",
                    QStringLiteral("Set serial COM port for communication with HP48"));
    // A greyed port's tooltip says why it cannot be used.
    portMenu_->setToolTipsVisible(true);
    // The automatic port stands apart at the top, before the single ports.
    portMenu_->addAction(automaticPortAction_);
    portMenu_->addSeparator();
    for (QAction* item : comActions_)
        portMenu_->addAction(item);
    // Kept as the anchor for the other serial devices: scanPorts() inserts each one before this
    // separator, so they follow COM4 in the order the scan lists them, and Other device stays
    // below.
    portSeparator_ = portMenu_->addSeparator();
    portMenu_->addAction(otherDeviceAction_);
    portMenu_->addAction(rescanPortsAction_);
    transferMenu_->addAction(checkConnectionAction_);

    viewMenu_ = menu(bar->addMenu(QStringLiteral("&View")), "viewMenu", QStringLiteral("Window related commands"));
    viewMenu_->addAction(fontAction_);
    viewMenu_->addAction(cascadeAction_);
    viewMenu_->addAction(tileHorizontallyAction_);
    viewMenu_->addAction(tileVerticallyAction_);
    viewMenu_->addAction(minimizeAllAction_);
    // This separator is the last entry made here. The member marks where the fixed commands end.
    windowListSeparator_ = viewMenu_->addSeparator();
    // Connecting to aboutToShow brings the list up to date at each opening, so code that opens,
    // closes or renames a window need not touch the menu.
    connect(viewMenu_, &QMenu::aboutToShow, this, &MainWindow::rebuildWindowList);

    helpMenu_ = menu(bar->addMenu(QStringLiteral("&Help")), "helpMenu", QStringLiteral("Help topics"));
    helpMenu_->addAction(manualAction_);
    helpMenu_->addAction(tutorialAction_);
    helpMenu_->addAction(keyCommandsAction_);
    helpMenu_->addAction(aboutAction_);
}

// Fills the tool bar, mostly with the menus' own actions, so that enabling or disabling one shows
// in both places. Save, Print and the three Transfer buttons have actions of their own instead.
void MainWindow::createToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Tool bar"));
    // QMainWindow::saveState() and restoreState() recognise a tool bar by its object name.
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(false);
    toolBar_->addAction(newAction_);
    toolBar_->addAction(openAction_);
    toolBar_->addAction(toolBarSaveAction_);
    toolBar_->addAction(toolBarPrintAction_);
    toolBar_->addSeparator();
    toolBar_->addAction(cutAction_);
    toolBar_->addAction(copyAction_);
    toolBar_->addAction(pasteAction_);
    toolBar_->addSeparator();
    toolBar_->addAction(cascadeAction_);
    toolBar_->addAction(tileHorizontallyAction_);
    toolBar_->addAction(tileVerticallyAction_);
    toolBar_->addSeparator();
    // Text buttons with the Transfer menu's commands.
    for (QAction* transfer : {sendAction_, sendAllAction_, receiveAction_}) {
        // text() returns a copy, so removing the "&" leaves the menu's caption as it was: "Send
        // &All" becomes "Send All" on the button. With no icon set, the button shows this text.
        auto* button = new QAction(transfer->text().remove(QLatin1Char('&')), this);
        button->setObjectName(transfer->objectName() + QStringLiteral("Button"));
        // The hints are copied once. A later change to the menu action's hints does not reach the
        // button.
        setHint(button, transfer->toolTip(), transfer->statusTip());
        // The button triggers the menu action and not the handler, so both ways in run through one
        // connection.
        connect(button, &QAction::triggered, transfer, &QAction::trigger);
        toolBar_->addAction(button);
        // The tool bar makes a widget for the action when it is added, so it can be looked up only
        // after addAction(). For Send both end up named "sendActionButton".
        if (auto* widget = toolBar_->widgetForAction(button))
            widget->setObjectName(button->objectName());
    }
}
