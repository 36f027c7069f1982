// The desktop program's settings as the command line reads them, so that a
// port or install folder chosen in the window serves `tessal` too. Read
// only: the command line never writes them. They are where Qt keeps them
// for organization "Ambergate", application "TessalTC" (one source per
// platform):
// - Linux: the INI file $XDG_CONFIG_HOME/Ambergate/TessalTC.conf
//   (~/.config/... when XDG_CONFIG_HOME is unset);
// - Windows: the registry key HKEY_CURRENT_USER\Software\Ambergate\TessalTC.
#pragma once

#include <map>
#include <string>

// Where the settings are: the file's path, or the key's path below
// HKEY_CURRENT_USER. Empty when it is not known (no XDG_CONFIG_HOME, no HOME).
std::string DesktopSettingsLocation();
// The location as a message names it.
std::string DescribeSettingsLocation(const std::string& location);

// The desktop program's data folder, where Qt keeps an application's files
// for organization "Ambergate", application "TessalTC": on Linux
// $XDG_DATA_HOME/Ambergate/TessalTC (~/.local/share/... when XDG_DATA_HOME
// is unset), on Windows %APPDATA%\Ambergate\TessalTC. Empty when the
// environment does not say where it is.
std::string DesktopDataFolder();

// The values by name (the [General] section of the file; the key's own
// values, numbers in decimal). A missing or unreadable store gives no values.
std::map<std::string, std::string> ReadDesktopSettings(const std::string& location);

// The values of an INI file's [General] section by name, with Qt's quoting
// and escapes undone. A missing or unreadable file gives no values.
std::map<std::string, std::string> ReadSettingsFile(const std::string& path);

// One INI value as Qt writes it: "quoted" with \" \\ escapes, or bare.
std::string UnquoteSettingValue(const std::string& raw);
