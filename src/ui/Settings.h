// The main window's settings as they are kept between runs: under
// Ambergate/TessalTC in the user's native settings store (the registry key
// \Software\Ambergate\TessalTC on Windows, a configuration file elsewhere).
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

inline constexpr char SettingsOrganization[] = "Ambergate";
inline constexpr char SettingsApplication[] = "TessalTC";

struct MainSettings {
    QString installPath;      // written by the installation, or when the user finds the library file
    QString lastPath;
    quint16 portNumber = 0;   // 1..4 for COM1..COM4, 0 for none
    QString portDevice;       // a serial device chosen by its path; empty for COM1..COM4
    bool automaticPort = false; // "Automatic (find the calculator)": portNumber 0, portDevice empty
    QString lastFoundPort;    // the port the calculator last answered on when looked for
    int fontCharset = 1;      // kept for the Windows build; Qt fonts have no character set
    int fontColor = static_cast<int>(0x80000008u); // the system's window text colour
    QString fontName = QStringLiteral("Courier New");
    int fontSize = 0;         // points; 0: the design font, 15 pixels high
    QStringList recentFiles;  // the latest first
};

// Overwrites only the values that are stored; a missing value (or one of the
// wrong type) leaves the member as it is.
void readMainSettings(MainSettings& settings);
// Writes "ComPort", "ComDevice", "ComAutomatic", "LastFoundPort", "LastPath",
// the four font values and "RecentFiles" (never "InstallPath"). False when
// the store could not be written.
bool writeMainSettings(const MainSettings& settings);
// Writes "InstallPath" alone: the folder in which the user found the
// calculator program's library file. False when the store could not be
// written.
bool writeInstallPath(const QString& installPath);

// The CRS last used by File > Import or Export > "CAD or GIS file..."
// ("EPSG:26915"; empty for none), kept as "LastCrs" and offered again in
// both. Written as soon as an import or export with it has succeeded.
QString readLastCrs();
void writeLastCrs(const QString& code);
