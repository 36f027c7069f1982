#include "SerialPorts.h"

#include "link/CommPort.h"

#include <cctype>

namespace {

bool isComDevice(const std::string& device)
{
    for (int n = 1; n <= 4; ++n)
        if (comDeviceName(n) == device)
            return true;
    return false;
}

// The name the menu item keeps for a listed port.
std::string keptName(const PortInfo& info) { return info.byIdName.empty() ? info.device : info.byIdName; }

// A device that is not known to be in another program's use is opened as a
// transfer opens it: whether it opens decides. One that another program
// uses is left alone, for opening it would change that program's line
// settings under its feet.
void decideByOpening(const PortScanner& scanner, const std::string& device, PortMenuItem& item)
{
    if (item.info.state == PortState::InUse)
        return;
    item.enabled = scanner.probe && scanner.probe(device);
    if (!item.enabled && scanner.explainFailure)
        item.info = scanner.explainFailure(device);
}

void finishItem(PortMenuItem& item)
{
    if (!item.enabled)
        item.toolTip = portStateSentence(item.info);
}

} // namespace

std::string comDeviceName(int portNumber)
{
    return CommPort::DeviceForPortNumber(static_cast<std::uint16_t>(portNumber));
}

bool probeSerialDevice(const std::string& device)
{
    // Opened exactly as a transfer opens it, with the probe's short time-out.
    CommPort port;
    port.SetDevice(device);
    const bool opened = port.OpenPort(256, 256, 9600, 0.01);
    port.ClosePort();
    return opened;
}

PortScanner systemPortScanner()
{
    PortScanner scanner;
    scanner.probe = probeSerialDevice;
    scanner.listPorts = [] { return ListSerialPorts(); };
    scanner.describePort = [](const std::string& device) { return DescribePort(device); };
    scanner.explainFailure = [](const std::string& device) { return ExplainOpenFailure(device); };
    scanner.automaticCandidates = [] { return AutomaticCandidates(); };
    return scanner;
}

std::string portStateSentence(const PortInfo& info)
{
    std::string text = PortStateText(info);
    if (info.state == PortState::Free && info.openError == 0)
        text = "cannot be opened";
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += ".";
    if (const std::string advice = PortAdvice(info); !advice.empty())
        text += " " + advice;
    return text;
}

std::vector<PortMenuItem> scanPortMenu(const PortScanner& scanner, const std::string& chosenDevice)
{
    std::vector<PortInfo> listed;
    if (scanner.listPorts)
        listed = scanner.listPorts();
    auto describe = [&](const std::string& device) {
        for (const PortInfo& info : listed)
            if (info.device == device)
                return info;
        if (scanner.describePort)
            return scanner.describePort(device);
        PortInfo info;
        info.device = device;
        return info;
    };

    std::vector<PortMenuItem> items;
    for (int n = 1; n <= 4; ++n) {
        PortMenuItem item;
        item.comNumber = n;
        item.device = comDeviceName(n);
        item.info = describe(item.device);
        decideByOpening(scanner, item.device, item);
        // The number leads: it is what the calculator's instructions and
        // the older programs call the port.
        PortInfo unnumbered = item.info;
        unnumbered.comName.clear();
        unnumbered.device = item.device;
        item.text = "COM" + std::to_string(n) + ": " + PortLabel(unnumbered);
        finishItem(item);
        items.push_back(std::move(item));
    }
    for (const PortInfo& info : listed) {
        if (isComDevice(info.device))
            continue;
        PortMenuItem item;
        item.device = keptName(info);
        item.info = info;
        item.text = PortLabel(info);
        item.enabled = info.state == PortState::Free;
        finishItem(item);
        items.push_back(std::move(item));
    }

    if (chosenDevice.empty())
        return items;
    for (const PortMenuItem& item : items)
        if (itemNamesDevice(item, chosenDevice))
            return items;
    // A device chosen by its path earlier (a pseudo-terminal, an adapter the
    // system does not list) is offered again while it is there.
    PortMenuItem item;
    item.device = chosenDevice;
    item.info = describe(chosenDevice);
    if (item.info.state == PortState::NoSuchDevice)
        return items;
    decideByOpening(scanner, chosenDevice, item);
    item.text = PortLabel(item.info);
    finishItem(item);
    items.push_back(std::move(item));
    return items;
}

bool itemNamesDevice(const PortMenuItem& item, const std::string& device)
{
    return !device.empty() &&
           (item.device == device || item.info.device == device || item.info.byIdName == device);
}
