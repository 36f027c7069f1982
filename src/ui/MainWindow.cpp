#include "MainWindow.h"

#include "AppIcon.h"
#include "CoordinateWindow.h"
#include "FieldWindow.h"
#include "LineEditor.h"
#include "ProjectWindow.h"
#include "Settings.h"
#include "TextWindow.h"
#include "UiDialogs.h"
#include "AboutDialog.h"
#include "coords/ValueTypes.h"
#include "records/ProjectFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

const char* const OpenFilter =
    "Tessal file (*.crd *.fld *.prj *.CRD *.FLD *.PRJ);;Coordinate file (*.crd *.CRD);;"
    "Field file (*.fld *.FLD);;Project file (*.prj *.PRJ);;Text file (*.txt *.TXT);;Any file (*)";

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

// A hint in the short-and-long form: the short part on the button, the long
// part in the status bar.
void setHint(QAction* action, const QString& shortHint, const QString& longHint)
{
    action->setToolTip(shortHint);
    action->setStatusTip(longHint);
}

QList<QUrl> localFileUrls(const QMimeData* data)
{
    QList<QUrl> urls;
    if (!data || !data->hasUrls())
        return urls;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            urls.append(url);
    return urls;
}

} // namespace

QString defaultInstallPath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(programDir + QStringLiteral("/Tessal.html")))
        return programDir;
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/tessal-tc"));
    if (QFileInfo(shared).isDir())
        return shared;
    return programDir;
}

MainWindow::MainWindow(PortScanner scanner, QWidget* parent) : QMainWindow(parent), scanner_(std::move(scanner))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(appIcon());
    setAcceptDrops(true);

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(palette().brush(QPalette::Dark));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { updateToolsMenu(); });

    statusBar()->setObjectName(QStringLiteral("statusBar"));

    createActions();
    createMenus();
    createToolBar();

    installPath = defaultInstallPath();
    lastPath.clear();
    portNumber = 0;
    readSettings();

    setWindowTitle(QStringLiteral("Tessal T&C"));

    scanPorts();

    ValueTypes::HAngle::SetDefaultUnit(ValueTypes::DMS);
    ValueTypes::HAngle::SetPrecision(4);

    aboutDialog_ = new AboutDialog(this);
    createTransferDialogs();
}

MainWindow::~MainWindow()
{
    // The base class destroys the document windows after this object has
    // stopped being a MainWindow: their signals must no longer reach it.
    disconnect(mdiArea_, nullptr, this, nullptr);
    for (QMdiSubWindow* window : mdiArea_->subWindowList())
        disconnect(window, nullptr, this, nullptr);
}

// ---------------------------------------------------------------- building

void MainWindow::createActions()
{
    auto make = [this](QAction*& member, const char* name, const QString& caption, const QString& hint,
                       void (MainWindow::*handler)()) {
        member = new QAction(caption, this);
        member->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            member->setStatusTip(hint);
        connect(member, &QAction::triggered, this, handler);
    };
    QStyle* st = style();

    make(newAction_, "newAction", QStringLiteral("&New"), QString(), &MainWindow::newTextFile);
    setHint(newAction_, QStringLiteral("New"), QStringLiteral("Create a new file"));
    newAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newAction_->setIcon(QIcon::fromTheme(QStringLiteral("document-new"), st->standardIcon(QStyle::SP_FileIcon)));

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
    openAction_->setIcon(
        QIcon::fromTheme(QStringLiteral("document-open"), st->standardIcon(QStyle::SP_DialogOpenButton)));

    make(saveAction_, "saveAction", QStringLiteral("&Save"), QStringLiteral("Save active file"), &MainWindow::saveFile);
    make(saveAllAction_, "saveAllAction", QStringLiteral("Save &All"), QStringLiteral("Save all files"),
         &MainWindow::saveAllFiles);
    make(saveAsAction_, "saveAsAction", QStringLiteral("Save As..."), QStringLiteral("Save active file as..."),
         &MainWindow::saveFileAs);
    make(closeWindowAction_, "closeWindowAction", QStringLiteral("&Close"), QStringLiteral("Close active window"),
         &MainWindow::closeWindow);
    make(closeAllAction_, "closeAllAction", QStringLiteral("Close All"), QStringLiteral("Close all windows"),
         &MainWindow::closeAllWindows);
    make(importCoordinateFileAction_, "importCoordinateFileAction", QStringLiteral("&Coord File"),
         QStringLiteral("Import coodinate file"), &MainWindow::importCoordinateFile);
    make(exportCoordinateFileAction_, "exportCoordinateFileAction", QStringLiteral("&Coord File"),
         QStringLiteral("Export coordinate file"), &MainWindow::exportCoordinateFile);
    make(exportLsa2dAction_, "exportLsa2dAction", QStringLiteral("CMM LSA (2D)"), QString(),
         &MainWindow::exportLeastSquares2d);
    make(exportLs3dAction_, "exportLs3dAction", QStringLiteral("CMM LS3 (3D)"), QString(),
         &MainWindow::exportLeastSquares3d);
    make(printAction_, "printAction", QStringLiteral("&Print..."), QStringLiteral("Print active window"),
         &MainWindow::printDocument);
    make(exitAction_, "exitAction", QStringLiteral("E&xit"), QString(), &MainWindow::exitProgram);
    setHint(exitAction_, QStringLiteral("Exit"), QStringLiteral("Exit application"));

    make(toolBarSaveAction_, "toolBarSaveAction", QStringLiteral("Save"), QString(), &MainWindow::saveFile);
    setHint(toolBarSaveAction_, QStringLiteral("Save"), QStringLiteral("Save current file"));
    toolBarSaveAction_->setIcon(
        QIcon::fromTheme(QStringLiteral("document-save"), st->standardIcon(QStyle::SP_DialogSaveButton)));
    make(toolBarPrintAction_, "toolBarPrintAction", QStringLiteral("Print"), QString(), &MainWindow::printDocument);
    setHint(toolBarPrintAction_, QStringLiteral("Print contents of active window"),
            QStringLiteral("Print contents of active window"));
    toolBarPrintAction_->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));

    make(undoAction_, "undoAction", QStringLiteral("&Undo"), QString(), &MainWindow::undoEdit);
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));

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

    make(sendAction_, "sendAction", QStringLiteral("&Send"), QString(), &MainWindow::sendFile);
    setHint(sendAction_, QStringLiteral("Send active file to HP48"), QStringLiteral("Send active file to HP48"));
    make(sendAllAction_, "sendAllAction", QStringLiteral("Send &All"), QString(), &MainWindow::sendAllFiles);
    setHint(sendAllAction_, QStringLiteral("Send all open files to HP48"),
            QStringLiteral("Send all open files to HP48"));
    make(receiveAction_, "receiveAction", QStringLiteral("&Receive"), QString(), &MainWindow::receiveFiles);
    setHint(receiveAction_, QStringLiteral("Receive file(s) from HP48"), QStringLiteral("Receive file(s) from HP48"));
    make(installAction_, "installAction", QStringLiteral("&Install Tessal48..."),
         QStringLiteral("Install Tessal48 to HP48"), &MainWindow::installCalculatorProgram);

    const QString portHint = QStringLiteral("Set serial COM port for communication with HP48");
    make(com1Action_, "com1Action", QStringLiteral("COM1"), portHint, &MainWindow::selectCom1);
    make(com2Action_, "com2Action", QStringLiteral("COM2"), portHint, &MainWindow::selectCom2);
    make(com3Action_, "com3Action", QStringLiteral("COM3"), portHint, &MainWindow::selectCom3);
    make(com4Action_, "com4Action", QStringLiteral("COM4"), portHint, &MainWindow::selectCom4);
    for (QAction* item : {com1Action_, com2Action_, com3Action_, com4Action_}) {
        item->setCheckable(true);
        item->setEnabled(false);
    }
    make(otherDeviceAction_, "otherDeviceAction", QStringLiteral("Other device..."),
         QStringLiteral("Use a serial device by its path"), &MainWindow::chooseOtherDevice);
    make(rescanPortsAction_, "rescanPortsAction", QStringLiteral("Rescan ports"),
         QStringLiteral("Look for serial ports again (after plugging in an adapter)"), &MainWindow::rescanPorts);

    make(fontAction_, "fontAction", QStringLiteral("&Font..."), QStringLiteral("Set font for all windows"),
         &MainWindow::chooseWindowFont);

    cascadeAction_ = new QAction(QStringLiteral("&Cascade"), this);
    cascadeAction_->setObjectName(QStringLiteral("cascadeAction"));
    setHint(cascadeAction_, QStringLiteral("Cascade"), QStringLiteral("Cascade"));
    connect(cascadeAction_, &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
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

void MainWindow::createMenus()
{
    QMenuBar* bar = menuBar();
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
    fileMenu_->addSeparator();
    fileMenu_->addAction(saveAction_);
    fileMenu_->addAction(saveAllAction_);
    fileMenu_->addAction(saveAsAction_);
    fileMenu_->addAction(closeWindowAction_);
    fileMenu_->addAction(closeAllAction_);
    fileMenu_->addSeparator();
    importMenu_ = menu(fileMenu_->addMenu(QStringLiteral("&Import")), "importMenu", QStringLiteral("Import file"));
    importMenu_->addAction(importCoordinateFileAction_);
    exportMenu_ = menu(fileMenu_->addMenu(QStringLiteral("&Export")), "exportMenu", QStringLiteral("Export file"));
    exportMenu_->addAction(exportCoordinateFileAction_);
    exportFieldFileMenu_ = menu(exportMenu_->addMenu(QStringLiteral("&Field File")), "exportFieldFileMenu", QString());
    exportFieldFileMenu_->addAction(exportLsa2dAction_);
    exportFieldFileMenu_->addAction(exportLs3dAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(printAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);

    editMenu_ = menu(bar->addMenu(QStringLiteral("&Edit")), "editMenu", QStringLiteral("Edit commands"));
    editMenu_->addAction(undoAction_);
    editMenu_->addAction(cutAction_);
    editMenu_->addAction(copyAction_);
    editMenu_->addAction(pasteAction_);

    transferMenu_ = menu(bar->addMenu(QStringLiteral("&Transfer")), "transferMenu", QString());
    transferMenu_->addAction(sendAction_);
    transferMenu_->addAction(sendAllAction_);
    transferMenu_->addAction(receiveAction_);
    transferMenu_->addAction(installAction_);
    portMenu_ = menu(transferMenu_->addMenu(QStringLiteral("&COM Port")), "portMenu",
                    QStringLiteral("Set serial COM port for communication with HP48"));
    portMenu_->addAction(com1Action_);
    portMenu_->addAction(com2Action_);
    portMenu_->addAction(com3Action_);
    portMenu_->addAction(com4Action_);
    portSeparator_ = portMenu_->addSeparator();
    portMenu_->addAction(otherDeviceAction_);
    portMenu_->addAction(rescanPortsAction_);

    viewMenu_ = menu(bar->addMenu(QStringLiteral("&View")), "viewMenu", QStringLiteral("Window related commands"));
    viewMenu_->addAction(fontAction_);
    viewMenu_->addAction(cascadeAction_);
    viewMenu_->addAction(tileHorizontallyAction_);
    viewMenu_->addAction(tileVerticallyAction_);
    viewMenu_->addAction(minimizeAllAction_);
    windowListSeparator_ = viewMenu_->addSeparator();
    connect(viewMenu_, &QMenu::aboutToShow, this, &MainWindow::rebuildWindowList);

    helpMenu_ = menu(bar->addMenu(QStringLiteral("&Help")), "helpMenu", QStringLiteral("Help topics"));
    helpMenu_->addAction(manualAction_);
    helpMenu_->addAction(tutorialAction_);
    helpMenu_->addAction(keyCommandsAction_);
    helpMenu_->addAction(aboutAction_);
}

void MainWindow::createToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Tool bar"));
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
        auto* button = new QAction(transfer->text().remove(QLatin1Char('&')), this);
        button->setObjectName(transfer->objectName() + QStringLiteral("Button"));
        setHint(button, transfer->toolTip(), transfer->statusTip());
        connect(button, &QAction::triggered, transfer, &QAction::trigger);
        toolBar_->addAction(button);
        if (auto* widget = toolBar_->widgetForAction(button))
            widget->setObjectName(button->objectName());
    }
}

// ---------------------------------------------------------------- settings

void MainWindow::readSettings()
{
    MainSettings s;
    s.installPath = installPath;
    s.lastPath = lastPath;
    s.portNumber = portNumber;
    readMainSettings(s);
    installPath = s.installPath;
    lastPath = s.lastPath;
    portNumber = s.portNumber;
    portDevice = s.portDevice;
    fontCharset = s.fontCharset;
    fontColor = s.fontColor;
    mainFont = QFont(s.fontName);
    // Courier New is rare off Windows: fall back to the desktop's fixed font.
    mainFont.setStyleHint(QFont::TypeWriter);
    if (s.fontSize > 0)
        mainFont.setPointSize(s.fontSize);
    else
        mainFont.setPixelSize(15);
}

void MainWindow::writeSettings()
{
    MainSettings s;
    s.lastPath = lastPath;
    s.portNumber = portNumber;
    s.portDevice = portDevice;
    storedPortChoice(s.portNumber, s.portDevice);
    s.fontCharset = fontCharset;
    s.fontColor = fontColor;
    s.fontName = mainFont.family();
    s.fontSize = mainFont.pointSize() > 0 ? mainFont.pointSize() : qRound(mainFont.pixelSize() * 72.0 / 96.0);
    writeMainSettings(s);
}

// ---------------------------------------------------------------- ports

QAction* MainWindow::comAction(int n) const
{
    switch (n) {
    case 1: return com1Action_;
    case 2: return com2Action_;
    case 3: return com3Action_;
    case 4: return com4Action_;
    default: return nullptr;
    }
}

void MainWindow::scanPorts()
{
    const quint16 remembered = portNumber;
    for (int n = 1; n <= 4; ++n)
        comAction(n)->setEnabled(scanner_.probe && scanner_.probe(comDeviceName(n)));
    portNumber = remembered;

    std::vector<std::string> devices;
    if (scanner_.listOtherDevices)
        devices = scanner_.listOtherDevices();
    // A device chosen by its path earlier is offered again while it opens.
    if (!portDevice.isEmpty() && !simulatorSelected()) {
        const std::string chosen = portDevice.toStdString();
        if (std::find(devices.begin(), devices.end(), chosen) == devices.end() && scanner_.probe &&
            scanner_.probe(chosen))
            devices.push_back(chosen);
    }
    qDeleteAll(devicePortActions_);
    devicePortActions_.clear();
    for (const std::string& device : devices) {
        const QString path = QString::fromStdString(device);
        auto* item = new QAction(path, this);
        item->setObjectName(QStringLiteral("devicePortAction"));
        item->setCheckable(true);
        item->setData(path);
        item->setStatusTip(QStringLiteral("Set serial COM port for communication with HP48"));
        connect(item, &QAction::triggered, this, [this, path] { setPort(0, path); });
        portMenu_->insertAction(portSeparator_, item);
        devicePortActions_.append(item);
    }

    bool available = simulatorSelected();
    if (!portDevice.isEmpty()) {
        for (QAction* item : devicePortActions_)
            available = available || item->data().toString() == portDevice;
    } else if (QAction* item = comAction(portNumber)) {
        available = item->isEnabled();
    }
    if (!available) {
        quint16 first = 0;
        for (quint16 n = 4; n >= 1; --n)
            if (comAction(n)->isEnabled())
                first = n;
        if (first)
            setPort(first, QString());
        else if (!devicePortActions_.isEmpty())
            setPort(0, devicePortActions_.first()->data().toString());
        else {
            showWarningBox(this, QStringLiteral("No COM ports available."));
            setPort(0, QString());
        }
    }
    checkSelectedPort();
}

void MainWindow::setPort(quint16 number, const QString& device)
{
    portNumber = number;
    portDevice = device;
    checkSelectedPort();
}

void MainWindow::checkSelectedPort()
{
    for (int n = 1; n <= 4; ++n)
        comAction(n)->setChecked(portDevice.isEmpty() && portNumber == n);
    for (QAction* item : devicePortActions_)
        item->setChecked(!portDevice.isEmpty() && item->data().toString() == portDevice);
    updateSimulatorAction();
}

std::string MainWindow::selectedPortDevice() const
{
    if (!portDevice.isEmpty())
        return portDevice.toStdString();
    if (portNumber >= 1 && portNumber <= 4)
        return comDeviceName(portNumber);
    return std::string();
}

void MainWindow::selectCom1() { setPort(1, QString()); }
void MainWindow::selectCom2() { setPort(2, QString()); }
void MainWindow::selectCom3() { setPort(3, QString()); }
void MainWindow::selectCom4() { setPort(4, QString()); }

void MainWindow::chooseOtherDevice()
{
    QString path = portDevice.isEmpty() ? QStringLiteral("/dev/") : portDevice;
    if (!dialogs().askText(this, QStringLiteral("Other device"), QStringLiteral("Serial device:"), path))
        return;
    path = path.trimmed();
    if (path.isEmpty()) {
        checkSelectedPort();
        return;
    }
    if (!scanner_.probe || !scanner_.probe(path.toStdString())) {
        showWarningBox(this, QStringLiteral("The serial device ") + path +
                                 QStringLiteral(" cannot be opened. The port was not changed."));
        checkSelectedPort();
        return;
    }
    portDevice = path;
    portNumber = 0;
    scanPorts();
}

void MainWindow::rescanPorts() { scanPorts(); }

// ---------------------------------------------------------------- windows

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
    child->editor()->installEventFilter(this);
    child->editor()->viewport()->installEventFilter(this);
    mdiArea_->addSubWindow(child);

    const int clientHeight = mdiArea_->height();
    const int height = clientHeight <= 250 ? 250 : static_cast<int>(clientHeight * 0.75);
    const int width = std::max(400, static_cast<int>(mdiArea_->width() * 0.75));
    child->resize(width, height);

    connect(child, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { updateToolsMenu(); }); });
    child->show();
    mdiArea_->setActiveSubWindow(child);
    updateToolsMenu();
    return child;
}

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

void MainWindow::updateToolsMenu()
{
    QAction* wanted = nullptr;
    if (auto* crd = qobject_cast<CoordinateWindow*>(activeDocumentWindow()))
        wanted = crd->toolsMenu()->menuAction();
    if (wanted == toolsMenuAction_)
        return;
    const QList<QAction*> barActions = menuBar()->actions();
    if (toolsMenuAction_ && barActions.contains(toolsMenuAction_))
        menuBar()->removeAction(toolsMenuAction_);
    if (wanted)
        menuBar()->addAction(wanted);
    toolsMenuAction_ = wanted;
}

void MainWindow::rebuildWindowList()
{
    qDeleteAll(windowListItems_);
    windowListItems_.clear();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    windowListSeparator_->setVisible(!windows.isEmpty());
    DocumentWindow* active = activeDocumentWindow();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        QString text = window->windowTitle();
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (number <= 9)
            text = QLatin1Char('&') + QString::number(number) + QLatin1Char(' ') + text;
        auto* item = new QAction(text, viewMenu_);
        item->setCheckable(true);
        item->setChecked(window == active);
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

bool MainWindow::closeActiveDocumentWindow(CloseAction& action)
{
    DocumentWindow* child = activeDocumentWindow();
    if (!child)
        return false;
    child->initialDir = lastPath;
    child->closeAction(action);
    if (action != CloseAction::Free)
        return false;
    delete child;
    updateToolsMenu();
    return true;
}

void MainWindow::prepareSaveDialog(DocumentWindow& child) const { child.initialDir = lastPath; }

// ---------------------------------------------------------------- commands

void MainWindow::newDocument(DocumentKind kind, const char* extension)
{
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
        if (!exists)
            continue;
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = child->loadFromFile(path, error);
        QApplication::restoreOverrideCursor();
        if (!loaded) {
            // An empty window under the name of a file that could not be
            // read would overwrite that file on the next save.
            delete child;
            updateToolsMenu();
            showErrorBox(this, QStringLiteral("Cannot open ") + path + QStringLiteral(":\n") + error);
        }
    }
    lastPath = folderOf(paths.first());
}

void MainWindow::saveFile()
{
    DocumentWindow* child = activeDocumentWindow();
    if (!child)
        return;
    prepareSaveDialog(*child);
    if (child->save())
        lastPath = folderOf(child->fileName);
}

void MainWindow::saveAllFiles()
{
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
        if (!closeActiveDocumentWindow(action))
            break;
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    CloseAction action = CloseAction::Free;
    while (activeDocumentWindow() && action != CloseAction::Keep)
        closeActiveDocumentWindow(action);
    // Written on every close request, also when a document kept the
    // program open.
    writeSettings();
    if (action == CloseAction::Keep)
        event->ignore();
    else
        event->accept();
}

void MainWindow::exitProgram() { close(); }

void MainWindow::printDocument()
{
    if (DocumentWindow* child = activeDocumentWindow())
        child->printDocument();
}

void MainWindow::undoEdit()
{
    if (DocumentWindow* child = activeDocumentWindow())
        child->undoEdit();
}

void MainWindow::applyToEditor(void (*action)(LineEditor*))
{
    auto* editor = qobject_cast<LineEditor*>(QApplication::focusWidget());
    if (!editor)
        if (DocumentWindow* child = activeDocumentWindow())
            editor = child->editor();
    if (editor)
        action(editor);
}

void MainWindow::chooseWindowFont()
{
    QFont chosen = mainFont;
    if (!dialogs().chooseFont(this, mainFont, chosen))
        return;
    mainFont = chosen;
    for (DocumentWindow* child : documentWindows())
        child->applyFont(mainFont, fontColor);
}

void MainWindow::openHelp(const QString& baseName)
{
#if defined(Q_OS_WIN)
    const QString path = installPath + QStringLiteral("/") + baseName + QStringLiteral(".chm");
#else
    const QString path = installPath + QStringLiteral("/") + baseName + QStringLiteral(".html");
#endif
    if (!QFileInfo::exists(path)) {
        showErrorBox(this, QStringLiteral("The help file ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(" was not found."));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showErrorBox(this, QStringLiteral("No viewer could be started for ") + QDir::toNativeSeparators(path) +
                               QLatin1Char('.'));
}

void MainWindow::showManual() { openHelp(QStringLiteral("Tessal")); }
void MainWindow::showTutorial() { openHelp(QStringLiteral("Tutorial")); }
void MainWindow::showKeyCommands() { openHelp(QStringLiteral("T48Keys")); }

void MainWindow::showAbout() { dialogs().showModal(*aboutDialog_); }

// ---------------------------------------------------------------- dropping files

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFileUrls(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Files dragged over an editor open as documents; the editor would
    // otherwise paste their names into the text.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!localFileUrls(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!localFileUrls(drop->mimeData()).isEmpty()) {
            dropEvent(drop);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : localFileUrls(event->mimeData()))
        paths.append(url.toLocalFile());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    openFiles(paths);
}
