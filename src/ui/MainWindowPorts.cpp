// The main window's serial ports: the port menu (the automatic port, COM1 to
// COM4 and the other serial devices, each with its description and, when it
// cannot be used, greyed with the reason), the choice of the port a transfer
// opens, and the connection check.
#include "MainWindow.h"

#include "CheckConnectionDialog.h"
#include "UiDialogs.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// fromStdString() reads the bytes as UTF-8, and toStdString() writes UTF-8, so a device path
// survives the way from the core to the window and back.
QString systemText(const std::string& text) { return QString::fromStdString(text); }

// Every name a device item answers to: the one it keeps, the device, its
// stable name.
QStringList itemNames(const PortMenuItem& item)
{
    // The first two names may be equal; that does no harm, as the list is only searched.
    QStringList names{systemText(item.device), systemText(item.info.device)};
    if (!item.info.byIdName.empty())
        names.append(systemText(item.info.byIdName));
    return names;
}

// The empty test keeps a window without a chosen device from ticking an item whose name list
// happens to hold an empty string.
bool actionNames(const QAction* action, const QString& device)
{
    return !device.isEmpty() && action->data().toStringList().contains(device);
}

} // namespace

// Returns null for a number outside the array. scanPorts() relies on this to tell a COM port from
// another device, and 0 stands for no COM port.
QAction* MainWindow::comAction(int n) const
{
    return n >= 1 && n <= static_cast<int>(comActions_.size()) ? comActions_[static_cast<std::size_t>(n - 1)]
                                                                : nullptr;
}

// Brings the port menu in line with the ports found now, then makes sure the stored choice can
// still be used, moving to another port if it cannot. The choice lives in automaticPort,
// portNumber and portDevice.
void MainWindow::scanPorts()
{
    const std::string chosen =
        !portDevice.isEmpty() && !simulatorSelected() ? portDevice.toStdString() : std::string();
    const std::vector<PortMenuItem> items = scanPortMenu(scanner_, chosen);

    // Deleting an action also takes it out of the menu; the list is cleared because its pointers
    // are dead. A device item's own handler must therefore not lead here, or the item would be
    // deleted while still sending its signal. It calls setPort(), which does not scan.
    qDeleteAll(devicePortActions_);
    devicePortActions_.clear();
    for (const PortMenuItem& item : items) {
        QAction* action = comAction(item.comNumber);
        if (!action) {
            const QString device = systemText(item.device);
            action = new QAction(this);
            action->setObjectName(QStringLiteral("devicePortAction"));
            action->setCheckable(true);
            // With all its names stored, the item is ticked whether the device was chosen by its
            // plain path or its stable one.
            action->setData(itemNames(item));
            action->setStatusTip(QStringLiteral("Set serial COM port for communication with HP48"));
            connect(action, &QAction::triggered, this, [this, device] { setPort(0, device); });
            portMenu_->insertAction(portSeparator_, action);
            devicePortActions_.append(action);
        } else if (!chosen.empty() && itemNamesDevice(item, chosen)) {
            // A COM port chosen by its device name is that COM port.
            portNumber = static_cast<quint16>(item.comNumber);
            // Clearing the device makes the number count. If the chosen path turns out to be COM2,
            // portNumber is 2, the COM2 item gets the tick and no device item does.
            portDevice.clear();
        }
        action->setText(systemText(item.text));
        action->setEnabled(item.enabled);
        // Only a greyed port has a tooltip: why it cannot be used.
        action->setToolTip(systemText(item.toolTip));
    }

    // The automatic port and the simulator need no item. A device needs an enabled item that bears
    // its name, and a COM port needs its own item enabled. A portNumber of 0 has no item, so it
    // counts as not available.
    bool available = automaticPort || simulatorSelected();
    if (!available && !portDevice.isEmpty()) {
        for (QAction* item : devicePortActions_)
            available = available || (item->isEnabled() && actionNames(item, portDevice));
    } else if (QAction* item = comAction(portNumber); !available && item) {
        available = item->isEnabled();
    }
    if (!available) {
        quint16 first = 0;
        // Counting down leaves the lowest usable port in `first`: with COM2 and COM4 enabled it is
        // 4, then 2.
        for (quint16 n = 4; n >= 1; --n)
            if (comAction(n)->isEnabled())
                first = n;
        const auto device = std::find_if(devicePortActions_.begin(), devicePortActions_.end(),
                                         [](QAction* item) { return item->isEnabled(); });
        if (first)
            setPort(first, QString());
        else if (device != devicePortActions_.end())
            (*device)->trigger();
        else {
            // Nothing can be used: number 0 with an empty device means no port, and
            // selectedPortDevice() then returns an empty string.
            showWarningBox(this, QStringLiteral("No COM ports available."));
            setPort(0, QString());
        }
    }
    checkSelectedPort();
}

// Number and device exclude each other: callers pass a COM number with an empty device, or 0 with
// a path. Either way the automatic port is switched off.
void MainWindow::setPort(quint16 number, const QString& device)
{
    automaticPort = false;
    portNumber = number;
    portDevice = device;
    checkSelectedPort();
}

// Sets every tick from the stored choice, undoing the toggle a click makes by itself. setChecked()
// does not send triggered(), so this cannot set off another choice.
void MainWindow::checkSelectedPort()
{
    automaticPortAction_->setChecked(automaticPort);
    for (int n = 1; n <= 4; ++n)
        comAction(n)->setChecked(!automaticPort && portDevice.isEmpty() && portNumber == n);
    for (QAction* item : devicePortActions_)
        item->setChecked(!automaticPort && actionNames(item, portDevice));
    updateSimulatorAction();
}

// An empty result stands for the automatic port as well as for no port; callers tell them apart by
// automaticPort. A device path goes before the number.
std::string MainWindow::selectedPortDevice() const
{
    if (automaticPort)
        return std::string();
    if (!portDevice.isEmpty())
        return portDevice.toStdString();
    if (portNumber >= 1 && portNumber <= 4)
        return comDeviceName(portNumber);
    return std::string();
}

void MainWindow::selectPort(int n)
{
    QAction* item = comAction(n);
    if (!item || !item->isEnabled()) {
        checkSelectedPort();
        return;
    }
    setPort(static_cast<quint16>(n), QString());
}

void MainWindow::selectAutomaticPort()
{
    automaticPort = true;
    portNumber = 0;
    portDevice.clear();
    checkSelectedPort();
}

void MainWindow::chooseOtherDevice()
{
    // `path` is both the text proposed and the answer.
    QString path = portDevice.isEmpty() ? QStringLiteral("/dev/") : portDevice;
    if (!dialogs().askText(this, QStringLiteral("Other device"), QStringLiteral("Serial device:"), path))
        return;
    path = path.trimmed();
    if (path.isEmpty()) {
        checkSelectedPort();
        return;
    }
    // A scanner without a probe function counts as a failed probe, so no untested path is stored.
    if (!scanner_.probe || !scanner_.probe(path.toStdString())) {
        QString why;
        if (scanner_.explainFailure)
            why = QLatin1Char(' ') + systemText(portStateSentence(scanner_.explainFailure(path.toStdString())));
        showWarningBox(this, QStringLiteral("The serial device ") + path + QStringLiteral(" cannot be opened.") + why +
                                 QStringLiteral(" The port was not changed."));
        checkSelectedPort();
        return;
    }
    // Stored before the scan, which takes portDevice as the choice to look for. The scan turns it
    // into a COM number where it is one, and sets the ticks.
    automaticPort = false;
    portDevice = path;
    portNumber = 0;
    scanPorts();
}

void MainWindow::rescanPorts() { scanPorts(); }

// ---------------------------------------------------------------- the port of a transfer

bool MainWindow::choosePortForTransfer(std::string& device, std::vector<std::string>& candidates,
                                       std::vector<PortInfo>& passedOver)
{
    // On true the caller has either a device to open or, with `device` empty, candidates to listen
    // on. A fixed choice returns at once, even if no port is chosen. False means that the user has
    // been told why.
    device = selectedPortDevice();
    candidates.clear();
    passedOver.clear();
    if (!automaticPort)
        return true;
    // The calculator answered on this port earlier in the same command: the
    // next file goes there.
    if (!commandFoundPort_.empty()) {
        device = commandFoundPort_;
        return true;
    }
    AutomaticPorts ports;
    if (scanner_.automaticCandidates)
        ports = scanner_.automaticCandidates();
    // The port it answered on last time is listened on first, so it wins
    // when two answer at once.
    const auto last = std::find(ports.devices.begin(), ports.devices.end(), lastFoundPort.toStdString());
    // Moves that port to the front and keeps the order of the rest: A, B, C with C found last
    // becomes C, A, B.
    if (last != ports.devices.end())
        std::rotate(ports.devices.begin(), last, last + 1);
    candidates = ports.devices;
    passedOver = ports.passedOver;
    if (!candidates.empty())
        return true;
    // Ports that were passed over are listed with their reasons; the advice to plug in the cable
    // appears only when there were none.
    QStringList lines{QStringLiteral("No serial port found to look for the calculator on.")};
    for (const PortInfo& port : passedOver)
        lines.append(systemText(PassedOverText(port)));
    if (passedOver.empty())
        lines.append(QStringLiteral("Plug the cable (and its USB adapter) in and try again, or choose the port in "
                                    "Transfer > COM Port."));
    showErrorBox(this, lines.join(QLatin1Char('\n')));
    return false;
}

void MainWindow::noteFoundPort(const std::string& device)
{
    if (device.empty())
        return;
    // The first serves the further files of this command, the second the order of later searches.
    commandFoundPort_ = device;
    lastFoundPort = systemText(device);
}

void MainWindow::checkConnection()
{
    CheckConnectionDialog dialog(this);
    AutomaticPorts ports;
    if (scanner_.automaticCandidates)
        ports = scanner_.automaticCandidates();
    const std::string chosen = selectedPortDevice();
    if (!chosen.empty()) {
        // The chosen port is listened on first, unless another program uses
        // it: then it is named with the reason, and left alone.
        const PortInfo info = scanner_.describePort ? scanner_.describePort(chosen) : PortInfo();
        // The chosen name may be a stable link while the search lists the plain device, so both
        // are compared. Removing the port first keeps it from being listened on twice.
        auto same = [&](const std::string& device) { return device == chosen || device == info.device; };
        ports.devices.erase(std::remove_if(ports.devices.begin(), ports.devices.end(), same), ports.devices.end());
        if (info.state == PortState::InUse) {
            const bool named = std::any_of(ports.passedOver.begin(), ports.passedOver.end(),
                                           [&](const PortInfo& port) { return same(port.device); });
            if (!named)
                ports.passedOver.insert(ports.passedOver.begin(), info);
        } else {
            ports.devices.insert(ports.devices.begin(), chosen);
        }
    } else {
        const auto last = std::find(ports.devices.begin(), ports.devices.end(), lastFoundPort.toStdString());
        if (last != ports.devices.end())
            std::rotate(ports.devices.begin(), last, last + 1);
    }
    dialog.candidates = ports.devices;
    dialog.passedOver = ports.passedOver;
    dialog.chosenDevice = chosen;
    const bool useFound = dialogs().showModal(dialog) == QDialog::Accepted;
    if (dialog.foundDevice.empty())
        return;
    // Remembered even when the user does not take the port over; the choice itself changes only on
    // acceptance.
    lastFoundPort = systemText(dialog.foundDevice);
    if (!useFound)
        return;
    // A found device that is one of COM1 to COM4 is stored by number, say 3 with an empty path;
    // any other keeps 0 and its path.
    quint16 number = 0;
    for (int n = 1; n <= 4; ++n)
        if (comDeviceName(n) == dialog.foundDevice)
            number = static_cast<quint16>(n);
    setPort(number, number ? QString() : systemText(dialog.foundDevice));
    // Its item may be new, or greyed by an earlier scan.
    scanPorts();
}
