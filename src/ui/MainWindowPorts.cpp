// The main window's serial ports: the probe of COM1 to COM4 and of the other
// serial devices, the port menu, and the choice of the port a transfer opens.
#include "MainWindow.h"

#include "UiDialogs.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

QAction* MainWindow::comAction(int n) const
{
    return n >= 1 && n <= static_cast<int>(comActions_.size()) ? comActions_[static_cast<std::size_t>(n - 1)]
                                                                : nullptr;
}

void MainWindow::scanPorts()
{
    const quint16 remembered = portNumber;
    for (int n = 1; n <= 4; ++n)
        comAction(n)->setEnabled(scanner_.probe && scanner_.probe(comDeviceName(n)));
    portNumber = remembered;

    std::vector<std::string> devices;
    if (scanner_.listOtherDevices)
        devices = scanner_.listOtherDevices();
    // A device chosen by its path earlier is offered again while it opens.
    if (!portDevice.isEmpty() && !simulatorSelected()) {
        const std::string chosen = portDevice.toStdString();
        if (std::find(devices.begin(), devices.end(), chosen) == devices.end() && scanner_.probe &&
            scanner_.probe(chosen))
            devices.push_back(chosen);
    }
    qDeleteAll(devicePortActions_);
    devicePortActions_.clear();
    for (const std::string& device : devices) {
        const QString path = QString::fromStdString(device);
        auto* item = new QAction(path, this);
        item->setObjectName(QStringLiteral("devicePortAction"));
        item->setCheckable(true);
        item->setData(path);
        item->setStatusTip(QStringLiteral("Set serial COM port for communication with HP48"));
        connect(item, &QAction::triggered, this, [this, path] { setPort(0, path); });
        portMenu_->insertAction(portSeparator_, item);
        devicePortActions_.append(item);
    }

    bool available = simulatorSelected();
    if (!portDevice.isEmpty()) {
        for (QAction* item : devicePortActions_)
            available = available || item->data().toString() == portDevice;
    } else if (QAction* item = comAction(portNumber)) {
        available = item->isEnabled();
    }
    if (!available) {
        quint16 first = 0;
        for (quint16 n = 4; n >= 1; --n)
            if (comAction(n)->isEnabled())
                first = n;
        if (first)
            setPort(first, QString());
        else if (!devicePortActions_.isEmpty())
            setPort(0, devicePortActions_.first()->data().toString());
        else {
            showWarningBox(this, QStringLiteral("No COM ports available."));
            setPort(0, QString());
        }
    }
    checkSelectedPort();
}

void MainWindow::setPort(quint16 number, const QString& device)
{
    portNumber = number;
    portDevice = device;
    checkSelectedPort();
}

void MainWindow::checkSelectedPort()
{
    for (int n = 1; n <= 4; ++n)
        comAction(n)->setChecked(portDevice.isEmpty() && portNumber == n);
    for (QAction* item : devicePortActions_)
        item->setChecked(!portDevice.isEmpty() && item->data().toString() == portDevice);
    updateSimulatorAction();
}

std::string MainWindow::selectedPortDevice() const
{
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

void MainWindow::chooseOtherDevice()
{
    QString path = portDevice.isEmpty() ? QStringLiteral("/dev/") : portDevice;
    if (!dialogs().askText(this, QStringLiteral("Other device"), QStringLiteral("Serial device:"), path))
        return;
    path = path.trimmed();
    if (path.isEmpty()) {
        checkSelectedPort();
        return;
    }
    if (!scanner_.probe || !scanner_.probe(path.toStdString())) {
        showWarningBox(this, QStringLiteral("The serial device ") + path +
                                 QStringLiteral(" cannot be opened. The port was not changed."));
        checkSelectedPort();
        return;
    }
    portDevice = path;
    portNumber = 0;
    scanPorts();
}

void MainWindow::rescanPorts() { scanPorts(); }
