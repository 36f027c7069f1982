// The main window's settings as they are kept between runs: under
// Ambergate/TessalTC in the user's native settings store (the registry key
// \Software\Ambergate\TessalTC on Windows, a configuration file elsewhere).
#pragma once

#include <QString>
#include <QtGlobal>

inline constexpr char SettingsOrganization[] = "Ambergate";
inline constexpr char SettingsApplication[] = "TessalTC";

struct MainSettings {
    QString InstallPath;      // read only: written by the installation
    QString LastPath;
    quint16 PortNumber = 0;   // 1..4 for COM1..COM4, 0 for none
    QString PortDevice;       // a serial device chosen by its path; empty for COM1..COM4
    int FontCharset = 1;      // kept for the Windows build; Qt fonts have no character set
    int FontColor = static_cast<int>(0x80000008u); // the system's window text colour
    QString FontName = QStringLiteral("Courier New");
    int FontSize = 0;         // points; 0: the design font, 15 pixels high
};

// Overwrites only the values that are stored; a missing value (or one of the
// wrong type) leaves the member as it is.
void ReadMainSettings(MainSettings& settings);
// Writes "ComPort", "ComDevice", "LastPath" and the four font values (never
// "InstallPath"). False when the store could not be written.
bool WriteMainSettings(const MainSettings& settings);
