// Transfer > "Check connection...": over pseudo-terminals with the calculator
// simulator, what the dialog says it found on each port, the port the
// calculator answers on (never answering it), the diagnosis when nothing or
// only garbage arrives, "Use this port" when it answers on a port other than
// the chosen one, and Cancel, Escape and the window frame stopping the wait
// at once.
#include "SimulatorRun.h"
#include "UiFixture.h"

#include "CheckConnectionDialog.h"

#include "../support/PtyPair.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Shows the dialog modally, calls `during` every 10 ms while it is open,
// and gives its result.
int runDialog(CheckConnectionDialog& dialog, const std::function<void()>& during)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (during)
            during();
    });
    poll.start(10);
    QTimer::singleShot(40000, &dialog, [&] { dialog.done(-1); });
    return dialog.exec();
}

// Presses Close once the check has ended, noting the labels then.
struct EndOfCheck {
    QString ports;
    QString result;
    bool ended = false;

    void watch(CheckConnectionDialog& dialog)
    {
        if (!ended && dialog.closeButton()->isVisible()) {
            ended = true;
            ports = dialog.portsLabel()->text();
            result = dialog.resultLabel()->text();
            if (!dialog.detailLabel()->text().isEmpty())
                result += QLatin1Char('\n') + dialog.detailLabel()->text();
            dialog.closeButton()->click();
        }
    }
};

QString label(const QString& device) { return device + QStringLiteral(" (pseudo-terminal)"); }

} // namespace

class CheckConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tellsWhatArrived_data()
    {
        QTest::addColumn<QStringList>("mode"); // empty: a silent line
        QTest::addColumn<QString>("found");    // the result's first line, "{port}" for the device
        QTest::addColumn<QString>("detail");   // how the result goes on

        QTest::newRow("Tessal48's transfer screen")
            << QStringList{QStringLiteral("--receive"), QStringLiteral("{kept}")}
            << QStringLiteral("The calculator answers on {port}") << QStringLiteral("Send, Send All and Receive use it.");
        QTest::newRow("the XMODEM receive")
            << QStringList{QStringLiteral("--install"), QStringLiteral("{kept}")}
            << QStringLiteral("The calculator answers on {port}")
            << QStringLiteral("It waits for a program upload: Transfer > Install Tessal48 sends it.");
        QTest::newRow("nothing at all")
            << QStringList() << QStringLiteral("The calculator did not answer.")
            << QStringLiteral("Nothing was received on {port}: check the cable and its adapter, and that the "
                              "calculator shows Tessal48's transfer screen.");
        // An ACK sent at 4800 baud arrives as 78 80.
        QTest::newRow("a wrong speed")
            << QStringList{QStringLiteral("--receive"), QStringLiteral("{kept}"), QStringLiteral("--wrong-speed"),
                           QStringLiteral("4800")}
            << QStringLiteral("The calculator did not answer.") << QStringLiteral("{port} received ");
    }
    void tellsWhatArrived()
    {
        QFETCH(QStringList, mode);
        QFETCH(QString, found);
        QFETCH(QString, detail);
        std::unique_ptr<SimulatorRun> sim;
        PtyPair silent;
        QString device = QString::fromStdString(silent.SlavePath());
        if (!mode.isEmpty()) {
            sim = std::make_unique<SimulatorRun>(mode);
            device = sim->device();
        }
        QVERIFY(!device.isEmpty());
        CheckConnectionDialog dialog;
        dialog.candidates = {device.toStdString()};
        dialog.chosenDevice = device.toStdString();
        // A silent or garbled line is watched for the whole wait, so that
        // one is short. A calculator ends the check as soon as it answers,
        // so its wait is only a bound for a busy machine: a NAK the
        // simulator offered as the port opened may be flushed away unseen,
        // and it offers the next one 3 s later.
        const bool answers = found.contains(QStringLiteral("answers"));
        dialog.waitSeconds = answers ? 30 : 3;
        EndOfCheck end;
        QString countdown;
        QString instructions;

        runDialog(dialog, [&] {
            if (countdown.isEmpty() && dialog.countdownLabel()->isVisible()) {
                countdown = dialog.countdownLabel()->text();
                instructions = dialog.instructionsLabel()->text();
            }
            end.watch(dialog);
        });

        QVERIFY(end.ended);
        QCOMPARE(end.ports, label(device) + QStringLiteral(": opened"));
        QCOMPARE(instructions, QLatin1String(CheckInstructionsText));
        QVERIFY2(countdown.startsWith(QStringLiteral("Waiting for the calculator: ")) &&
                     countdown.endsWith(QStringLiteral(" s left. Nothing is sent to it.")),
                 qPrintable(countdown));
        const QStringList lines = end.result.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QString(found).replace(QStringLiteral("{port}"), label(device)));
        const QString more = QString(detail).replace(QStringLiteral("{port}"), label(device));
        QVERIFY2(lines.value(1).startsWith(more), qPrintable(end.result));
        QCOMPARE(QString::fromStdString(dialog.foundDevice), answers ? device : QString());
        if (sim) {
            // The calculator was never answered: it still waits for the PC.
            QTest::qWait(300);
            QVERIFY2(!sim->log().contains(QStringLiteral("handshake done")), qPrintable(sim->log()));
        }
    }

    void offersTheAnsweringPortInPlaceOfTheChosenOne()
    {
        PtyPair chosen;
        QVERIFY(chosen.Ok());
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        CheckConnectionDialog dialog;
        dialog.candidates = {chosen.SlavePath(), sim.device().toStdString()};
        dialog.chosenDevice = chosen.SlavePath();
        QString ports;
        QString result;

        const int answer = runDialog(dialog, [&] {
            if (dialog.usePortButton()->isVisible()) {
                ports = dialog.portsLabel()->text();
                result = dialog.resultLabel()->text() + QLatin1Char('\n') + dialog.detailLabel()->text();
                dialog.usePortButton()->click();
            }
        });

        QCOMPARE(answer, int(QDialog::Accepted));
        QCOMPARE(ports, label(QString::fromStdString(chosen.SlavePath())) + QStringLiteral(": opened\n") +
                            label(sim.device()) + QStringLiteral(": opened"));
        QCOMPARE(result, QStringLiteral("The calculator answers on ") + label(sim.device()) +
                             QStringLiteral("\nThe port chosen in Transfer > COM Port is ") +
                             QString::fromStdString(chosen.SlavePath()) +
                             QStringLiteral(": \"Use this port\" chooses this one instead."));
        QCOMPARE(dialog.foundDevice, sim.device().toStdString());
        // Nothing went to the other port.
        QCOMPARE(chosen.ReadMaster(1, std::chrono::milliseconds(50)), std::string());
    }

    void stopsAtOnce_data() { addStopRows(); }
    void stopsAtOnce()
    {
        QFETCH(QString, how);
        PtyPair silent;
        QVERIFY(silent.Ok());
        CheckConnectionDialog dialog;
        dialog.candidates = {silent.SlavePath()};
        QElapsedTimer sinceCancel;

        const int answer = runDialog(dialog, [&] {
            if (sinceCancel.isValid() || !dialog.countdownLabel()->isVisible())
                return;
            sinceCancel.start();
            stopDialog(dialog, how, dialog.cancelButton());
        });

        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 500, qPrintable(QString::number(sinceCancel.elapsed())));
        QCOMPARE(answer, int(QDialog::Rejected));
        QVERIFY(!dialog.isRunning());
        QVERIFY(dialog.foundDevice.empty());
    }

    void withoutAPortSaysWhatToDo()
    {
        PortInfo busy;
        busy.device = "/dev/ttyUSB0";
        busy.state = PortState::InUse;
        busy.holders = {{812, "ModemManager"}};
        CheckConnectionDialog dialog;
        dialog.passedOver = {busy};
        EndOfCheck end;

        runDialog(dialog, [&] { end.watch(dialog); });

        QVERIFY(end.ended);
        QCOMPARE(end.result, QStringLiteral("No serial port found to look for the calculator on.\n") +
                                 QString::fromStdString(PassedOverText(busy)));
    }
};

QTEST_MAIN(CheckConnectionTest)
#include "CheckConnection_test.moc"
