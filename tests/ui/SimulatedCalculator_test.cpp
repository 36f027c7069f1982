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
#include <QTemporaryDir>

#include <signal.h>

class SimulatedCalculatorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<UiFixture> f;
    QStringList statuses;

    TMainForm& Form() { return f->Form(); }
    TSimulatedCalculator& Simulator() { return *Form().Simulator; }
    void ChooseSimulator()
    {
        Form().SimulatedCalculator1->trigger();
        QVERIFY2(Simulator().Running(), qPrintable(f->Dialogs().MessageTexts().join(QLatin1Char('\n'))));
    }

private Q_SLOTS:
    void init()
    {
        // Its files go into a data folder of the test's own.
        data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", data->path().toLocal8Bit());
        f = std::make_unique<UiFixture>();
        statuses.clear();
        f->Dialogs().modal = [this](QDialog& dialog) {
            const int result = dialog.exec();
            statuses.append(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text());
            return result;
        };
    }
    void cleanup()
    {
        const QStringList unexpected = f->Dialogs().unexpected;
        f.reset();
        data.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void whatIsSentComesBackOnReceive()
    {
        ChooseSimulator();
        const QString device = Simulator().Device();
        QCOMPARE(Form().PortDevice, device);
        QCOMPARE(Form().SelectedPortDevice(), device.toStdString());
        QVERIFY(Form().SimulatedCalculator1->isChecked());
        QVERIFY(!Form().COM1->isChecked());
        // A rescan keeps it, and does not offer its terminal as a device.
        Form().RescanPorts1->trigger();
        QVERIFY(Form().SimulatedCalculator1->isChecked());
        QVERIFY(Form().DevicePortItems.isEmpty());

        f->WriteFile(QStringLiteral("PTS.CRD"), "101,5000,10000.5,100.25,CURB\r\n");
        Form().OpenFiles({f->FilePath(QStringLiteral("PTS.CRD"))});
        Form().Send1->trigger();
        QCOMPARE(statuses, QStringList{QStringLiteral("Transfer Complete!")});
        QTRY_VERIFY(QFileInfo::exists(data->filePath(QStringLiteral("Ambergate/TessalTC/simulated-calculator/PTS.CRD"))));

        Form().Receive1->trigger();
        QCOMPARE(statuses.last(), QStringLiteral("Transfer Complete!"));
        QCOMPARE(f->WindowCount(), 2);
        TMDIChild* received = f->Active();
        QCOMPARE(received->FileName, QStringLiteral("PTS.CRD"));
        QCOMPARE(received->Kind, DocumentKind::Coordinate);
        QCOMPARE(received->Lines(), (TextLines{"101,5000.,10000.5,100.25,CURB"}));

        // Choosing a real port stops it; its terminal goes with it.
        Form().COM1->trigger();
        QVERIFY(!Simulator().Running());
        QVERIFY(!Form().SimulatedCalculator1->isChecked());
        QVERIFY(Form().COM1->isChecked());
        QVERIFY(Form().PortDevice.isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(device));
    }

    void theSettingsKeepTheRealPort()
    {
        ChooseSimulator();
        const QString device = Simulator().Device();
        Form().close(); // no documents: the settings are written and the window closes
        QCOMPARE(StoredSettings().value(QStringLiteral("ComPort")).toInt(), 1);
        QCOMPARE(StoredSettings().value(QStringLiteral("ComDevice")).toString(), QString());
        // The program's end stops the simulator.
        f->DropForm();
        QTRY_VERIFY(!QFileInfo::exists(device));
    }

    void aSimulatorThatDiesGivesBackThePortChosenBefore()
    {
        ChooseSimulator();
        QVERIFY(Simulator().ProcessId() > 0);
        ::kill(static_cast<pid_t>(Simulator().ProcessId()), SIGKILL);
        QTRY_COMPARE(f->Dialogs().messages.size(), 1);
        QVERIFY(f->Dialogs().messages[0].text.startsWith(QStringLiteral("The simulated calculator has stopped.")));
        QVERIFY(Form().PortDevice.isEmpty());
        QCOMPARE(Form().PortNumber, quint16(1));
        QVERIFY(Form().COM1->isChecked());
        QVERIFY(!Form().SimulatedCalculator1->isChecked());
    }
};

QTEST_MAIN(SimulatedCalculatorTest)
#include "SimulatedCalculator_test.moc"
