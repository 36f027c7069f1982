// The desktop program's settings as the command line reads them, so that a
// port or install folder chosen in the window serves `tessal` too. They live
// in the INI file Qt keeps for organization "Ambergate", application
// "TessalTC": $XDG_CONFIG_HOME/Ambergate/TessalTC.conf (~/.config/... when
// XDG_CONFIG_HOME is unset). Read only: the command line never writes it.
#pragma once

#include <map>
#include <string>

// The path of the settings file, or empty when neither XDG_CONFIG_HOME nor
// HOME says where it is.
std::string DesktopSettingsPath();

// The desktop program's data folder, where Qt keeps an application's files
// for organization "Ambergate", application "TessalTC":
// $XDG_DATA_HOME/Ambergate/TessalTC (~/.local/share/... when XDG_DATA_HOME
// is unset); empty when neither it nor HOME says where it is.
std::string DesktopDataFolder();

// The values of the [General] section by name, with Qt's quoting and
// escapes undone. A missing or unreadable file gives no values.
std::map<std::string, std::string> ReadDesktopSettings(const std::string& path);

// One INI value as Qt writes it: "quoted" with \" \\ escapes, or bare.
std::string UnquoteSettingValue(const std::string& raw);
