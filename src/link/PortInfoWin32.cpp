// The port descriptions on Windows: the ports the registry lists
// (HARDWARE\DEVICEMAP\SERIALCOMM, one value per port a driver made) and the
// ports of the list of devices (SetupAPI's class Ports, what the Device
// Manager shows), with the names the latter gives them (WindowsPortNames.h
// puts the two together). Which program holds a port Windows does not say,
// and a listing opens nothing, so a listed port counts as free until an open
// says otherwise; a device neither list names is opened once to see whether
// it is there.
#include "link/PortInfo.h"

#include "link/CommPort.h"
#include "link/WindowsPortNames.h"
#include "records/WideText.h"

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>

namespace {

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
        ports.push_back(Utf8FromWide(port));
    }
    RegCloseKey(key);
    return ports;
}

// A text property of a device; of a list of texts, the first.
std::string DeviceText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    DWORD type = 0;
    DWORD bytes = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &bytes);
    if (bytes == 0 || (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(text.data()),
                                           bytes, nullptr))
        return {};
    // Up to the first NUL: the whole text, or the first of a list.
    text.resize(std::wcslen(text.c_str()));
    return Utf8FromWide(text);
}

// The port name ("COM5") the device's own key holds.
std::string DevicePortName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    DWORD bytes = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    std::string port;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes) == ERROR_SUCCESS
        && type == REG_SZ)
        port = Utf8FromWide(std::wstring(name, wcsnlen(name, bytes / sizeof(wchar_t))));
    RegCloseKey(key);
    return port;
}

// The ports of the list of devices that are plugged in now.
std::vector<ListedPort> DeviceListPorts()
{
    std::vector<ListedPort> ports;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return ports;
    SP_DEVINFO_DATA device {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        ListedPort port;
        port.portName = DevicePortName(set, device);
        if (port.portName.empty())
            continue;
        port.friendlyName = DeviceText(set, device, SPDRP_FRIENDLYNAME);
        if (port.friendlyName.empty())
            port.friendlyName = DeviceText(set, device, SPDRP_DEVICEDESC);
        port.hardwareId = DeviceText(set, device, SPDRP_HARDWAREID);
        port.service = DeviceText(set, device, SPDRP_SERVICE);
        ports.push_back(port);
    }
    SetupDiDestroyDeviceInfoList(set);
    return ports;
}

PortInfo Registered(const std::string& comName, const std::vector<ListedPort>& listed)
{
    PortInfo info;
    info.device = CommPort::DeviceForPortNumber(static_cast<std::uint16_t>(ComNumber(comName)));
    info.comName = comName;
    info.state = PortState::Free;
    AddListedNames(info, listed);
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
    const std::vector<ListedPort> listed = DeviceListPorts();
    std::vector<PortInfo> ports;
    for (const std::string& com : MergedPortNames(RegisteredPorts(), listed))
        ports.push_back(Registered(com, listed));
    return ports;
}

PortInfo DescribePort(const std::string& device, const PortSystem&)
{
    const std::string com = ComNameOf(device);
    const std::vector<ListedPort> listed = DeviceListPorts();
    const std::vector<std::string> known = MergedPortNames(RegisteredPorts(), listed);
    if (!com.empty() && std::find(known.begin(), known.end(), com) != known.end())
        return Registered(com, listed);
    PortInfo info;
    info.device = com.empty() ? device : CommPort::DeviceForPortNumber(static_cast<std::uint16_t>(ComNumber(com)));
    info.comName = com;
    // A port neither list names may still be there (a driver that made the
    // name without listing it, a device given by path): only an open can
    // tell, so this one device is opened and closed at once.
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
