// The ports' names on Windows as the list of devices gives them: a port
// device of the test's own is added to that list (as a driver adds a USB
// adapter's port; Wine's list holds no ports of its own), then read back by
// the listing, the description of one port and `tessal ports`, and removed.
#include "link/PortInfo.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <string>
#include <vector>

namespace {

// A device of the class Ports with a friendly name, a hardware id and a
// port name, as a driver makes one; removed at the end. Making one needs an
// administrator's rights (which a Wine user has).
class ListedPortDevice {
public:
    ListedPortDevice(const std::wstring& friendly, const std::wstring& hardwareId, const std::wstring& port)
    {
        set_ = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
        if (set_ == INVALID_HANDLE_VALUE)
            return;
        device_.cbSize = sizeof device_;
        if (!SetupDiCreateDeviceInfoW(set_, L"Ports", &GUID_DEVCLASS_PORTS, nullptr, nullptr, DICD_GENERATE_ID,
                                      &device_))
            return;
        const std::wstring ids = hardwareId + L'\0'; // a list of texts, ended by an empty one
        made_ = SetupDiSetDeviceRegistryPropertyW(set_, &device_, SPDRP_FRIENDLYNAME,
                                                  reinterpret_cast<const BYTE*>(friendly.c_str()),
                                                  static_cast<DWORD>((friendly.size() + 1) * sizeof(wchar_t)))
            && SetupDiSetDeviceRegistryPropertyW(set_, &device_, SPDRP_HARDWAREID,
                                                 reinterpret_cast<const BYTE*>(ids.c_str()),
                                                 static_cast<DWORD>((ids.size() + 1) * sizeof(wchar_t)))
            && SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr);
        if (!made_)
            return;
        HKEY key = SetupDiCreateDevRegKeyW(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        made_ = key != INVALID_HANDLE_VALUE
            && RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                              static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)))
                == ERROR_SUCCESS;
        if (key != INVALID_HANDLE_VALUE)
            RegCloseKey(key);
    }
    ~ListedPortDevice()
    {
        if (set_ == INVALID_HANDLE_VALUE)
            return;
        SetupDiRemoveDevice(set_, &device_);
        SetupDiDestroyDeviceInfoList(set_);
    }
    ListedPortDevice(const ListedPortDevice&) = delete;
    ListedPortDevice& operator=(const ListedPortDevice&) = delete;

    bool Made() const { return made_; }

private:
    HDEVINFO set_ = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device_ {};
    bool made_ = false;
};

const PortInfo* Find(const std::vector<PortInfo>& ports, const std::string& com)
{
    for (const PortInfo& port : ports)
        if (port.comName == com)
            return &port;
    return nullptr;
}

TEST(Win32PortNames, PortsShowTheDeviceManagersNames)
{
    ListedPortDevice adapter(L"Prolific USB-to-Serial Comm Port (COM207)", L"USB\\VID_067B&PID_2303&REV_0300",
                             L"COM207");
    if (!adapter.Made())
        GTEST_SKIP() << "no device can be added to the list here (an administrator's right)";

    // Not in the registry's list of ports: the list of devices alone names it.
    const std::vector<PortInfo> ports = ListSerialPorts();
    const PortInfo* listed = Find(ports, "COM207");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->device, "\\\\.\\COM207");
    EXPECT_EQ(listed->friendlyName, "Prolific USB-to-Serial Comm Port");
    EXPECT_EQ(listed->usbId, "067b:2303");
    EXPECT_EQ(listed->state, PortState::Free);
    EXPECT_EQ(PortLabel(*listed), "\\\\.\\COM207 (COM207, Prolific USB-to-Serial Comm Port)");

    const PortInfo one = DescribePort("com207");
    EXPECT_EQ(one.friendlyName, "Prolific USB-to-Serial Comm Port");
    EXPECT_EQ(one.state, PortState::Free) << "a listed port is not opened to be described";

    const RunResult run = RunTessal({"ports"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("\\\\.\\COM207 (COM207, Prolific USB-to-Serial Comm Port): free\n    USB 067b:2303\n"),
              std::string::npos)
        << run.out;
}

TEST(Win32PortNames, ARemovedDeviceIsNoLongerListed)
{
    {
        ListedPortDevice adapter(L"USB Serial Port (COM208)", L"FTDIBUS\\COMPORT&VID_0403&PID_6001", L"COM208");
        if (!adapter.Made())
            GTEST_SKIP() << "no device can be added to the list here (an administrator's right)";
        ASSERT_NE(Find(ListSerialPorts(), "COM208"), nullptr);
    }
    EXPECT_EQ(Find(ListSerialPorts(), "COM208"), nullptr) << "unplugged";
    EXPECT_EQ(DescribePort("COM208").state, PortState::NoSuchDevice);
}

} // namespace
