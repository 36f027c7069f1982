/*
 * Checks how the command line takes over settings that the desktop program has saved: turning a
 * raw value back into plain text, reading a settings file, and choosing a port from what it holds.
 * The first two tests call the readers directly. The last goes the whole way, pointing
 * XDG_CONFIG_HOME at a temporary folder, writing a settings file there and then calling
 * ChoosePorts, so the variable must be set before the choice is made.
 */
#include "cli/DesktopSettings.h"
#include "cli/PortChoice.h"

#include "records/TextFile.h"
#include "support/MessageRecorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(DesktopSettings, ValuesAreUnquotedAsQtWritesThem)
{
    // Each raw value passes two layers of escapes, the C++ literal's and the settings file's own.
    // The row for the letter code holds the file text "caf\xe9" with its quotes; code E9 must come
    // back as the two UTF-8 bytes C3 A9.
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
    // The General section is opened twice with another between, so reading must resume at the
    // second heading, while the 4 under [Other] must not replace the 2. The spaces around the
    // equals sign and after /opt/x must be dropped.
    ASSERT_TRUE(WriteTextLines(path,
                               {"[General]", "ComDevice=/dev/ttyACM0", "ComPort=2", "", "[Other]", "ComPort=4",
                                "[General]", "InstallPath = /opt/x "},
                               error))
        << error;
    const auto values = ReadSettingsFile(path);
    EXPECT_EQ(values.at("ComDevice"), "/dev/ttyACM0");
    EXPECT_EQ(values.at("ComPort"), "2");
    EXPECT_EQ(values.at("InstallPath"), "/opt/x");
    // A file that does not exist gives no values.
    EXPECT_TRUE(ReadSettingsFile(dir.File("missing.conf")).empty());
}

#ifndef _WIN32
// The settings file of Linux; the registry of Windows is read by the same rule.
TEST(DesktopSettings, TheDesktopProgramsAutomaticPortServesTheCommandLine)
{
    struct Row {
        const char* automatic;
        bool search;
        const char* why;
    };
    const Row rows[] = {
        {"ComAutomatic=true", true, "Automatic (find the calculator) was chosen in the port menu"},
        {"ComAutomatic=false", false, "a port was chosen after it"},
        {"", false, "a program from before the automatic port"},
    };
    TempFolder dir("tessal-settings");
    ASSERT_TRUE(dir.Ok());
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards the
    // pointer only tells an unset variable from an empty one.
    const std::string kept = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    std::filesystem::create_directories(dir.File("Ambergate"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::string error;
        // Each row overwrites the same file. The empty row writes a blank line, so the
        // ComAutomatic key is absent.
        ASSERT_TRUE(WriteTextLines(dir.File("Ambergate/TessalTC.conf"),
                                   {"[General]", row.automatic, "ComDevice=/dev/ttyACM0", "ComPort=0"}, error))
            << error;
        MessageRecorder messages;
        PortChoice choice;
        // Auto fails when this machine has no free serial port; it is chosen all the same.
        ChoosePorts("", false, choice);
        EXPECT_EQ(choice.automatic, row.search);
        EXPECT_EQ(choice.search, row.search);
        // What a search finds depends on the machine, so the devices are compared only when the
        // saved port is used.
        if (!row.search) {
            EXPECT_EQ(choice.devices, std::vector<std::string>{"/dev/ttyACM0"});
        }
    }
    if (before)
        ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
#endif

} // namespace
