// Windows' port names put together from its two lists, on data fed in: the
// registry's list of ports and the list of devices (what the Device Manager
// shows). Run on every platform; the lists themselves are read under Wine
// (port_info_win32_test.cpp).
#include "link/WindowsPortNames.h"

#include <gtest/gtest.h>

namespace {

// An accepted name comes out in capitals and without its device prefix. A number may not be 0,
// start with 0 or run to four digits, and nothing may follow it. An empty result means the input
// is no COM name.
TEST(WindowsPortNames, ComNamesInAnySpellingAndNothingElse)
{
    const struct {
        const char* name;
        const char* com;
    } rows[] = {
        {"COM5", "COM5"},     {"com5", "COM5"}, {"\\\\.\\COM12", "COM12"}, {"\\\\.\\com256", "COM256"},
        {"COM0", ""},         {"COM05", ""},    {"COM5A", ""},             {"LPT1", ""},
        {"COM", ""},          {"", ""},         {"COM1234", ""},           {"\\\\?\\COM5", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ComNameOf(row.name), row.com);
    }
    EXPECT_EQ(ComNumber("COM12"), 12u);
    // 0 can stand for no port, because COM0 is refused as a name above.
    EXPECT_EQ(ComNumber(""), 0u);
}

// Both ids are needed, each with four hex digits, whatever bus the text starts with. They come out
// in lower case with a colon between them; a missing PID or a letter such as X gives an empty
// string.
TEST(WindowsPortNames, TheUsbIdsComeFromTheHardwareId)
{
    const struct {
        const char* id;
        const char* usb;
    } rows[] = {
        {"USB\\VID_067B&PID_2303&REV_0300", "067b:2303"},
        {"FTDIBUS\\COMPORT&VID_0403&PID_6001", "0403:6001"},
        {"usb\\vid_10c4&pid_ea60", "10c4:ea60"},
        {"ACPI\\PNP0501", ""},
        {"USB\\VID_067B", ""},
        {"USB\\VID_06XB&PID_2303", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(UsbIdOfHardwareId(row.id), row.usb);
    }
}

// COM10 stands in both lists and COM2 twice in one, yet each comes out once; LPT1 and the empty
// name drop out. The order goes by number: sorted as text, COM10 would come before COM2.
TEST(WindowsPortNames, BothListsMakeOneListInNumberOrder)
{
    const std::vector<std::string> registered = {"COM10", "COM2", "com2", "LPT1"};
    const std::vector<ListedPort> listed = {
        {"COM5", "Prolific USB-to-Serial Comm Port (COM5)", "USB\\VID_067B&PID_2303", "Ser2pl"},
        {"COM10", "USB Serial Port (COM10)", "FTDIBUS\\COMPORT&VID_0403&PID_6001", "FTSER2K"},
        {"LPT1", "Printer Port (LPT1)", "ACPI\\PNP0400", "Parport"},
        {"", "A port without a name", "", ""},
    };
    EXPECT_EQ(MergedPortNames(registered, listed), (std::vector<std::string>{"COM2", "COM5", "COM10"}));
    EXPECT_EQ(MergedPortNames({}, {}), std::vector<std::string>{});
}

// The list is searched without regard to case, so com5 serves COM5. The port in brackets is cut
// from the friendly name only where it ends the name, because PortLabel puts the COM name in front
// of it again.
TEST(WindowsPortNames, APortTakesItsFriendlyNameUsbIdsAndDriverFromTheDeviceList)
{
    const std::vector<ListedPort> listed = {
        {"com5", "Prolific USB-to-Serial Comm Port (COM5)", "USB\\VID_067B&PID_2303&REV_0300", "Ser2pl"},
        {"COM1", "Communications Port (com1)", "ACPI\\PNP0501", "Serial"},
        {"COM7", "Bluetooth link (COM7) to the office", "BTHENUM\\{00001101}", "BTHMODEM"},
    };
    // One port asked for and what it must get; label is the whole text PortLabel makes from the
    // filled fields.
    struct Row {
        const char* com;
        const char* friendly;
        const char* usb;
        const char* driver;
        const char* label;
        const char* why;
    };
    const Row rows[] = {
        {"COM5", "Prolific USB-to-Serial Comm Port", "067b:2303", "Ser2pl",
         "\\\\.\\COM5 (COM5, Prolific USB-to-Serial Comm Port)", "a USB adapter, its port cut from its name"},
        {"COM1", "Communications Port", "", "Serial", "\\\\.\\COM1 (COM1, Communications Port)",
         "a built-in port; the port in any case"},
        {"COM7", "Bluetooth link (COM7) to the office", "", "BTHMODEM",
         "\\\\.\\COM7 (COM7, Bluetooth link (COM7) to the office)", "the port is cut only at the end"},
        {"COM9", "", "", "", "\\\\.\\COM9 (COM9)", "a port the list does not name keeps the registry's name alone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Made anew for each row, so the empty fields expected for COM9 cannot be hidden by values
        // from the row before.
        PortInfo info;
        info.device = std::string("\\\\.\\") + row.com;
        info.comName = row.com;
        AddListedNames(info, listed);
        EXPECT_EQ(info.friendlyName, row.friendly);
        EXPECT_EQ(info.usbId, row.usb);
        EXPECT_EQ(info.driver, row.driver);
        // The label joins the device path with the COM name and friendly name in brackets. Without
        // a friendly name the comma goes too, as in the COM9 row.
        EXPECT_EQ(PortLabel(info), row.label);
    }
}

} // namespace
