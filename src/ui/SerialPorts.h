// Which serial ports the COM Port menu offers: COM1..COM4 by number, and any
// other serial device (USB adapters and the like) by its path.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The device that port number n (1..4) names on this platform.
std::string comDeviceName(int portNumber);

// True when the device opens as a transfer would open it (with the short
// 0.01 s time-out); the port is closed again at once.
using PortProbe = std::function<bool(const std::string& device)>;
// The serial devices present besides COM1..COM4, in a stable order.
using DeviceLister = std::function<std::vector<std::string>()>;

struct PortScanner {
    PortProbe probe;
    DeviceLister listOtherDevices;
};

// The probe and device list of this machine.
PortScanner systemPortScanner();

bool probeSerialDevice(const std::string& device);
// /dev/serial/by-id names first (they say which adapter it is), then USB and
// ACM devices that no by-id name stands for.
std::vector<std::string> listOtherSerialDevices();
