// The main window's commands: new and open by kind, captions and numbering,
// the close commands and their prompts, settings, the port menu, fonts,
// help, the About box and the Tools menu of coordinate windows.
#include "UiFixture.h"

#include "CoordinateWindow.h"
#include "AboutDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

Q_DECLARE_METATYPE(DocumentKind)

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup()
    {
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void newDocument_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("className");
        QTest::newRow("project") << "newProjectFileAction" << "NONAME3.PRJ   (Project File)" << DocumentKind::Project
                                 << "ProjectWindow";
        QTest::newRow("field") << "newFieldFileAction" << "NONAME3.FLD   (Field File)" << DocumentKind::Field
                               << "FieldWindow";
        QTest::newRow("coordinate") << "newCoordinateFileAction" << "NONAME3.CRD   (Coordinate File)"
                                    << DocumentKind::Coordinate << "CoordinateWindow";
        QTest::newRow("text menu item") << "newTextFileAction" << "NONAME3.TXT   (Text File)" << DocumentKind::Text
                                        << "TextWindow";
        QTest::newRow("New action (Ctrl+N, tool bar)") << "newAction" << "NONAME3.TXT   (Text File)"
                                                       << DocumentKind::Text << "TextWindow";
    }
    void newDocument()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(DocumentKind, kind);
        QFETCH(QString, className);
        // The number counts the windows open, so two windows make it 3.
        f->trigger(f->mainWindow().newTextFileAction());
        f->trigger(f->mainWindow().newFieldFileAction());
        DocumentWindow* child = f->trigger(f->mainWindow().findChild<QAction*>(action));
        QVERIFY(child);
        QCOMPARE(f->windowCount(), 3);
        QCOMPARE(child->windowTitle(), caption);
        QCOMPARE(child->fileName, caption.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(child->kind, kind);
        QCOMPARE(QString::fromLatin1(child->metaObject()->className()), className);
        QVERIFY(!child->isModified());
        QCOMPARE(child->caretPositionLabel()->text(), QStringLiteral("1:1"));
    }

    void newProjectHoldsTemplate()
    {
        DocumentWindow* child = f->trigger(f->mainWindow().newProjectFileAction());
        const TextLines expected{"Tessal 1.05", "[Files]",         "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", "[end]",
                                 "[Point Index]", "[end]", "[Traverse Labels]", "[end]"};
        QCOMPARE(child->fileLines(), expected);
    }

    void newNumberingFollowsTheWindowCount()
    {
        f->trigger(f->mainWindow().newFieldFileAction());
        f->trigger(f->mainWindow().newFieldFileAction());
        f->trigger(f->mainWindow().closeWindowAction());
        QCOMPARE(f->windowCount(), 1);
        // Names may repeat once a window was closed.
        QCOMPARE(f->trigger(f->mainWindow().newFieldFileAction())->fileName, QStringLiteral("NONAME2.FLD"));
    }

    void newShortcutAndToolBarMakeTextFiles()
    {
        QCOMPARE(f->mainWindow().newAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QAction* first = f->mainWindow().toolBar()->actions().value(0);
        QCOMPARE(first, f->mainWindow().newAction());
        QCOMPARE(f->trigger(first)->kind, DocumentKind::Text);
    }

    void openByExtension()
    {
        f->writeFile(QStringLiteral("A.CRD"), "1,100,200,,PIN\r\n");
        f->writeFile(QStringLiteral("B.fld"), "Tessal 1.05\r\nNTE,HELLO\r\n");
        f->writeFile(QStringLiteral("C.DAT"), "plain\n");
        const QStringList names{f->filePath("A.CRD"), f->filePath("B.fld"), f->filePath("C.DAT"),
                                f->filePath("D.PRJ")};
        f->dialogs().openAnswers.append(names);
        f->mainWindow().lastPath = QStringLiteral("/start/here");
        f->mainWindow().openAction()->trigger();

        QCOMPARE(f->dialogs().openStarts, QStringList{QStringLiteral("/start/here")});
        const QList<QMdiSubWindow*> windows = f->mainWindow().mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 4);
        struct Expected {
            DocumentKind kind;
            const char* suffix;
            TextLines lines;
        };
        const Expected expected[] = {
            {DocumentKind::Coordinate, "   (Coordinate File)", {"1,100,200,,PIN"}},
            {DocumentKind::Field, "   (Field File)", {"Tessal 1.05", "NTE,HELLO"}},
            {DocumentKind::Text, "   (Text File)", {"plain"}},
            // A name that does not exist yet opens as an empty window.
            {DocumentKind::Project, "   (Project File)", {}},
        };
        for (int i = 0; i < 4; ++i) {
            auto* child = qobject_cast<DocumentWindow*>(windows[i]);
            QVERIFY(child);
            QCOMPARE(child->kind, expected[i].kind);
            QCOMPARE(child->fileName, names[i]);
            QCOMPARE(child->windowTitle(), names[i] + QLatin1String(expected[i].suffix));
            QCOMPARE(child->fileLines(), expected[i].lines);
            QVERIFY(!child->isModified());
        }
        QCOMPARE(f->mainWindow().lastPath, f->folder());
    }

    void openCancelledChangesNothing()
    {
        f->dialogs().openAnswers.append(QStringList());
        f->mainWindow().lastPath = QStringLiteral("/kept");
        f->mainWindow().openAction()->trigger();
        QCOMPARE(f->windowCount(), 0);
        QCOMPARE(f->mainWindow().lastPath, QStringLiteral("/kept"));
    }

    void openUnreadableFileLeavesNoWindow()
    {
        // A window under the name of a file it could not read would write
        // an empty file over it on the next save.
        QVERIFY(QDir(f->folder()).mkdir(QStringLiteral("JOB.FLD")));
        f->mainWindow().openFiles({f->filePath("JOB.FLD")});
        QCOMPARE(f->windowCount(), 0);
        QCOMPARE(f->dialogs().messages.size(), 1);
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Error);
        QVERIFY(f->dialogs().messages[0].text.startsWith(QStringLiteral("Cannot open ") + f->filePath("JOB.FLD")));
    }

    void droppedFilesOpenLikeOpen()
    {
        f->writeFile(QStringLiteral("SITE.CRD"), "1,2,3\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(f->filePath("SITE.CRD"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f->mainWindow(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f->mainWindow(), &drop);
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(f->activeWindow()->kind, DocumentKind::Coordinate);
        QCOMPARE(f->activeWindow()->fileLines(), TextLines{"1,2,3"});

        // Over an editor too: the file opens instead of its name being pasted.
        QWidget* viewport = f->activeWindow()->editor()->viewport();
        QDragEnterEvent enterEditor(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enterEditor);
        QVERIFY(enterEditor.isAccepted());
        QDropEvent onEditor(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &onEditor);
        QCOMPARE(f->windowCount(), 2);
        QCOMPARE(f->activeWindow()->fileLines(), TextLines{"1,2,3"});
    }

    void windowHeightFollowsTheClientArea()
    {
        MainWindow& form = f->mainWindow();
        form.resize(900, 900);
        QCoreApplication::processEvents();
        const int tall = form.mdiArea()->height();
        QVERIFY(tall > 250);
        QCOMPARE(form.openDocumentWindow(QStringLiteral("A.TXT"), DocumentKind::Text)->height(),
                 static_cast<int>(tall * 0.75));
        form.resize(900, 250);
        QCoreApplication::processEvents();
        QVERIFY(form.mdiArea()->height() <= 250);
        QCOMPARE(form.openDocumentWindow(QStringLiteral("B.TXT"), DocumentKind::Text)->height(), 250);
    }

    void closeAllStopsAtCancel()
    {
        for (QAction* a : {f->mainWindow().newFieldFileAction(), f->mainWindow().newCoordinateFileAction(),
                           f->mainWindow().newTextFileAction()})
            f->type(f->trigger(a), QStringLiteral("changed"));
        f->dialogs().answers = {DialogAnswer::Cancel};
        f->mainWindow().closeAllAction()->trigger();
        QCOMPARE(f->windowCount(), 3);
        QCOMPARE(f->dialogs().messageTexts(), QStringList{QStringLiteral("Save changes to NONAME3.TXT?")});
    }

    void closeAllAsksEachActiveWindowInTurn()
    {
        for (QAction* a : {f->mainWindow().newFieldFileAction(), f->mainWindow().newCoordinateFileAction(),
                           f->mainWindow().newTextFileAction()})
            f->type(f->trigger(a), QStringLiteral("changed"));
        f->dialogs().answers = {DialogAnswer::No, DialogAnswer::No, DialogAnswer::No};
        f->mainWindow().closeAllAction()->trigger();
        QCOMPARE(f->windowCount(), 0);
        const QStringList asked = f->dialogs().messageTexts();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.first(), QStringLiteral("Save changes to NONAME3.TXT?"));
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()),
                 (QSet<QString>{QStringLiteral("Save changes to NONAME1.FLD?"),
                                QStringLiteral("Save changes to NONAME2.CRD?"),
                                QStringLiteral("Save changes to NONAME3.TXT?")}));
    }

    void closingTheProgramWithCancelKeepsItRunning()
    {
        f->mainWindow().lastPath = QStringLiteral("/jobs/north");
        f->type(f->trigger(f->mainWindow().newFieldFileAction()), QStringLiteral("OC,1"));
        f->dialogs().answers = {DialogAnswer::Cancel};
        QVERIFY(!f->mainWindow().close());
        QVERIFY(f->mainWindow().isVisible());
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(f->activeWindow()->fileLines(), TextLines{"OC,1"});
        // The settings are written on every close request all the same.
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("LastPath").toString(), QStringLiteral("/jobs/north"));
        QCOMPARE(stored.value("ComPort").toInt(), 1);
    }

    void closingTheProgramAnsweringNoCloses()
    {
        f->type(f->trigger(f->mainWindow().newFieldFileAction()), QStringLiteral("x"));
        f->type(f->trigger(f->mainWindow().newTextFileAction()), QStringLiteral("y"));
        f->dialogs().answers = {DialogAnswer::No, DialogAnswer::No};
        QVERIFY(f->mainWindow().close());
        QCOMPARE(f->windowCount(), 0);
    }

    void settingsRoundTrip()
    {
        {
            QSettings stored = storedSettings();
            stored.setValue("InstallPath", "/opt/tessal");
            stored.setValue("LastPath", "/data/jobs");
            stored.setValue("ComPort", 2);
            stored.setValue("FontName", "DejaVu Sans Mono");
            stored.setValue("FontSize", 13);
            stored.setValue("FontColor", 0x0000FF); // red in the stored blue-green-red order
            stored.setValue("FontCharset", 0);
        }
        f->ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
        MainWindow& form = f->mainWindow();
        QCOMPARE(form.installPath, QStringLiteral("/opt/tessal"));
        QCOMPARE(form.lastPath, QStringLiteral("/data/jobs"));
        QCOMPARE(form.portNumber, quint16(2));
        QVERIFY(form.com2Action()->isChecked());
        QCOMPARE(form.mainFont.family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(form.mainFont.pointSize(), 13);
        DocumentWindow* child = f->trigger(form.newTextFileAction());
        QCOMPARE(child->editor()->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(child->editor()->palette().color(QPalette::Text), QColor(255, 0, 0));

        form.com1Action()->trigger();
        storedSettings().remove("InstallPath");
        QVERIFY(form.close());
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("ComPort").toInt(), 1);
        QCOMPARE(stored.value("LastPath").toString(), QStringLiteral("/data/jobs"));
        QCOMPARE(stored.value("FontName").toString(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(stored.value("FontSize").toInt(), 13);
        QCOMPARE(stored.value("FontColor").toInt(), 0x0000FF);
        QCOMPARE(stored.value("FontCharset").toInt(), 0);
        // The installation owns InstallPath; the program never writes it.
        QVERIFY(!stored.contains("InstallPath"));
    }

    void startWithoutSettings()
    {
        f->ports.present = {QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS2")};
        MainWindow& form = f->mainWindow();
        QVERIFY(form.lastPath.isEmpty());
        QCOMPARE(form.installPath, defaultInstallPath());
        QCOMPARE(form.mainFont.family(), QStringLiteral("Courier New"));
        QCOMPARE(form.mainFont.pixelSize(), 15);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessal T&C"));
        QCOMPARE(form.portNumber, quint16(2));
        QVERIFY(f->dialogs().messages.isEmpty());
        QVERIFY(form.close());
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("FontName").toString(), QStringLiteral("Courier New"));
        QCOMPARE(stored.value("FontSize").toInt(), 11); // 15 pixels at 96 dpi
        QCOMPARE(stored.value("ComPort").toInt(), 2);
    }

    void portChoiceAtStart_data()
    {
        QTest::addColumn<QVariant>("storedPort");
        QTest::addColumn<QString>("storedDevice");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("portNumber");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("enabled"); // COM1..COM4 as 1/0
        QTest::addColumn<bool>("warned");

        QTest::newRow("stored port missing: first existing one") << QVariant(3) << "" << QStringList{"/dev/ttyS0"}
                                                                 << QStringList{} << 1 << "" << "1000" << false;
        QTest::newRow("stored port present") << QVariant(3) << "" << QStringList{"/dev/ttyS0", "/dev/ttyS2"}
                                             << QStringList{} << 3 << "" << "1010" << false;
        QTest::newRow("nothing stored") << QVariant() << "" << QStringList{"/dev/ttyS1", "/dev/ttyS3"}
                                        << QStringList{} << 2 << "" << "0101" << false;
        QTest::newRow("stored number out of range") << QVariant(70003) << "" << QStringList{"/dev/ttyS3"}
                                                    << QStringList{} << 4 << "" << "0001" << false;
        QTest::newRow("no port at all") << QVariant(1) << "" << QStringList{} << QStringList{} << 0 << ""
                                        << "0000" << true;
        QTest::newRow("only an adapter") << QVariant() << "" << QStringList{} << QStringList{"/dev/ttyUSB0"} << 0
                                         << "/dev/ttyUSB0" << "0000" << false;
        QTest::newRow("stored adapter present") << QVariant(0) << "/dev/ttyUSB1" << QStringList{"/dev/ttyS0"}
                                                << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << 0
                                                << "/dev/ttyUSB1" << "1000" << false;
        QTest::newRow("stored adapter unplugged") << QVariant(0) << "/dev/ttyUSB1" << QStringList{"/dev/ttyS0"}
                                                  << QStringList{} << 1 << "" << "1000" << false;
    }
    void portChoiceAtStart()
    {
        QFETCH(QVariant, storedPort);
        QFETCH(QString, storedDevice);
        QFETCH(QStringList, present);
        QFETCH(QStringList, others);
        QFETCH(int, portNumber);
        QFETCH(QString, device);
        QFETCH(QString, enabled);
        QFETCH(bool, warned);
        {
            QSettings stored = storedSettings();
            if (storedPort.isValid())
                stored.setValue("ComPort", storedPort);
            if (!storedDevice.isEmpty())
                stored.setValue("ComDevice", storedDevice);
        }
        f->ports.present = QSet<QString>(present.begin(), present.end());
        for (const QString& o : others)
            f->ports.others.push_back(o.toStdString());
        MainWindow& form = f->mainWindow();

        QCOMPARE(int(form.portNumber), portNumber);
        QCOMPARE(form.portDevice, device);
        const QAction* items[] = {form.com1Action(), form.com2Action(), form.com3Action(), form.com4Action()};
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(items[n]->isEnabled(), enabled[n] == QLatin1Char('1'));
            QCOMPARE(items[n]->isChecked(), device.isEmpty() && portNumber == n + 1);
        }
        QCOMPARE(form.devicePortActions().size(), others.size());
        for (QAction* item : form.devicePortActions())
            QCOMPARE(item->isChecked(), item->text() == device);
        if (warned) {
            QCOMPARE(f->dialogs().messages.size(), 1);
            QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Warning);
            QCOMPARE(f->dialogs().messages[0].text, QStringLiteral("No COM ports available."));
        } else {
            QVERIFY(f->dialogs().messages.isEmpty());
        }
        // Each COM port is probed once, as the device a transfer opens.
        for (const char* name : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"})
            QVERIFY(f->ports.probed.contains(QLatin1String(name)));
        QCOMPARE(QString::fromStdString(form.selectedPortDevice()),
                 device.isEmpty() ? (portNumber ? QStringLiteral("/dev/ttyS%1").arg(portNumber - 1) : QString())
                                  : device);
    }

    void comItemsSelectOnePort()
    {
        f->ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS2")};
        MainWindow& form = f->mainWindow();
        form.com3Action()->trigger();
        QCOMPARE(form.portNumber, quint16(3));
        QVERIFY(form.com3Action()->isChecked());
        QVERIFY(!form.com1Action()->isChecked());
        // A disabled item cannot be chosen.
        form.com2Action()->trigger();
        QCOMPARE(form.portNumber, quint16(3));
        // Choosing the checked item again keeps it checked.
        form.com3Action()->trigger();
        QVERIFY(form.com3Action()->isChecked());
    }

    void rescanFollowsAdaptersComingAndGoing()
    {
        MainWindow& form = f->mainWindow();
        QCOMPARE(form.portNumber, quint16(1));
        f->ports.present = {QStringLiteral("/dev/ttyS3")};
        f->ports.others = {"/dev/serial/by-id/usb-FTDI_cable-if00-port0"};
        form.rescanPortsAction()->trigger();
        QVERIFY(!form.com1Action()->isEnabled());
        QVERIFY(form.com4Action()->isEnabled());
        QCOMPARE(form.portNumber, quint16(4));
        QCOMPARE(form.devicePortActions().size(), 1);
        form.devicePortActions()[0]->trigger();
        QCOMPARE(form.portNumber, quint16(0));
        QCOMPARE(form.portDevice, QStringLiteral("/dev/serial/by-id/usb-FTDI_cable-if00-port0"));
        QVERIFY(!form.com4Action()->isChecked());
        QVERIFY(form.devicePortActions()[0]->isChecked());
    }

    void otherDeviceByPath()
    {
        MainWindow& form = f->mainWindow();
        f->ports.present.insert(QStringLiteral("/dev/pts/7"));
        f->dialogs().textAnswers = {QStringLiteral("/dev/pts/7"), QStringLiteral("/dev/nothing"), std::nullopt};
        form.otherDeviceAction()->trigger();
        QCOMPARE(form.portDevice, QStringLiteral("/dev/pts/7"));
        QCOMPARE(form.selectedPortDevice(), std::string("/dev/pts/7"));
        QVERIFY(!form.com1Action()->isChecked());

        // A path that does not open changes nothing and says why.
        form.otherDeviceAction()->trigger();
        QCOMPARE(form.portDevice, QStringLiteral("/dev/pts/7"));
        QCOMPARE(f->dialogs().messages.size(), 1);
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Warning);
        QVERIFY(f->dialogs().messages[0].text.contains(QStringLiteral("/dev/nothing")));

        form.otherDeviceAction()->trigger(); // cancelled
        QCOMPARE(form.portDevice, QStringLiteral("/dev/pts/7"));
        QVERIFY(form.close());
        QCOMPARE(storedSettings().value("ComDevice").toString(), QStringLiteral("/dev/pts/7"));
    }

    void fontForAllWindows()
    {
        MainWindow& form = f->mainWindow();
        DocumentWindow* a = f->trigger(form.newFieldFileAction());
        DocumentWindow* b = f->trigger(form.newTextFileAction());
        f->dialogs().font = [](QFont& chosen) {
            chosen = QFont(QStringLiteral("DejaVu Sans Mono"), 14);
            return true;
        };
        form.fontAction()->trigger();
        for (DocumentWindow* child : {a, b, f->trigger(form.newCoordinateFileAction())}) {
            QCOMPARE(child->editor()->font().family(), QStringLiteral("DejaVu Sans Mono"));
            QCOMPARE(child->editor()->font().pointSize(), 14);
        }
        f->dialogs().font = [](QFont& chosen) {
            chosen = QFont(QStringLiteral("Other"), 30);
            return false;
        };
        form.fontAction()->trigger();
        QCOMPARE(form.mainFont.pointSize(), 14);
        QVERIFY(form.close());
        QCOMPARE(storedSettings().value("FontSize").toInt(), 14);
    }

    void helpOpensTheInstalledDocuments()
    {
        f->writeFile(QStringLiteral("Tessal.html"), "<html></html>");
        storedSettings().setValue("InstallPath", f->folder());
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        f->mainWindow().manualAction()->trigger();
        f->mainWindow().tutorialAction()->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(f->filePath("Tessal.html"))});
        QCOMPARE(f->dialogs().messageTexts(),
                 QStringList{QStringLiteral("The help file ") + f->filePath("Tutorial.html") +
                             QStringLiteral(" was not found.")});
    }

    void theShippedHelpIsFoundBesideTheProgram()
    {
        // The build puts the three documents beside the program it runs.
        const QString folder = QStringLiteral(TESSAL_SOURCE_DIR "/help");
        for (const char* name : {"Tessal.html", "Tutorial.html", "T48Keys.html"})
            QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)), name);
    }

    void aboutBox()
    {
        QStringList shown;
        f->dialogs().modal = [&shown](QDialog& dialog) {
            shown << dialog.windowTitle();
            for (const char* name : {"productNameLabel", "versionLabel", "commentsLabel"})
                shown << dialog.findChild<QLabel*>(QLatin1String(name))->text();
            return int(QDialog::Accepted);
        };
        f->mainWindow().aboutAction()->trigger();
        QCOMPARE(shown, (QStringList{"About", "Tessal T&C", "Version 1.13", "Transfer & Conversion Software"}));
    }

    void toolsMenuFollowsTheActiveWindow()
    {
        MainWindow& form = f->mainWindow();
        auto lastMenuTitle = [&form] { return form.menuBar()->actions().last()->text(); };
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
        auto* crd = qobject_cast<CoordinateWindow*>(f->trigger(form.newCoordinateFileAction()));
        QVERIFY(crd);
        QCOMPARE(form.menuBar()->actions().last(), crd->toolsMenu()->menuAction());
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Tools"));
        DocumentWindow* fld = f->trigger(form.newFieldFileAction());
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
        f->activate(crd);
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Tools"));
        f->trigger(form.closeWindowAction());
        QCOMPARE(f->activeWindow(), fld);
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
    }

    void menuTextsAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusTip");
        QTest::newRow("open") << "openAction" << "&Open..." << "Open a file";
        QTest::newRow("import") << "importCoordinateFileAction" << "&Coord File" << "Import coodinate file";
        QTest::newRow("export") << "exportCoordinateFileAction" << "&Coord File" << "Export coordinate file";
        QTest::newRow("exit") << "exitAction" << "E&xit" << "Exit application";
        QTest::newRow("cut") << "cutAction" << "Cu&t" << "Cuts the selection and puts it on the Clipboard";
        QTest::newRow("send") << "sendAction" << "&Send" << "Send active file to HP48";
        QTest::newRow("install") << "installAction" << "&Install Tessal48..." << "Install Tessal48 to HP48";
        QTest::newRow("com") << "com3Action" << "COM3" << "Set serial COM port for communication with HP48";
        QTest::newRow("font") << "fontAction" << "&Font..." << "Set font for all windows";
        QTest::newRow("tile") << "tileVerticallyAction" << "Tile &Vertically" << "Tile Vertically";
        QTest::newRow("new") << "newAction" << "&New" << "Create a new file";
    }
    void menuTextsAndHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, statusTip);
        auto* action = f->mainWindow().findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), statusTip);
    }

    void menuBarOrder()
    {
        QStringList titles;
        for (QAction* a : f->mainWindow().menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Transfer", "&View", "&Help"}));
    }

    void viewMenuListsTheWindows()
    {
        MainWindow& form = f->mainWindow();
        f->trigger(form.newFieldFileAction());
        f->trigger(form.newTextFileAction());
        QMetaObject::invokeMethod(form.viewMenu(), "aboutToShow");
        QStringList listed;
        for (QAction* a : form.viewMenu()->actions())
            if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit())
                listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(listed, (QStringList{"&1 NONAME1.FLD   (Field File)", "&2 NONAME2.TXT   (Text File) *"}));
    }

    void commandsWithoutAWindowDoNothing()
    {
        MainWindow& form = f->mainWindow();
        for (QAction* a : {form.saveAction(), form.saveAllAction(), form.saveAsAction(), form.closeWindowAction(),
                           form.closeAllAction(), form.printAction(), form.undoAction(), form.cutAction(),
                           form.copyAction(), form.pasteAction()})
            a->trigger();
        QCOMPARE(f->windowCount(), 0);
        QVERIFY(f->dialogs().messages.isEmpty());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindow_test.moc"
