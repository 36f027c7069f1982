/*
 * Loads and stores values in the user's settings store. Each public function opens its own
 * QSettings object, so the store itself is all they share. Reading goes key by key and touches
 * only the values that are present, which lets the caller's defaults survive. The writers for the
 * main settings and the install path force the write and report how it went; the one for the last
 * CRS does not.
 */
#include "Settings.h"

#include <QSettings>

namespace {

// Leaves value alone when the key is missing. A stored empty text does count as present and
// replaces it.
void readText(QSettings& store, const char* name, QString& value)
{
    if (store.contains(QLatin1String(name)))
        value = store.value(QLatin1String(name)).toString();
}

// Serves both the 16-bit port number and the int font values: the number is parsed as 64 bits and
// narrowed at the end.
template <typename Int>
void readInteger(QSettings& store, const char* name, Int& value)
{
    if (!store.contains(QLatin1String(name)))
        return;
    // Text that is no number clears ok, and the member then keeps what it had.
    bool ok = false;
    const qlonglong number = store.value(QLatin1String(name)).toLongLong(&ok);
    if (ok)
        value = static_cast<Int>(number);
}

} // namespace

void readMainSettings(MainSettings& settings)
{
    // The other functions must open the store with these same arguments, or they would read and
    // write in different places.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    readText(store, "InstallPath", settings.installPath);
    readText(store, "LastPath", settings.lastPath);
    readInteger(store, "ComPort", settings.portNumber);
    readText(store, "ComDevice", settings.portDevice);
    if (store.contains(QLatin1String("ComAutomatic")))
        settings.automaticPort = store.value(QLatin1String("ComAutomatic")).toBool();
    readText(store, "LastFoundPort", settings.lastFoundPort);
    readInteger(store, "FontCharset", settings.fontCharset);
    // Keeps the low eight bits, whatever was stored: 257 becomes 1, and -1 becomes 255.
    settings.fontCharset &= 0xFF;
    readInteger(store, "FontColor", settings.fontColor);
    readText(store, "FontName", settings.fontName);
    readInteger(store, "FontSize", settings.fontSize);
    if (store.contains(QStringLiteral("RecentFiles")))
        settings.recentFiles = store.value(QStringLiteral("RecentFiles")).toStringList();
}

bool writeMainSettings(const MainSettings& settings)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    store.setValue(QStringLiteral("ComPort"), static_cast<int>(settings.portNumber));
    store.setValue(QStringLiteral("ComDevice"), settings.portDevice);
    store.setValue(QStringLiteral("ComAutomatic"), settings.automaticPort);
    store.setValue(QStringLiteral("LastFoundPort"), settings.lastFoundPort);
    store.setValue(QStringLiteral("LastPath"), settings.lastPath);
    store.setValue(QStringLiteral("FontCharset"), settings.fontCharset);
    store.setValue(QStringLiteral("FontColor"), settings.fontColor);
    store.setValue(QStringLiteral("FontName"), settings.fontName);
    store.setValue(QStringLiteral("FontSize"), settings.fontSize);
    store.setValue(QStringLiteral("RecentFiles"), settings.recentFiles);
    // setValue() may only note the change in memory. Without the sync, status() could report
    // success before anything was written.
    store.sync();
    return store.status() == QSettings::NoError;
}

bool writeInstallPath(const QString& installPath)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    store.setValue(QStringLiteral("InstallPath"), installPath);
    store.sync();
    return store.status() == QSettings::NoError;
}

QString readLastCrs()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    QString code;
    readText(store, "LastCrs", code);
    return code;
}

void writeLastCrs(const QString& code)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    // There is no sync here: the QSettings destructor writes the value out, and a failure is not
    // reported.
    store.setValue(QStringLiteral("LastCrs"), code);
}
