// Windows' names of serial ports, as its registry and its list of devices
// give them, put together into port descriptions. Plain text work, built and
// tested on every platform; PortInfoWin32.cpp reads the two lists.
#pragma once

#include "link/PortInfo.h"

#include <string>
#include <vector>

// "COM5" of "COM5", "com5" and "\\.\COM5"; empty for anything else ("LPT1",
// "COM0", "COM5A").
std::string ComNameOf(const std::string& name);
// The number of a name ComNameOf gives; 0 for an empty one.
unsigned long ComNumber(const std::string& comName);

// One port as the list of devices describes it (SetupAPI: what the Device
// Manager shows under Ports (COM & LPT)).
struct ListedPort {
    std::string portName;     // "COM5", the PortName of the device's own key
    std::string friendlyName; // "Prolific USB-to-Serial Comm Port (COM5)"
    std::string hardwareId;   // the first of its ids, "USB\VID_067B&PID_2303&REV_0300"
    std::string service;      // its driver, "Ser2pl"
};

// "067b:2303" of a hardware id that names a USB vendor and product
// ("USB\VID_067B&PID_2303&REV_0300", "FTDIBUS\COMPORT&VID_0403&PID_6001");
// empty for one that does not ("ACPI\PNP0501").
std::string UsbIdOfHardwareId(const std::string& hardwareId);

// The COM names of the registry's list and of the list of devices together,
// each once, in number order (COM2 before COM10); other names are left out.
std::vector<std::string> MergedPortNames(const std::vector<std::string>& registered,
                                         const std::vector<ListedPort>& listed);

// Puts what the list of devices says of the port `info.comName` into `info`:
// its friendly name without the " (COM5)" it ends with, its USB ids and its
// driver. Nothing changes for a port the list does not name.
void AddListedNames(PortInfo& info, const std::vector<ListedPort>& listed);
