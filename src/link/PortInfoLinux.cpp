// Serial port descriptions on Linux. The kernel describes every tty in sysfs
// (/sys/class/tty/NAME, whose `device` link leads to the hardware: for a USB
// adapter up to the USB device with its maker and product strings), udev
// gives USB adapters stable names under /dev/serial/by-id, and /proc shows
// which process has which file open (as fuser finds it). Device names are
// the system's ("/dev/ttyUSB0"); the roots of PortSystem say where those
// trees are read, so "/dev/x" is read as devRoot + "/x".
#include "link/PortInfo.h"

#include "link/CommPort.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const std::string DevPrefix = "/dev/";
const std::string PtsPrefix = "/dev/pts/";
const std::string ByIdFolder = "/dev/serial/by-id";

// The file a system path is read from.
std::string HostPath(const PortSystem& system, const std::string& path)
{
    if (path.compare(0, DevPrefix.size(), DevPrefix) == 0)
        return system.devRoot + "/" + path.substr(DevPrefix.size());
    if (path == "/dev")
        return system.devRoot;
    return path;
}

bool Exists(const std::string& hostPath)
{
    struct stat st {};
    return lstat(hostPath.c_str(), &st) == 0;
}

// The first line of a small file, without its line end and trailing spaces.
std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

std::string LinkText(const std::string& path)
{
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Follows the links of a device name (a by-id name points to "../../ttyUSB0")
// to the device itself, as a system path.
std::string ResolveDevice(const PortSystem& system, const std::string& device)
{
    fs::path path = fs::path(device).lexically_normal();
    for (int hop = 0; hop < 16; ++hop) {
        const std::string target = LinkText(HostPath(system, path.string()));
        if (target.empty())
            break;
        fs::path next(target);
        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }
    return path.string();
}

// The tty's folder in sysfs, when it has one and is backed by a device.
std::string SysTtyFolder(const PortSystem& system, const std::string& name)
{
    const std::string folder = system.sysRoot + "/class/tty/" + name;
    return Exists(folder + "/device") ? folder : std::string();
}

// A name of the 8250 driver's table that no UART answers to (the kernel
// registers a fixed number of them whether the hardware exists or not).
bool WithoutHardware(const std::string& ttyFolder)
{
    return FirstLine(ttyFolder + "/type") == "0";
}

// Fills the adapter's description from sysfs.
void ReadHardware(const PortSystem& system, const std::string& ttyFolder, PortInfo& info)
{
    std::error_code ec;
    const fs::path device = fs::canonical(ttyFolder + "/device", ec);
    if (ec)
        return;
    info.driver = BaseName(LinkText(device.string() + "/driver"));
    // The USB device is the nearest folder above the port with a vendor id
    // (the port hangs off an interface, which hangs off the device).
    std::error_code topError;
    const fs::path top = fs::canonical(system.sysRoot, topError);
    for (fs::path folder = device; !folder.empty() && folder != top && folder != folder.root_path();
         folder = folder.parent_path()) {
        const std::string vendor = FirstLine(folder.string() + "/idVendor");
        if (vendor.empty())
            continue;
        info.usbId = vendor + ":" + FirstLine(folder.string() + "/idProduct");
        info.maker = FirstLine(folder.string() + "/manufacturer");
        info.product = FirstLine(folder.string() + "/product");
        return;
    }
    info.builtIn = true;
}

std::string ProgramName(const PortSystem& system, long pid)
{
    std::string name = FirstLine(system.procRoot + "/" + std::to_string(pid) + "/comm");
    return name.empty() ? std::string("a program") : name;
}

long SelfPid(const PortSystem& system)
{
    return system.selfPid != 0 ? system.selfPid : static_cast<long>(getpid());
}

// Which processes have any of `devices` open, by looking at every open file
// of every process we may look into.
struct HolderScan {
    std::map<std::string, std::vector<PortHolder>> holders;
    bool hidden = false;
};

// The pseudo-terminal whose other end an open /dev/ptmx is ("/dev/pts/N"),
// from the descriptor's details; empty when they do not say.
std::string PtyOfMaster(const fs::path& process, const std::string& fd)
{
    std::ifstream in(process / "fdinfo" / fd);
    const std::string key = "tty-index:";
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) {
            const std::size_t digits = line.find_first_not_of(" \t", key.size());
            return digits == std::string::npos ? std::string() : PtsPrefix + line.substr(digits);
        }
    return {};
}

HolderScan ScanHolders(const PortSystem& system, const std::set<std::string>& devices)
{
    HolderScan scan;
    const long self = SelfPid(system);
    // The program at the other end of a pseudo-terminal (it holds the master,
    // and often the slave as well) is its peer, not a competitor for it.
    std::set<std::pair<long, std::string>> peers;
    std::error_code ec;
    for (fs::directory_iterator it(system.procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!AllDigits(name))
            continue;
        long pid = 0;
        std::from_chars(name.data(), name.data() + name.size(), pid);
        if (pid == self)
            continue;
        std::error_code fdError;
        fs::directory_iterator fds(it->path() / "fd", fdError);
        if (fdError) {
            if (fdError == std::errc::permission_denied)
                scan.hidden = true;
            continue;
        }
        std::set<std::string> seen;
        for (fs::directory_iterator end2; fds != end2; fds.increment(fdError)) {
            if (fdError)
                break;
            const std::string target = LinkText(fds->path().string());
            if (target == "/dev/ptmx" || target == "/dev/pts/ptmx")
                peers.emplace(pid, PtyOfMaster(it->path(), fds->path().filename().string()));
            else if (devices.count(target) != 0)
                seen.insert(target);
        }
        for (const auto& device : seen)
            scan.holders[device].push_back({pid, ProgramName(system, pid)});
    }
    for (auto& [device, holders] : scan.holders)
        holders.erase(std::remove_if(holders.begin(), holders.end(),
                                     [&, &dev = device](const PortHolder& h) { return peers.count({h.pid, dev}) != 0; }),
                      holders.end());
    return scan;
}

// The holder named by the device's lock file, if that process still runs.
std::optional<PortHolder> LockHolder(const PortSystem& system, const std::string& device)
{
    std::string name = device.compare(0, DevPrefix.size(), DevPrefix) == 0 ? device.substr(DevPrefix.size()) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string text = FirstLine(system.lockDirectory + "/LCK.." + name);
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    long pid = 0;
    auto result = std::from_chars(text.data() + first, text.data() + text.size(), pid);
    if (result.ec != std::errc() || pid <= 0 || pid == SelfPid(system))
        return std::nullopt;
    if (!Exists(system.procRoot + "/" + std::to_string(pid)))
        return std::nullopt;  // left behind by a program that has ended
    return PortHolder{pid, ProgramName(system, pid)};
}

struct GroupEntry {
    std::string name;
    std::vector<std::string> members;
};

std::optional<GroupEntry> FindGroup(const PortSystem& system, unsigned gid)
{
    std::ifstream in(system.etcRoot + "/group");
    std::string line;
    while (std::getline(in, line)) {
        // name:password:gid:member,member
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            std::size_t colon = line.find(':', start);
            if (colon == std::string::npos)
                break;
            fields.push_back(line.substr(start, colon - start));
            start = colon + 1;
        }
        if (fields.size() != 3 || std::to_string(gid) != fields[2])
            continue;
        GroupEntry entry{fields[0], {}};
        std::string members = line.substr(start);
        while (!members.empty() && std::isspace(static_cast<unsigned char>(members.back())))
            members.pop_back();
        for (std::size_t pos = 0; pos <= members.size() && !members.empty();) {
            std::size_t comma = members.find(',', pos);
            entry.members.push_back(members.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        return entry;
    }
    if (system.etcRoot == "/etc") {
        // Groups from a directory service are not in the file.
        if (const struct group* g = getgrgid(static_cast<gid_t>(gid))) {
            GroupEntry entry{g->gr_name, {}};
            for (char** m = g->gr_mem; m != nullptr && *m != nullptr; ++m)
                entry.members.emplace_back(*m);
            return entry;
        }
    }
    return std::nullopt;
}

PortUser ProcessUser()
{
    PortUser user;
    user.uid = static_cast<unsigned>(geteuid());
    user.groups.push_back(static_cast<unsigned>(getegid()));
    int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        count = getgroups(count, groups.data());
        for (int i = 0; i < count; ++i)
            user.groups.push_back(static_cast<unsigned>(groups[static_cast<std::size_t>(i)]));
    }
    if (const struct passwd* pw = getpwuid(geteuid()))
        user.name = pw->pw_name;
    return user;
}

// Whether the user may read and write the device; when not, the group that
// would give it.
void CheckPermission(const PortSystem& system, const std::string& hostPath, PortInfo& info)
{
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0)
        return;
    const bool ownUser = !system.user.has_value();
    const PortUser user = ownUser ? ProcessUser() : *system.user;
    if (user.uid == 0)
        return;
    const unsigned mode = static_cast<unsigned>(st.st_mode);
    const bool inGroup = std::find(user.groups.begin(), user.groups.end(), static_cast<unsigned>(st.st_gid)) != user.groups.end();
    bool allowed = (static_cast<unsigned>(st.st_uid) == user.uid && (mode & 0600) == 0600)
        || (inGroup && (mode & 0060) == 0060) || (mode & 0006) == 0006;
    // The system has the last word on its own user (an access list may
    // grant what the mode bits do not).
    if (!allowed && ownUser)
        allowed = access(hostPath.c_str(), R_OK | W_OK) == 0;
    if (allowed)
        return;
    info.state = PortState::NoPermission;
    if (auto group = FindGroup(system, static_cast<unsigned>(st.st_gid))) {
        info.group = group->name;
        info.groupNeedsNewLogin = !inGroup && !user.name.empty()
            && std::find(group->members.begin(), group->members.end(), user.name) != group->members.end();
    }
}

std::string ComName(const std::string& device)
{
    for (std::uint16_t n = 1; n <= 4; ++n)
        if (CommPort::DeviceForPortNumber(n) == device)
            return "COM" + std::to_string(n);
    return {};
}

// Everything but the holders.
PortInfo DescribeDevice(const PortSystem& system, const std::string& given, const std::map<std::string, std::string>& byId)
{
    PortInfo info;
    info.device = ResolveDevice(system, given);
    info.comName = ComName(info.device);
    if (auto name = byId.find(info.device); name != byId.end())
        info.byIdName = name->second;
    else if (given.compare(0, ByIdFolder.size(), ByIdFolder) == 0)
        info.byIdName = given;

    const std::string host = HostPath(system, info.device);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) {
        info.state = PortState::NoSuchDevice;
        return info;
    }
    info.state = PortState::Free;
    if (info.device.compare(0, PtsPrefix.size(), PtsPrefix) == 0) {
        info.pseudoTerminal = true;
    } else if (const std::string folder = SysTtyFolder(system, BaseName(info.device)); !folder.empty()) {
        if (WithoutHardware(folder)) {
            info.state = PortState::NoSuchDevice;
            return info;
        }
        ReadHardware(system, folder, info);
    } else if (!S_ISCHR(st.st_mode)) {
        info.state = PortState::NotSerial;
        return info;
    } else {
        // A device the tty class does not list with hardware: a console, the
        // terminal multiplexer, or no terminal at all. One that sysfs does
        // not know stays a candidate.
        const std::string node = system.sysRoot + "/dev/char/" + std::to_string(major(st.st_rdev)) + ":"
            + std::to_string(minor(st.st_rdev));
        if (Exists(node)) {
            info.state = PortState::NotSerial;
            return info;
        }
    }
    CheckPermission(system, host, info);
    return info;
}

// by-id names by the device they stand for.
std::map<std::string, std::string> ByIdNames(const PortSystem& system)
{
    std::map<std::string, std::string> names;
    std::vector<std::string> links;
    std::error_code ec;
    for (fs::directory_iterator it(HostPath(system, ByIdFolder), ec), end; !ec && it != end; it.increment(ec))
        links.push_back(ByIdFolder + "/" + it->path().filename().string());
    std::sort(links.begin(), links.end());
    for (const auto& link : links)
        names.emplace(ResolveDevice(system, link), link);  // the first in order wins
    return names;
}

void AddHolders(const PortSystem& system, const HolderScan& scan, PortInfo& info)
{
    if (info.state == PortState::NoSuchDevice || info.state == PortState::NotSerial)
        return;
    if (auto found = scan.holders.find(info.device); found != scan.holders.end())
        info.holders = found->second;
    if (auto lock = LockHolder(system, info.device)) {
        const bool listed = std::any_of(info.holders.begin(), info.holders.end(),
                                        [&](const PortHolder& h) { return h.pid == lock->pid; });
        if (!listed)
            info.holders.push_back(*lock);
    }
    info.holdersHidden = scan.hidden;
    if (!info.holders.empty() && info.state == PortState::Free)
        info.state = PortState::InUse;
}

// Built-in ports first, in the kernel's numbering (ttyS2 before ttyS10),
// then the rest by name.
bool ListOrder(const PortInfo& a, const PortInfo& b)
{
    auto key = [](const PortInfo& p) {
        std::string name = BaseName(p.device);
        std::size_t digits = name.find_first_of("0123456789");
        std::string stem = name.substr(0, digits);
        long number = 0;
        if (digits != std::string::npos)
            std::from_chars(name.data() + digits, name.data() + name.size(), number);
        return std::make_tuple(!p.builtIn, stem, number, name);
    };
    return key(a) < key(b);
}

} // namespace

std::vector<PortInfo> ListSerialPorts(const PortSystem& system)
{
    const auto byId = ByIdNames(system);
    std::vector<PortInfo> ports;
    std::error_code ec;
    for (fs::directory_iterator it(system.sysRoot + "/class/tty", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string folder = SysTtyFolder(system, name);
        if (folder.empty() || WithoutHardware(folder) || !Exists(HostPath(system, DevPrefix + name)))
            continue;
        PortInfo info = DescribeDevice(system, DevPrefix + name, byId);
        if (info.state != PortState::NoSuchDevice && info.state != PortState::NotSerial)
            ports.push_back(std::move(info));
    }
    std::set<std::string> devices;
    for (const auto& port : ports)
        devices.insert(port.device);
    const HolderScan scan = ScanHolders(system, devices);
    for (auto& port : ports)
        AddHolders(system, scan, port);
    std::sort(ports.begin(), ports.end(), ListOrder);
    return ports;
}

PortInfo DescribePort(const std::string& device, const PortSystem& system)
{
    PortInfo info = DescribeDevice(system, device, ByIdNames(system));
    AddHolders(system, ScanHolders(system, {info.device}), info);
    return info;
}

PortInfo ExplainOpenFailure(const std::string& device, const PortSystem& system)
{
    PortInfo info = DescribePort(device, system);
    if (info.state != PortState::Free)
        return info;
    int error = 0;
    int fd = open(HostPath(system, info.device).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        if (!isatty(fd))
            error = ENOTTY;
        close(fd);
    }
    switch (error) {
    case 0:
        break;
    case EACCES:
    case EPERM:
        info.state = PortState::NoPermission;
        break;
    case EBUSY:
        // Held in exclusive mode by a program we cannot see.
        info.state = PortState::InUse;
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
        info.state = PortState::NoSuchDevice;
        break;
    case ENOTTY:
        info.state = PortState::NotSerial;
        break;
    default:
        info.openError = error;
        break;
    }
    return info;
}

std::vector<PortHolder> PortGrabbersRunning(const PortSystem& system)
{
    static const char* const Grabbers[] = {"ModemManager", "brltty"};
    std::vector<PortHolder> running;
    std::error_code ec;
    for (fs::directory_iterator it(system.procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!AllDigits(name))
            continue;
        const std::string program = FirstLine(it->path().string() + "/comm");
        for (const char* grabber : Grabbers)
            if (program == grabber)
                running.push_back({std::stol(name), program});
    }
    std::sort(running.begin(), running.end(), [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return running;
}

std::string PortAdvice(const PortInfo& info)
{
    switch (info.state) {
    case PortState::Free:
        return info.openError != 0 ? "Unplug the adapter and plug it in again, or choose another port." : std::string();
    case PortState::InUse: {
        std::string advice = info.holders.empty() ? "Close the program that uses it and try again."
                                                  : "Close that program and try again.";
        for (const auto& holder : info.holders)
            if (holder.program == "ModemManager") {
                advice += " ModemManager is stopped with: sudo systemctl stop ModemManager";
                break;
            }
        return advice;
    }
    case PortState::NoPermission:
        if (info.groupNeedsNewLogin)
            return "You were added to the group " + info.group
                + " after this session began: log out and in again (or restart the computer).";
        if (!info.group.empty() && info.group != "root")
            return "The device belongs to the group " + info.group + ": join it with  sudo usermod -aG " + info.group
                + " $USER  then log out and in again.";
        return "Only the administrator may open it: ask for access to " + info.device + ".";
    case PortState::NoSuchDevice:
        return "Check that the cable (and its USB adapter) is plugged in, or choose another port.";
    case PortState::NotSerial:
        return "Choose the serial port the calculator's cable is plugged into.";
    }
    return {};
}

std::vector<std::string> GrabberNotes(const std::vector<PortHolder>& grabbers)
{
    std::vector<std::string> notes;
    for (const auto& grabber : grabbers) {
        const std::string who = grabber.program + " (pid " + std::to_string(grabber.pid) + ") is running: ";
        if (grabber.program == "ModemManager")
            notes.push_back(who + "it tries every newly plugged serial adapter as a modem and may take the "
                                  "calculator's bytes. If the calculator does not answer, stop it with  sudo systemctl "
                                  "stop ModemManager  and try again.");
        else if (grabber.program == "brltty")
            notes.push_back(who + "it takes some USB serial adapters (CH340 and CH341 chips) for braille displays, "
                                  "and their port then disappears. Without a braille display, remove it with  sudo apt "
                                  "remove brltty  and plug the adapter in again.");
    }
    return notes;
}
