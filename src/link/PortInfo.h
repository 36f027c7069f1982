// What the system knows about a serial device, in words a person recognises:
// its stable name, the USB adapter behind it, and whether this user can open
// it now (free, in use by which program, no permission and how to get it).
//
// Nothing here opens a port for the listing: the names and states come from
// the system's own descriptions (on Linux sysfs, /dev/serial/by-id, /proc
// and the lock directory), so listing the ports disturbs no device. The
// places they are read from are injectable, so that the reading can be
// checked on a fixture tree. The reading, and the advice that names the
// platform's own tools, sit in one platform file (PortInfoLinux.cpp,
// PortInfoWin32.cpp); the other texts are common to all platforms
// (PortInfo.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class PortState {
    Free,          // present, and this user may open it
    InUse,         // another program has it open or holds its lock
    NoPermission,  // present, but this user may not open it
    NoSuchDevice,  // nothing by that name (or no hardware behind it)
    NotSerial,     // present, but not a serial port
};

struct PortHolder {
    long pid = 0;
    std::string program;  // the process's name, e.g. "ModemManager"
};

struct PortInfo {
    // The device itself, with links resolved ("/dev/ttyUSB0" for a by-id
    // name); as given when it does not exist.
    std::string device;
    // The stable name of a USB adapter under /dev/serial/by-id; empty if none.
    std::string byIdName;
    // "COMn" for the device the port number n names (on Linux COM1..COM4);
    // else empty.
    std::string comName;
    // The name the system's list of devices gives it (on Windows the Device
    // Manager's, "Prolific USB-to-Serial Comm Port"), without the port it
    // ends with; empty if none.
    std::string friendlyName;
    bool pseudoTerminal = false;
    bool builtIn = false;     // a serial port of the computer itself, not USB
    // The USB adapter, as it names itself; empty when not USB.
    std::string maker;        // "Prolific Technology Inc."
    std::string product;      // "USB-Serial Controller"
    std::string usbId;        // vendor:product, "067b:2303"
    std::string driver;       // the kernel driver, "pl2303"

    PortState state = PortState::NoSuchDevice;
    // Other programs that have the device open or hold its lock file.
    std::vector<PortHolder> holders;
    // Some processes could not be looked into (they belong to another user),
    // so a holder may be missing from `holders`.
    bool holdersHidden = false;
    // For NoPermission: the group the device belongs to ("dialout"), and
    // whether this user was added to it after the session began.
    std::string group;
    bool groupNeedsNewLogin = false;
    // Why the device failed to open when nothing above explains it (an
    // errno value); 0 when it did not fail or the state explains it.
    int openError = 0;
};

// Whose permissions count.
struct PortUser {
    unsigned uid = 0;
    std::vector<unsigned> groups;  // every group the session has, the primary one included
    std::string name;
};

// Where the system's descriptions are read. The defaults are the running
// system's; on a platform without these trees they are not used.
struct PortSystem {
    std::string sysRoot = "/sys";
    std::string devRoot = "/dev";    // stands for "/dev" in device names
    std::string procRoot = "/proc";
    std::string etcRoot = "/etc";    // for the group names and members
    std::string lockDirectory = "/var/lock";
    // Default: this process's user, whose access the system then also
    // confirms (access control lists included).
    std::optional<PortUser> user;
    // The process whose own use of a port does not count; 0: this one.
    long selfPid = 0;
};

// Every serial port the system has, in a stable order: the built-in ports,
// then USB and other adapters by device name. Built-in port names without
// hardware behind them are left out. Pseudo-terminals are not listed.
std::vector<PortInfo> ListSerialPorts(const PortSystem& system = PortSystem());

// One device by any of its names (a by-id name, a pseudo-terminal, a path
// that does not exist).
PortInfo DescribePort(const std::string& device, const PortSystem& system = PortSystem());

// Why a device that just failed to open did so: DescribePort, and when that
// finds nothing wrong, what a plain open of the device says.
PortInfo ExplainOpenFailure(const std::string& device, const PortSystem& system = PortSystem());

// Running programs known to take serial adapters for themselves (a modem
// manager probes every new one; a braille display service claims some), for
// a hint when a port is busy or the calculator stays silent.
std::vector<PortHolder> PortGrabbersRunning(const PortSystem& system = PortSystem());

// --- texts ----------------------------------------------------------------

// What the device is: its friendly name where the system gives one, else
// "Prolific Technology Inc. USB-Serial Controller", "built-in serial port",
// "pseudo-terminal"; empty when nothing is known.
std::string PortDescription(const PortInfo& info);
// The device with its description in parentheses, when there is one:
// "/dev/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller)".
std::string PortLabel(const PortInfo& info);
// "ModemManager (pid 812)", several joined with ", ".
std::string HoldersText(const std::vector<PortHolder>& holders);
// "free", "in use by ModemManager (pid 812)", "no permission", "no such
// device", "not a serial device", "cannot be opened: ...".
std::string PortStateText(const PortInfo& info);

// --- advice (platform file) -------------------------------------------------

// What to do about the state, as a sentence; empty for a free port.
std::string PortAdvice(const PortInfo& info);
// A sentence for each grabber that is running.
std::vector<std::string> GrabberNotes(const std::vector<PortHolder>& grabbers);
