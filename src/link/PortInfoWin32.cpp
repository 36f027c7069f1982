// The port descriptions on Windows: the ports the registry lists
// (HARDWARE\DEVICEMAP\SERIALCOMM, one value per port a driver made). Which
// program holds a port Windows does not say, and a listing opens nothing, so
// a listed port counts as free until an open says otherwise; a device the
// list does not name is opened once to see whether it is there. The maker and
// product of a USB adapter, which the Device Manager shows, are not read.
#include "link/PortInfo.h"

#include "link/CommPort.h"
#include "records/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// "COM5" of "COM5", "com5" and "\\.\COM5"; empty for anything else.
std::string ComNameOf(const std::string& device)
{
    std::string name = device;
    if (name.compare(0, 4, "\\\\.\\") == 0)
        name.erase(0, 4);
    if (name.size() < 4 || name.size() > 6)
        return {};
    std::string upper;
    for (char c : name)
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (upper.compare(0, 3, "COM") != 0 || upper[3] == '0')
        return {};
    for (std::size_t i = 3; i < upper.size(); ++i)
        if (upper[i] < '0' || upper[i] > '9')
            return {};
    return upper;
}

unsigned long ComNumber(const std::string& comName)
{
    return comName.empty() ? 0 : std::strtoul(comName.c_str() + 3, nullptr, 10);
}

// The registry's port names: "COM1", "COM5", ... in number order.
std::vector<std::string> RegisteredPorts()
{
    std::vector<std::string> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[64];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                    &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        std::wstring port(data, dataBytes / sizeof(wchar_t));
        while (!port.empty() && port.back() == L'\0')
            port.pop_back();
        const std::string com = ComNameOf(Utf8FromWide(port));
        if (!com.empty())
            ports.push_back(com);
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        return ComNumber(a) < ComNumber(b);
    });
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

PortInfo Registered(const std::string& comName)
{
    PortInfo info;
    info.device = CommPort::DeviceForPortNumber(static_cast<std::uint16_t>(ComNumber(comName)));
    info.comName = comName;
    info.state = PortState::Free;
    return info;
}

// The state an open of the device shows: free when it opens, in use when
// the system refuses it (an open port is refused to every other program).
PortInfo ProbedState(PortInfo info)
{
    std::wstring wide;
    if (!WidePath(info.device, wide))
        return info;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        info.state = PortState::Free;
        return info;
    }
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        info.state = PortState::InUse;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        info.state = PortState::NoSuchDevice;
        break;
    default:
        info.state = PortState::Free;
        info.openError = EIO;
        break;
    }
    return info;
}

} // namespace

std::vector<PortInfo> ListSerialPorts(const PortSystem&)
{
    std::vector<PortInfo> ports;
    for (const std::string& com : RegisteredPorts())
        ports.push_back(Registered(com));
    return ports;
}

PortInfo DescribePort(const std::string& device, const PortSystem&)
{
    const std::string com = ComNameOf(device);
    const std::vector<std::string> registered = RegisteredPorts();
    if (!com.empty() && std::find(registered.begin(), registered.end(), com) != registered.end())
        return Registered(com);
    PortInfo info;
    info.device = com.empty() ? device : CommPort::DeviceForPortNumber(static_cast<std::uint16_t>(ComNumber(com)));
    info.comName = com;
    // A port the registry does not list may still be there (a driver that
    // made the name without listing it, a device given by path): only an
    // open can tell, so this one device is opened and closed at once.
    return ProbedState(info);
}

PortInfo ExplainOpenFailure(const std::string& device, const PortSystem& system)
{
    PortInfo info = DescribePort(device, system);
    return info.state == PortState::Free && info.openError == 0 ? ProbedState(info) : info;
}

std::vector<PortHolder> PortGrabbersRunning(const PortSystem&)
{
    return {};
}

std::string PortAdvice(const PortInfo& info)
{
    switch (info.state) {
    case PortState::Free:
        return info.openError != 0 ? "Unplug the adapter and plug it in again, or choose another port." : std::string();
    case PortState::InUse:
        return "Close the program that uses it (a terminal, another transfer program) and try again.";
    case PortState::NoPermission:
        return "Ask the administrator for access to " + info.device + ".";
    case PortState::NoSuchDevice:
        return "Check that the cable (and its USB adapter) is plugged in; the Device Manager shows under "
               "Ports (COM & LPT) which COM number Windows gave it.";
    case PortState::NotSerial:
        return "Choose the serial port the calculator's cable is plugged into.";
    }
    return {};
}

std::vector<std::string> GrabberNotes(const std::vector<PortHolder>&)
{
    return {};
}
