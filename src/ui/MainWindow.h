// The main window: the frame of the multiple-document interface. It keeps
// the settings, finds the serial ports, and carries the menus, tool bar and
// status bar through which every command is given.
#pragma once

#include "DocumentWindow.h"
#include "SerialPorts.h"

#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <string>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QToolBar;
class TAboutBox;
class THPRcvDlg;
class THPSndDlg;
class TSimulatedCalculator;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Reads the settings and probes the ports with `scanner`.
    explicit TMainForm(PortScanner scanner = SystemPortScanner(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // The one way to create a document window: the kind's window class,
    // caption, FileName, height and font. The new window becomes the active one.
    TMDIChild* OpenDocumentWindow(const QString& fileName, DocumentKind kind);

    // The active document window (the last one activated when the program
    // itself is not active); nullptr when none is open.
    TMDIChild* ActiveChild() const;
    // Every document window: the active one first, then the others from
    // front to back.
    QList<TMDIChild*> Children() const;

    // Opens each file in a window of the kind its extension gives, as the
    // Open command does; LastPath becomes the first file's folder.
    void OpenFiles(const QStringList& paths);

    // The device a transfer opens: COMn for PortNumber n, or the chosen
    // device path; empty when no port is selected.
    std::string SelectedPortDevice() const;

    // Settings (the registry values of the program).
    QString InstallPath;
    QString LastPath;
    quint16 PortNumber = 0;
    QString PortDevice;
    QFont MainFont;
    int FontCharset = 1;
    int FontColor = 0;

    QMdiArea* MDIClient = nullptr;
    TAboutBox* AboutBox = nullptr;
    // The long-lived transfer dialogs (the installer's is made for each use).
    THPSndDlg* HPSndDlg = nullptr;
    THPRcvDlg* HPRcvDlg = nullptr;
    // The calculator simulator behind the port menu's "Simulated calculator".
    TSimulatedCalculator* Simulator = nullptr;

    // Menus.
    QMenu* File1 = nullptr;
    QMenu* NewFile1 = nullptr;
    QMenu* Import1 = nullptr;
    QMenu* Export1 = nullptr;
    QMenu* ExportFieldFile1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Transfer1 = nullptr;
    QMenu* ComPort1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* Help1 = nullptr;
    QToolBar* ToolBar1 = nullptr;

    // Commands.
    QAction* FileNew1 = nullptr;
    QAction* NewProjectFile1 = nullptr;
    QAction* NewFieldFile1 = nullptr;
    QAction* NewCoordinateFile1 = nullptr;
    QAction* NewTextFile1 = nullptr;
    QAction* FileOpen1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAll1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* FileCloseItem = nullptr;
    QAction* CloseAll1 = nullptr;
    QAction* ImportCoordFile1 = nullptr;
    QAction* ExportCoordFile1 = nullptr;
    QAction* CMMLSA2D1 = nullptr;
    QAction* CMMLS33D1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* EditCut1 = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditPaste1 = nullptr;
    QAction* Send1 = nullptr;
    QAction* SendAll1 = nullptr;
    QAction* Receive1 = nullptr;
    QAction* InstallTessal481 = nullptr;
    QAction* COM1 = nullptr;
    QAction* COM2 = nullptr;
    QAction* COM3 = nullptr;
    QAction* COM4 = nullptr;
    QAction* OtherDevice1 = nullptr;
    QAction* RescanPorts1 = nullptr;
    QAction* SimulatedCalculator1 = nullptr;
    QAction* Font1 = nullptr;
    QAction* WindowCascade1 = nullptr;
    QAction* WindowTileHorizontal1 = nullptr;
    QAction* WindowTileVertical1 = nullptr;
    QAction* WindowMinimizeAll1 = nullptr;
    QAction* Manual1 = nullptr;
    QAction* Tutorial1 = nullptr;
    QAction* T48KeyCommands1 = nullptr;
    QAction* HelpAbout1 = nullptr;
    // The tool bar's own Save and Print buttons (their hints differ).
    QAction* ToolSave1 = nullptr;
    QAction* ToolPrint1 = nullptr;
    // The other serial devices found by the last scan, in menu order.
    QList<QAction*> DevicePortItems;

public Q_SLOTS:
    void NewProjectFile1Click();
    void NewFieldFile1Click();
    void NewCoordinateFile1Click();
    void FileNew1Execute();
    void FileOpen1Execute();
    void Save1Click();
    void SaveAll1Click();
    void SaveAs1Click();
    void FileCloseItemClick();
    void CloseAll1Click();
    void ImportCoordFile1Click();
    void ExportCoordFile1Click();
    void CMMLSA2D1Click();
    void CMMLS33D1Click();
    void Print1Click();
    void FileExit1Execute();
    void Undo1Click();
    void Send1Click();
    void SendAll1Click();
    void Receive1Click();
    void InstallTessal481Click();
    void COM1Click();
    void COM2Click();
    void COM3Click();
    void COM4Click();
    void OtherDevice1Click();
    void RescanPorts1Click();
    void SimulatedCalculator1Click();
    void Font1Click();
    void Manual1Click();
    void Tutorial1Click();
    void T48KeyCommands1Click();
    void HelpAbout1Execute();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void ReadSettings();
    void WriteSettings();
    // Probes COM1..COM4 and lists the other devices; then keeps the chosen
    // port if it is there, or takes the first one found, warning when there
    // is none.
    void ScanPorts();
    void SelectPort(quint16 portNumber, const QString& device);
    void CheckSelectedPort();
    void NewDocument(DocumentKind kind, const char* extension);
    // Runs the active window's CloseAction; frees it when it says so.
    // False when the window stayed open.
    bool CloseActiveChild(TCloseAction& action);
    void PrepareSaveDialog(TMDIChild& child) const;
    void OpenHelp(const QString& baseName);
    void EditAction(void (*action)(class TLineEditor*));
    void RebuildWindowList();
    void UpdateToolsMenu();
    void TileWindows(Qt::Orientation orientation);
    QAction* ComItem(int n) const;
    // The transfer dialogs and the simulated calculator's menu item.
    void CreateTransferDialogs();
    // The simulated calculator runs and is the chosen port.
    bool SimulatorSelected() const;
    // Checks its menu item; stops it once another port is chosen.
    void UpdateSimulatorItem();
    // The port the settings keep: never the simulator's pseudo-terminal.
    void StoredPortChoice(quint16& portNumber, QString& device) const;

    PortScanner scanner_;
    QActionGroup* portGroup_ = nullptr;
    QAction* portSeparator_ = nullptr;
    QAction* windowListSeparator_ = nullptr;
    QList<QAction*> windowListItems_;
    QAction* toolsMenuAction_ = nullptr;
    // The port chosen before the simulated calculator.
    quint16 simulatorPortNumber_ = 0;
    QString simulatorPortDevice_;
};

// The folder of the program's help documents and examples: beside the
// program in a build tree, the installed data folder otherwise.
QString DefaultInstallPath();
