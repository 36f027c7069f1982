#include "SerialPorts.h"

#include "link/CommPort.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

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

std::vector<std::string> listOtherSerialDevices()
{
    std::vector<std::string> devices;
#if !defined(_WIN32)
    namespace fs = std::filesystem;
    std::error_code ec;
    std::set<std::string> covered;
    std::vector<std::string> byId;
    for (fs::directory_iterator it("/dev/serial/by-id", ec), end; !ec && it != end; it.increment(ec)) {
        byId.push_back(it->path().string());
        const fs::path target = fs::canonical(it->path(), ec);
        if (!ec)
            covered.insert(target.string());
        ec.clear();
    }
    std::sort(byId.begin(), byId.end());
    devices = byId;

    std::vector<std::string> plain;
    for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
            const std::string path = it->path().string();
            if (!covered.count(path))
                plain.push_back(path);
        }
    }
    std::sort(plain.begin(), plain.end());
    devices.insert(devices.end(), plain.begin(), plain.end());
#endif
    return devices;
}

PortScanner systemPortScanner() { return PortScanner{probeSerialDevice, listOtherSerialDevices}; }
