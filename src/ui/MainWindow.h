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

#include <array>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class AboutDialog;
class HelpWindow;
class ReceiveDialog;
class SendDialog;
class SimulatedCalculator;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int MaxRecentFiles = 8;

    // Reads the settings and probes the ports with `scanner`.
    explicit MainWindow(PortScanner scanner = systemPortScanner(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one way to create a document window: the kind's window class,
    // caption, fileName, height and font. The new window becomes the active one.
    DocumentWindow* openDocumentWindow(const QString& fileName, DocumentKind kind);

    // The active document window (the last one activated when the program
    // itself is not active); nullptr when none is open.
    DocumentWindow* activeDocumentWindow() const;
    // Every document window: the active one first, then the others from
    // front to back.
    QList<DocumentWindow*> documentWindows() const;

    // Opens each file in a window of the kind its extension gives, as the
    // Open command does; lastPath becomes the first file's folder.
    void openFiles(const QStringList& paths);

    // The device a transfer opens: COMn for portNumber n, or the chosen
    // device path; empty when no port is selected, and for the automatic
    // port (the transfer then looks for the calculator).
    std::string selectedPortDevice() const;
    // What the next transfer of the command under way runs on: the chosen
    // device; or for the automatic port the candidates to look for the
    // calculator on, or the port it answered on earlier in the same command
    // (a Send All batch, the files of one Receive). False, after saying why,
    // when the automatic port finds no serial port to look on.
    bool choosePortForTransfer(std::string& device, std::vector<std::string>& candidates,
                               std::vector<PortInfo>& passedOver);
    // After a dialog: the port the calculator answered on ("" for none).
    void noteFoundPort(const std::string& device);

    // Settings (the registry values of the program).
    QString installPath;
    QString lastPath;
    quint16 portNumber = 0;
    QString portDevice;
    // "Automatic (find the calculator)": portNumber is 0 and portDevice empty.
    bool automaticPort = false;
    // The port the calculator last answered on when it was looked for.
    QString lastFoundPort;
    QFont mainFont;
    // The files opened or saved last, the latest first; kept between runs.
    QStringList recentFiles;
    int fontCharset = 1;
    int fontColor = 0;

    // The widgets, menus and commands that tests and the document windows reach.
    QMdiArea* mdiArea() const { return mdiArea_; }
    SendDialog* sendDialog() const { return sendDialog_; }
    SimulatedCalculator* simulator() const { return simulator_; }
    // The help window, once a help command has opened it.
    HelpWindow* helpWindow() const { return helpWindow_; }

    QMenu* viewMenu() const { return viewMenu_; }
    QToolBar* toolBar() const { return toolBar_; }

    QAction* newAction() const { return newAction_; }
    QAction* newProjectFileAction() const { return newProjectFileAction_; }
    QAction* newFieldFileAction() const { return newFieldFileAction_; }
    QAction* newCoordinateFileAction() const { return newCoordinateFileAction_; }
    QAction* newTextFileAction() const { return newTextFileAction_; }
    QAction* openAction() const { return openAction_; }
    QAction* saveAction() const { return saveAction_; }
    QAction* saveAllAction() const { return saveAllAction_; }
    QAction* saveAsAction() const { return saveAsAction_; }
    QAction* closeWindowAction() const { return closeWindowAction_; }
    QAction* closeAllAction() const { return closeAllAction_; }
    QAction* importCoordinateFileAction() const { return importCoordinateFileAction_; }
    QAction* exportCoordinateFileAction() const { return exportCoordinateFileAction_; }
    // File > Import and Export > "CAD or GIS file...".
    QAction* importExchangeFileAction() const { return importExchangeFileAction_; }
    QAction* exportExchangeFileAction() const { return exportExchangeFileAction_; }
    QAction* exportLsa2dAction() const { return exportLsa2dAction_; }
    QAction* exportLs3dAction() const { return exportLs3dAction_; }
    QAction* printAction() const { return printAction_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    QAction* selectAllAction() const { return selectAllAction_; }
    QAction* findAction() const { return findAction_; }
    QAction* findNextAction() const { return findNextAction_; }
    QAction* findPreviousAction() const { return findPreviousAction_; }
    QAction* goToLineAction() const { return goToLineAction_; }
    QMenu* recentFilesMenu() const { return recentFilesMenu_; }
    QAction* clearRecentFilesAction() const { return clearRecentFilesAction_; }
    QAction* cutAction() const { return cutAction_; }
    QAction* copyAction() const { return copyAction_; }
    QAction* pasteAction() const { return pasteAction_; }
    QAction* sendAction() const { return sendAction_; }
    QAction* sendAllAction() const { return sendAllAction_; }
    QAction* receiveAction() const { return receiveAction_; }
    QAction* installAction() const { return installAction_; }
    // The port menu's COMn item, n from 1 to 4; nullptr for any other n.
    QAction* comAction(int n) const;
    QAction* otherDeviceAction() const { return otherDeviceAction_; }
    QAction* rescanPortsAction() const { return rescanPortsAction_; }
    QAction* automaticPortAction() const { return automaticPortAction_; }
    QAction* checkConnectionAction() const { return checkConnectionAction_; }
    QMenu* portMenu() const { return portMenu_; }
    QAction* simulatedCalculatorAction() const { return simulatedCalculatorAction_; }
    QAction* fontAction() const { return fontAction_; }
    QAction* manualAction() const { return manualAction_; }
    QAction* tutorialAction() const { return tutorialAction_; }
    QAction* keyCommandsAction() const { return keyCommandsAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    // The other serial devices found by the last scan, in menu order.
    const QList<QAction*>& devicePortActions() const { return devicePortActions_; }

public Q_SLOTS:
    void newProjectFile();
    void newFieldFile();
    void newCoordinateFile();
    void newTextFile();
    void openFile();
    void saveFile();
    void saveAllFiles();
    void saveFileAs();
    void closeWindow();
    void closeAllWindows();
    void importCoordinateFile();
    void exportCoordinateFile();
    void importExchangeFile();
    void exportExchangeFile();
    void exportLeastSquares2d();
    void exportLeastSquares3d();
    void printDocument();
    void exitProgram();
    void undoEdit();
    void redoEdit();
    void selectAllText();
    void findText();
    void findNextMatch();
    void findPreviousMatch();
    void goToLine();
    void clearRecentFiles();
    void sendFile();
    void sendAllFiles();
    void receiveFiles();
    void installCalculatorProgram();
    // Chooses COMn, n from 1 to 4, when its item is enabled.
    void selectPort(int n);
    void chooseOtherDevice();
    void rescanPorts();
    void selectAutomaticPort();
    void checkConnection();
    void selectSimulatedCalculator();
    void chooseWindowFont();
    void showManual();
    void showTutorial();
    void showKeyCommands();
    void showAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void readSettings();
    void writeSettings();
    // Probes COM1..COM4 and lists the other devices; then keeps the chosen
    // port if it is there, or takes the first one found, warning when there
    // is none.
    void scanPorts();
    void setPort(quint16 number, const QString& device);
    void checkSelectedPort();
    void newDocument(DocumentKind kind, const char* extension);
    // Runs the active window's closeAction; frees it when it says so.
    // False when the window stayed open.
    bool closeActiveDocumentWindow(CloseAction& action);
    void prepareSaveDialog(DocumentWindow& child) const;
    void openHelp(const QString& baseName);
    void applyToEditor(void (*action)(class LineEditor*));
    // Runs the command on the active document window, if there is one.
    void applyToDocument(void (DocumentWindow::*command)());
    // Puts the file first in the recent files (at most MaxRecentFiles).
    void rememberRecentFile(const QString& path);
    void rebuildRecentFilesMenu();
    void openRecentFile(const QString& path);
    void rebuildWindowList();
    void updateToolsMenu();
    // Sizes and places a new document window wholly inside the area.
    void placeNewWindow(QMdiSubWindow* child);
    // The offset of one window of a cascade from the one before: a title bar.
    int cascadeStep(const QWidget* window) const;
    void cascadeWindows();
    void tileWindows(Qt::Orientation orientation);
    // The transfer dialogs and the simulated calculator's menu item.
    void createTransferDialogs();
    // The simulated calculator runs and is the chosen port.
    bool simulatorSelected() const;
    // Checks its menu item; stops it once another port is chosen.
    void updateSimulatorAction();
    // The port the settings keep: never the simulator's pseudo-terminal.
    void storedPortChoice(quint16& number, QString& device, bool& automatic) const;

    PortScanner scanner_;
    QActionGroup* portGroup_ = nullptr;
    QAction* portSeparator_ = nullptr;
    QAction* windowListSeparator_ = nullptr;
    QList<QAction*> windowListItems_;
    QAction* toolsMenuAction_ = nullptr;
    // The font name the settings keep: the one stored or chosen, also while
    // a fallback stands in for it.
    QString storedFontName_;
    // The port chosen before the simulated calculator.
    quint16 simulatorPortNumber_ = 0;
    QString simulatorPortDevice_;
    bool simulatorPortAutomatic_ = false;
    // The port the calculator answered on in the command under way.
    std::string commandFoundPort_;

    QMdiArea* mdiArea_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
    HelpWindow* helpWindow_ = nullptr;
    // The long-lived transfer dialogs (the installer's is made for each use).
    SendDialog* sendDialog_ = nullptr;
    ReceiveDialog* receiveDialog_ = nullptr;
    // The calculator simulator behind the port menu's "Simulated calculator".
    SimulatedCalculator* simulator_ = nullptr;

    // Menus.
    QMenu* fileMenu_ = nullptr;
    QMenu* recentFilesMenu_ = nullptr;
    QMenu* newFileMenu_ = nullptr;
    QMenu* importMenu_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QMenu* exportFieldFileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* transferMenu_ = nullptr;
    QMenu* portMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;

    // Commands.
    QAction* newAction_ = nullptr;
    QAction* newProjectFileAction_ = nullptr;
    QAction* newFieldFileAction_ = nullptr;
    QAction* newCoordinateFileAction_ = nullptr;
    QAction* newTextFileAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAllAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* closeWindowAction_ = nullptr;
    QAction* closeAllAction_ = nullptr;
    QAction* importCoordinateFileAction_ = nullptr;
    QAction* exportCoordinateFileAction_ = nullptr;
    QAction* importExchangeFileAction_ = nullptr;
    QAction* exportExchangeFileAction_ = nullptr;
    QAction* exportLsa2dAction_ = nullptr;
    QAction* exportLs3dAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* findNextAction_ = nullptr;
    QAction* findPreviousAction_ = nullptr;
    QAction* goToLineAction_ = nullptr;
    QAction* clearRecentFilesAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* sendAction_ = nullptr;
    QAction* sendAllAction_ = nullptr;
    QAction* receiveAction_ = nullptr;
    QAction* installAction_ = nullptr;
    std::array<QAction*, 4> comActions_{}; // COM1 to COM4
    QAction* otherDeviceAction_ = nullptr;
    QAction* rescanPortsAction_ = nullptr;
    QAction* automaticPortAction_ = nullptr;
    QAction* checkConnectionAction_ = nullptr;
    QAction* simulatedCalculatorAction_ = nullptr;
    QAction* fontAction_ = nullptr;
    QAction* cascadeAction_ = nullptr;
    QAction* tileHorizontallyAction_ = nullptr;
    QAction* tileVerticallyAction_ = nullptr;
    QAction* minimizeAllAction_ = nullptr;
    QAction* manualAction_ = nullptr;
    QAction* tutorialAction_ = nullptr;
    QAction* keyCommandsAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    // The tool bar's own Save and Print buttons (their hints differ).
    QAction* toolBarSaveAction_ = nullptr;
    QAction* toolBarPrintAction_ = nullptr;
    // The other serial devices found by the last scan, in menu order.
    QList<QAction*> devicePortActions_;
};

// The folder of the program's help documents and examples: beside the
// program in a build tree, the installed data folder otherwise.
QString defaultInstallPath();

// `family` when it is installed; otherwise the desktop's fixed-width font.
QString availableFontFamily(const QString& family);
