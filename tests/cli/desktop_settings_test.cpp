#include "cli/DesktopSettings.h"

#include "records/TextFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopSettings, ValuesAreUnquotedAsQtWritesThem)
{
    struct Row {
        std::string raw;
        std::string value;
        const char* why;
    };
    // The quoted forms are what QSettings writes for a device path with a
    // comma, quotes or a backslash in it.
    const Row rows[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "a plain path stays as it is"},
        {"/opt/tessal tc", "/opt/tessal tc", "a space inside needs no quotes"},
        {"\"/dev/serial/by-id/usb-FTDI,x y=z;\\\"q\\\"\\\\\"", "/dev/serial/by-id/usb-FTDI,x y=z;\"q\"\\",
         "quotes and backslashes are escaped inside quotes"},
        {"C:\\\\Tessal", "C:\\Tessal", "an escaped backslash outside quotes"},
        {"\"caf\\xe9\"", "caf\xc3\xa9", "a \\x escape is a character code"},
        {"", "", "an empty value"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(UnquoteSettingValue(row.raw), row.value);
    }
}

TEST(DesktopSettings, OnlyTheGeneralSectionIsRead)
{
    TempFolder dir("tessal-settings");
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.File("TessalTC.conf");
    std::string error;
    ASSERT_TRUE(WriteTextLines(path,
                               {"[General]", "ComDevice=/dev/ttyACM0", "ComPort=2", "", "[Other]", "ComPort=4",
                                "[General]", "InstallPath = /opt/x "},
                               error))
        << error;
    const auto values = ReadSettingsFile(path);
    EXPECT_EQ(values.at("ComDevice"), "/dev/ttyACM0");
    EXPECT_EQ(values.at("ComPort"), "2");
    EXPECT_EQ(values.at("InstallPath"), "/opt/x");
    EXPECT_TRUE(ReadSettingsFile(dir.File("missing.conf")).empty());
}

} // namespace
