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
        const QStringList unexpected = f->Dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void newDocument_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("className");
        QTest::newRow("project") << "NewProjectFile1" << "NONAME3.PRJ   (Project File)" << DocumentKind::Project
                                 << "TPrjChildWin";
        QTest::newRow("field") << "NewFieldFile1" << "NONAME3.FLD   (Field File)" << DocumentKind::Field
                               << "TFldChildWin";
        QTest::newRow("coordinate") << "NewCoordinateFile1" << "NONAME3.CRD   (Coordinate File)"
                                    << DocumentKind::Coordinate << "TCrdChildWin";
        QTest::newRow("text menu item") << "NewTextFile1" << "NONAME3.TXT   (Text File)" << DocumentKind::Text
                                        << "TTxtChildWin";
        QTest::newRow("New action (Ctrl+N, tool bar)") << "FileNew1" << "NONAME3.TXT   (Text File)"
                                                       << DocumentKind::Text << "TTxtChildWin";
    }
    void newDocument()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(DocumentKind, kind);
        QFETCH(QString, className);
        // The number counts the windows open, so two windows make it 3.
        f->Trigger(f->Form().NewTextFile1);
        f->Trigger(f->Form().NewFieldFile1);
        TMDIChild* child = f->Trigger(f->Form().findChild<QAction*>(action));
        QVERIFY(child);
        QCOMPARE(f->WindowCount(), 3);
        QCOMPARE(child->windowTitle(), caption);
        QCOMPARE(child->FileName, caption.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(child->Kind, kind);
        QCOMPARE(QString::fromLatin1(child->metaObject()->className()), className);
        QVERIFY(!child->Modified());
        QCOMPARE(child->StatusPanel->text(), QStringLiteral("1:1"));
    }

    void newProjectHoldsTemplate()
    {
        TMDIChild* child = f->Trigger(f->Form().NewProjectFile1);
        const TextLines expected{"Tessal 1.05", "[Files]",         "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", "[end]",
                                 "[Point Index]", "[end]", "[Traverse Labels]", "[end]"};
        QCOMPARE(child->Lines(), expected);
    }

    void newNumberingFollowsTheWindowCount()
    {
        f->Trigger(f->Form().NewFieldFile1);
        f->Trigger(f->Form().NewFieldFile1);
        f->Trigger(f->Form().FileCloseItem);
        QCOMPARE(f->WindowCount(), 1);
        // Names may repeat once a window was closed.
        QCOMPARE(f->Trigger(f->Form().NewFieldFile1)->FileName, QStringLiteral("NONAME2.FLD"));
    }

    void newShortcutAndToolBarMakeTextFiles()
    {
        QCOMPARE(f->Form().FileNew1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QAction* first = f->Form().ToolBar1->actions().value(0);
        QCOMPARE(first, f->Form().FileNew1);
        QCOMPARE(f->Trigger(first)->Kind, DocumentKind::Text);
    }

    void openByExtension()
    {
        f->WriteFile(QStringLiteral("A.CRD"), "1,100,200,,PIN\r\n");
        f->WriteFile(QStringLiteral("B.fld"), "Tessal 1.05\r\nNTE,HELLO\r\n");
        f->WriteFile(QStringLiteral("C.DAT"), "plain\n");
        const QStringList names{f->FilePath("A.CRD"), f->FilePath("B.fld"), f->FilePath("C.DAT"),
                                f->FilePath("D.PRJ")};
        f->Dialogs().openAnswers.append(names);
        f->Form().LastPath = QStringLiteral("/start/here");
        f->Form().FileOpen1->trigger();

        QCOMPARE(f->Dialogs().openStarts, QStringList{QStringLiteral("/start/here")});
        const QList<QMdiSubWindow*> windows = f->Form().MDIClient->subWindowList(QMdiArea::CreationOrder);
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
            auto* child = qobject_cast<TMDIChild*>(windows[i]);
            QVERIFY(child);
            QCOMPARE(child->Kind, expected[i].kind);
            QCOMPARE(child->FileName, names[i]);
            QCOMPARE(child->windowTitle(), names[i] + QLatin1String(expected[i].suffix));
            QCOMPARE(child->Lines(), expected[i].lines);
            QVERIFY(!child->Modified());
        }
        QCOMPARE(f->Form().LastPath, f->Folder());
    }

    void openCancelledChangesNothing()
    {
        f->Dialogs().openAnswers.append(QStringList());
        f->Form().LastPath = QStringLiteral("/kept");
        f->Form().FileOpen1->trigger();
        QCOMPARE(f->WindowCount(), 0);
        QCOMPARE(f->Form().LastPath, QStringLiteral("/kept"));
    }

    void openUnreadableFileLeavesNoWindow()
    {
        // A window under the name of a file it could not read would write
        // an empty file over it on the next save.
        QVERIFY(QDir(f->Folder()).mkdir(QStringLiteral("JOB.FLD")));
        f->Form().OpenFiles({f->FilePath("JOB.FLD")});
        QCOMPARE(f->WindowCount(), 0);
        QCOMPARE(f->Dialogs().messages.size(), 1);
        QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Error);
        QVERIFY(f->Dialogs().messages[0].text.startsWith(QStringLiteral("Cannot open ") + f->FilePath("JOB.FLD")));
    }

    void droppedFilesOpenLikeOpen()
    {
        f->WriteFile(QStringLiteral("SITE.CRD"), "1,2,3\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(f->FilePath("SITE.CRD"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f->Form(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f->Form(), &drop);
        QCOMPARE(f->WindowCount(), 1);
        QCOMPARE(f->Active()->Kind, DocumentKind::Coordinate);
        QCOMPARE(f->Active()->Lines(), TextLines{"1,2,3"});

        // Over an editor too: the file opens instead of its name being pasted.
        QWidget* viewport = f->Active()->RichEdit1->viewport();
        QDragEnterEvent enterEditor(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enterEditor);
        QVERIFY(enterEditor.isAccepted());
        QDropEvent onEditor(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &onEditor);
        QCOMPARE(f->WindowCount(), 2);
        QCOMPARE(f->Active()->Lines(), TextLines{"1,2,3"});
    }

    void windowHeightFollowsTheClientArea()
    {
        TMainForm& form = f->Form();
        form.resize(900, 900);
        QCoreApplication::processEvents();
        const int tall = form.MDIClient->height();
        QVERIFY(tall > 250);
        QCOMPARE(form.OpenDocumentWindow(QStringLiteral("A.TXT"), DocumentKind::Text)->height(),
                 static_cast<int>(tall * 0.75));
        form.resize(900, 250);
        QCoreApplication::processEvents();
        QVERIFY(form.MDIClient->height() <= 250);
        QCOMPARE(form.OpenDocumentWindow(QStringLiteral("B.TXT"), DocumentKind::Text)->height(), 250);
    }

    void closeAllStopsAtCancel()
    {
        for (QAction* a : {f->Form().NewFieldFile1, f->Form().NewCoordinateFile1, f->Form().NewTextFile1})
            f->Type(f->Trigger(a), QStringLiteral("changed"));
        f->Dialogs().answers = {DialogAnswer::Cancel};
        f->Form().CloseAll1->trigger();
        QCOMPARE(f->WindowCount(), 3);
        QCOMPARE(f->Dialogs().MessageTexts(), QStringList{QStringLiteral("Save changes to NONAME3.TXT?")});
    }

    void closeAllAsksEachActiveWindowInTurn()
    {
        for (QAction* a : {f->Form().NewFieldFile1, f->Form().NewCoordinateFile1, f->Form().NewTextFile1})
            f->Type(f->Trigger(a), QStringLiteral("changed"));
        f->Dialogs().answers = {DialogAnswer::No, DialogAnswer::No, DialogAnswer::No};
        f->Form().CloseAll1->trigger();
        QCOMPARE(f->WindowCount(), 0);
        const QStringList asked = f->Dialogs().MessageTexts();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.first(), QStringLiteral("Save changes to NONAME3.TXT?"));
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()),
                 (QSet<QString>{QStringLiteral("Save changes to NONAME1.FLD?"), QStringLiteral("Save changes to NONAME2.CRD?"),
                                QStringLiteral("Save changes to NONAME3.TXT?")}));
    }

    void closingTheProgramWithCancelKeepsItRunning()
    {
        f->Form().LastPath = QStringLiteral("/jobs/north");
        f->Type(f->Trigger(f->Form().NewFieldFile1), QStringLiteral("OC,1"));
        f->Dialogs().answers = {DialogAnswer::Cancel};
        QVERIFY(!f->Form().close());
        QVERIFY(f->Form().isVisible());
        QCOMPARE(f->WindowCount(), 1);
        QCOMPARE(f->Active()->Lines(), TextLines{"OC,1"});
        // The settings are written on every close request all the same.
        QSettings stored = StoredSettings();
        QCOMPARE(stored.value("LastPath").toString(), QStringLiteral("/jobs/north"));
        QCOMPARE(stored.value("ComPort").toInt(), 1);
    }

    void closingTheProgramAnsweringNoCloses()
    {
        f->Type(f->Trigger(f->Form().NewFieldFile1), QStringLiteral("x"));
        f->Type(f->Trigger(f->Form().NewTextFile1), QStringLiteral("y"));
        f->Dialogs().answers = {DialogAnswer::No, DialogAnswer::No};
        QVERIFY(f->Form().close());
        QCOMPARE(f->WindowCount(), 0);
    }

    void settingsRoundTrip()
    {
        {
            QSettings stored = StoredSettings();
            stored.setValue("InstallPath", "/opt/tessal");
            stored.setValue("LastPath", "/data/jobs");
            stored.setValue("ComPort", 2);
            stored.setValue("FontName", "DejaVu Sans Mono");
            stored.setValue("FontSize", 13);
            stored.setValue("FontColor", 0x0000FF); // red in the stored blue-green-red order
            stored.setValue("FontCharset", 0);
        }
        f->ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
        TMainForm& form = f->Form();
        QCOMPARE(form.InstallPath, QStringLiteral("/opt/tessal"));
        QCOMPARE(form.LastPath, QStringLiteral("/data/jobs"));
        QCOMPARE(form.PortNumber, quint16(2));
        QVERIFY(form.COM2->isChecked());
        QCOMPARE(form.MainFont.family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(form.MainFont.pointSize(), 13);
        TMDIChild* child = f->Trigger(form.NewTextFile1);
        QCOMPARE(child->RichEdit1->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(child->RichEdit1->palette().color(QPalette::Text), QColor(255, 0, 0));

        form.COM1->trigger();
        StoredSettings().remove("InstallPath");
        QVERIFY(form.close());
        QSettings stored = StoredSettings();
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
        TMainForm& form = f->Form();
        QVERIFY(form.LastPath.isEmpty());
        QCOMPARE(form.InstallPath, DefaultInstallPath());
        QCOMPARE(form.MainFont.family(), QStringLiteral("Courier New"));
        QCOMPARE(form.MainFont.pixelSize(), 15);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessal T&C"));
        QCOMPARE(form.PortNumber, quint16(2));
        QVERIFY(f->Dialogs().messages.isEmpty());
        QVERIFY(form.close());
        QSettings stored = StoredSettings();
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
            QSettings stored = StoredSettings();
            if (storedPort.isValid())
                stored.setValue("ComPort", storedPort);
            if (!storedDevice.isEmpty())
                stored.setValue("ComDevice", storedDevice);
        }
        f->ports.present = QSet<QString>(present.begin(), present.end());
        for (const QString& o : others)
            f->ports.others.push_back(o.toStdString());
        TMainForm& form = f->Form();

        QCOMPARE(int(form.PortNumber), portNumber);
        QCOMPARE(form.PortDevice, device);
        const QAction* items[] = {form.COM1, form.COM2, form.COM3, form.COM4};
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(items[n]->isEnabled(), enabled[n] == QLatin1Char('1'));
            QCOMPARE(items[n]->isChecked(), device.isEmpty() && portNumber == n + 1);
        }
        QCOMPARE(form.DevicePortItems.size(), others.size());
        for (QAction* item : form.DevicePortItems)
            QCOMPARE(item->isChecked(), item->text() == device);
        if (warned) {
            QCOMPARE(f->Dialogs().messages.size(), 1);
            QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Warning);
            QCOMPARE(f->Dialogs().messages[0].text, QStringLiteral("No COM ports available."));
        } else {
            QVERIFY(f->Dialogs().messages.isEmpty());
        }
        // Each COM port is probed once, as the device a transfer opens.
        for (const char* name : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"})
            QVERIFY(f->ports.probed.contains(QLatin1String(name)));
        QCOMPARE(QString::fromStdString(form.SelectedPortDevice()),
                 device.isEmpty() ? (portNumber ? QStringLiteral("/dev/ttyS%1").arg(portNumber - 1) : QString())
                                  : device);
    }

    void comItemsSelectOnePort()
    {
        f->ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS2")};
        TMainForm& form = f->Form();
        form.COM3->trigger();
        QCOMPARE(form.PortNumber, quint16(3));
        QVERIFY(form.COM3->isChecked());
        QVERIFY(!form.COM1->isChecked());
        // A disabled item cannot be chosen.
        form.COM2->trigger();
        QCOMPARE(form.PortNumber, quint16(3));
        // Choosing the checked item again keeps it checked.
        form.COM3->trigger();
        QVERIFY(form.COM3->isChecked());
    }

    void rescanFollowsAdaptersComingAndGoing()
    {
        TMainForm& form = f->Form();
        QCOMPARE(form.PortNumber, quint16(1));
        f->ports.present = {QStringLiteral("/dev/ttyS3")};
        f->ports.others = {"/dev/serial/by-id/usb-FTDI_cable-if00-port0"};
        form.RescanPorts1->trigger();
        QVERIFY(!form.COM1->isEnabled());
        QVERIFY(form.COM4->isEnabled());
        QCOMPARE(form.PortNumber, quint16(4));
        QCOMPARE(form.DevicePortItems.size(), 1);
        form.DevicePortItems[0]->trigger();
        QCOMPARE(form.PortNumber, quint16(0));
        QCOMPARE(form.PortDevice, QStringLiteral("/dev/serial/by-id/usb-FTDI_cable-if00-port0"));
        QVERIFY(!form.COM4->isChecked());
        QVERIFY(form.DevicePortItems[0]->isChecked());
    }

    void otherDeviceByPath()
    {
        TMainForm& form = f->Form();
        f->ports.present.insert(QStringLiteral("/dev/pts/7"));
        f->Dialogs().textAnswers = {QStringLiteral("/dev/pts/7"), QStringLiteral("/dev/nothing"), std::nullopt};
        form.OtherDevice1->trigger();
        QCOMPARE(form.PortDevice, QStringLiteral("/dev/pts/7"));
        QCOMPARE(form.SelectedPortDevice(), std::string("/dev/pts/7"));
        QVERIFY(!form.COM1->isChecked());

        // A path that does not open changes nothing and says why.
        form.OtherDevice1->trigger();
        QCOMPARE(form.PortDevice, QStringLiteral("/dev/pts/7"));
        QCOMPARE(f->Dialogs().messages.size(), 1);
        QCOMPARE(f->Dialogs().messages[0].kind, MessageKind::Warning);
        QVERIFY(f->Dialogs().messages[0].text.contains(QStringLiteral("/dev/nothing")));

        form.OtherDevice1->trigger(); // cancelled
        QCOMPARE(form.PortDevice, QStringLiteral("/dev/pts/7"));
        QVERIFY(form.close());
        QCOMPARE(StoredSettings().value("ComDevice").toString(), QStringLiteral("/dev/pts/7"));
    }

    void fontForAllWindows()
    {
        TMainForm& form = f->Form();
        TMDIChild* a = f->Trigger(form.NewFieldFile1);
        TMDIChild* b = f->Trigger(form.NewTextFile1);
        f->Dialogs().font = [](QFont& chosen) {
            chosen = QFont(QStringLiteral("DejaVu Sans Mono"), 14);
            return true;
        };
        form.Font1->trigger();
        for (TMDIChild* child : {a, b, f->Trigger(form.NewCoordinateFile1)}) {
            QCOMPARE(child->RichEdit1->font().family(), QStringLiteral("DejaVu Sans Mono"));
            QCOMPARE(child->RichEdit1->font().pointSize(), 14);
        }
        f->Dialogs().font = [](QFont& chosen) {
            chosen = QFont(QStringLiteral("Other"), 30);
            return false;
        };
        form.Font1->trigger();
        QCOMPARE(form.MainFont.pointSize(), 14);
        QVERIFY(form.close());
        QCOMPARE(StoredSettings().value("FontSize").toInt(), 14);
    }

    void helpOpensTheInstalledDocuments()
    {
        f->WriteFile(QStringLiteral("Tessal.html"), "<html></html>");
        StoredSettings().setValue("InstallPath", f->Folder());
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        f->Form().Manual1->trigger();
        f->Form().Tutorial1->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(f->FilePath("Tessal.html"))});
        QCOMPARE(f->Dialogs().MessageTexts(),
                 QStringList{QStringLiteral("The help file ") + f->FilePath("Tutorial.html") +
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
        f->Dialogs().modal = [&shown](QDialog& dialog) {
            shown << dialog.windowTitle();
            for (const char* name : {"ProductName", "Version", "Comments"})
                shown << dialog.findChild<QLabel*>(QLatin1String(name))->text();
            return int(QDialog::Accepted);
        };
        f->Form().HelpAbout1->trigger();
        QCOMPARE(shown, (QStringList{"About", "Tessal T&C", "Version 1.13", "Transfer & Conversion Software"}));
    }

    void toolsMenuFollowsTheActiveWindow()
    {
        TMainForm& form = f->Form();
        auto lastMenuTitle = [&form] { return form.menuBar()->actions().last()->text(); };
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
        auto* crd = qobject_cast<TCrdChildWin*>(f->Trigger(form.NewCoordinateFile1));
        QVERIFY(crd);
        QCOMPARE(form.menuBar()->actions().last(), crd->CrdMenu1->menuAction());
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Tools"));
        TMDIChild* fld = f->Trigger(form.NewFieldFile1);
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
        f->Activate(crd);
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Tools"));
        f->Trigger(form.FileCloseItem);
        QCOMPARE(f->Active(), fld);
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
    }

    void menuTextsAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusTip");
        QTest::newRow("open") << "FileOpen1" << "&Open..." << "Open a file";
        QTest::newRow("import") << "ImportCoordFile1" << "&Coord File" << "Import coodinate file";
        QTest::newRow("export") << "ExportCoordFile1" << "&Coord File" << "Export coordinate file";
        QTest::newRow("exit") << "FileExit1" << "E&xit" << "Exit application";
        QTest::newRow("cut") << "EditCut1" << "Cu&t" << "Cuts the selection and puts it on the Clipboard";
        QTest::newRow("send") << "Send1" << "&Send" << "Send active file to HP48";
        QTest::newRow("install") << "InstallTessal481" << "&Install Tessal48..." << "Install Tessal48 to HP48";
        QTest::newRow("com") << "COM3" << "COM3" << "Set serial COM port for communication with HP48";
        QTest::newRow("font") << "Font1" << "&Font..." << "Set font for all windows";
        QTest::newRow("tile") << "WindowTileVertical1" << "Tile &Vertically" << "Tile Vertically";
        QTest::newRow("new") << "FileNew1" << "&New" << "Create a new file";
    }
    void menuTextsAndHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, statusTip);
        auto* action = f->Form().findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), statusTip);
    }

    void menuBarOrder()
    {
        QStringList titles;
        for (QAction* a : f->Form().menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Transfer", "&View", "&Help"}));
    }

    void viewMenuListsTheWindows()
    {
        TMainForm& form = f->Form();
        f->Trigger(form.NewFieldFile1);
        f->Trigger(form.NewTextFile1);
        QMetaObject::invokeMethod(form.View1, "aboutToShow");
        QStringList listed;
        for (QAction* a : form.View1->actions())
            if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit())
                listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(listed, (QStringList{"&1 NONAME1.FLD   (Field File)", "&2 NONAME2.TXT   (Text File) *"}));
    }

    void commandsWithoutAWindowDoNothing()
    {
        TMainForm& form = f->Form();
        for (QAction* a : {form.Save1, form.SaveAll1, form.SaveAs1, form.FileCloseItem, form.CloseAll1, form.Print1,
                           form.Undo1, form.EditCut1, form.EditCopy1, form.EditPaste1})
            a->trigger();
        QCOMPARE(f->WindowCount(), 0);
        QVERIFY(f->Dialogs().messages.isEmpty());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindow_test.moc"
