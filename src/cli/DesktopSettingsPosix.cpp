/*
 * Works out the settings file and the data folder from the environment: an XDG variable first,
 * then HOME, else an empty string. ReadDesktopSettings passes the path to ReadSettingsFile, which
 * returns no values for an empty one.
 */
#include "cli/DesktopSettings.h"

#include <cstdlib>

std::string DesktopSettingsLocation()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An unset, empty or relative XDG path is passed over for HOME, since the XDG convention
    // accepts absolute paths only.
    if (xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::string(home) + "/.config";
    else
        return std::string();
    return base + "/Ambergate/TessalTC.conf";
}

std::string DesktopDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/Ambergate/TessalTC";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/share/Ambergate/TessalTC";
    return std::string();
}

std::string DescribeSettingsLocation(const std::string& location)
{
    return location.empty() ? std::string("the desktop program's settings") : location;
}

std::map<std::string, std::string> ReadDesktopSettings(const std::string& location)
{
    return ReadSettingsFile(location);
}
