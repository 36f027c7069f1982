/*
 * Reads the settings from the user's registry hive and finds the data folder through the shell.
 * The location is a key path below HKEY_CURRENT_USER; ReadDesktopSettings opens it for queries,
 * lists its values by index and turns each text or number into UTF-8 text. A key that cannot be
 * opened gives an empty map.
 */
#include "cli/DesktopSettings.h"

#include "records/WideText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

std::string DesktopSettingsLocation()
{
    return "Software\\Ambergate\\TessalTC";
}

std::string DesktopDataFolder()
{
    // Where Qt's AppDataLocation is: the user's roaming application data.
    PWSTR roaming = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming) == S_OK && roaming)
        folder = Utf8FromWide(roaming) + "\\Ambergate\\TessalTC";
    // Needed after a failed call as well; a null pointer does no harm here.
    CoTaskMemFree(roaming);
    return folder;
}

std::string DescribeSettingsLocation(const std::string& location)
{
    return "the registry key HKEY_CURRENT_USER\\" + location;
}

std::map<std::string, std::string> ReadDesktopSettings(const std::string& location)
{
    std::map<std::string, std::string> values;
    std::wstring subkey;
    HKEY key = nullptr;
    if (!WidePath(location, subkey)
        || RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return values;
    // QSettings keeps text as REG_SZ and whole numbers as REG_DWORD; what
    // else it writes (lists, binary data) names nothing the command line uses.
    std::vector<BYTE> data(1024);
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        // Both lengths are set again on each pass, because RegEnumValueW overwrites them with what
        // it found.
        DWORD size = static_cast<DWORD>(data.size());
        LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size);
            // Cancels the loop's ++index, so that the same value is read again into the larger
            // buffer. At index 0 the unsigned count wraps round and comes back to 0.
            --index;
            continue;
        }
        if (status != ERROR_SUCCESS)
            break;
        std::string value;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            // The stored size may or may not count a closing null: "8080" can be 10 bytes, five
            // characters, of which the last is dropped here.
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            value = Utf8FromWide(text);
        } else if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD number = 0;
            std::copy(data.begin(), data.begin() + sizeof number, reinterpret_cast<BYTE*>(&number));
            value = std::to_string(number);
        } else {
            continue;
        }
        values[Utf8FromWide(std::wstring(name, nameLength))] = value;
    }
    RegCloseKey(key);
    return values;
}
