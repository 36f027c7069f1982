// What the COM Port menu offers: COM1..COM4 and the other serial ports with
// their descriptions, greyed with the reason when another program uses them,
// this user may not open them or they are not there; a device chosen by its
// path offered again while it exists; a real pseudo-terminal that another
// process holds shown busy with that process named; the automatic port kept
// in the settings; and the connection check choosing the port that answered.
#include "SimulatorRun.h"
#include "UiFixture.h"

#include "CheckConnectionDialog.h"
#include "SerialPorts.h"

#include "../support/PtyPair.h"

#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

// Sets only the path and the state; the other fields keep their defaults, so a test adds just the
// details whose effect it checks.
PortInfo port(const std::string& device, PortState state)
{
    PortInfo info;
    info.device = device;
    info.state = state;
    return info;
}

// Begins as free. Tests that need a busy or forbidden built-in port change the state on the
// returned copy.
PortInfo builtIn(const std::string& device, const std::string& comName)
{
    PortInfo info = port(device, PortState::Free);
    info.builtIn = true;
    info.comName = comName;
    return info;
}

// An adapter with both names: the device path, which can change when it is plugged in again, and
// the by-id link, which stays. The menu shows the first and stores the second.
PortInfo prolific(PortState state)
{
    PortInfo info = port("/dev/ttyUSB0", state);
    info.byIdName = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
    info.maker = "Prolific Technology Inc.";
    info.product = "USB-Serial Controller";
    info.usbId = "067b:2303";
    return info;
}

// A process other than this one that holds a pseudo-terminal open.
class PtyHolder {
public:
    explicit PtyHolder(const std::string& device)
    {
        // The child gets the device as its standard input, so it keeps it open for as long as it
        // lives without having to read from it.
        process_.setStandardInputFile(QString::fromStdString(device));
        // The 30 seconds bound the child's life should the test process die before the destructor
        // runs.
        process_.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        process_.waitForStarted(5000);
    }
    ~PtyHolder()
    {
        // Killing is followed by a wait, so the child is gone and the device released before the
        // next test starts.
        process_.kill();
        process_.waitForFinished(3000);
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// The menu's entries as they read: text, enabled, checked, tooltip.
struct Entry {
    QString text;
    bool enabled;
    bool checked;
    // Empty when the action has no tooltip of its own; portEntries() sees to that.
    QString toolTip;
    // QCOMPARE on lists of entries needs this; every field takes part, so a changed tooltip alone
    // is a difference.
    bool operator==(const Entry& other) const
    {
        return text == other.text && enabled == other.enabled && checked == other.checked && toolTip == other.toolTip;
    }
};

// QtTest finds this through the argument's namespace and prints the entries that differ, for
// instance "COM2: /dev/ttyS1 [off] No such device...". QTest::toString allocates the text, and
// QtTest frees it.
char* toString(const Entry& entry)
{
    return QTest::toString(QStringLiteral("%1 [%2%3] %4")
                               .arg(entry.text, entry.enabled ? QStringLiteral("on") : QStringLiteral("off"),
                                    entry.checked ? QStringLiteral(", checked") : QString(), entry.toolTip));
}

// Picks the port choices out of the whole menu: separators, plain commands and the simulated
// calculator, which is checkable but no port, are left out. An action without a tooltip reports
// its text minus the ampersand, so "&Automatic" gives "Automatic"; that case is turned into an
// empty string.
QList<Entry> portEntries(MainWindow& form)
{
    QList<Entry> entries;
    for (QAction* action : form.portMenu()->actions())
        if (!action->isSeparator() && action->isCheckable() && action != form.simulatedCalculatorAction())
            entries.append({action->text(), action->isEnabled(), action->isChecked(),
                            action->toolTip() == QString(action->text()).remove(QLatin1Char('&')) ? QString()
                                                                                                   : action->toolTip()});
    return entries;
}

// The pointer leads into the caller's vector, so the vector must outlive it and stay unchanged.
// The result is null when no entry has that device, and callers check it first.
const PortMenuItem* itemFor(const std::vector<PortMenuItem>& items, const std::string& device)
{
    for (const PortMenuItem& item : items)
        if (item.device == device)
            return &item;
    return nullptr;
}

} // namespace

// The first three tests call scanPortMenu() directly and compare its items; the last three go
// through the main window with a UiFixture, where settings and the chosen port come into play.
class PortMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachPortWithItsDescriptionAndState()
    {
        FakePorts ports;
        // COM1 opens; COM2 is there but this user may not open it; COM3 is
        // ModemManager's; COM4 has no hardware.
        ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS2")};
        // The first adapter is not among the present ports and not among those probed at the end,
        // yet its entry is enabled: for listed adapters the description decides.
        ports.others = {"/dev/ttyUSB0", "/dev/ttyACM0"};
        ports.described[QStringLiteral("/dev/ttyS0")] = builtIn("/dev/ttyS0", "COM1");
        PortInfo forbidden = builtIn("/dev/ttyS1", "COM2");
        forbidden.state = PortState::NoPermission;
        // The group's name goes into the advice in the tooltip, so it has to come with the state.
        forbidden.group = "dialout";
        ports.described[QStringLiteral("/dev/ttyS1")] = forbidden;
        PortInfo modem = builtIn("/dev/ttyS2", "COM3");
        modem.state = PortState::InUse;
        // The holder's name and pid appear in the tooltip. This program runs as a system service,
        // so its entry also says how to stop it.
        modem.holders = {{812, "ModemManager"}};
        ports.described[QStringLiteral("/dev/ttyS2")] = modem;
        ports.described[QStringLiteral("/dev/ttyUSB0")] = prolific(PortState::Free);
        // Busy but with no holder given, so the tooltip can only say "another program". With
        // neither maker nor product, the text falls back on the USB id.
        PortInfo acm = port("/dev/ttyACM0", PortState::InUse);
        acm.usbId = "2e8a:000a";
        ports.described[QStringLiteral("/dev/ttyACM0")] = acm;

        // An empty second argument means no device was chosen earlier, so no entry is added: four
        // COM ports and two adapters make six.
        const std::vector<PortMenuItem> items = scanPortMenu(ports.scanner(), std::string());

        struct Row {
            // 0 marks an entry that is not one of COM1 to COM4.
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
        // The sizes are compared first, as the loop indexes both lists with the same i.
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
        // Read only when the device is offered; in the other rows its value has no effect.
        QTest::addColumn<bool>("enabled");
        // Whether the adapter's own entry already stands for the chosen device, which is why no
        // second entry is added in those rows.
        QTest::addColumn<bool>("listed");

        QTest::newRow("a pseudo-terminal that opens") << "/dev/pts/7" << true << true << true << false;
        // Described but not openable: the entry stays, greyed, so the user can see what was
        // chosen.
        QTest::newRow("one that no longer opens") << "/dev/pts/7" << false << true << false << false;
        // This path has no description at all and does not open, so the device counts as gone and
        // gets no entry.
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
        // Described in every row, so whether it opens depends only on the present set filled
        // below.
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
            // The path can be written out because both rows that offer a device choose this one.
            QCOMPARE(items.back().text, std::string("/dev/pts/7 (pseudo-terminal)"));
            QCOMPARE(items.back().enabled, enabled);
        }
        const PortMenuItem* adapter = itemFor(items, prolific(PortState::Free).byIdName);
        QVERIFY(adapter);
        // Matches by either name: the by-id link stored in the item and the device path shown in
        // its text both have to be recognised.
        QCOMPARE(itemNamesDevice(*adapter, chosen.toStdString()), listed);
    }

    void aPseudoTerminalAnotherProcessHoldsIsBusy()
    {
        PtyPair pty;
        QVERIFY(pty.Ok());
        QProcess holder;
        holder.setStandardInputFile(QString::fromStdString(pty.SlavePath()));
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        // The scan must not start before the child exists, since it is the child's open descriptor
        // that makes the port busy.
        QVERIFY(holder.waitForStarted(5000));
        // Only the descriptions are this machine's: nothing is listed, and
        // no port is opened.
        PortScanner scanner = systemPortScanner();
        QStringList probed;
        // Replaces the real probe with one that only notes the path and reports failure, so the
        // machine's own serial ports are left alone and the test can see which were asked for.
        scanner.probe = [&](const std::string& device) {
            probed.append(QString::fromStdString(device));
            return false;
        };
        scanner.listPorts = [] { return std::vector<PortInfo>(); };

        // With the list of ports emptied, the pseudo-terminal can only get into the menu as the
        // chosen device.
        const std::vector<PortMenuItem> items = scanPortMenu(scanner, pty.SlavePath());

        const PortMenuItem* item = itemFor(items, pty.SlavePath());
        QVERIFY(item);
        QVERIFY(!item->enabled);
        QCOMPARE(QString::fromStdString(item->text), QString::fromStdString(pty.SlavePath() + " (pseudo-terminal)"));
        const QString expected = QStringLiteral("In use by sleep (pid %1). Close that program and try again.")
                                     .arg(holder.processId());
        QCOMPARE(QString::fromStdString(item->toolTip), expected);
        // A busy port must be recognised by its holder before any attempt to open it.
        QVERIFY(!probed.contains(QString::fromStdString(pty.SlavePath())));
        // Ends the child at once when all checks passed. If one of them returned early, the
        // destructor of QProcess ends it.
        holder.kill();
        holder.waitForFinished(3000);
    }

    void theMenuShowsEachPortAndGreysABusyOne()
    {
        PtyPair pty;
        QVERIFY(pty.Ok());
        // Declared after the pair, so it is destroyed first: the child lets go of the device
        // before the pair closes.
        PtyHolder holder(pty.SlavePath());
        const QString busy = QString::fromStdString(pty.SlavePath());
        UiFixture f;
        // The device chosen last time is the pseudo-terminal another program
        // now holds; the system describes it as it is.
        storedSettings().setValue("ComDevice", busy);
        // The busy device is listed as one that opens, so a successful probe cannot be the reason
        // if it is greyed; only its holder can.
        f.ports.present = {QStringLiteral("/dev/ttyS0"), busy};
        f.ports.described[QStringLiteral("/dev/ttyS0")] = builtIn("/dev/ttyS0", "COM1");
        f.ports.others = {"/dev/ttyUSB0"};
        f.ports.described[QStringLiteral("/dev/ttyUSB0")] = prolific(PortState::Free);
        // Described from the real system while the holder runs, which is how the pid in the
        // expected tooltip gets there.
        f.ports.described[busy] = DescribePort(pty.SlavePath());

        // The first call builds the window, so the stored device and the fake ports must be in
        // place by now.
        MainWindow& form = f.mainWindow();

        const QString noDevice =
            QStringLiteral("No such device. Check that the cable (and its USB adapter) is plugged in, or choose "
                           "another port.");
        const QList<Entry> expected = {
            {QStringLiteral("&Automatic (find the calculator)"), true, false, QString()},
            // The busy port cannot be kept: the first free one is taken.
            {QStringLiteral("COM1: /dev/ttyS0 (built-in serial port)"), true, true, QString()},
            {QStringLiteral("COM2: /dev/ttyS1"), false, false, noDevice},
            {QStringLiteral("COM3: /dev/ttyS2"), false, false, noDevice},
            {QStringLiteral("COM4: /dev/ttyS3"), false, false, noDevice},
            {QStringLiteral("/dev/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller)"), true, false, QString()},
            {busy + QStringLiteral(" (pseudo-terminal)"), false, false,
             QStringLiteral("In use by sleep (pid %1). Close that program and try again.").arg(holder.pid())},
        };
        // Compares the complete list, so the order and the number of entries are checked along
        // with each one's state.
        QCOMPARE(portEntries(form), expected);
        // A QMenu hides the tooltips of its actions by default; without this setting the reasons
        // for greyed ports would never be seen.
        QVERIFY(form.portMenu()->toolTipsVisible());
        QCOMPARE(form.portNumber, quint16(1));
        // Falling back from the busy port to COM1 happens without a message.
        QVERIFY(f.dialogs().messages.isEmpty());

        // The adapter is chosen by its stable name.
        form.devicePortActions()[0]->trigger();
        QCOMPARE(form.portDevice, QString::fromStdString(prolific(PortState::Free).byIdName));
        QVERIFY(form.devicePortActions()[0]->isChecked());
        // The choices exclude each other across both groups: picking a device clears the COM port.
        QVERIFY(!form.comAction(1)->isChecked());
    }

    void theAutomaticPortIsKept()
    {
        UiFixture f;
        {
            MainWindow& form = f.mainWindow();
            form.automaticPortAction()->trigger();
            QVERIFY(form.automaticPortAction()->isChecked());
            QVERIFY(!form.comAction(1)->isChecked());
            // No device is selected while the port is automatic; an empty string says so.
            QCOMPARE(form.selectedPortDevice(), std::string());
            // The window is closed before the settings are read, so that what it stores on closing
            // is there.
            QVERIFY(form.close());
        }
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("ComAutomatic").toBool(), true);
        // The number and the device are cleared along with the flag, so no earlier choice remains
        // beside the automatic one.
        QCOMPARE(stored.value("ComPort").toInt(), 0);
        QCOMPARE(stored.value("ComDevice").toString(), QString());

        // Drops the first window so that the next call builds a new one from the stored settings.
        // The inner scope above has already ended, so no reference to the old window is left in
        // use.
        f.dropMainWindow();
        MainWindow& again = f.mainWindow();
        QVERIFY(again.automaticPort);
        QVERIFY(again.automaticPortAction()->isChecked());
        QVERIFY(!again.comAction(1)->isChecked());
        QVERIFY(f.dialogs().messages.isEmpty());
        // Choosing a port ends it.
        again.comAction(1)->trigger();
        QVERIFY(!again.automaticPortAction()->isChecked());
        QVERIFY(again.close());
        // The settings are opened afresh after the second close. The flag and the port number
        // change together: automatic off, COM1 stored.
        QCOMPARE(storedSettings().value("ComAutomatic").toBool(), false);
        QCOMPARE(storedSettings().value("ComPort").toInt(), 1);
    }

    void checkConnectionCanChooseThePortThatAnswered()
    {
        // This pair has no calculator behind it, so the port the user chose stays silent; only the
        // simulator's port answers.
        PtyPair chosen;
        QVERIFY(chosen.Ok());
        SimulatorRun sim({QStringLiteral("--receive"), QStringLiteral("{kept}")});
        QVERIFY(!sim.device().isEmpty());
        const QString chosenDevice = QString::fromStdString(chosen.SlavePath());
        UiFixture f;
        storedSettings().setValue("ComDevice", chosenDevice);
        f.ports.present = {chosenDevice, sim.device()};
        f.ports.described[chosenDevice] = DescribePort(chosen.SlavePath());
        f.ports.described[sim.device()] = DescribePort(sim.device().toStdString());
        // The devices the automatic search would try. The simulator's is the only one, and the
        // candidates below show it after the chosen port.
        f.ports.automatic.devices = {sim.device().toStdString()};
        MainWindow& form = f.mainWindow();
        QCOMPARE(form.portDevice, chosenDevice);
        std::vector<std::string> candidates;
        // Takes the place of showing a modal dialog. Any other dialog is rejected at once, so an
        // unexpected one cannot hold up the test.
        f.dialogs().modal = [&](QDialog& dialog) {
            auto* check = qobject_cast<CheckConnectionDialog*>(&dialog);
            if (!check)
                return int(QDialog::Rejected);
            // Copied out, because the dialog is compared only after the action has returned.
            candidates = check->candidates;
            // The timer lives on this callback's stack, which suffices because exec() below runs
            // its event loop before the callback returns.
            QTimer poll;
            // Clicks as soon as the button becomes visible, that is once a port has answered,
            // without assuming how long this takes.
            QObject::connect(&poll, &QTimer::timeout, check, [check] {
                if (check->usePortButton()->isVisible())
                    check->usePortButton()->click();
            });
            poll.start(10);
            // Gives up after 20 seconds: the rejected dialog leaves the chosen port as it was, and
            // the comparison fails instead of the test hanging. With the dialog as context, the
            // call is dropped if the dialog is destroyed first.
            QTimer::singleShot(20000, check, [check] { check->done(QDialog::Rejected); });
            return check->exec();
        };

        form.checkConnectionAction()->trigger();

        // The chosen port is listened on first, then the free ones.
        QCOMPARE(candidates, (std::vector<std::string>{chosen.SlavePath(), sim.device().toStdString()}));
        QCOMPARE(form.portDevice, sim.device());
        QCOMPARE(form.lastFoundPort, sim.device());
        // Using the port that answered selects that one device; it does not switch to the
        // automatic port.
        QVERIFY(!form.automaticPort);
        QVERIFY(f.dialogs().messages.isEmpty());
    }
};

QTEST_MAIN(PortMenuTest)
#include "PortMenu_test.moc"
