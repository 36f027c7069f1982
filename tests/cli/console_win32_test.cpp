// The command line on Windows: Ctrl+C through the console, ports by their
// COM names, and the desktop program's settings in the registry.
#include "cli/DesktopSettings.h"
#include "support/RunTessal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

// A COM port that opens and stays silent (under Wine a port whose device is
// a fresh pseudo-terminal master); tests that need one are skipped without.
const char* SilentPort() { return std::getenv("TESSAL_SILENT_PORT"); }

// A console of this process's own, shared with the programs it starts, so
// that Ctrl+C can be sent to them; this process ignores the key itself.
BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

TEST(WindowsConsole, CtrlCCancelsAWaitingTransfer)
{
    const char* port = SilentPort();
    if (!port)
        GTEST_SKIP() << "TESSAL_SILENT_PORT names no silent COM port";
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleCtrlHandler(IgnoreControl, TRUE));

    // The receive waits for the calculator's handshake, about 15 s on a
    // silent line; Ctrl+C must end it at once, as the Cancel button does.
    std::thread press([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    RunResult run = RunTessal({"receive", "--port", port, "--dir", "."}, TESSAL_BINARY_DIR);
    const auto took = std::chrono::steady_clock::now() - start;
    press.join();
    SetConsoleCtrlHandler(IgnoreControl, FALSE);
    FreeConsole();

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Transfer cancelled."), std::string::npos) << run.err;
    EXPECT_LT(took, std::chrono::seconds(8)) << "cancelled, not timed out";
}

TEST(WindowsConsole, PortsAreNamedAsWindowsNamesThem)
{
    RunResult run = RunTessal({"receive", "--port", "COM231"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("Cannot open the serial port \\\\.\\COM231: no such device. ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Device Manager"), std::string::npos) << run.err;

    RunResult one = RunTessal({"ports", "com231"});
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(one.out.rfind("\\\\.\\COM231 (COM231): no such device\n", 0), 0u) << one.out;
    if (const char* port = SilentPort()) {
        // Not in the registry's list, but a name the system knows.
        RunResult silent = RunTessal({"ports", port});
        EXPECT_EQ(silent.exitCode, 0) << silent.out;
        EXPECT_EQ(silent.out, "\\\\.\\" + std::string(port) + " (" + port + "): free\n");
    }
}

// A key of the test's own under HKEY_CURRENT_USER, removed at the end.
class RegistryKey {
public:
    RegistryKey()
    {
        std::random_device seed;
        name_ = "Software\\TessalTests\\Settings" + std::to_string(seed());
        std::wstring wide(name_.begin(), name_.end());
        ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
            == ERROR_SUCCESS;
    }
    ~RegistryKey()
    {
        if (ok_)
            RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TessalTests");
    }
    bool Ok() const { return ok_; }
    const std::string& Name() const { return name_; }
    void Text(const wchar_t* value, const std::wstring& text)
    {
        RegSetValueExW(key_, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void Number(const wchar_t* value, DWORD number)
    {
        RegSetValueExW(key_, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }

private:
    std::string name_;
    HKEY key_ = nullptr;
    bool ok_ = false;
};

TEST(WindowsSettings, TheDesktopProgramsValuesAreReadFromTheRegistry)
{
    RegistryKey key;
    ASSERT_TRUE(key.Ok());
    // As QSettings keeps them: text as REG_SZ, whole numbers as REG_DWORD.
    key.Number(L"ComPort", 7);
    key.Text(L"InstallPath", L"C:\\Program Files\\Tessal T&C \u0141\u00f3d\u017a");
    key.Text(L"ComDevice", L"");
    key.Number(L"FontColor", 0x80000008u);
    const auto values = ReadDesktopSettings(key.Name());
    EXPECT_EQ(values.at("ComPort"), "7");
    EXPECT_EQ(values.at("InstallPath"), "C:\\Program Files\\Tessal T&C \xC5\x81\xC3\xB3\x64\xC5\xBA");
    EXPECT_EQ(values.at("ComDevice"), "");
    EXPECT_EQ(values.at("FontColor"), "2147483656");
    EXPECT_TRUE(ReadDesktopSettings(key.Name() + "\\Missing").empty());
    EXPECT_EQ(DescribeSettingsLocation(DesktopSettingsLocation()),
              "the registry key HKEY_CURRENT_USER\\Software\\Ambergate\\TessalTC");
}

} // namespace
