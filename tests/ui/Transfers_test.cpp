// The Transfer menu against the calculator simulator over pseudo-terminals:
// Send, Send All, Receive and Install through their dialogs, what goes over
// the line, the windows a receive opens, the failures the dialogs show, and
// Cancel, Escape, Abort and the window frame stopping a transfer that waits
// for the calculator.
#include "SimulatorRun.h"
#include "UiFixture.h"

#include "HelpWindow.h"
#include "InstallDialog.h"
#include "LineMessages.h"
#include "ReceiveDialog.h"
#include "SendDialog.h"
#include "QtUserMessages.h"
#include "link/InstallTransfer.h"

#include "../support/PtyPair.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QRegularExpression>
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
// One point whose numbers show whether they went through the calculator's form: 5000 comes back as
// "5000." while 10000.5 and 100.25 stay as they are.
const QByteArray PointFile = "101,5000,10000.5,100.25,CURB\r\n";

// What one dialog showed when its transfer ended.
struct DialogRun {
    QString caption;
    QString status;
    int position = -1;
    int maximum = -1;
    // It stayed open with OK until OK was pressed.
    bool neededOk = false;
    // Enter closed it (when the operator answers with Enter).
    bool closedByEnter = false;
    // Which port the calculator was looked for on or answered on; empty
    // when the dialog ran on the chosen port.
    QString port;
};

// Plays the user in front of every dialog the program shows modally: calls
// `during` every 10 ms, presses OK once it appears, and notes what the
// dialog showed at the end.
class DialogOperator {
public:
    // The hook keeps a pointer to this object, so no modal dialog may open once the operator is
    // gone. cleanup() destroys it just before the fixture that owns the dialogs.
    explicit DialogOperator(ScriptedDialogs& dialogs)
    {
        dialogs.modal = [this](QDialog& dialog) { return run(dialog); };
    }

    // Runs on every tick, ahead of the look at the OK button, so it still sees the dialog in the
    // tick that closes it. A function that should act once has to keep its own flag.
    std::function<void(QDialog&)> during;
    // Answers OK with the Enter key rather than a click.
    bool pressEnter = false;
    // One entry per dialog in the order they ended, without the lists of repeated ids, which are
    // counted in `duplicateLists` instead.
    QList<DialogRun> runs;
    // Captions of dialogs that had to be closed after 40 seconds; cleanup() fails the test when
    // there are some.
    QStringList stuck;
    int duplicateLists = 0;

private:
    // Blocks in the dialog's exec() as the program would, while a timer served by that same event
    // loop plays the user. What the dialog shows is noted either when OK appears or, for a dialog
    // that closes by itself, after exec() has returned. The dialog's own result goes back to the
    // program.
    int run(QDialog& dialog)
    {
        // A window of repeated ids sends all the same, after the list of them.
        if (qobject_cast<DuplicatePointsDialog*>(&dialog)) {
            // Answered without ever being shown, so it adds no entry to `runs` and a test's count
            // of transfers stays right.
            ++duplicateLists;
            return QDialog::Accepted;
        }
        DialogRun run;
        run.caption = dialog.windowTitle();
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("statusLabel"));
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!ok)
            ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        // May be absent from a dialog, which is why note() tests it for null; the status label,
        // the bar and the OK button are used without a test and must exist.
        auto* port = dialog.findChild<QLabel*>(QStringLiteral("portLabel"));
        // Also called after the dialog has closed, when isVisible() is false for each of its
        // children. isHidden() asks only whether the label itself was hidden, so it gives the
        // right answer at both times.
        auto note = [&] {
            run.status = label->text();
            run.position = bar->value();
            run.maximum = bar->maximum();
            run.port = port && !port->isHidden() ? port->text() : QString();
        };
        QElapsedTimer open;
        open.start();
        QTimer poll;
        // The lambda holds references to locals of run(), which stay valid because exec() returns,
        // and the timer is stopped, before they go out of scope.
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (during)
                during(dialog);
            // `neededOk` also serves as the latch that has OK pressed once. A dialog that stays
            // open after the press falls through to the time limit below on later ticks.
            if (ok->isVisible() && !run.neededOk) {
                run.neededOk = true;
                // Must come before the press, which may close the dialog or change what it shows.
                note();
                if (pressEnter) {
                    // A real key press goes to the widget with the focus, so the key is sent
                    // there; the dialog itself takes it when nothing in it has the focus.
                    QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
                    QTest::keyClick(focus, Qt::Key_Return);
                    run.closedByEnter = !dialog.isVisible();
                    // If Enter did not close the dialog, a click does, so that the test fails on
                    // `closedByEnter` rather than waiting out the time limit.
                    if (!run.closedByEnter)
                        ok->click();
                } else {
                    ok->click();
                }
            } else if (open.elapsed() > 40000) {
                // done() makes exec() return, so the test gets to its checks instead of hanging;
                // the caption kept here is what fails it.
                stuck.append(run.caption);
                dialog.done(QDialog::Rejected);
            }
        });
        poll.start(10);
        const int result = dialog.exec();
        poll.stop();
        // OK never appeared, so nothing has been noted yet. The dialog is closed by now, but its
        // widgets still hold their last values.
        if (!run.neededOk)
            note();
        runs.append(run);
        return result;
    }
};

// Clicks the installer's Transfer button once.
void pressTransfer(QDialog& dialog)
{
    // Made to be called on every tick: the cast gives null for any other dialog, and a click is
    // held back while the button is disabled, the upload runs or it has succeeded.
    auto* install = qobject_cast<InstallDialog*>(&dialog);
    if (install && install->transferButton()->isEnabled() && !install->isRunning() && !install->succeeded())
        install->transferButton()->click();
}

// The first call is the start of the wait for the calculator's first NAK,
// every later one a minute after it.
class JumpingClock final : public TransferClock {
public:
    // Returns 0 first and FirstNakLimitSeconds + 1 from then on, so the limit is already passed by
    // one second at the second reading and the test need not wait it out.
    double NowSeconds() override { return calls_++ == 0 ? 0.0 : FirstNakLimitSeconds + 1.0; }

private:
    // Atomic, so that the count stays right even when the clock is read from a thread other than
    // the test's.
    std::atomic<int> calls_{0};
};

// Decodes as Latin-1, one character per byte, so no byte of a line can be lost or merged before
// the comparison. The length is passed along, so a zero byte would not cut the line short.
QStringList windowLines(DocumentWindow* child)
{
    QStringList lines;
    for (const std::string& line : child->fileLines())
        lines.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    return lines;
}

} // namespace

// Drives the real main window against a simulator process. A test usually starts a SimulatorRun,
// makes its terminal the port, opens windows and triggers a menu action. trigger() returns only
// when the command is over, since the operator runs each dialog to its end inside it; the checks
// after it then read `user->runs`, the recorded messages and, once the simulator has finished, its
// files and log.
class TransfersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    std::unique_ptr<QtUserMessages> messages;
    std::unique_ptr<DialogOperator> user;

    // Relies on a newly opened window becoming the active one. The file opened last is therefore
    // in front, which decides the order of a Send All.
    DocumentWindow* openFile(const QString& name, const QByteArray& bytes)
    {
        f->writeFile(name, bytes);
        f->mainWindow().openFiles({f->filePath(name)});
        return f->activeWindow();
    }
    // Oldest first, unlike the main window's documentWindows(), which starts with the active one.
    // Tests use this to match windows to files by position.
    QList<DocumentWindow*> Windows()
    {
        QList<DocumentWindow*> windows;
        for (QMdiSubWindow* w : f->mainWindow().mdiArea()->subWindowList(QMdiArea::CreationOrder))
            windows.append(qobject_cast<DocumentWindow*>(w));
        return windows;
    }

private Q_SLOTS:
    // The order follows the dependencies: the messages need the main window and the operator needs
    // the scripted dialogs, and both belong to the fixture.
    void init()
    {
        f = std::make_unique<UiFixture>();
        messages = std::make_unique<QtUserMessages>(&f->mainWindow());
        SetUserMessages(messages.get());
        user = std::make_unique<DialogOperator>(f->dialogs());
    }
    void cleanup()
    {
        // Unhooked first, so that nothing can reach the message object while it and its window are
        // being destroyed.
        SetUserMessages(nullptr);
        // Copied now because both sources are destroyed below. The check waits until the end of
        // the function: QVERIFY2 returns on failure, and placed earlier it would skip the resets
        // and leave the objects to the next test.
        const QStringList problems = f->dialogs().unexpected + user->stuck;
        user.reset();
        messages.reset();
        f.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // Follows one field file all the way: the dialog's caption, status and bar, the simulator's
    // exit status, and then each packet that went over the line.
    void sendOfAFieldWindowPutsItsRecordsOnTheLine()
    {
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        openFile(QStringLiteral("SITE.FLD"), FieldFile);

        f->mainWindow().sendAction()->trigger();

        QCOMPARE(user->runs.size(), 1);
        const DialogRun& run = user->runs[0];
        QCOMPARE(run.caption, QStringLiteral("Send File"));
        QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
        QVERIFY(!run.neededOk); // a completed send closes its dialog
        // The bar's 4 matches the four lines of FieldFile, with the header line counted.
        QCOMPARE(run.maximum, 4);
        QCOMPARE(run.position, 4);
        QVERIFY(f->mainWindow().sendDialog()->succeeded);
        // Waits for the simulator to end before its files are read below, so the packet list is
        // complete by then.
        QCOMPARE(sim.finish(5000), 0);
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
        // Numbers are rewritten on the way: 123.4530 goes out as 123.453, 90.0000 as "90." and
        // 0.0000 as "0.", a whole number keeping its point. The empty sixth field of the OC record
        // goes out as an empty string, and the text of the header line is in none of the packets.
        QCOMPARE(sim.keptLines(QStringLiteral("SITE.FLD.packets")), expected);
        QVERIFY(f->dialogs().messages.isEmpty());
    }

    // Samples the progress label while 40 lines go out and checks the sequence of texts it showed,
    // not one moment of it.
    void aSendShowsTheLineAndTheTimeLeft()
    {
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        QByteArray points;
        // Ids 1 to 40 are all different, so the list of repeated ids does not come up in front of
        // the send.
        for (int i = 1; i <= 40; ++i)
            points += QByteArray::number(i) + ",5000," + QByteArray::number(10000 + i) + ",100,CURB\r\n";
        openFile(QStringLiteral("LONG.CRD"), points);
        QStringList seen;
        // Looks every 10 ms and keeps a text only when it differs from the last one. A line that
        // comes and goes between two ticks is missed, so the checks below must not expect all 40.
        user->during = [&](QDialog& dialog) {
            const QString text = dialog.findChild<QLabel*>(QStringLiteral("lineProgressLabel"))->text();
            if (seen.isEmpty() || seen.last() != text)
                seen.append(text);
        };

        f->mainWindow().sendAction()->trigger();

        QCOMPARE(user->runs.value(0).status, QStringLiteral("Transfer Complete!"));
        // Empty until the first line goes out, then the line count, with the
        // time left once the pace is known (40 lines take about 2 s).
        QCOMPARE(seen.value(0), QString());
        const QRegularExpression form(QStringLiteral("^line (\\d+) of 40(, (a few seconds|about \\d+ s) left)?$"));
        int last = 0;
        bool timeShown = false;
        // Skips the empty text checked above. The count may repeat when only the time has changed,
        // but it must not go back.
        for (const QString& text : seen.mid(1)) {
            const QRegularExpressionMatch match = form.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            QVERIFY(match.captured(1).toInt() >= last);
            last = match.captured(1).toInt();
            timeShown = timeShown || match.hasCaptured(2);
        }
        // 30 rather than 40, because the last lines can pass between two samples before the dialog
        // closes.
        QVERIFY2(last >= 30, qPrintable(seen.join(QLatin1Char('|'))));
        QVERIFY2(timeShown, qPrintable(seen.join(QLatin1Char('|'))));
        QCOMPARE(sim.finish(5000), 0);
    }

    void aFailedSendSaysWhereItStopped()
    {
        // Packet 8 is the third record: the calculator answers it wrongly.
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}"), QStringLiteral("--wrong-byte"),
                          QStringLiteral("8")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        // The same point four times gives four records with the id 101. That is why one list of
        // repeated ids is expected before the transfer.
        openFile(QStringLiteral("SITE.CRD"), PointFile + PointFile + PointFile + PointFile);
        QString shown;
        user->during = [&](QDialog& dialog) {
            shown = dialog.findChild<QLabel*>(QStringLiteral("lineProgressLabel"))->text();
        };

        f->mainWindow().sendAction()->trigger();

        QCOMPARE(user->runs.value(0).status, QStringLiteral("Unsuccessful transfer!"));
        QVERIFY(user->runs.value(0).neededOk);
        QCOMPARE(shown, QStringLiteral("line 2 of 4"));
        QCOMPARE(user->duplicateLists, 1);
        sim.finish(5000);
    }

    // Both rows stop the batch at its second window, by different ways: a failed transfer has a
    // dialog of its own and so a second status, while a text window is turned away without one and
    // leaves a single status.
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
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        openFile(QStringLiteral("A.CRD"), PointFile);
        openFile(middle, PointFile);
        openFile(QStringLiteral("C.CRD"), PointFile);
        // The batch order: the active window, then the others front to back.
        QStringList order;
        // Checks the order the rows depend on before anything is sent. If C were not first, packet
        // 13 would fall into another file than the one meant to fail.
        for (DocumentWindow* child : f->mainWindow().documentWindows())
            order.append(DocumentWindow::namePart(child->fileName));
        QCOMPARE(order, (QStringList{QStringLiteral("C.CRD"), middle, QStringLiteral("A.CRD")}));

        f->mainWindow().sendAllAction()->trigger();

        QStringList shown;
        for (const DialogRun& run : user->runs)
            shown.append(run.status);
        QCOMPARE(shown, statuses);
        // The first file announced another one to follow (the simulator
        // keeps it a moment after its last answer, later on a busy machine).
        QTRY_COMPARE_WITH_TIMEOUT(sim.keptLines(QStringLiteral("C.CRD.packets")).value(0), QStringLiteral("1"), 30000);
        // Neither the window that stopped the batch nor the one behind it may have left a file
        // with the simulator.
        QVERIFY(!QFile::exists(sim.kept(middle)));
        QVERIFY(!QFile::exists(sim.kept(QStringLiteral("A.CRD"))));
        // Only the row with a fault expects the simulator to end by itself, with status 1 after
        // the cancel. In the other row its destructor stops it if it is still running.
        if (!faults.isEmpty()) {
            QVERIFY(user->runs.last().neededOk); // the failure stays until OK
            QCOMPARE(sim.finish(5000), 1);
            QVERIFY2(sim.log().contains(QStringLiteral("the PC cancelled (CAN)")), qPrintable(sim.log()));
        }
    }

    // The rows name the windows that get a bad second line, in batch order, since the messages
    // have to come in that order too.
    void sendAllChecksEveryWindowBeforeTheFirstHandshake_data()
    {
        QTest::addColumn<QStringList>("bad");
        QTest::addColumn<QStringList>("messages");
        // The batch is C (active), B, A.
        QTest::newRow("the second window") << QStringList{QStringLiteral("B.CRD")}
                                           << QStringList{QStringLiteral("B.CRD: Error at line 2\nno easting: the line has 2 fields")};
        QTest::newRow("the second and the third")
            << QStringList{QStringLiteral("B.CRD"), QStringLiteral("A.CRD")}
            << QStringList{QStringLiteral("B.CRD: Error at line 2\nno easting: the line has 2 fields"),
                           QStringLiteral("A.CRD: Error at line 2\nno easting: the line has 2 fields")};
    }
    // Starts no simulator and sets no port: every window has to be checked before a port is
    // needed, so a batch with a bad line ends without a single dialog.
    void sendAllChecksEveryWindowBeforeTheFirstHandshake()
    {
        // The first window went to the calculator before the second's bad
        // line was found: half a batch on the calculator.
        QFETCH(QStringList, bad);
        QFETCH(QStringList, messages);
        for (const QString& name : {QStringLiteral("A.CRD"), QStringLiteral("B.CRD"), QStringLiteral("C.CRD")})
            openFile(name, bad.contains(name) ? PointFile + "102,5000\r\n" : PointFile);
        DocumentWindow* active = f->activeWindow();

        f->mainWindow().sendAllAction()->trigger();

        QVERIFY(user->runs.isEmpty()); // no send dialog, no handshake
        QCOMPARE(f->dialogs().messageTexts(), messages);
        // The program leaves the first faulty window in front, not the one that was active when
        // the command started, even when several windows are faulty.
        QVERIFY(f->activeWindow() != active);
        QCOMPARE(DocumentWindow::namePart(f->activeWindow()->fileName), bad.first());
        // Each window named has its bad line selected, as a single send does.
        for (DocumentWindow* child : Windows()) {
            const bool named = bad.contains(DocumentWindow::namePart(child->fileName));
            QCOMPARE(child->editor()->hasSelection(), named);
            // isVisibleTo() asks whether the label would show if its window did, so the answer
            // does not depend on the window being on screen.
            QCOMPARE(child->lineProblemLabel()->isVisibleTo(child), named);
            if (named) {
                QVERIFY(child->editor()->anchor() == (LineEditor::Position{1, 0}));
                QVERIFY(child->editor()->caret() == (LineEditor::Position{1, 8}));
                QCOMPARE(child->lineProblemLabel()->text(), QStringLiteral("Line 2: no easting: the line has 2 fields"));
            }
        }
    }

    void aProjectErrorSelectsItsLineInTheWindow_data()
    {
        QTest::addColumn<QByteArray>("files"); // lines 3 and 4 of the project
        QTest::addColumn<bool>("sendAll");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("problem");
        const QByteArray longField = "FLDFILE=averylongname.fld\r\nCRDFILE=JOB.CRD\r\n";
        const QByteArray longPoints = "FLDFILE=JOB.FLD\r\nCRDFILE=averylongname.crd\r\n";
        const QString fieldLine = QStringLiteral("Line 3: FLDFILE= and a file name of at most 12 characters expected");
        const QString pointLine = QStringLiteral("Line 4: CRDFILE= and a file name of at most 12 characters expected");
        QTest::newRow("line 3, Send") << longField << false << 3 << fieldLine;
        // The number is the window's own line, header and [Files] counted.
        QTest::newRow("line 4, Send") << longPoints << false << 4 << pointLine;
        QTest::newRow("swapped lines, Send") << QByteArray("CRDFILE=JOB.CRD\r\nFLDFILE=JOB.FLD\r\n") << false << 3
                                             << fieldLine;
        QTest::newRow("line 4, second window of Send All") << longPoints << true << 4 << pointLine;
    }
    void aProjectErrorSelectsItsLineInTheWindow()
    {
        QFETCH(QByteArray, files);
        QFETCH(bool, sendAll);
        QFETCH(int, line);
        QFETCH(QString, problem);
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        DocumentWindow* project = openFile(QStringLiteral("JOB.PRJ"),
                                           "Tessal 1.05\r\n[Files]\r\n" + files +
                                               "[end]\r\n[Point Index]\r\n[end]\r\n[Traverse Labels]\r\n[end]\r\n");
        if (sendAll)
            openFile(QStringLiteral("A.CRD"), PointFile); // in front, sent first

        (sendAll ? f->mainWindow().sendAllAction() : f->mainWindow().sendAction())->trigger();

        // With Send All the point file in front goes first and succeeds, so the project's failure
        // is the second run; `last()` below picks the right one in both cases.
        QCOMPARE(user->runs.size(), sendAll ? 2 : 1);
        QCOMPARE(user->runs.last().status, QStringLiteral("Project Error at Line: ") + QString::number(line));
        QVERIFY(user->runs.last().neededOk);
        QCOMPARE(f->activeWindow(), project);
        LineEditor* editor = project->editor();
        const QString text = editor->lineText(line - 1);
        // The message counts lines from 1 and the editor from 0, hence line - 1. The whole line is
        // selected, from column 0 to its length.
        QVERIFY(editor->anchor() == (LineEditor::Position{line - 1, 0}));
        QVERIFY(editor->caret() == (LineEditor::Position{line - 1, text.size()}));
        QCOMPARE(project->lineProblemLabel()->text(), problem);
        QVERIFY(f->dialogs().messages.isEmpty());
        sim.finish(5000);
    }

    void enterClosesAFailedTransfersMessage()
    {
        // Packet 6 is the only record of a one-point file, after the five packets that come before
        // the records, so the transfer fails once data is under way.
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}"), QStringLiteral("--wrong-byte"),
                          QStringLiteral("6")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        openFile(QStringLiteral("A.CRD"), PointFile);
        // Makes the operator answer with Enter. `closedByEnter` is then true only if the key alone
        // closed the dialog, without the click the operator falls back on.
        user->pressEnter = true;

        f->mainWindow().sendAction()->trigger();

        QCOMPARE(user->runs.size(), 1);
        QCOMPARE(user->runs[0].status, QStringLiteral("Unsuccessful transfer!"));
        QVERIFY(user->runs[0].neededOk);
        QVERIFY(user->runs[0].closedByEnter);
        QCOMPARE(sim.finish(5000), 1);
    }

    // The simulator offers two files in one session. One Receive command has to take both, showing
    // a dialog and opening a window for each.
    void receiveOpensAWindowPerAnnouncedFile()
    {
        f->writeFile(QStringLiteral("A.FLD"), "Tessal 1.05\r\n"
                                              "OC,P1,IRON PIN,P2,NAIL,,5.25\r\n"
                                              "FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB\r\n");
        f->writeFile(QStringLiteral("B.CRD"), PointFile);
        SimulatorRun sim({QStringLiteral("--send"), f->filePath(QStringLiteral("A.FLD")),
                          f->filePath(QStringLiteral("B.CRD"))});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();

        f->mainWindow().receiveAction()->trigger();

        QCOMPARE(user->runs.size(), 2);
        for (const DialogRun& run : user->runs) {
            QCOMPARE(run.caption, QStringLiteral("Receive File"));
            QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
            QVERIFY(!run.neededOk);
        }
        QCOMPARE(sim.finish(5000), 0);

        struct Expected {
            QString name;
            DocumentKind kind;
            QString suffix;
            QStringList lines;
        };
        // Numbers come back as the calculator writes them.
        const QList<Expected> expected = {
            {QStringLiteral("A.FLD"), DocumentKind::Field, QStringLiteral(" (Field File)"),
             {QStringLiteral("Tessal 1.05"), QString(), QStringLiteral("OC,P1,IRON PIN,P2,NAIL,,5.25"),
              QStringLiteral("FS,101,123.453,250.125,90.,1.5,R,2.,CURB")}},
            {QStringLiteral("B.CRD"), DocumentKind::Coordinate, QStringLiteral(" (Coordinate File)"),
             {QStringLiteral("101,5000.,10000.5,100.25,CURB")}},
        };
        // In creation order, so window i belongs to the i-th file sent. The sizes are compared
        // before the loop, which keeps the index in range.
        const QList<DocumentWindow*> windows = Windows();
        QCOMPARE(windows.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            DocumentWindow* child = windows[i];
            QCOMPARE(child->fileName, expected[i].name);
            QCOMPARE(child->kind, expected[i].kind);
            QCOMPARE(child->windowTitle(), expected[i].name + expected[i].suffix);
            // What arrives is not the sent file byte for byte: the field file has an empty second
            // line, 123.4530 has become 123.453 and 2.0 has become "2.".
            QCOMPARE(windowLines(child), expected[i].lines);
            QVERIFY(child->editor()->caret() == LineEditor::Position{});
            // Not on disk yet: closing it would ask to save it.
            QVERIFY(child->isModified());
        }
        QCOMPARE(f->activeWindow(), windows.last());
        // Received files open in view, the second below and right of the first.
        const QRect area = f->mainWindow().mdiArea()->viewport()->rect();
        // The window's whole frame has to lie within the visible part of the area, not just its
        // corner.
        for (DocumentWindow* child : windows)
            QVERIFY(area.contains(child->geometry()));
        QVERIFY(windows[1]->x() > windows[0]->x() && windows[1]->y() > windows[0]->y());
    }

    // Each row pairs a command with a simulator that stops answering partway and one way for the
    // user to stop. The receive rows offer the file twice, so that another one is still announced
    // when the first is cancelled.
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
        f->writeFile(QStringLiteral("A.FLD"), FieldFile);
        // 1000 bytes make eight blocks of 128, so the upload still has most of its blocks to send
        // when the simulator falls silent.
        f->writeFile(QLatin1String(LibraryFileName), QByteArray(1000, 'x'));
        f->mainWindow().installPath = f->folder();
        // Only {fld} is filled in here; SimulatorRun puts its own folder in place of {kept}.
        mode.replaceInStrings(QStringLiteral("{fld}"), f->filePath(QStringLiteral("A.FLD")));
        SimulatorRun sim(mode);
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        if (command == QLatin1String("send"))
            openFile(QStringLiteral("SITE.CRD"), PointFile);

        QElapsedTimer silent;
        QElapsedTimer sinceCancel;
        // Goes through three stages over many ticks: start the upload if this is the installer,
        // wait until the simulator's log says it is silent, then 300 ms later stop the transfer. A
        // valid `sinceCancel` marks the last stage as done, so the stop is made once.
        user->during = [&](QDialog& dialog) {
            pressTransfer(dialog);
            if (sinceCancel.isValid())
                return;
            if (!silent.isValid()) {
                if (sim.log().contains(QStringLiteral("silent after")))
                    silent.start();
                return;
            }
            // By now the program sits in its read.
            if (silent.elapsed() < 300)
                return;
            // Started before the press, so the time measured includes all the work done in answer
            // to it.
            sinceCancel.start();
            if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QLatin1String("frame"))
                dialog.close();
            else if (auto* install = qobject_cast<InstallDialog*>(&dialog))
                install->abortButton()->click();
            else
                dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        };

        if (command == QLatin1String("receive"))
            f->mainWindow().receiveAction()->trigger();
        else if (command == QLatin1String("send"))
            f->mainWindow().sendAction()->trigger();
        else
            f->mainWindow().installAction()->trigger();
        // Read after trigger() has returned, so it covers the closing of the dialog and the end of
        // the whole command. -1 means that the stop was never reached, and the check below then
        // shows the simulator's log.
        const qint64 took = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;

        QVERIFY2(sinceCancel.isValid(), qPrintable(sim.log()));
        // Far below the 10 to 15 seconds of the wait itself, so a program that sat out its read
        // before it noticed the cancel would fail here.
        QVERIFY2(took < 500, qPrintable(QString::number(took) + QStringLiteral(" ms")));
        // The dialog went at once; the Receive command stopped although
        // another file was announced, and opened no window.
        QCOMPARE(user->runs.size(), 1);
        QVERIFY(!user->runs[0].neededOk);
        // The one window of the send rows is the file that was sent; the other commands started
        // without a window and must not have opened one.
        QCOMPARE(f->windowCount(), command == QLatin1String("send") ? 1 : 0);
        QVERIFY(f->dialogs().messages.isEmpty());
        // The simulator has to end before its log is read, or the line about the cancel might not
        // be written yet.
        QCOMPARE(sim.finish(5000), 1);
        QVERIFY2(sim.log().contains(QStringLiteral("the PC cancelled (CAN)")), qPrintable(sim.log()));
    }

    // "{port}" stands for the device in the expected text, because the name of a pseudo-terminal
    // is known only once the simulator has started.
    void aFailedConnectSaysWhatTheLineShowed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("mode"); // empty: no device of that name
        QTest::addColumn<QString>("diagnosis");

        QTest::newRow("no such device")
            << QStringLiteral("receive") << QStringList()
            << QStringLiteral("There is no device {port}. Check that the cable (and its USB adapter) is plugged in, "
                              "or choose another port.");
        // The calculator's XMODEM receive offers NAK, not Tessal48's ACK.
        QTest::newRow("the calculator waits for an upload")
            << QStringLiteral("send") << QStringList{QStringLiteral("--install"), QStringLiteral("{kept}")}
            << QStringLiteral("On {port} (pseudo-terminal) the calculator waits for a program upload (its XMODEM "
                              "receive), not in Tessal48's transfer screen.");
    }
    void aFailedConnectSaysWhatTheLineShowed()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, mode);
        QFETCH(QString, diagnosis);
        // A pointer, because the row without a device runs no simulator. Its port is a name in the
        // fixture's folder under which nothing was created.
        std::unique_ptr<SimulatorRun> sim;
        QString device = f->filePath(QStringLiteral("ttyNONE"));
        if (!mode.isEmpty()) {
            sim = std::make_unique<SimulatorRun>(mode);
            device = sim->device();
            QVERIFY(!device.isEmpty());
        }
        f->mainWindow().portDevice = device;
        openFile(QStringLiteral("SITE.CRD"), PointFile);

        if (command == QLatin1String("send"))
            f->mainWindow().sendAction()->trigger();
        else
            f->mainWindow().receiveAction()->trigger();

        QCOMPARE(user->runs.size(), 1);
        QVERIFY(user->runs[0].neededOk);
        QCOMPARE(user->runs[0].status, QStringLiteral("Communication with HP not successful.\n") +
                                           QString(diagnosis).replace(QStringLiteral("{port}"), device));
    }

    // Offers two ports of which only the second has a calculator behind it. The search must pick
    // that one, keep to it for the rest of the batch and store it when the window closes.
    void theAutomaticPortFindsTheCalculatorOnTheSecondCandidate()
    {
        PtyPair first;
        QVERIFY(first.Ok());
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        f->ports.automatic.devices = {first.SlavePath(), sim.device().toStdString()};
        f->mainWindow().automaticPortAction()->trigger();
        // SITE.FLD is opened last and so sent first. That makes runs[0] the field file, and its
        // first packet is "1" because another file follows.
        openFile(QStringLiteral("A.CRD"), PointFile);
        openFile(QStringLiteral("SITE.FLD"), FieldFile);

        f->mainWindow().sendAllAction()->trigger();

        QCOMPARE(user->runs.size(), 2);
        for (const DialogRun& run : user->runs)
            QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
        // Only the first dialog names the port it found; the second runs on a port already known
        // and shows no such label.
        QCOMPARE(user->runs[0].port,
                 QStringLiteral("The calculator answers on ") + sim.device() + QStringLiteral(" (pseudo-terminal)"));
        // The next file of the batch goes to the port that answered.
        QCOMPARE(user->runs[1].port, QString());
        QCOMPARE(sim.finish(5000), 0);
        // The bytes are those of a send on that port alone.
        QCOMPARE(sim.keptLines(QStringLiteral("SITE.FLD.packets")).value(0), QStringLiteral("1"));
        QCOMPARE(sim.keptLines(QStringLiteral("SITE.FLD.packets")).value(1), QStringLiteral("SITE.FLD"));
        QCOMPARE(sim.keptLines(QStringLiteral("A.CRD")), (QStringList{QStringLiteral("101,5000.,10000.5,100.25,CURB")}));
        // Nothing was written to the other candidate.
        QCOMPARE(first.ReadMaster(1, std::chrono::milliseconds(50)), std::string());
        QCOMPARE(f->mainWindow().lastFoundPort, sim.device());
        // Closing the window writes the settings, so the stored values can be read only after it.
        // Both files are unchanged, so no question about saving comes up.
        QVERIFY(f->mainWindow().close());
        QCOMPARE(storedSettings().value("LastFoundPort").toString(), sim.device());
        QCOMPARE(storedSettings().value("ComAutomatic").toBool(), true);
    }

    void theAutomaticPortStopsLookingAtOnce_data() { addStopRows(); }
    // The only port is a terminal on which nobody answers, so the search goes on until it is
    // stopped, in the way the row names.
    void theAutomaticPortStopsLookingAtOnce()
    {
        QFETCH(QString, how);
        PtyPair silent;
        QVERIFY(silent.Ok());
        f->ports.automatic.devices = {silent.SlavePath()};
        f->mainWindow().automaticPortAction()->trigger();
        QElapsedTimer sinceCancel;
        // Holds back until the label says that the search is listening; an earlier stop would test
        // the opening of the dialog and not the search.
        user->during = [&](QDialog& dialog) {
            auto* port = dialog.findChild<QLabel*>(QStringLiteral("portLabel"));
            if (sinceCancel.isValid() ||
                !port->text().startsWith(QStringLiteral("Listening for the calculator on 1 port: ")))
                return;
            sinceCancel.start();
            stopDialog(dialog, how, dialog.findChild<QPushButton*>(QStringLiteral("cancelButton")));
        };

        f->mainWindow().receiveAction()->trigger();

        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 500, qPrintable(QString::number(sinceCancel.elapsed())));
        QCOMPARE(user->runs.size(), 1);
        QVERIFY(!user->runs[0].neededOk);
        QCOMPARE(f->windowCount(), 0);
        // A search writes nothing, not even the cancel's CAN.
        QCOMPARE(silent.ReadMaster(1, std::chrono::milliseconds(50)), std::string());
    }

    // The only port there is has been passed over because another program holds it. The command
    // must end in one message that names the port and its holder, without opening a send dialog.
    void theAutomaticPortWithoutAnyPortSaysWhy()
    {
        PortInfo busy;
        busy.device = "/dev/ttyUSB0";
        busy.state = PortState::InUse;
        busy.holders = {{812, "ModemManager"}};
        f->ports.automatic.passedOver = {busy};
        f->mainWindow().automaticPortAction()->trigger();
        openFile(QStringLiteral("A.CRD"), PointFile);

        f->mainWindow().sendAction()->trigger();

        QVERIFY(user->runs.isEmpty());
        QCOMPARE(f->dialogs().messageTexts(),
                 QStringList{QStringLiteral("No serial port found to look for the calculator on.\n"
                                            "/dev/ttyUSB0: in use by ModemManager (pid 812), not tried. Close that "
                                            "program and try again. ModemManager is stopped with: sudo systemctl "
                                            "stop ModemManager")});
    }

    // An empty message means that the window is refused without any message box.
    void nothingIsSentWhenTheCheckFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("field line that does not parse")
            << QStringLiteral("BAD.FLD") << QByteArray("Tessal 1.05\r\nQQ,1,2\r\n")
            << QStringLiteral("Error at line 2");
        QTest::newRow("text window") << QStringLiteral("NOTES.TXT") << QByteArray("OC,P1\r\n") << QString();
        // As the command line's send: it would reach the calculator as another number.
        QTest::newRow("a number the calculator cannot hold")
            << QStringLiteral("BIG.CRD") << QByteArray("1,1000000000000,2\r\n")
            << QStringLiteral("Number too large for the calculator!");
    }
    void nothingIsSentWhenTheCheckFails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        DocumentWindow* child = openFile(name, text);

        // Called on the window itself instead of through the menu, so that the returned value can
        // be checked along with the absence of a dialog.
        QVERIFY(!child->sendToCalculator(false));

        QVERIFY(user->runs.isEmpty());
        const QStringList shown = f->dialogs().messageTexts();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            // Compares only the beginning, as the message may go on with the reason.
            QVERIFY2(shown[0].startsWith(message), qPrintable(shown[0]));
        }
    }

    void installerUploadsTheLibrary()
    {
        // 300 bytes: two full blocks and one of 44 bytes filled up with 26.
        QByteArray library;
        // Steps of 7 run through all 256 byte values before repeating, so control characters and
        // the fill byte 26 itself occur in the data and have to arrive unchanged.
        for (int i = 0; i < 300; ++i)
            library.append(char(i * 7));
        f->writeFile(QLatin1String(LibraryFileName), library);
        f->mainWindow().installPath = f->folder();
        SimulatorRun sim({QStringLiteral("--install"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        user->during = pressTransfer;

        f->mainWindow().installAction()->trigger();

        QCOMPARE(user->runs.size(), 1);
        const DialogRun& run = user->runs[0];
        QCOMPARE(run.caption, QStringLiteral("Tessal48 Software Installation"));
        QVERIFY(run.neededOk); // a completed upload waits for OK
        QCOMPARE(run.status, QStringLiteral("Transfer Complete!"));
        // The bar counts blocks here: 300 bytes are 128 + 128 + 44, three blocks.
        QCOMPARE(run.maximum, 3);
        QCOMPARE(run.position, 3);
        QCOMPARE(sim.finish(5000), 0);
        // Three blocks hold 384 bytes, so the kept file is the library followed by 84 fill bytes;
        // 0x1a is 26.
        QCOMPARE(UiFixture::readFile(sim.kept(QStringLiteral("T48"))), library + QByteArray(84, '\x1a'));
        QVERIFY(f->dialogs().messages.isEmpty());
    }

    void installerTimesOutWithoutTheCalculator()
    {
        f->writeFile(QLatin1String(LibraryFileName), QByteArray(200, 'x'));
        f->mainWindow().installPath = f->folder();
        SimulatorRun sim({QStringLiteral("--install"), QStringLiteral("{kept}"), QStringLiteral("--silent-after"),
                          QStringLiteral("0")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        // Declared ahead of the command, since the dialog keeps a pointer to it for as long as the
        // upload runs.
        JumpingClock clock;
        // Becomes null when the dialog is destroyed, so the message callback can test it before it
        // reads the label.
        QPointer<InstallDialog> shown;
        user->during = [&](QDialog& dialog) {
            shown = qobject_cast<InstallDialog*>(&dialog);
            // The clock is set before pressTransfer() in the same tick, so the upload starts with
            // it, and it is not replaced once the transfer runs.
            if (shown && !shown->isRunning() && !shown->succeeded())
                shown->clock = &clock;
            pressTransfer(dialog);
        };
        QString statusAtMessage;
        // Reads the status at the moment the message box comes up; the dialog closes by itself
        // afterwards.
        f->dialogs().onMessage = [&](const ScriptedDialogs::Shown&) {
            if (shown)
                statusAtMessage = shown->statusLabel()->text();
        };

        f->mainWindow().installAction()->trigger();

        // The message says what the line showed.
        QCOMPARE(f->dialogs().messageTexts(),
                 QStringList{QStringLiteral("Communication Error!\nNothing was received on ") + sim.device() +
                             QStringLiteral(" (pseudo-terminal): check the cable and its adapter, and that the "
                                            "calculator has started its XMODEM receive (<LeftShiftArrow> 1 <NXT> F).")});
        QCOMPARE(statusAtMessage, QStringLiteral("Timed out error!"));
        QCOMPARE(user->runs.size(), 1);
        QVERIFY(!user->runs[0].neededOk); // the failure closes the dialog
        QCOMPARE(sim.finish(5000), 1);
        QVERIFY2(sim.log().contains(QStringLiteral("the PC cancelled (CAN)")), qPrintable(sim.log()));
    }

    void installerRefusesAnUnreadableLibrary()
    {
        // A folder with the library's name: the search finds something there, but it cannot be
        // opened and read as a file.
        QVERIFY(QDir(f->folder()).mkdir(QLatin1String(LibraryFileName)));
        f->mainWindow().installPath = f->folder();
        user->during = pressTransfer;

        f->mainWindow().installAction()->trigger();

        QCOMPARE(f->dialogs().messageTexts(), QStringList{QStringLiteral("File Error")});
        QCOMPARE(user->runs.size(), 1);
        QVERIFY(!user->runs[0].neededOk);
    }

    // Runs the command twice, with an answer for each: No ends it at the question, and Yes leads
    // to the open dialog, where the empty list cancels.
    void installerSaysWhereItLookedForTheLibrary()
    {
        const QString folder = f->filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        f->mainWindow().installPath = folder;
        // No, then Yes and a cancelled open dialog: no upload either way.
        f->dialogs().answers = {DialogAnswer::No, DialogAnswer::Yes};
        f->dialogs().openAnswers = {QStringList()};

        f->mainWindow().installAction()->trigger();
        f->mainWindow().installAction()->trigger();

        const QString expected = QStringLiteral("Tessal48.hp was not found in the install folder ") +
                                 QDir::toNativeSeparators(folder) + QStringLiteral(".");
        QCOMPARE(f->dialogs().messages.size(), 2);
        for (const ScriptedDialogs::Shown& shown : f->dialogs().messages) {
            QVERIFY2(shown.text.startsWith(expected), qPrintable(shown.text));
            QCOMPARE(shown.buttons, DialogButtons::YesNoCancel);
        }
        // One entry although the command ran twice, so No did not open a file dialog. The dialog
        // that did open started in the install folder.
        QCOMPARE(f->dialogs().openStarts, QStringList{folder});
        QVERIFY(user->runs.isEmpty());
        QCOMPARE(f->mainWindow().installPath, folder);
        // A cancelled choice must leave the folder alone, both in the window and in the settings.
        QVERIFY(!storedSettings().contains(QStringLiteral("InstallPath")));
    }

    // The install folder does not exist at first, so the library has to be picked by hand. The
    // upload must use that file, and its folder must then serve without another question.
    void aLibraryChosenElsewhereIsUploadedAndItsFolderKept()
    {
        const QByteArray library(200, '\x5a');
        QVERIFY(QDir().mkpath(f->filePath(QStringLiteral("downloads"))));
        const QString chosen = f->filePath(QStringLiteral("downloads/Tessal48.hp"));
        f->writeFile(QStringLiteral("downloads/Tessal48.hp"), library);
        f->mainWindow().installPath = f->folder() + QStringLiteral("/nowhere");
        SimulatorRun sim({QStringLiteral("--install"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        f->mainWindow().portDevice = sim.device();
        user->during = pressTransfer;
        f->dialogs().answers = {DialogAnswer::Yes};
        f->dialogs().openAnswers = {{chosen}};

        f->mainWindow().installAction()->trigger();

        QCOMPARE(user->runs.size(), 1);
        QCOMPARE(user->runs[0].status, QStringLiteral("Transfer Complete!"));
        QCOMPARE(sim.finish(5000), 0);
        // 200 bytes take two blocks of 128, which leaves 56 bytes to fill.
        QCOMPARE(UiFixture::readFile(sim.kept(QStringLiteral("T48"))), library + QByteArray(56, '\x1a'));
        // The folder is the install folder from now on, in this run and the next.
        const QString folder = f->filePath(QStringLiteral("downloads"));
        QCOMPARE(f->mainWindow().installPath, folder);
        QCOMPARE(storedSettings().value(QStringLiteral("InstallPath")).toString(), folder);
        // The next call of mainWindow() builds a new window, so the folder compared below can only
        // have come from the settings.
        f->dropMainWindow();
        QCOMPARE(f->mainWindow().installPath, folder);
        QString installPath = folder;
        QCOMPARE(findLibraryFile(nullptr, installPath), chosen);
        // A copy whose name came in capitals is found as well.
        QVERIFY(QFile::rename(chosen, f->filePath(QStringLiteral("downloads/TESSAL48.HP"))));
        QCOMPARE(findLibraryFile(nullptr, installPath), f->filePath(QStringLiteral("downloads/TESSAL48.HP")));
        // Still only the question from the upload: the two later searches found the file without
        // asking.
        QCOMPARE(f->dialogs().messages.size(), 1);
    }

    void helpIsFoundWhenTheLibraryWasFoundElsewhere()
    {
        // The install folder now holds the calculator program only; the
        // help comes from the program's own folder (here the test's).
        const QString programHelp = QCoreApplication::applicationDirPath() + QStringLiteral("/Tessal.html");
        // Stops rather than overwrite a help file that is already there, since the one written
        // below is deleted at the end.
        QVERIFY2(!QFile::exists(programHelp), qPrintable(programHelp));
        {
            // The inner block closes the file, so its text is on disk before the program opens it.
            QFile file(programHelp);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html><body><h1>Manual</h1></body></html>");
        }
        // Removes the file in a destructor, because a failed check returns from the test early and
        // would skip a plain call at the end.
        struct Remove {
            QString path;
            ~Remove() { QFile::remove(path); }
        } remove{programHelp};
        f->writeFile(QLatin1String(LibraryFileName), QByteArray(10, 'x'));
        f->mainWindow().installPath = f->folder();

        f->mainWindow().showManual();

        QVERIFY2(f->dialogs().messages.isEmpty(), qPrintable(f->dialogs().messageTexts().join(QLatin1Char('|'))));
        QVERIFY(f->mainWindow().helpWindow());
        QCOMPARE(f->mainWindow().helpWindow()->browser()->source(),
                 QUrl::fromLocalFile(QFileInfo(programHelp).absoluteFilePath()));
    }

    // Builds the dialog without a main window or a simulator, as only its texts and fonts are
    // checked.
    void installerShowsTheKeyStrokes()
    {
        InstallDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tessal48 Software Installation"));
        QCOMPARE(dialog.headingLabel()->text(),
                 QStringLiteral("Instructions to install Tessal48 on the HP48GX by serial cable"));
        QVERIFY(dialog.headingLabel()->font().bold());
        QVERIFY(dialog.instructionsView()->isReadOnly());
        QCOMPARE(dialog.instructionsView()->font().pixelSize(), 15);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("File Transfer Progress"));
        QCOMPARE(dialog.zeroPercentLabel()->text() + dialog.fiftyPercentLabel()->text() +
                     dialog.hundredPercentLabel()->text(),
                 QStringLiteral("0%50%100%"));

        QStringList memo;
        // A text block is one line of the instructions; going through the blocks keeps empty lines
        // and trailing spaces, which the rows below compare.
        for (QTextBlock block = dialog.instructionsView()->document()->begin(); block.isValid(); block = block.next())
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
        // The rows count lines from 1 and the list from 0. Eight of the 33 lines are compared,
        // among them the first, the last and several with leading or trailing spaces.
        for (const Row& row : rows)
            QCOMPARE(memo[row.line - 1], QString::fromLatin1(row.text));
    }
};

// Creates the application object that widgets and their event loops need, then runs the tests. The
// .moc file is included because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TransfersTest)
#include "Transfers_test.moc"
