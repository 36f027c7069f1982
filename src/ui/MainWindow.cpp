// The main window: its construction, the settings it keeps between runs,
// the close of the program, the font, help and About commands, and files
// dropped on it. Menus, ports and document windows have files of their own.
#include "MainWindow.h"

#include "AboutDialog.h"
#include "AppIcon.h"
#include "HelpWindow.h"
#include "LineEditor.h"
#include "Settings.h"
#include "UiDialogs.h"
#include "coords/ValueTypes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStatusBar>
#include <QTranslator>
#include <QUrl>

namespace {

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

// The main window's title while a document window is maximized: the
// document first, then the program ("SITE1.CRD (Coordinate File) — Tessal
// T&C"). The multiple-document area would otherwise make it "Tessal T&C -
// [SITE1.CRD (Coordinate File)]", to which the desktop adds the program's
// name a second time.
class MaximizedTitleFormat final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        (void)disambiguation;
        (void)n;
        if (qstrcmp(context, "QMdiSubWindow") != 0)
            return QString();
        if (qstrcmp(sourceText, "%1 - [%2]") == 0)
            return QStringLiteral("%2 \u2014 %1");
        // The test whether the title already holds the document's name.
        if (qstrcmp(sourceText, "- [%1]") == 0)
            return QStringLiteral("%1 \u2014");
        return QString();
    }
};

} // namespace

QString availableFontFamily(const QString& family)
{
    if (QFontDatabase::hasFamily(family))
        return family;
    // Courier New is rare off Windows: the desktop's fixed-width font, by
    // the name of the font it resolves to, so that the font dialog can
    // start on it.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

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
    // Removed from the application again when the window goes.
    QCoreApplication::installTranslator(new MaximizedTitleFormat(this));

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
    rebuildRecentFilesMenu();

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
    automaticPort = s.automaticPort;
    lastFoundPort = s.lastFoundPort;
    fontCharset = s.fontCharset;
    fontColor = s.fontColor;
    recentFiles = s.recentFiles;
    storedFontName_ = s.fontName;
    mainFont = QFont(availableFontFamily(s.fontName));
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
    s.automaticPort = automaticPort;
    storedPortChoice(s.portNumber, s.portDevice, s.automaticPort);
    s.lastFoundPort = lastFoundPort;
    s.fontCharset = fontCharset;
    s.fontColor = fontColor;
    s.recentFiles = recentFiles;
    s.fontName = storedFontName_;
    s.fontSize = mainFont.pointSize() > 0 ? mainFont.pointSize() : qRound(mainFont.pixelSize() * 72.0 / 96.0);
    writeMainSettings(s);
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

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The area behind the documents follows a change of the desktop's theme.
    if (event->type() == QEvent::PaletteChange && mdiArea_)
        mdiArea_->setBackground(palette().brush(QPalette::Dark));
}

void MainWindow::chooseWindowFont()
{
    QFont chosen = mainFont;
    if (!dialogs().chooseFont(this, mainFont, chosen))
        return;
    mainFont = chosen;
    storedFontName_ = chosen.family();
    for (DocumentWindow* child : documentWindows())
        child->applyFont(mainFont, fontColor);
}

void MainWindow::openHelp(const QString& baseName)
{
    // The help lies beside the calculator program in the install folder;
    // when the user found the program somewhere else, the help is still in
    // the program's own folder.
    QString folder = installPath;
    const QString file = QLatin1Char('/') + baseName + QStringLiteral(".html");
    if (!QFileInfo::exists(folder + file) && QFileInfo::exists(defaultInstallPath() + file))
        folder = defaultInstallPath();
    const QString path = folder + file;
    if (!QFileInfo::exists(path)) {
        showErrorBox(this, QStringLiteral("The help file ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(" was not found. Reinstalling the program puts it back."));
        return;
    }
    // Shown in a window of the program's own: help works without a web
    // browser, and on Windows, where no help viewer of the system reads these files.
    if (!helpWindow_) {
        QStringList documents;
        for (const char* name : {"Tessal", "Tutorial", "T48Keys"})
            documents.append(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".html"));
        helpWindow_ = new HelpWindow(documents, this);
    }
    helpWindow_->showDocument(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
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
