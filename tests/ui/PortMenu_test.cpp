// What the COM Port menu offers: COM1..COM4 and the other serial ports with
// their descriptions, greyed with the reason when another program uses them,
// this user may not open them or they are not there; a device chosen by its
// path offered again while it exists; and a real pseudo-terminal that
// another process holds shown busy with that process named.
#include "UiFixture.h"

#include "SerialPorts.h"

#include "../support/PtyPair.h"

#include <QProcess>

namespace {

PortInfo port(const std::string& device, PortState state)
{
    PortInfo info;
    info.device = device;
    info.state = state;
    return info;
}

PortInfo builtIn(const std::string& device, const std::string& comName)
{
    PortInfo info = port(device, PortState::Free);
    info.builtIn = true;
    info.comName = comName;
    return info;
}

PortInfo prolific(PortState state)
{
    PortInfo info = port("/dev/ttyUSB0", state);
    info.byIdName = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
    info.maker = "Prolific Technology Inc.";
    info.product = "USB-Serial Controller";
    info.usbId = "067b:2303";
    return info;
}

const PortMenuItem* itemFor(const std::vector<PortMenuItem>& items, const std::string& device)
{
    for (const PortMenuItem& item : items)
        if (item.device == device)
            return &item;
    return nullptr;
}

} // namespace

class PortMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachPortWithItsDescriptionAndState()
    {
        FakePorts ports;
        // COM1 opens; COM2 is there but this user may not open it; COM3 is
        // ModemManager's; COM4 has no hardware.
        ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS2")};
        ports.others = {"/dev/ttyUSB0", "/dev/ttyACM0"};
        ports.described[QStringLiteral("/dev/ttyS0")] = builtIn("/dev/ttyS0", "COM1");
        PortInfo forbidden = builtIn("/dev/ttyS1", "COM2");
        forbidden.state = PortState::NoPermission;
        forbidden.group = "dialout";
        ports.described[QStringLiteral("/dev/ttyS1")] = forbidden;
        PortInfo modem = builtIn("/dev/ttyS2", "COM3");
        modem.state = PortState::InUse;
        modem.holders = {{812, "ModemManager"}};
        ports.described[QStringLiteral("/dev/ttyS2")] = modem;
        ports.described[QStringLiteral("/dev/ttyUSB0")] = prolific(PortState::Free);
        PortInfo acm = port("/dev/ttyACM0", PortState::InUse);
        acm.usbId = "2e8a:000a";
        ports.described[QStringLiteral("/dev/ttyACM0")] = acm;

        const std::vector<PortMenuItem> items = scanPortMenu(ports.scanner(), std::string());

        struct Row {
            int com;
            std::string device;
            const char* text;
            bool enabled;
            const char* toolTip;
        };
        const Row expected[] = {
            {1, "/dev/ttyS0", "COM1: /dev/ttyS0 (built-in serial port)", true, ""},
            {2, "/dev/ttyS1", "COM2: /dev/ttyS1 (built-in serial port)", false,
             "No permission. The device belongs to the group dialout: join it with  sudo usermod -aG dialout $USER  "
             "then log out and in again."},
            {3, "/dev/ttyS2", "COM3: /dev/ttyS2 (built-in serial port)", false,
             "In use by ModemManager (pid 812). Close that program and try again. ModemManager is stopped with: "
             "sudo systemctl stop ModemManager"},
            {4, "/dev/ttyS3", "COM4: /dev/ttyS3", false,
             "No such device. Check that the cable (and its USB adapter) is plugged in, or choose another port."},
            // An adapter is kept by its stable name, shown by its device.
            {0, prolific(PortState::Free).byIdName,
             "/dev/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller)", true, ""},
            {0, "/dev/ttyACM0", "/dev/ttyACM0 (USB serial adapter 2e8a:000a)", false,
             "In use by another program. Close the program that uses it and try again."},
        };
        QCOMPARE(items.size(), std::size(expected));
        for (std::size_t i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].comNumber, expected[i].com);
            QCOMPARE(items[i].device, expected[i].device);
            QCOMPARE(QString::fromStdString(items[i].text), QString::fromLatin1(expected[i].text));
            QCOMPARE(items[i].enabled, expected[i].enabled);
            QCOMPARE(QString::fromStdString(items[i].toolTip), QString::fromLatin1(expected[i].toolTip));
        }
        // A port another program uses is not opened: that would change its
        // line settings under that program's feet. The others are.
        QCOMPARE(ports.probed,
                 (QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS3")}));
    }

    void aDeviceChosenByItsPathStaysOfferedWhileItExists_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("listed");

        QTest::newRow("a pseudo-terminal that opens") << "/dev/pts/7" << true << true << true << false;
        QTest::newRow("one that no longer opens") << "/dev/pts/7" << false << true << false << false;
        QTest::newRow("one that is gone") << "/dev/pts/9" << false << false << false << false;
        // Listed already, by its stable name or by its device.
        QTest::newRow("an adapter by its by-id name")
            << QString::fromStdString(prolific(PortState::Free).byIdName) << true << false << false << true;
        QTest::newRow("an adapter by its device") << "/dev/ttyUSB0" << true << false << false << true;
    }
    void aDeviceChosenByItsPathStaysOfferedWhileItExists()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, opens);
        QFETCH(bool, offered);
        QFETCH(bool, enabled);
        QFETCH(bool, listed);
        FakePorts ports;
        ports.others = {"/dev/ttyUSB0"};
        ports.described[QStringLiteral("/dev/ttyUSB0")] = prolific(PortState::Free);
        PortInfo pty = port("/dev/pts/7", PortState::Free);
        pty.pseudoTerminal = true;
        ports.described[QStringLiteral("/dev/pts/7")] = pty;
        if (opens)
            ports.present.insert(chosen);

        const std::vector<PortMenuItem> items = scanPortMenu(ports.scanner(), chosen.toStdString());

        // COM1..COM4, the adapter, and the chosen device last when offered.
        QCOMPARE(items.size(), std::size_t(offered ? 6 : 5));
        if (offered) {
            QCOMPARE(items.back().device, chosen.toStdString());
            QCOMPARE(items.back().text, std::string("/dev/pts/7 (pseudo-terminal)"));
            QCOMPARE(items.back().enabled, enabled);
        }
        const PortMenuItem* adapter = itemFor(items, prolific(PortState::Free).byIdName);
        QVERIFY(adapter);
        QCOMPARE(itemNamesDevice(*adapter, chosen.toStdString()), listed);
    }

    void aPseudoTerminalAnotherProcessHoldsIsBusy()
    {
        PtyPair pty;
        QVERIFY(pty.Ok());
        QProcess holder;
        holder.setStandardInputFile(QString::fromStdString(pty.SlavePath()));
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted(5000));
        // Only the descriptions are this machine's: nothing is listed, and
        // no port is opened.
        PortScanner scanner = systemPortScanner();
        QStringList probed;
        scanner.probe = [&](const std::string& device) {
            probed.append(QString::fromStdString(device));
            return false;
        };
        scanner.listPorts = [] { return std::vector<PortInfo>(); };

        const std::vector<PortMenuItem> items = scanPortMenu(scanner, pty.SlavePath());

        const PortMenuItem* item = itemFor(items, pty.SlavePath());
        QVERIFY(item);
        QVERIFY(!item->enabled);
        QCOMPARE(QString::fromStdString(item->text), QString::fromStdString(pty.SlavePath() + " (pseudo-terminal)"));
        const QString expected = QStringLiteral("In use by sleep (pid %1). Close that program and try again.")
                                     .arg(holder.processId());
        QCOMPARE(QString::fromStdString(item->toolTip), expected);
        QVERIFY(!probed.contains(QString::fromStdString(pty.SlavePath())));
        holder.kill();
        holder.waitForFinished(3000);
    }
};

QTEST_MAIN(PortMenuTest)
#include "PortMenu_test.moc"
