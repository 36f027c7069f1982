// The Transfer menu against the calculator simulator over pseudo-terminals:
// Send, Send All, Receive and Install through their dialogs, what goes over
// the line, the windows a receive opens, the failures the dialogs show, and
// Cancel, Escape, Abort and the window frame stopping a transfer that waits
// for the calculator.
#include "SimulatorRun.h"
#include "UiFixture.h"

#include "InstallDialog.h"
#include "ReceiveDialog.h"
#include "SendDialog.h"
#include "QtUserMessages.h"
#include "link/InstallTransfer.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

// A field file whose records are the worked examples of the record codec.
const QByteArray FieldFile = "Tessal 1.05\r\n"
                             "OC,P1,IRON PIN,P2,NAIL,,5.25\r\n"
                             "BS,0.0000,120.55,90.0000\r\n"
                             "FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB\r\n";
const QByteArray PointFile = "101,5000,10000.5,100.25,CURB\r\n";

// What one dialog showed when its transfer ended.
struct DialogRun {
    QString caption;
    QString status;
    int position = -1;
    int maximum = -1;
    // It stayed open with OK until OK was pressed.
    bool neededOk = false;
};

// Plays the user in front of every dialog the program shows modally: calls
// `during` every 10 ms, presses OK once it appears, and notes what the
// dialog showed at the end.
class DialogOperator {
public:
    explicit DialogOperator(ScriptedDialogs& dialogs)
    {
        dialogs.modal = [this](QDialog& dialog) { return Run(dialog); };
    }

    std::function<void(QDialog&)> during;
    QList<DialogRun> runs;
    QStringList stuck;

private:
    int Run(QDialog& dialog)
    {
        DialogRun run;
        run.caption = dialog.windowTitle();
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("Label1"));
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OKBitBtn1"));
        if (!ok)
            ok = dialog.findChild<QPushButton*>(QStringLiteral("OKBitBtn"));
        auto note = [&] {
            run.status = label->text();
            run.position = bar->value();
            run.maximum = bar->maximum();
        };
        QElapsedTimer open;
        open.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (during)
                during(dialog);
            if (ok->isVisible() && !run.neededOk) {
                run.neededOk = true;
                note();
                ok->click();
            } else if (open.elapsed() > 40000) {
                stuck.append(run.caption);
                dialog.done(QDialog::Rejected);
            }
        });
        poll.start(10);
        const int result = dialog.exec();
        poll.stop();
        if (!run.neededOk)
            note();
        runs.append(run);
        return result;
    }
};

// Clicks the installer's Transfer button once.
void PressTransfer(QDialog& dialog)
{
    auto* install = qobject_cast<THPInstallDlg*>(&dialog);
    if (install && install->TransferBitBtn->isEnabled() && !install->Running() && !install->Succeeded())
        install->TransferBitBtn->click();
}

// The first call is the start of the wait for the calculator's first NAK,
// every later one a minute after it.
class JumpingClock final : public TransferClock {
public:
    double NowSeconds() override { return calls_++ == 0 ? 0.0 : FirstNakLimitSeconds + 1.0; }

private:
    std::atomic<int> calls_{0};
};

QStringList WindowLines(TMDIChild* child)
{
    QStringList lines;
    for (const std::string& line : child->Lines())
        lines.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    return lines;
}

} // namespace

class TransfersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    std::unique_ptr<QtUserMessages> messages;
    std::unique_ptr<DialogOperator> user;

    TMDIChild* OpenFile(const QString& name, const QByteArray& bytes)
    {
        f->WriteFile(name, bytes);
        f->Form().OpenFiles({f->FilePath(name)});
        return f->Active();
    }
    QList<TMDIChild*> Windows()
    {
        QList<TMDIChild*> windows;
        for (QMdiSubWindow* w : f->Form().MDIClient->subWindowList(QMdiArea::CreationOrder))
            windows.append(qobject_cast<TMDIChild*>(w));
        return windows;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        messages = std::make_unique<QtUserMessages>(&f->Form());
        SetUserMessages(messages.get());
        user = std::make_unique<DialogOperator>(f->Dialogs());
    }
    void cleanup()
    {
        SetUserMessages(nullptr);
        const QStringList problems = f->Dialogs().unexpected + user->stuck;
        user.reset();
        messages.reset();
        f.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    void sendOfAFieldWindowPutsItsRecordsOnTheLine()
    {
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.Device().isEmpty());
        f->Form().PortDevice = sim.Device();
        OpenFile(QStringLiteral("SITE.FLD"), FieldFile);

        f->Form().Send1->trigger();

        QCOMPARE(user->runs.size(), 1);
        const DialogRun& run = user->runs[0];
        QCOMPARE(run.caption, QStringLiteral("Send File"));
        QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
        QVERIFY(!run.neededOk); // a completed send closes its dialog
        QCOMPARE(run.maximum, 4);
        QCOMPARE(run.position, 4);
        QVERIFY(f->Form().HPSndDlg->Succeeded);
        QCOMPARE(sim.Finish(5000), 0);
        // No more files ("0"), the upper-cased name, OK, one setup group
        // with its backsight and shot, EOT.
        const QStringList expected = {QStringLiteral("0"),
                                      QStringLiteral("SITE.FLD"),
                                      QStringLiteral("OK"),
                                      QStringLiteral("OCC"),
                                      QStringLiteral("{\"P1\"{\"IRON PIN\"\"P2\"\"NAIL\"\"\"5.25 }}"),
                                      QStringLiteral("{\"P2\"{\"B\"0. 120.55 90. }}"),
                                      QStringLiteral("{\"101\"{\"L\"123.453 250.125 90. 1.5 \"R\"2. \"CURB\"}}"),
                                      QStringLiteral("<end>"),
                                      QStringLiteral("\\x04")};
        QCOMPARE(sim.KeptLines(QStringLiteral("SITE.FLD.packets")), expected);
        QVERIFY(f->Dialogs().messages.isEmpty());
    }

    void sendAllStopsAtTheFirstWindowNotSent_data()
    {
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QStringList>("statuses");

        // Packet 13 is the second file's only record (7 packets per
        // one-point file: "1", version, name, identifier, "OK", record, EOT).
        QTest::newRow("its transfer fails") << QStringLiteral("B.CRD")
                                            << QStringList{QStringLiteral("--wrong-byte"), QStringLiteral("13")}
                                            << QStringList{QStringLiteral("Transfer Complete!"),
                                                           QStringLiteral("Unsuccessful transfer!")};
        QTest::newRow("it is a text window") << QStringLiteral("B.TXT") << QStringList()
                                             << QStringList{QStringLiteral("Transfer Complete!")};
    }
    void sendAllStopsAtTheFirstWindowNotSent()
    {
        QFETCH(QString, middle);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, statuses);
        SimulatorRun sim(QStringList{QStringLiteral("--receive"), QStringLiteral("{kept}")} + faults);
        QVERIFY(!sim.Device().isEmpty());
        f->Form().PortDevice = sim.Device();
        OpenFile(QStringLiteral("A.CRD"), PointFile);
        OpenFile(middle, PointFile);
        OpenFile(QStringLiteral("C.CRD"), PointFile);
        // The batch order: the active window, then the others front to back.
        QStringList order;
        for (TMDIChild* child : f->Form().Children())
            order.append(TMDIChild::NamePart(child->FileName));
        QCOMPARE(order, (QStringList{QStringLiteral("C.CRD"), middle, QStringLiteral("A.CRD")}));

        f->Form().SendAll1->trigger();

        QStringList shown;
        for (const DialogRun& run : user->runs)
            shown.append(run.status);
        QCOMPARE(shown, statuses);
        // The first file announced another one to follow (the simulator
        // keeps it a moment after its last answer).
        QTRY_COMPARE_WITH_TIMEOUT(sim.KeptLines(QStringLiteral("C.CRD.packets")).value(0), QStringLiteral("1"), 3000);
        QVERIFY(!QFile::exists(sim.Kept(middle)));
        QVERIFY(!QFile::exists(sim.Kept(QStringLiteral("A.CRD"))));
        if (!faults.isEmpty()) {
            QVERIFY(user->runs.last().neededOk); // the failure stays until OK
            QCOMPARE(sim.Finish(5000), 1);
            QVERIFY2(sim.Log().contains(QStringLiteral("the PC cancelled (CAN)")), qPrintable(sim.Log()));
        }
    }

    void receiveOpensAWindowPerAnnouncedFile()
    {
        f->WriteFile(QStringLiteral("A.FLD"), "Tessal 1.05\r\n"
                                              "OC,P1,IRON PIN,P2,NAIL,,5.25\r\n"
                                              "FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB\r\n");
        f->WriteFile(QStringLiteral("B.CRD"), PointFile);
        SimulatorRun sim({QStringLiteral("--send"), f->FilePath(QStringLiteral("A.FLD")),
                          f->FilePath(QStringLiteral("B.CRD"))});
        QVERIFY(!sim.Device().isEmpty());
        f->Form().PortDevice = sim.Device();

        f->Form().Receive1->trigger();

        QCOMPARE(user->runs.size(), 2);
        for (const DialogRun& run : user->runs) {
            QCOMPARE(run.caption, QStringLiteral("Receive File"));
            QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
            QVERIFY(!run.neededOk);
        }
        QCOMPARE(sim.Finish(5000), 0);

        struct Expected {
            QString name;
            DocumentKind kind;
            QString suffix;
            QStringList lines;
        };
        // Numbers come back as the calculator writes them.
        const QList<Expected> expected = {
            {QStringLiteral("A.FLD"), DocumentKind::Field, QStringLiteral("   (Field File)"),
             {QStringLiteral("Tessal 1.05"), QString(), QStringLiteral("OC,P1,IRON PIN,P2,NAIL,,5.25"),
              QStringLiteral("FS,101,123.453,250.125,90.,1.5,R,2.,CURB")}},
            {QStringLiteral("B.CRD"), DocumentKind::Coordinate, QStringLiteral("   (Coordinate File)"),
             {QStringLiteral("101,5000.,10000.5,100.25,CURB")}},
        };
        const QList<TMDIChild*> windows = Windows();
        QCOMPARE(windows.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            TMDIChild* child = windows[i];
            QCOMPARE(child->FileName, expected[i].name);
            QCOMPARE(child->Kind, expected[i].kind);
            QCOMPARE(child->windowTitle(), expected[i].name + expected[i].suffix);
            QCOMPARE(WindowLines(child), expected[i].lines);
            QVERIFY(child->RichEdit1->Caret() == TLineEditor::Position{});
            // Not on disk yet: closing it would ask to save it.
            QVERIFY(child->Modified());
        }
        QCOMPARE(f->Active(), windows.last());
    }

    void cancelStopsAWaitingTransferAtOnce_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QString>("how");

        // Each simulator falls silent where the program then waits up to
        // 15 s (10 s for an upload) for its next byte.
        const QStringList receive = {QStringLiteral("--send"), QStringLiteral("{fld}"), QStringLiteral("{fld}"),
                                     QStringLiteral("--silent-after"), QStringLiteral("6")};
        const QStringList send = {QStringLiteral("--receive"), QStringLiteral("{kept}"),
                                  QStringLiteral("--silent-after"), QStringLiteral("3")};
        const QStringList install = {QStringLiteral("--install"), QStringLiteral("{kept}"),
                                     QStringLiteral("--silent-after"), QStringLiteral("1")};
        QTest::newRow("receive, Cancel") << QStringLiteral("receive") << receive << QStringLiteral("button");
        QTest::newRow("receive, Escape") << QStringLiteral("receive") << receive << QStringLiteral("escape");
        QTest::newRow("receive, window frame") << QStringLiteral("receive") << receive << QStringLiteral("frame");
        QTest::newRow("send, Cancel") << QStringLiteral("send") << send << QStringLiteral("button");
        QTest::newRow("install, Abort") << QStringLiteral("install") << install << QStringLiteral("button");
        QTest::newRow("install, window frame") << QStringLiteral("install") << install << QStringLiteral("frame");
    }
    void cancelStopsAWaitingTransferAtOnce()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, mode);
        QFETCH(QString, how);
        f->WriteFile(QStringLiteral("A.FLD"), FieldFile);
        f->WriteFile(QLatin1String(LibraryFileName), QByteArray(1000, 'x'));
        f->Form().InstallPath = f->Folder();
        mode.replaceInStrings(QStringLiteral("{fld}"), f->FilePath(QStringLiteral("A.FLD")));
        SimulatorRun sim(mode);
        QVERIFY(!sim.Device().isEmpty());
        f->Form().PortDevice = sim.Device();
        if (command == QLatin1String("send"))
            OpenFile(QStringLiteral("SITE.CRD"), PointFile);

        QElapsedTimer silent;
        QElapsedTimer sinceCancel;
        user->during = [&](QDialog& dialog) {
            PressTransfer(dialog);
            if (sinceCancel.isValid())
                return;
            if (!silent.isValid()) {
                if (sim.Log().contains(QStringLiteral("silent after")))
                    silent.start();
                return;
            }
            // By now the program sits in its read.
            if (silent.elapsed() < 300)
                return;
            sinceCancel.start();
            if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QLatin1String("frame"))
                dialog.close();
            else if (auto* install = qobject_cast<THPInstallDlg*>(&dialog))
                install->AbortBitBtn->click();
            else
                dialog.findChild<QPushButton*>(QStringLiteral("CancelBitBtn1"))->click();
        };

        if (command == QLatin1String("receive"))
            f->Form().Receive1->trigger();
        else if (command == QLatin1String("send"))
            f->Form().Send1->trigger();
        else
            f->Form().InstallTessal481->trigger();
        const qint64 took = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;

        QVERIFY2(sinceCancel.isValid(), qPrintable(sim.Log()));
        QVERIFY2(took < 500, qPrintable(QString::number(took) + QStringLiteral(" ms")));
        // The dialog went at once; the Receive command stopped although
        // another file was announced, and opened no window.
        QCOMPARE(user->runs.size(), 1);
        QVERIFY(!user->runs[0].neededOk);
        QCOMPARE(f->WindowCount(), command == QLatin1String("send") ? 1 : 0);
        QVERIFY(f->Dialogs().messages.isEmpty());
        QCOMPARE(sim.Finish(5000), 1);
        QVERIFY2(sim.Log().contains(QStringLiteral("the PC cancelled (CAN)")), qPrintable(sim.Log()));
    }

    void nothingIsSentWhenTheCheckFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("field line that does not parse")
            << QStringLiteral("BAD.FLD") << QByteArray("Tessal 1.05\r\nQQ,1,2\r\n") << QStringLiteral("Error at line 2");
        QTest::newRow("text window") << QStringLiteral("NOTES.TXT") << QByteArray("OC,P1\r\n") << QString();
    }
    void nothingIsSentWhenTheCheckFails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        TMDIChild* child = OpenFile(name, text);

        QVERIFY(!child->SendToCalculator(false));

        QVERIFY(user->runs.isEmpty());
        const QStringList shown = f->Dialogs().MessageTexts();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].startsWith(message), qPrintable(shown[0]));
        }
    }

    void installerUploadsTheLibrary()
    {
        // 300 bytes: two full blocks and one of 44 bytes filled up with 26.
        QByteArray library;
        for (int i = 0; i < 300; ++i)
            library.append(char(i * 7));
        f->WriteFile(QLatin1String(LibraryFileName), library);
        f->Form().InstallPath = f->Folder();
        SimulatorRun sim({QStringLiteral("--install"), QStringLiteral("{kept}")});
        QVERIFY(!sim.Device().isEmpty());
        f->Form().PortDevice = sim.Device();
        user->during = PressTransfer;

        f->Form().InstallTessal481->trigger();

        QCOMPARE(user->runs.size(), 1);
        const DialogRun& run = user->runs[0];
        QCOMPARE(run.caption, QStringLiteral("Tessal48 Software Installation"));
        QVERIFY(run.neededOk); // a completed upload waits for OK
        QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
        QCOMPARE(run.maximum, 3);
        QCOMPARE(run.position, 3);
        QCOMPARE(sim.Finish(5000), 0);
        QCOMPARE(UiFixture::ReadFile(sim.Kept(QStringLiteral("T48"))), library + QByteArray(84, '\x1a'));
        QVERIFY(f->Dialogs().messages.isEmpty());
    }

    void installerTimesOutWithoutTheCalculator()
    {
        f->WriteFile(QLatin1String(LibraryFileName), QByteArray(200, 'x'));
        f->Form().InstallPath = f->Folder();
        SimulatorRun sim({QStringLiteral("--install"), QStringLiteral("{kept}"), QStringLiteral("--silent-after"),
                          QStringLiteral("0")});
        QVERIFY(!sim.Device().isEmpty());
        f->Form().PortDevice = sim.Device();
        JumpingClock clock;
        QPointer<THPInstallDlg> shown;
        user->during = [&](QDialog& dialog) {
            shown = qobject_cast<THPInstallDlg*>(&dialog);
            if (shown && !shown->Running() && !shown->Succeeded())
                shown->Clock = &clock;
            PressTransfer(dialog);
        };
        QString statusAtMessage;
        f->Dialogs().onMessage = [&](const ScriptedDialogs::Shown&) {
            if (shown)
                statusAtMessage = shown->Label1->text();
        };

        f->Form().InstallTessal481->trigger();

        QCOMPARE(f->Dialogs().MessageTexts(), QStringList{QStringLiteral("Communication Error!")});
        QCOMPARE(statusAtMessage, QStringLiteral("Timed out error!"));
        QCOMPARE(user->runs.size(), 1);
        QVERIFY(!user->runs[0].neededOk); // the failure closes the dialog
        QCOMPARE(sim.Finish(5000), 1);
        QVERIFY2(sim.Log().contains(QStringLiteral("the PC cancelled (CAN)")), qPrintable(sim.Log()));
    }

    void installerRefusesAMissingOrUnreadableLibrary_data()
    {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dialogs");

        QTest::newRow("missing") << false << QStringLiteral("Tessal48.hp not found") << 0;
        QTest::newRow("a folder of that name") << true << QStringLiteral("File Error") << 1;
    }
    void installerRefusesAMissingOrUnreadableLibrary()
    {
        QFETCH(bool, folderInItsPlace);
        QFETCH(QString, message);
        QFETCH(int, dialogs);
        if (folderInItsPlace)
            QVERIFY(QDir(f->Folder()).mkdir(QLatin1String(LibraryFileName)));
        f->Form().InstallPath = f->Folder();
        user->during = PressTransfer;

        f->Form().InstallTessal481->trigger();

        QCOMPARE(f->Dialogs().MessageTexts(), QStringList{message});
        QCOMPARE(user->runs.size(), dialogs);
        if (dialogs > 0)
            QVERIFY(!user->runs[0].neededOk);
    }

    void installerShowsTheKeyStrokes()
    {
        THPInstallDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tessal48 Software Installation"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("Instructions to install Tessal48 on the HP48GX by serial cable"));
        QVERIFY(dialog.Label2->font().bold());
        QVERIFY(dialog.Memo1->isReadOnly());
        QCOMPARE(dialog.Memo1->font().pixelSize(), 15);
        QCOMPARE(dialog.Label1->text(), QStringLiteral("File Transfer Progress"));
        QCOMPARE(dialog.Label3->text() + dialog.Label13->text() + dialog.Label14->text(), QStringLiteral("0%50%100%"));

        QStringList memo;
        for (QTextBlock block = dialog.Memo1->document()->begin(); block.isValid(); block = block.next())
            memo.append(block.text());
        QCOMPARE(memo.size(), 33);
        // Blank lines and trailing spaces stay as written.
        struct Row {
            int line;
            const char* text;
        };
        const Row rows[] = {
            {1, "1) Make sure correct COM port is selected."},
            {2, ""},
            {6, "pull out any ROM cards.  Perform a memory reset by "},
            {11, "    <'><alpha><alpha> T 4 8 <ENTER><ENTER><ENTER> "},
            {20, "   <EVAL> "},
            {27, "      can be run from that port by pressing  1 <STO>)    "},
            {32, "To execute Tessal48 press <alpha><alpha> T 4 8 <ENTER>"},
            {33, ""},
        };
        for (const Row& row : rows)
            QCOMPARE(memo[row.line - 1], QString::fromLatin1(row.text));
    }
};

QTEST_MAIN(TransfersTest)
#include "Transfers_test.moc"
