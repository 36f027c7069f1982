// The port menu's "Simulated calculator": a simulator started on a
// pseudo-terminal that takes what Send gives it and hands it back on
// Receive, stopped when another port is chosen or the program ends, and
// never kept in the settings as the port.
#include "UiFixture.h"

#include "ReceiveDialog.h"
#include "SendDialog.h"
#include "QtUserMessages.h"
#include "SimulatedCalculator.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>

class SimulatedCalculatorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<UiFixture> f;
    QStringList statuses;

    MainWindow& mainWindow() { return f->mainWindow(); }
    SimulatedCalculator& simulator_() { return *mainWindow().simulator(); }
    void chooseSimulator()
    {
        mainWindow().simulatedCalculatorAction()->trigger();
        QVERIFY2(simulator_().isRunning(), qPrintable(f->dialogs().messageTexts().join(QLatin1Char('\n'))));
    }

private Q_SLOTS:
    void init()
    {
        // Its files go into a data folder of the test's own.
        data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", data->path().toLocal8Bit());
        f = std::make_unique<UiFixture>();
        statuses.clear();
        f->dialogs().modal = [this](QDialog& dialog) {
            // A failed transfer waits for OK: pressed here, so that its text
            // shows among the statuses instead of the test hanging.
            QTimer pressOk;
            QObject::connect(&pressOk, &QTimer::timeout, &dialog, [&dialog] {
                auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
                if (ok && ok->isVisible())
                    ok->click();
            });
            pressOk.start(50);
            const int result = dialog.exec();
            statuses.append(dialog.findChild<QLabel*>(QStringLiteral("statusLabel"))->text());
            return result;
        };
    }
    void cleanup()
    {
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        data.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void whatIsSentComesBackOnReceive()
    {
        chooseSimulator();
        const QString device = simulator_().device();
        QCOMPARE(mainWindow().portDevice, device);
        QCOMPARE(mainWindow().selectedPortDevice(), device.toStdString());
        QVERIFY(mainWindow().simulatedCalculatorAction()->isChecked());
        QVERIFY(!mainWindow().comAction(1)->isChecked());
        // A rescan keeps it, and does not offer its terminal as a device.
        mainWindow().rescanPortsAction()->trigger();
        QVERIFY(mainWindow().simulatedCalculatorAction()->isChecked());
        QVERIFY(mainWindow().devicePortActions().isEmpty());

        f->writeFile(QStringLiteral("PTS.CRD"), "101,5000,10000.5,100.25,CURB\r\n");
        mainWindow().openFiles({f->filePath(QStringLiteral("PTS.CRD"))});
        mainWindow().sendAction()->trigger();
        QCOMPARE(statuses, QStringList{QStringLiteral("Transfer Complete!")});
        QTRY_VERIFY(
            QFileInfo::exists(data->filePath(QStringLiteral("Ambergate/TessalTC/simulated-calculator/PTS.CRD"))));

        mainWindow().receiveAction()->trigger();
        QCOMPARE(statuses.last(), QStringLiteral("Transfer Complete!"));
        QCOMPARE(f->windowCount(), 2);
        DocumentWindow* received = f->activeWindow();
        QCOMPARE(received->fileName, QStringLiteral("PTS.CRD"));
        QCOMPARE(received->kind, DocumentKind::Coordinate);
        QCOMPARE(received->fileLines(), (TextLines{"101,5000.,10000.5,100.25,CURB"}));

        // Choosing a real port stops it; its terminal goes with it.
        mainWindow().comAction(1)->trigger();
        QVERIFY(!simulator_().isRunning());
        QVERIFY(!mainWindow().simulatedCalculatorAction()->isChecked());
        QVERIFY(mainWindow().comAction(1)->isChecked());
        QVERIFY(mainWindow().portDevice.isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(device));
    }

    void theSettingsKeepTheRealPort()
    {
        chooseSimulator();
        const QString device = simulator_().device();
        mainWindow().close(); // no documents: the settings are written and the window closes
        QCOMPARE(storedSettings().value(QStringLiteral("ComPort")).toInt(), 1);
        QCOMPARE(storedSettings().value(QStringLiteral("ComDevice")).toString(), QString());
        // The program's end stops the simulator.
        f->dropMainWindow();
        QTRY_VERIFY(!QFileInfo::exists(device));
    }

    void aSimulatorThatDiesGivesBackThePortChosenBefore()
    {
        chooseSimulator();
        QVERIFY(simulator_().processId() > 0);
        ::kill(static_cast<pid_t>(simulator_().processId()), SIGKILL);
        QTRY_COMPARE(f->dialogs().messages.size(), 1);
        QVERIFY(f->dialogs().messages[0].text.startsWith(QStringLiteral("The simulated calculator has stopped.")));
        QVERIFY(mainWindow().portDevice.isEmpty());
        QCOMPARE(mainWindow().portNumber, quint16(1));
        QVERIFY(mainWindow().comAction(1)->isChecked());
        QVERIFY(!mainWindow().simulatedCalculatorAction()->isChecked());
    }
};

QTEST_MAIN(SimulatedCalculatorTest)
#include "SimulatedCalculator_test.moc"
