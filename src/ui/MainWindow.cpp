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

DocumentKind KindOfExtension(const QString& path)
{
    const QString suffix = QFileInfo(TMDIChild::NamePart(path)).suffix().toUpper();
    if (suffix == QLatin1String("CRD"))
        return DocumentKind::Coordinate;
    if (suffix == QLatin1String("FLD"))
        return DocumentKind::Field;
    if (suffix == QLatin1String("PRJ"))
        return DocumentKind::Project;
    return DocumentKind::Text;
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// A hint in the short-and-long form: the short part on the button, the long
// part in the status bar.
void SetHint(QAction* action, const QString& shortHint, const QString& longHint)
{
    action->setToolTip(shortHint);
    action->setStatusTip(longHint);
}

QList<QUrl> LocalFileUrls(const QMimeData* data)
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

QString DefaultInstallPath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(programDir + QStringLiteral("/Tessal.html")))
        return programDir;
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/tessal-tc"));
    if (QFileInfo(shared).isDir())
        return shared;
    return programDir;
}

TMainForm::TMainForm(PortScanner scanner, QWidget* parent) : QMainWindow(parent), scanner_(std::move(scanner))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setBackground(palette().brush(QPalette::Dark));
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MDIClient);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this] { UpdateToolsMenu(); });

    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    CreateActions();
    CreateMenus();
    CreateToolBar();

    InstallPath = DefaultInstallPath();
    LastPath.clear();
    PortNumber = 0;
    ReadSettings();

    setWindowTitle(QStringLiteral("Tessal T&C"));

    ScanPorts();

    ValueTypes::HAngle::SetDefaultUnit(ValueTypes::DMS);
    ValueTypes::HAngle::SetPrecision(4);

    AboutBox = new TAboutBox(this);
    CreateTransferDialogs();
}

TMainForm::~TMainForm()
{
    // The base class destroys the document windows after this object has
    // stopped being a TMainForm: their signals must no longer reach it.
    disconnect(MDIClient, nullptr, this, nullptr);
    for (QMdiSubWindow* window : MDIClient->subWindowList())
        disconnect(window, nullptr, this, nullptr);
}

// ---------------------------------------------------------------- building

void TMainForm::CreateActions()
{
    auto make = [this](QAction*& member, const char* name, const QString& caption, const QString& hint,
                       void (TMainForm::*handler)()) {
        member = new QAction(caption, this);
        member->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            member->setStatusTip(hint);
        connect(member, &QAction::triggered, this, handler);
    };
    QStyle* st = style();

    make(FileNew1, "FileNew1", QStringLiteral("&New"), QString(), &TMainForm::FileNew1Execute);
    SetHint(FileNew1, QStringLiteral("New"), QStringLiteral("Create a new file"));
    FileNew1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    FileNew1->setIcon(QIcon::fromTheme(QStringLiteral("document-new"), st->standardIcon(QStyle::SP_FileIcon)));

    make(NewProjectFile1, "NewProjectFile1", QStringLiteral("&Project File"), QStringLiteral("Create project file"),
         &TMainForm::NewProjectFile1Click);
    make(NewFieldFile1, "NewFieldFile1", QStringLiteral("&Field File"), QStringLiteral("Create field file"),
         &TMainForm::NewFieldFile1Click);
    make(NewCoordinateFile1, "NewCoordinateFile1", QStringLiteral("&Coordinate File"),
         QStringLiteral("Create coordinate file"), &TMainForm::NewCoordinateFile1Click);
    make(NewTextFile1, "NewTextFile1", QStringLiteral("&Text File"), QStringLiteral("Create text file"),
         &TMainForm::FileNew1Execute);

    make(FileOpen1, "FileOpen1", QStringLiteral("&Open..."), QString(), &TMainForm::FileOpen1Execute);
    SetHint(FileOpen1, QStringLiteral("Open"), QStringLiteral("Open a file"));
    FileOpen1->setIcon(QIcon::fromTheme(QStringLiteral("document-open"), st->standardIcon(QStyle::SP_DialogOpenButton)));

    make(Save1, "Save1", QStringLiteral("&Save"), QStringLiteral("Save active file"), &TMainForm::Save1Click);
    make(SaveAll1, "SaveAll1", QStringLiteral("Save &All"), QStringLiteral("Save all files"), &TMainForm::SaveAll1Click);
    make(SaveAs1, "SaveAs1", QStringLiteral("Save As..."), QStringLiteral("Save active file as..."),
         &TMainForm::SaveAs1Click);
    make(FileCloseItem, "FileCloseItem", QStringLiteral("&Close"), QStringLiteral("Close active window"),
         &TMainForm::FileCloseItemClick);
    make(CloseAll1, "CloseAll1", QStringLiteral("Close All"), QStringLiteral("Close all windows"),
         &TMainForm::CloseAll1Click);
    make(ImportCoordFile1, "ImportCoordFile1", QStringLiteral("&Coord File"), QStringLiteral("Import coodinate file"),
         &TMainForm::ImportCoordFile1Click);
    make(ExportCoordFile1, "ExportCoordFile1", QStringLiteral("&Coord File"), QStringLiteral("Export coordinate file"),
         &TMainForm::ExportCoordFile1Click);
    make(CMMLSA2D1, "CMMLSA2D1", QStringLiteral("CMM LSA (2D)"), QString(), &TMainForm::CMMLSA2D1Click);
    make(CMMLS33D1, "CMMLS33D1", QStringLiteral("CMM LS3 (3D)"), QString(), &TMainForm::CMMLS33D1Click);
    make(Print1, "Print1", QStringLiteral("&Print..."), QStringLiteral("Print active window"), &TMainForm::Print1Click);
    make(FileExit1, "FileExit1", QStringLiteral("E&xit"), QString(), &TMainForm::FileExit1Execute);
    SetHint(FileExit1, QStringLiteral("Exit"), QStringLiteral("Exit application"));

    make(ToolSave1, "ToolSave1", QStringLiteral("Save"), QString(), &TMainForm::Save1Click);
    SetHint(ToolSave1, QStringLiteral("Save"), QStringLiteral("Save current file"));
    ToolSave1->setIcon(QIcon::fromTheme(QStringLiteral("document-save"), st->standardIcon(QStyle::SP_DialogSaveButton)));
    make(ToolPrint1, "ToolPrint1", QStringLiteral("Print"), QString(), &TMainForm::Print1Click);
    SetHint(ToolPrint1, QStringLiteral("Print contents of active window"),
            QStringLiteral("Print contents of active window"));
    ToolPrint1->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));

    make(Undo1, "Undo1", QStringLiteral("&Undo"), QString(), &TMainForm::Undo1Click);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));

    EditCut1 = new QAction(QStringLiteral("Cu&t"), this);
    EditCut1->setObjectName(QStringLiteral("EditCut1"));
    EditCut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    SetHint(EditCut1, QStringLiteral("Cut"), QStringLiteral("Cuts the selection and puts it on the Clipboard"));
    EditCut1->setIcon(QIcon::fromTheme(QStringLiteral("edit-cut")));
    connect(EditCut1, &QAction::triggered, this, [this] { EditAction([](TLineEditor* e) { e->Cut(); }); });
    EditCopy1 = new QAction(QStringLiteral("&Copy"), this);
    EditCopy1->setObjectName(QStringLiteral("EditCopy1"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    SetHint(EditCopy1, QStringLiteral("Copy"), QStringLiteral("Copies the selection and puts it on the Clipboard"));
    EditCopy1->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    connect(EditCopy1, &QAction::triggered, this, [this] { EditAction([](TLineEditor* e) { e->Copy(); }); });
    EditPaste1 = new QAction(QStringLiteral("&Paste"), this);
    EditPaste1->setObjectName(QStringLiteral("EditPaste1"));
    EditPaste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    SetHint(EditPaste1, QStringLiteral("Paste"), QStringLiteral("Inserts Clipboard contents"));
    EditPaste1->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste")));
    connect(EditPaste1, &QAction::triggered, this, [this] { EditAction([](TLineEditor* e) { e->Paste(); }); });

    make(Send1, "Send1", QStringLiteral("&Send"), QString(), &TMainForm::Send1Click);
    SetHint(Send1, QStringLiteral("Send active file to HP48"), QStringLiteral("Send active file to HP48"));
    make(SendAll1, "SendAll1", QStringLiteral("Send &All"), QString(), &TMainForm::SendAll1Click);
    SetHint(SendAll1, QStringLiteral("Send all open files to HP48"), QStringLiteral("Send all open files to HP48"));
    make(Receive1, "Receive1", QStringLiteral("&Receive"), QString(), &TMainForm::Receive1Click);
    SetHint(Receive1, QStringLiteral("Receive file(s) from HP48"), QStringLiteral("Receive file(s) from HP48"));
    make(InstallTessal481, "InstallTessal481", QStringLiteral("&Install Tessal48..."),
         QStringLiteral("Install Tessal48 to HP48"), &TMainForm::InstallTessal481Click);

    const QString portHint = QStringLiteral("Set serial COM port for communication with HP48");
    make(COM1, "COM1", QStringLiteral("COM1"), portHint, &TMainForm::COM1Click);
    make(COM2, "COM2", QStringLiteral("COM2"), portHint, &TMainForm::COM2Click);
    make(COM3, "COM3", QStringLiteral("COM3"), portHint, &TMainForm::COM3Click);
    make(COM4, "COM4", QStringLiteral("COM4"), portHint, &TMainForm::COM4Click);
    for (QAction* item : {COM1, COM2, COM3, COM4}) {
        item->setCheckable(true);
        item->setEnabled(false);
    }
    make(OtherDevice1, "OtherDevice1", QStringLiteral("Other device..."), QStringLiteral("Use a serial device by its path"),
         &TMainForm::OtherDevice1Click);
    make(RescanPorts1, "RescanPorts1", QStringLiteral("Rescan ports"),
         QStringLiteral("Look for serial ports again (after plugging in an adapter)"), &TMainForm::RescanPorts1Click);

    make(Font1, "Font1", QStringLiteral("&Font..."), QStringLiteral("Set font for all windows"), &TMainForm::Font1Click);

    WindowCascade1 = new QAction(QStringLiteral("&Cascade"), this);
    WindowCascade1->setObjectName(QStringLiteral("WindowCascade1"));
    SetHint(WindowCascade1, QStringLiteral("Cascade"), QStringLiteral("Cascade"));
    connect(WindowCascade1, &QAction::triggered, MDIClient, &QMdiArea::cascadeSubWindows);
    WindowTileHorizontal1 = new QAction(QStringLiteral("Tile &Horizontally"), this);
    WindowTileHorizontal1->setObjectName(QStringLiteral("WindowTileHorizontal1"));
    SetHint(WindowTileHorizontal1, QStringLiteral("Tile Horizontally"), QStringLiteral("Tile Horizontally"));
    connect(WindowTileHorizontal1, &QAction::triggered, this, [this] { TileWindows(Qt::Horizontal); });
    WindowTileVertical1 = new QAction(QStringLiteral("Tile &Vertically"), this);
    WindowTileVertical1->setObjectName(QStringLiteral("WindowTileVertical1"));
    SetHint(WindowTileVertical1, QStringLiteral("Tile Vertically"), QStringLiteral("Tile Vertically"));
    connect(WindowTileVertical1, &QAction::triggered, this, [this] { TileWindows(Qt::Vertical); });
    WindowMinimizeAll1 = new QAction(QStringLiteral("&Minimize All"), this);
    WindowMinimizeAll1->setObjectName(QStringLiteral("WindowMinimizeAll1"));
    SetHint(WindowMinimizeAll1, QStringLiteral("Minimize All"), QStringLiteral("Minimize All"));
    connect(WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : MDIClient->subWindowList())
            w->showMinimized();
    });

    make(Manual1, "Manual1", QStringLiteral("&Manual"), QString(), &TMainForm::Manual1Click);
    make(Tutorial1, "Tutorial1", QStringLiteral("&Tutorial"), QString(), &TMainForm::Tutorial1Click);
    make(T48KeyCommands1, "T48KeyCommands1", QStringLiteral("T48 Key Commands"), QString(),
         &TMainForm::T48KeyCommands1Click);
    make(HelpAbout1, "HelpAbout1", QStringLiteral("&About..."), QString(), &TMainForm::HelpAbout1Execute);
}

void TMainForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [](QMenu* m, const char* name, const QString& hint) {
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setStatusTip(hint);
        return m;
    };

    File1 = menu(bar->addMenu(QStringLiteral("&File")), "File1", QStringLiteral("File related commands"));
    NewFile1 = menu(File1->addMenu(QStringLiteral("&New File")), "NewFile1", QStringLiteral("Create new file"));
    NewFile1->addAction(NewProjectFile1);
    NewFile1->addAction(NewFieldFile1);
    NewFile1->addAction(NewCoordinateFile1);
    NewFile1->addAction(NewTextFile1);
    File1->addSeparator();
    File1->addAction(FileOpen1);
    File1->addSeparator();
    File1->addAction(Save1);
    File1->addAction(SaveAll1);
    File1->addAction(SaveAs1);
    File1->addAction(FileCloseItem);
    File1->addAction(CloseAll1);
    File1->addSeparator();
    Import1 = menu(File1->addMenu(QStringLiteral("&Import")), "Import1", QStringLiteral("Import file"));
    Import1->addAction(ImportCoordFile1);
    Export1 = menu(File1->addMenu(QStringLiteral("&Export")), "Export1", QStringLiteral("Export file"));
    Export1->addAction(ExportCoordFile1);
    ExportFieldFile1 = menu(Export1->addMenu(QStringLiteral("&Field File")), "ExportFieldFile1", QString());
    ExportFieldFile1->addAction(CMMLSA2D1);
    ExportFieldFile1->addAction(CMMLS33D1);
    File1->addSeparator();
    File1->addAction(Print1);
    File1->addSeparator();
    File1->addAction(FileExit1);

    Edit1 = menu(bar->addMenu(QStringLiteral("&Edit")), "Edit1", QStringLiteral("Edit commands"));
    Edit1->addAction(Undo1);
    Edit1->addAction(EditCut1);
    Edit1->addAction(EditCopy1);
    Edit1->addAction(EditPaste1);

    Transfer1 = menu(bar->addMenu(QStringLiteral("&Transfer")), "Transfer1", QString());
    Transfer1->addAction(Send1);
    Transfer1->addAction(SendAll1);
    Transfer1->addAction(Receive1);
    Transfer1->addAction(InstallTessal481);
    ComPort1 = menu(Transfer1->addMenu(QStringLiteral("&COM Port")), "ComPort1",
                    QStringLiteral("Set serial COM port for communication with HP48"));
    ComPort1->addAction(COM1);
    ComPort1->addAction(COM2);
    ComPort1->addAction(COM3);
    ComPort1->addAction(COM4);
    portSeparator_ = ComPort1->addSeparator();
    ComPort1->addAction(OtherDevice1);
    ComPort1->addAction(RescanPorts1);

    View1 = menu(bar->addMenu(QStringLiteral("&View")), "View1", QStringLiteral("Window related commands"));
    View1->addAction(Font1);
    View1->addAction(WindowCascade1);
    View1->addAction(WindowTileHorizontal1);
    View1->addAction(WindowTileVertical1);
    View1->addAction(WindowMinimizeAll1);
    windowListSeparator_ = View1->addSeparator();
    connect(View1, &QMenu::aboutToShow, this, &TMainForm::RebuildWindowList);

    Help1 = menu(bar->addMenu(QStringLiteral("&Help")), "Help1", QStringLiteral("Help topics"));
    Help1->addAction(Manual1);
    Help1->addAction(Tutorial1);
    Help1->addAction(T48KeyCommands1);
    Help1->addAction(HelpAbout1);
}

void TMainForm::CreateToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("Tool bar"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->addAction(FileNew1);
    ToolBar1->addAction(FileOpen1);
    ToolBar1->addAction(ToolSave1);
    ToolBar1->addAction(ToolPrint1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(EditCut1);
    ToolBar1->addAction(EditCopy1);
    ToolBar1->addAction(EditPaste1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(WindowCascade1);
    ToolBar1->addAction(WindowTileHorizontal1);
    ToolBar1->addAction(WindowTileVertical1);
    ToolBar1->addSeparator();
    // Text buttons with the Transfer menu's commands.
    for (QAction* transfer : {Send1, SendAll1, Receive1}) {
        auto* button = new QAction(transfer->text().remove(QLatin1Char('&')), this);
        button->setObjectName(transfer->objectName() + QStringLiteral("Button"));
        SetHint(button, transfer->toolTip(), transfer->statusTip());
        connect(button, &QAction::triggered, transfer, &QAction::trigger);
        ToolBar1->addAction(button);
        if (auto* widget = ToolBar1->widgetForAction(button))
            widget->setObjectName(button->objectName());
    }
}

// ---------------------------------------------------------------- settings

void TMainForm::ReadSettings()
{
    MainSettings s;
    s.InstallPath = InstallPath;
    s.LastPath = LastPath;
    s.PortNumber = PortNumber;
    ReadMainSettings(s);
    InstallPath = s.InstallPath;
    LastPath = s.LastPath;
    PortNumber = s.PortNumber;
    PortDevice = s.PortDevice;
    FontCharset = s.FontCharset;
    FontColor = s.FontColor;
    MainFont = QFont(s.FontName);
    // Courier New is rare off Windows: fall back to the desktop's fixed font.
    MainFont.setStyleHint(QFont::TypeWriter);
    if (s.FontSize > 0)
        MainFont.setPointSize(s.FontSize);
    else
        MainFont.setPixelSize(15);
}

void TMainForm::WriteSettings()
{
    MainSettings s;
    s.LastPath = LastPath;
    s.PortNumber = PortNumber;
    s.PortDevice = PortDevice;
    StoredPortChoice(s.PortNumber, s.PortDevice);
    s.FontCharset = FontCharset;
    s.FontColor = FontColor;
    s.FontName = MainFont.family();
    s.FontSize = MainFont.pointSize() > 0 ? MainFont.pointSize() : qRound(MainFont.pixelSize() * 72.0 / 96.0);
    WriteMainSettings(s);
}

// ---------------------------------------------------------------- ports

QAction* TMainForm::ComItem(int n) const
{
    switch (n) {
    case 1: return COM1;
    case 2: return COM2;
    case 3: return COM3;
    case 4: return COM4;
    default: return nullptr;
    }
}

void TMainForm::ScanPorts()
{
    const quint16 remembered = PortNumber;
    for (int n = 1; n <= 4; ++n)
        ComItem(n)->setEnabled(scanner_.Probe && scanner_.Probe(ComDeviceName(n)));
    PortNumber = remembered;

    std::vector<std::string> devices;
    if (scanner_.ListOtherDevices)
        devices = scanner_.ListOtherDevices();
    // A device chosen by its path earlier is offered again while it opens.
    if (!PortDevice.isEmpty() && !SimulatorSelected()) {
        const std::string chosen = PortDevice.toStdString();
        if (std::find(devices.begin(), devices.end(), chosen) == devices.end() && scanner_.Probe &&
            scanner_.Probe(chosen))
            devices.push_back(chosen);
    }
    qDeleteAll(DevicePortItems);
    DevicePortItems.clear();
    for (const std::string& device : devices) {
        const QString path = QString::fromStdString(device);
        auto* item = new QAction(path, this);
        item->setObjectName(QStringLiteral("DevicePort"));
        item->setCheckable(true);
        item->setData(path);
        item->setStatusTip(QStringLiteral("Set serial COM port for communication with HP48"));
        connect(item, &QAction::triggered, this, [this, path] { SelectPort(0, path); });
        ComPort1->insertAction(portSeparator_, item);
        DevicePortItems.append(item);
    }

    bool available = SimulatorSelected();
    if (!PortDevice.isEmpty()) {
        for (QAction* item : DevicePortItems)
            available = available || item->data().toString() == PortDevice;
    } else if (QAction* item = ComItem(PortNumber)) {
        available = item->isEnabled();
    }
    if (!available) {
        quint16 first = 0;
        for (quint16 n = 4; n >= 1; --n)
            if (ComItem(n)->isEnabled())
                first = n;
        if (first)
            SelectPort(first, QString());
        else if (!DevicePortItems.isEmpty())
            SelectPort(0, DevicePortItems.first()->data().toString());
        else {
            ShowWarningBox(this, QStringLiteral("No COM ports available."));
            SelectPort(0, QString());
        }
    }
    CheckSelectedPort();
}

void TMainForm::SelectPort(quint16 portNumber, const QString& device)
{
    PortNumber = portNumber;
    PortDevice = device;
    CheckSelectedPort();
}

void TMainForm::CheckSelectedPort()
{
    for (int n = 1; n <= 4; ++n)
        ComItem(n)->setChecked(PortDevice.isEmpty() && PortNumber == n);
    for (QAction* item : DevicePortItems)
        item->setChecked(!PortDevice.isEmpty() && item->data().toString() == PortDevice);
    UpdateSimulatorItem();
}

std::string TMainForm::SelectedPortDevice() const
{
    if (!PortDevice.isEmpty())
        return PortDevice.toStdString();
    if (PortNumber >= 1 && PortNumber <= 4)
        return ComDeviceName(PortNumber);
    return std::string();
}

void TMainForm::COM1Click() { SelectPort(1, QString()); }
void TMainForm::COM2Click() { SelectPort(2, QString()); }
void TMainForm::COM3Click() { SelectPort(3, QString()); }
void TMainForm::COM4Click() { SelectPort(4, QString()); }

void TMainForm::OtherDevice1Click()
{
    QString path = PortDevice.isEmpty() ? QStringLiteral("/dev/") : PortDevice;
    if (!Dialogs().AskText(this, QStringLiteral("Other device"), QStringLiteral("Serial device:"), path))
        return;
    path = path.trimmed();
    if (path.isEmpty()) {
        CheckSelectedPort();
        return;
    }
    if (!scanner_.Probe || !scanner_.Probe(path.toStdString())) {
        ShowWarningBox(this, QStringLiteral("The serial device ") + path +
                                 QStringLiteral(" cannot be opened. The port was not changed."));
        CheckSelectedPort();
        return;
    }
    PortDevice = path;
    PortNumber = 0;
    ScanPorts();
}

void TMainForm::RescanPorts1Click() { ScanPorts(); }

// ---------------------------------------------------------------- windows

TMDIChild* TMainForm::OpenDocumentWindow(const QString& fileName, DocumentKind kind)
{
    TMDIChild* child = nullptr;
    switch (kind) {
    case DocumentKind::Text: child = new TTxtChildWin; break;
    case DocumentKind::Coordinate: child = new TCrdChildWin; break;
    case DocumentKind::Field: child = new TFldChildWin; break;
    case DocumentKind::Project: child = new TPrjChildWin; break;
    }
    child->FileName = fileName;
    child->InitialDir = LastPath;
    child->UpdateCaption();
    child->ApplyFont(MainFont, FontColor);
    child->RichEdit1->installEventFilter(this);
    child->RichEdit1->viewport()->installEventFilter(this);
    MDIClient->addSubWindow(child);

    const int clientHeight = MDIClient->height();
    const int height = clientHeight <= 250 ? 250 : static_cast<int>(clientHeight * 0.75);
    const int width = std::max(400, static_cast<int>(MDIClient->width() * 0.75));
    child->resize(width, height);

    connect(child, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { UpdateToolsMenu(); }); });
    child->show();
    MDIClient->setActiveSubWindow(child);
    UpdateToolsMenu();
    return child;
}

TMDIChild* TMainForm::ActiveChild() const
{
    if (auto* current = qobject_cast<TMDIChild*>(MDIClient->currentSubWindow()))
        return current;
    const QList<QMdiSubWindow*> history = MDIClient->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (auto* child = qobject_cast<TMDIChild*>(*it))
            return child;
    return nullptr;
}

QList<TMDIChild*> TMainForm::Children() const
{
    QList<TMDIChild*> children;
    TMDIChild* active = ActiveChild();
    if (active)
        children.append(active);
    const QList<QMdiSubWindow*> stacking = MDIClient->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (auto* child = qobject_cast<TMDIChild*>(*it); child && child != active)
            children.append(child);
    return children;
}

void TMainForm::UpdateToolsMenu()
{
    QAction* wanted = nullptr;
    if (auto* crd = qobject_cast<TCrdChildWin*>(ActiveChild()))
        wanted = crd->CrdMenu1->menuAction();
    if (wanted == toolsMenuAction_)
        return;
    const QList<QAction*> barActions = menuBar()->actions();
    if (toolsMenuAction_ && barActions.contains(toolsMenuAction_))
        menuBar()->removeAction(toolsMenuAction_);
    if (wanted)
        menuBar()->addAction(wanted);
    toolsMenuAction_ = wanted;
}

void TMainForm::RebuildWindowList()
{
    qDeleteAll(windowListItems_);
    windowListItems_.clear();
    const QList<QMdiSubWindow*> windows = MDIClient->subWindowList(QMdiArea::CreationOrder);
    windowListSeparator_->setVisible(!windows.isEmpty());
    TMDIChild* active = ActiveChild();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        QString text = window->windowTitle();
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (number <= 9)
            text = QLatin1Char('&') + QString::number(number) + QLatin1Char(' ') + text;
        auto* item = new QAction(text, View1);
        item->setCheckable(true);
        item->setChecked(window == active);
        connect(item, &QAction::triggered, this, [this, window] {
            if (window->isMinimized())
                window->showNormal();
            MDIClient->setActiveSubWindow(window);
        });
        View1->addAction(item);
        windowListItems_.append(item);
        ++number;
    }
}

void TMainForm::TileWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : MDIClient->subWindowList(QMdiArea::CreationOrder))
        if (!w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = MDIClient->viewport()->rect();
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

bool TMainForm::CloseActiveChild(TCloseAction& action)
{
    TMDIChild* child = ActiveChild();
    if (!child)
        return false;
    child->InitialDir = LastPath;
    child->CloseAction(action);
    if (action != caFree)
        return false;
    delete child;
    UpdateToolsMenu();
    return true;
}

void TMainForm::PrepareSaveDialog(TMDIChild& child) const { child.InitialDir = LastPath; }

// ---------------------------------------------------------------- commands

void TMainForm::NewDocument(DocumentKind kind, const char* extension)
{
    const QString name = QStringLiteral("NONAME") + QString::number(MDIClient->subWindowList().size() + 1) +
                         QLatin1String(extension);
    TMDIChild* child = OpenDocumentWindow(name, kind);
    if (kind == DocumentKind::Project)
        child->SetText(QString::fromLatin1(NewProjectText().c_str()));
}

void TMainForm::NewProjectFile1Click() { NewDocument(DocumentKind::Project, ".PRJ"); }
void TMainForm::NewFieldFile1Click() { NewDocument(DocumentKind::Field, ".FLD"); }
void TMainForm::NewCoordinateFile1Click() { NewDocument(DocumentKind::Coordinate, ".CRD"); }
void TMainForm::FileNew1Execute() { NewDocument(DocumentKind::Text, ".TXT"); }

void TMainForm::FileOpen1Execute()
{
    const QStringList paths =
        Dialogs().OpenFileNames(this, QStringLiteral("Open"), LastPath, QLatin1String(OpenFilter));
    if (paths.isEmpty())
        return;
    OpenFiles(paths);
}

void TMainForm::OpenFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths) {
        const bool exists = QFileInfo::exists(path);
        TMDIChild* child = OpenDocumentWindow(path, KindOfExtension(path));
        if (!exists)
            continue;
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = child->LoadFromFile(path, error);
        QApplication::restoreOverrideCursor();
        if (!loaded) {
            // An empty window under the name of a file that could not be
            // read would overwrite that file on the next save.
            delete child;
            UpdateToolsMenu();
            ShowErrorBox(this, QStringLiteral("Cannot open ") + path + QStringLiteral(":\n") + error);
        }
    }
    LastPath = FolderOf(paths.first());
}

void TMainForm::Save1Click()
{
    TMDIChild* child = ActiveChild();
    if (!child)
        return;
    PrepareSaveDialog(*child);
    if (child->Save())
        LastPath = FolderOf(child->FileName);
}

void TMainForm::SaveAll1Click()
{
    for (TMDIChild* child : Children()) {
        PrepareSaveDialog(*child);
        child->Save();
    }
}

void TMainForm::SaveAs1Click()
{
    TMDIChild* child = ActiveChild();
    if (!child)
        return;
    PrepareSaveDialog(*child);
    if (child->SaveAs())
        LastPath = FolderOf(child->FileName);
}

void TMainForm::FileCloseItemClick()
{
    TCloseAction action = caFree;
    CloseActiveChild(action);
}

void TMainForm::CloseAll1Click()
{
    while (ActiveChild()) {
        TCloseAction action = caFree;
        if (!CloseActiveChild(action))
            break;
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    TCloseAction action = caFree;
    while (ActiveChild() && action != caNone)
        CloseActiveChild(action);
    // Written on every close request, also when a document kept the
    // program open.
    WriteSettings();
    if (action == caNone)
        event->ignore();
    else
        event->accept();
}

void TMainForm::FileExit1Execute() { close(); }

void TMainForm::Print1Click()
{
    if (TMDIChild* child = ActiveChild())
        child->PrintDocument();
}

void TMainForm::Undo1Click()
{
    if (TMDIChild* child = ActiveChild())
        child->UndoEdit();
}

void TMainForm::EditAction(void (*action)(TLineEditor*))
{
    auto* editor = qobject_cast<TLineEditor*>(QApplication::focusWidget());
    if (!editor)
        if (TMDIChild* child = ActiveChild())
            editor = child->RichEdit1;
    if (editor)
        action(editor);
}

void TMainForm::Font1Click()
{
    QFont chosen = MainFont;
    if (!Dialogs().ChooseFont(this, MainFont, chosen))
        return;
    MainFont = chosen;
    for (TMDIChild* child : Children())
        child->ApplyFont(MainFont, FontColor);
}

void TMainForm::OpenHelp(const QString& baseName)
{
#if defined(Q_OS_WIN)
    const QString path = InstallPath + QStringLiteral("/") + baseName + QStringLiteral(".chm");
#else
    const QString path = InstallPath + QStringLiteral("/") + baseName + QStringLiteral(".html");
#endif
    if (!QFileInfo::exists(path)) {
        ShowErrorBox(this, QStringLiteral("The help file ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(" was not found."));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowErrorBox(this, QStringLiteral("No viewer could be started for ") + QDir::toNativeSeparators(path) +
                               QLatin1Char('.'));
}

void TMainForm::Manual1Click() { OpenHelp(QStringLiteral("Tessal")); }
void TMainForm::Tutorial1Click() { OpenHelp(QStringLiteral("Tutorial")); }
void TMainForm::T48KeyCommands1Click() { OpenHelp(QStringLiteral("T48Keys")); }

void TMainForm::HelpAbout1Execute() { Dialogs().ShowModal(*AboutBox); }

// ---------------------------------------------------------------- dropping files

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFileUrls(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Files dragged over an editor open as documents; the editor would
    // otherwise paste their names into the text.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!LocalFileUrls(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!LocalFileUrls(drop->mimeData()).isEmpty()) {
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

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : LocalFileUrls(event->mimeData()))
        paths.append(url.toLocalFile());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFiles(paths);
}
