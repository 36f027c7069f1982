/*
 * Turns the text of a port option into the devices a command will try, and words the message for a
 * port that would not open. ChoosePorts starts from the option or, when that is empty and the
 * caller does not want auto, from the desktop program's settings. It then either collects the free
 * ports or splits the text at commas and passes each item through PortDeviceName, which tells COM
 * numbers from paths. Everything ends up in one PortChoice, whose search flag tells callers
 * whether they still have to find the calculator.
 */
#include "cli/PortChoice.h"

#include "cli/DesktopSettings.h"
#include "link/CommPort.h"
#include "records/TextFields.h"
#include "records/UserMessages.h"

#include <set>

namespace {

constexpr int Failed = 1;
constexpr int Usage = 2;

// USB adapters get numbers well above 4; Windows counts up to 256.
constexpr int HighestComPort = 256;

// COMn (n from 1 to 256, no leading zero) in any case gives n; 0 for
// anything else.
int ComPortNumber(const std::string& text)
{
    std::string upper = UpCaseAscii(text);
    // Four to six characters leave one to three digits, so the sum below stays under 1000 and
    // cannot overflow. COM0 and COM01 both fail on the zero.
    if (upper.size() < 4 || upper.size() > 6 || upper.compare(0, 3, "COM") != 0 || upper[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < upper.size(); ++i) {
        if (upper[i] < '0' || upper[i] > '9')
            return 0;
        number = number * 10 + (upper[i] - '0');
    }
    // COM256 builds 2, 25, 256 and passes; COM257 has the right shape but gives 0 here.
    return number <= HighestComPort ? number : 0;
}

// The port chosen in the desktop program: "auto" for its automatic port
// ("ComAutomatic"), else a device path in "ComDevice", else COMn in
// "ComPort"; empty when none. `origin` names where they are kept.
std::string DesktopPort(std::string& origin)
{
    const std::string location = DesktopSettingsLocation();
    const auto settings = ReadDesktopSettings(location);
    origin = DescribeSettingsLocation(location);
    if (auto automatic = settings.find("ComAutomatic"); automatic != settings.end()
        && UpCaseAscii(TrimBlanks(automatic->second)) == "TRUE")
        return "auto";
    std::string choice;
    if (auto device = settings.find("ComDevice"); device != settings.end())
        choice = TrimBlanks(device->second);
    // A blank ComDevice leaves choice empty, so the number still gets its turn.
    if (auto number = settings.find("ComPort"); choice.empty() && number != settings.end()) {
        const std::string n = TrimBlanks(number->second);
        // A stored number out of range counts as no choice, so the user is asked to choose a port
        // instead of being told of an unknown one.
        if (ComPortNumber("COM" + n) != 0)
            choice = "COM" + n;
    }
    return choice;
}

int ChooseAutomatic(PortChoice& choice)
{
    // Set even when a single port turns up: a free port is only a candidate until the calculator
    // answers on it.
    choice.search = true;
    choice.automatic = true;
    AutomaticPorts ports = AutomaticCandidates();
    choice.devices = std::move(ports.devices);
    choice.passedOver = std::move(ports.passedOver);
    if (!choice.devices.empty())
        return 0;
    std::string text = "No serial port found to look for the calculator on.";
    for (const auto& port : choice.passedOver)
        text += "\n" + PassedOverText(port);
    // Plugging in is advised only when nothing was found at all; otherwise the lines above already
    // say why the ports were not used.
    if (choice.passedOver.empty())
        text += " Plug the cable (and its USB adapter) in; tessal ports lists the serial ports there are.";
    ShowError(text);
    return Failed;
}

} // namespace

int ChoosePorts(const std::string& option, bool emptyMeansAuto, PortChoice& choice)
{
    choice = PortChoice();
    std::string text = TrimBlanks(option);
    std::string origin = "--port";
    if (text.empty() && !emptyMeansAuto) {
        text = DesktopPort(origin);
        if (text.empty()) {
            ShowError("No serial port chosen: give --port DEVICE (a device path, COM1 to COM256, a list A,B or auto), "
                      "or choose the port in the desktop program (Transfer > COM Port).");
            return Usage;
        }
    }
    // Text is empty here only with emptyMeansAuto; "auto" may come from the option or from the
    // settings.
    if (text.empty() || UpCaseAscii(text) == "AUTO")
        return ChooseAutomatic(choice);

    std::set<std::string> seen;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = TrimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // Catches "A,,B" and also "A,": start then equals the length, where substr gives an empty
        // string and does not throw.
        if (item.empty()) {
            ShowError("An empty port in the list " + text + " (from " + origin + ").");
            return Usage;
        }
        const std::string device = PortDeviceName(item, origin);
        if (device.empty())
            return Usage;
        // One device by two of its names is one candidate.
        if (seen.insert(DescribePort(device).device).second)
            choice.devices.push_back(device);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Goes by the comma, not by the devices kept: "COM1,COM1" leaves one device and is still
    // searched.
    choice.search = text.find(',') != std::string::npos;
    return 0;
}

std::string PortDeviceName(const std::string& item, const std::string& origin)
{
    if (int number = ComPortNumber(item); number != 0)
        return CommPort::DeviceForPortNumber(static_cast<std::uint16_t>(number));
    // Valid numbers have returned above, so COM300 or COMX stops here. A slash makes it a path, so
    // a file whose name begins with COM can be given as ./COMX.
    if (UpCaseAscii(item).compare(0, 3, "COM") == 0 && item.find_first_of("/\\") == std::string::npos) {
        ShowError("Unknown port " + item + " (from " + origin + "): use COM1 to COM256 or a device path.");
        return {};
    }
    return item;
}

std::string OpenFailureText(const std::string& device)
{
    const PortInfo info = ExplainOpenFailure(device);
    std::string text = "Cannot open the serial port " + device + ": " + PortStateText(info) + ".";
    const std::string advice = PortAdvice(info);
    if (!advice.empty())
        text += " " + advice;
    return text;
}
