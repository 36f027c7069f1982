// The Win32 serial port: device names for any COM number, the time-outs the
// driver is given, a packet's deadline, a cancel from another thread, a
// closed port, and the port list from the registry. The line tests need a
// COM port that opens and stays silent (TESSAL_SILENT_PORT; under Wine a
// port whose device is a fresh pseudo-terminal master) and are skipped
// without one.
#include "link/CommPort.h"
#include "link/PortInfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(Win32CommPort, EveryPortNumberNamesItsDevice)
{
    struct Row {
        std::uint16_t number;
        const char* device;
    };
    // A bare "COM10" is not found by CreateFile: every port takes the \\.\ form.
    const Row rows[] = {{1, "\\\\.\\COM1"}, {3, "\\\\.\\COM3"}, {10, "\\\\.\\COM10"}, {256, "\\\\.\\COM256"}, {0, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(CommPort::DeviceForPortNumber(row.number), row.device);
    }
    CommPort port;
    port.SetPortNumber(0);
    EXPECT_FALSE(port.OpenPort(256, 256, 9600, 0.01)) << "port 0 names no device";
    port.SetPortNumber(233);
    EXPECT_FALSE(port.OpenPort(256, 256, 9600, 0.01)) << "an absent port";
    EXPECT_FALSE(port.IsOpen());
    port.ClosePort();
    port.ClosePort();
}

class SilentPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* name = std::getenv("TESSAL_SILENT_PORT");
        if (!name)
            GTEST_SKIP() << "TESSAL_SILENT_PORT names no silent COM port";
        port.SetDevice(std::string("\\\\.\\") + name);
        ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    }

    // How long one read of a silent line takes, in milliseconds.
    long long TimedRead()
    {
        std::uint8_t byte = 0;
        const auto start = Clock::now();
        EXPECT_FALSE(port.ReadByte(byte));
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    }

    CommPort port;
};

TEST_F(SilentPort, AReadGivesUpAfterItsTimeOut)
{
    // 100 ms per byte plus the constant part: 110 ms for the probe's 0.01 s,
    // 1100 ms for a transfer's 1 s.
    const long long probe = TimedRead();
    EXPECT_GE(probe, 90);
    EXPECT_LT(probe, 1000);
    ASSERT_TRUE(port.SetPortTimeouts(1.0));
    const long long transfer = TimedRead();
    EXPECT_GE(transfer, 1050);
    EXPECT_LT(transfer, 3000);
    EXPECT_TRUE(port.WriteText("bytes nobody reads"));
    EXPECT_TRUE(port.WriteByte(CAN));
    EXPECT_FALSE(port.WriteText(std::string(MaxWriteText + 1, 'x')));
}

TEST_F(SilentPort, ACancelFromAnotherThreadEndsAWaitingRead)
{
    ASSERT_TRUE(port.SetPortTimeouts(15.0));
    std::thread cancel([this] {
        std::this_thread::sleep_for(milliseconds(300));
        port.CancelWait();
    });
    const long long took = TimedRead();
    cancel.join();
    EXPECT_LT(took, 2000) << "woken by the cancel, not by the 15 s time-out";
    EXPECT_GE(took, 250);
    EXPECT_LT(TimedRead(), 100) << "later reads fail at once until the port is opened again";
    EXPECT_TRUE(port.WriteByte(CAN)) << "the CAN of the cancel still goes out";

    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    EXPECT_GE(TimedRead(), 90) << "a new open listens again";
}

TEST_F(SilentPort, AReadDeadlineCutsEveryWaitShortUntilCleared)
{
    // A packet's whole-packet limit: the read would otherwise wait 15.1 s.
    ASSERT_TRUE(port.SetPortTimeouts(15.0));
    port.SetReadDeadline(0.2);
    const long long first = TimedRead();
    EXPECT_GE(first, 150);
    EXPECT_LT(first, 1000);
    EXPECT_LT(TimedRead(), 100) << "the deadline has passed";
    port.ClearReadDeadline();
    ASSERT_TRUE(port.SetPortTimeouts(1.0));
    EXPECT_GE(TimedRead(), 1050) << "cleared: the port's own time-out again";
}

// (That a port open here fails to open for another program is the driver's
// part, asked for by the unshared open; Wine's pseudo-terminal ports do not
// enforce it, so it is not shown here.)
TEST_F(SilentPort, AClosedPortNeitherReadsNorWrites)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01)) << "opening again closes the first handle and reopens";
    EXPECT_TRUE(port.IsOpen());
    port.ClosePort();
    EXPECT_FALSE(port.IsOpen());
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_FALSE(port.WriteByte(ACK));
    EXPECT_FALSE(port.SetPortTimeouts(1.0));
    port.ClosePort();
}

TEST(Win32CommPort, PortsAreListedFromTheRegistryInNumberOrder)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        GTEST_SKIP() << "the serial port list cannot be written here";
    auto put = [key](const wchar_t* device, const std::wstring& name) {
        RegSetValueExW(key, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    };
    put(L"\\Device\\TessalTest10", L"COM210");
    put(L"\\Device\\TessalTest2", L"COM202");
    const std::vector<PortInfo> ports = ListSerialPorts();
    const PortInfo one = DescribePort("com202");
    RegDeleteValueW(key, L"\\Device\\TessalTest10");
    RegDeleteValueW(key, L"\\Device\\TessalTest2");
    RegCloseKey(key);

    std::size_t at202 = ports.size();
    std::size_t at210 = ports.size();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].comName == "COM202")
            at202 = i;
        if (ports[i].comName == "COM210")
            at210 = i;
    }
    ASSERT_LT(at202, ports.size());
    ASSERT_LT(at210, ports.size());
    EXPECT_LT(at202, at210) << "COM202 before COM210: by number, not by text";
    EXPECT_EQ(ports[at210].device, "\\\\.\\COM210");
    EXPECT_EQ(ports[at210].state, PortState::Free);
    EXPECT_EQ(one.comName, "COM202") << "a port by any spelling of its name";
    EXPECT_EQ(one.state, PortState::Free);
    EXPECT_EQ(DescribePort("COM233").state, PortState::NoSuchDevice);
}

} // namespace
