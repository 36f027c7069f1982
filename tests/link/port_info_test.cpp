// The port descriptions: read from a fixture tree laid out as Linux lays out
// sysfs, /dev, /proc, /etc/group and the lock directory, and from the
// running system for a pseudo-terminal that another process holds.
#include "link/PortInfo.h"
#include "link/PortSearch.h"
#include "link/SimulatorProcess.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string ProlificById = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
constexpr long SelfPid = 1234;

// A machine with a built-in port (ttyS0, its lock held by minicom), a name of
// the 8250 table without hardware (ttyS1), a console (tty0), a USB
// adapter with its maker's strings behind a by-id name (ttyUSB0, group
// dialout, mode 660), a USB modem-class device without strings (ttyACM0,
// held by ModemManager), and a pseudo-terminal held by its peer and by
// another program.
class FixtureMachine {
public:
    FixtureMachine()
    {
        const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1";
        File(usb + "/1-2/idVendor", "067b\n");
        File(usb + "/1-2/idProduct", "2303\n");
        File(usb + "/1-2/manufacturer", "Prolific Technology Inc.\n");
        File(usb + "/1-2/product", "USB-Serial Controller\n");
        File(usb + "/1-2/1-2:1.0/bInterfaceNumber", "00\n");
        Link(usb + "/1-2/1-2:1.0/ttyUSB0/driver", "../../../../../../../bus/usb-serial/drivers/pl2303");
        File(usb + "/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0/dev", "188:0\n");
        Link(usb + "/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0/device", "../../../ttyUSB0");
        Link("sys/class/tty/ttyUSB0", "../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0");
        fs::create_directories(Path("sys/bus/usb-serial/drivers/pl2303"));

        File(usb + "/1-3/idVendor", "2e8a\n");
        File(usb + "/1-3/idProduct", "000a\n");
        Link(usb + "/1-3/1-3:1.0/driver", "../../../../../../bus/usb/drivers/cdc_acm");
        Link(usb + "/1-3/1-3:1.0/tty/ttyACM0/device", "../../../1-3:1.0");
        Link("sys/class/tty/ttyACM0", "../../devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0");
        fs::create_directories(Path("sys/bus/usb/drivers/cdc_acm"));

        File("sys/devices/pnp0/00:01/tty/ttyS0/type", "4\n");
        Link("sys/devices/pnp0/00:01/tty/ttyS0/device", "../../../00:01");
        Link("sys/devices/pnp0/00:01/driver", "../../../bus/pnp/drivers/serial");
        Link("sys/class/tty/ttyS0", "../../devices/pnp0/00:01/tty/ttyS0");
        fs::create_directories(Path("sys/bus/pnp/drivers/serial"));
        File("sys/devices/platform/serial8250/tty/ttyS1/type", "0\n");
        Link("sys/devices/platform/serial8250/tty/ttyS1/device", "../../../serial8250");
        Link("sys/class/tty/ttyS1", "../../devices/platform/serial8250/tty/ttyS1");
        File("sys/devices/virtual/tty/tty0/dev", "4:0\n");
        Link("sys/class/tty/tty0", "../../devices/virtual/tty/tty0");

        for (const char* name : {"ttyS0", "ttyS1", "ttyACM0", "tty0", "notes.txt", "pts/7"})
            File(std::string("dev/") + name, "", 0666);
        File("dev/ttyUSB0", "", 0660);
        Link("dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "../../ttyUSB0");
        Link("dev/serial/by-id/usb-Unplugged_Adapter-if00-port0", "../../ttyUSB5");

        Process(812, "ModemManager", {{"7", "/dev/ttyACM0"}, {"8", "/dev/ttyACM0"}, {"9", "/dev/null"}});
        Process(900, "minicom", {});
        File("lock/LCK..ttyS0", "       900\n");
        File("lock/LCK..ttyUSB0", "      4444\n");  // its program has ended
        Process(SelfPid, "tessal", {{"3", "/dev/ttyUSB0"}});
        // The simulator holds the pseudo-terminal's master and its slave.
        Process(555, "t48sim", {{"3", "/dev/ptmx"}, {"4", "/dev/pts/7"}});
        File("proc/555/fdinfo/3", "pos:\t0\nflags:\t02100002\nmnt_id:\t24\ntty-index:\t7\n");
        Process(556, "sleep", {{"0", "/dev/pts/7"}});

        struct stat st {};
        stat(Path("dev/ttyUSB0").c_str(), &st);
        deviceGroup_ = static_cast<unsigned>(st.st_gid);
        File("etc/group", "staff:x:" + std::to_string(deviceGroup_ + 2) + ":surveyor\ndialout:x:"
                              + std::to_string(deviceGroup_) + ":surveyor,other\n");
    }

    // The machine as a user who is neither the devices' owner nor in their
    // group.
    PortSystem System(const std::string& userName = "surveyor") const
    {
        PortSystem system;
        system.sysRoot = Path("sys");
        system.devRoot = Path("dev");
        system.procRoot = Path("proc");
        system.etcRoot = Path("etc");
        system.lockDirectory = Path("lock");
        PortUser user;
        user.uid = static_cast<unsigned>(geteuid()) + 1;
        user.groups = {deviceGroup_ + 1};
        user.name = userName;
        system.user = user;
        system.selfPid = SelfPid;
        return system;
    }

private:
    std::string Path(const std::string& relative) const { return dir_ / relative; }
    void File(const std::string& relative, const std::string& text, unsigned mode = 0644)
    {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << text;
        chmod(Path(relative).c_str(), mode);
    }
    void Link(const std::string& relative, const std::string& target)
    {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        fs::create_symlink(target, Path(relative));
    }
    void Process(long pid, const std::string& program, const std::vector<std::pair<std::string, std::string>>& fds)
    {
        const std::string folder = "proc/" + std::to_string(pid);
        File(folder + "/comm", program + "\n");
        fs::create_directories(Path(folder + "/fd"));
        for (const auto& [fd, target] : fds)
            Link(folder + "/fd/" + fd, target);
    }

    TempDir dir_;
    unsigned deviceGroup_ = 0;
};

std::vector<std::string> Devices(const std::vector<PortInfo>& ports)
{
    std::vector<std::string> devices;
    for (const auto& port : ports)
        devices.push_back(port.device);
    return devices;
}

TEST(PortInfo, ListsTheSerialPortsWithTheirAdaptersAndStates)
{
    FixtureMachine machine;
    const auto ports = ListSerialPorts(machine.System());
    // Built-in first; no console, no name without hardware, no pseudo-terminal.
    ASSERT_EQ(Devices(ports), (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0"}));

    const PortInfo& builtIn = ports[0];
    EXPECT_EQ(PortLabel(builtIn), "/dev/ttyS0 (COM1, built-in serial port)");
    EXPECT_EQ(builtIn.driver, "serial");
    EXPECT_EQ(PortStateText(builtIn), "in use by minicom (pid 900)");  // from its lock file

    const PortInfo& modem = ports[1];
    EXPECT_EQ(PortDescription(modem), "USB serial adapter 2e8a:000a");
    EXPECT_EQ(modem.driver, "cdc_acm");
    EXPECT_EQ(modem.state, PortState::InUse);
    EXPECT_EQ(PortStateText(modem), "in use by ModemManager (pid 812)");  // two descriptors, one holder

    const PortInfo& adapter = ports[2];
    EXPECT_EQ(PortLabel(adapter), "/dev/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller)");
    EXPECT_EQ(adapter.usbId, "067b:2303");
    EXPECT_EQ(adapter.driver, "pl2303");
    EXPECT_EQ(adapter.byIdName, ProlificById);
    // This process's own descriptor and a stale lock file do not count.
    EXPECT_TRUE(adapter.holders.empty());
    EXPECT_EQ(adapter.state, PortState::NoPermission);
    EXPECT_EQ(adapter.group, "dialout");
}

TEST(PortInfo, DescribesOneDeviceByAnyOfItsNames)
{
    FixtureMachine machine;
    const PortSystem system = machine.System();
    struct Row {
        const char* why;
        std::string given;
        std::string device;
        PortState state;
        std::string stateText;
    };
    const std::vector<Row> rows = {
        {"a by-id name stands for its device", ProlificById, "/dev/ttyUSB0", PortState::NoPermission, "no permission"},
        {"a by-id name of an adapter that is gone", "/dev/serial/by-id/usb-Unplugged_Adapter-if00-port0",
         "/dev/ttyUSB5", PortState::NoSuchDevice, "no such device"},
        {"a name no hardware answers to", "/dev/ttyS1", "/dev/ttyS1", PortState::NoSuchDevice, "no such device"},
        {"a path that does not exist", "/dev/ttyUSB9", "/dev/ttyUSB9", PortState::NoSuchDevice, "no such device"},
        {"a console", "/dev/tty0", "/dev/tty0", PortState::NotSerial, "not a serial device"},
        {"a plain file", "/dev/notes.txt", "/dev/notes.txt", PortState::NotSerial, "not a serial device"},
        // Its peer (the master's holder) is not a competitor; another reader is.
        {"a pseudo-terminal", "/dev/pts/7", "/dev/pts/7", PortState::InUse, "in use by sleep (pid 556)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const PortInfo info = DescribePort(row.given, system);
        EXPECT_EQ(info.device, row.device);
        EXPECT_EQ(info.state, row.state);
        EXPECT_EQ(PortStateText(info), row.stateText);
    }
    const PortInfo gone = DescribePort("/dev/serial/by-id/usb-Unplugged_Adapter-if00-port0", system);
    EXPECT_EQ(gone.byIdName, "/dev/serial/by-id/usb-Unplugged_Adapter-if00-port0");
    EXPECT_EQ(PortLabel(DescribePort("/dev/pts/7", system)), "/dev/pts/7 (pseudo-terminal)");
}

TEST(PortInfo, NoPermissionSaysWhichGroupAndHowToJoinIt)
{
    FixtureMachine machine;
    const PortInfo outsider = DescribePort("/dev/ttyUSB0", machine.System("visitor"));
    EXPECT_EQ(outsider.state, PortState::NoPermission);
    EXPECT_FALSE(outsider.groupNeedsNewLogin);
    EXPECT_EQ(PortAdvice(outsider),
              "The device belongs to the group dialout: join it with  sudo usermod -aG dialout $USER  then log out and "
              "in again.");
    // Listed in the group, but the session began before: only a new login helps.
    const PortInfo member = DescribePort("/dev/ttyUSB0", machine.System("surveyor"));
    EXPECT_TRUE(member.groupNeedsNewLogin);
    EXPECT_EQ(PortAdvice(member),
              "You were added to the group dialout after this session began: log out and in again (or restart the "
              "computer).");
    // A member of the group whose session has it may open the device.
    PortSystem joined = machine.System("surveyor");
    struct stat st {};
    ASSERT_EQ(stat((joined.devRoot + "/ttyUSB0").c_str(), &st), 0);
    joined.user->groups.push_back(static_cast<unsigned>(st.st_gid));
    EXPECT_EQ(DescribePort("/dev/ttyUSB0", joined).state, PortState::Free);
}

// Auto tries only the ports that are free: another program's port is not
// disturbed, and one the user may not open cannot be tried; both are named.
TEST(PortInfo, AutomaticCandidatesAreTheFreePorts)
{
    FixtureMachine machine;
    PortSystem system = machine.System("surveyor");
    AutomaticPorts none = AutomaticCandidates(system);
    EXPECT_TRUE(none.devices.empty());
    EXPECT_EQ(Devices(none.passedOver), (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0"}));
    EXPECT_EQ(PassedOverText(none.passedOver[1]),
              "/dev/ttyACM0 (USB serial adapter 2e8a:000a): in use by ModemManager (pid 812), not tried. Close that "
              "program and try again. ModemManager is stopped with: sudo systemctl stop ModemManager");

    struct stat st {};
    ASSERT_EQ(stat((system.devRoot + "/ttyUSB0").c_str(), &st), 0);
    system.user->groups.push_back(static_cast<unsigned>(st.st_gid));
    AutomaticPorts one = AutomaticCandidates(system);
    EXPECT_EQ(one.devices, std::vector<std::string>{"/dev/ttyUSB0"});
    EXPECT_EQ(Devices(one.passedOver), (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyACM0"}));
    // When no calculator answers, the ports passed over are named after the
    // candidates, and the running modem manager last.
    PortWatch silent;
    silent.device = "/dev/ttyUSB0";
    silent.info = DescribePort("/dev/ttyUSB0", system);
    silent.opened = true;
    const auto lines = SearchDiagnosis({silent}, SearchPurpose::Transfer, one.passedOver, system);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Nothing was received on /dev/ttyUSB0 (Prolific Technology Inc. USB-Serial Controller)", 0),
              0u);
    EXPECT_EQ(lines[1].rfind("/dev/ttyS0 (COM1, built-in serial port): in use by minicom (pid 900), not tried.", 0), 0u);
    EXPECT_EQ(lines[3].rfind("ModemManager (pid 812) is running", 0), 0u);
}

TEST(PortInfo, ProgramsThatTakeSerialAdaptersAreNamed)
{
    FixtureMachine machine;
    const auto grabbers = PortGrabbersRunning(machine.System());
    ASSERT_EQ(grabbers.size(), 1u);
    EXPECT_EQ(HoldersText(grabbers), "ModemManager (pid 812)");
    const auto notes = GrabberNotes(grabbers);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("sudo systemctl stop ModemManager"), std::string::npos) << notes[0];
}

// On the running system: a pseudo-terminal that another process has open
// names that process; the one that made it (this test) does not count.
TEST(PortInfo, PtyHeldByAnotherProcessNamesItsHolder)
{
    PtyPair line;
    ASSERT_TRUE(line.Ok());
    EXPECT_EQ(PortStateText(DescribePort(line.SlavePath())), "free");

    TempDir dir;
    ChildProcess holder;
    ASSERT_TRUE(holder.Start({"/bin/sleep", "30"}, dir / "sleep.log", line.SlaveFd()));
    // Until the child has become sleep, it holds the descriptor under this
    // program's name.
    PortInfo info;
    auto isSleep = [&] { return info.holders.size() == 1 && info.holders[0].program == "sleep"; };
    for (int i = 0; i < 100 && !isSleep(); ++i) {
        info = DescribePort(line.SlavePath());
        if (!isSleep())
            usleep(20000);
    }
    EXPECT_TRUE(info.pseudoTerminal);
    ASSERT_EQ(info.holders.size(), 1u);
    EXPECT_EQ(info.holders[0].program, "sleep");
    EXPECT_EQ(info.state, PortState::InUse);
}

} // namespace
