#include "Settings.h"

#include <QSettings>

namespace {

void ReadText(QSettings& store, const char* name, QString& value)
{
    if (store.contains(QLatin1String(name)))
        value = store.value(QLatin1String(name)).toString();
}

template <typename Int>
void ReadInteger(QSettings& store, const char* name, Int& value)
{
    if (!store.contains(QLatin1String(name)))
        return;
    bool ok = false;
    const qlonglong number = store.value(QLatin1String(name)).toLongLong(&ok);
    if (ok)
        value = static_cast<Int>(number);
}

} // namespace

void ReadMainSettings(MainSettings& settings)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    ReadText(store, "InstallPath", settings.InstallPath);
    ReadText(store, "LastPath", settings.LastPath);
    ReadInteger(store, "ComPort", settings.PortNumber);
    ReadText(store, "ComDevice", settings.PortDevice);
    ReadInteger(store, "FontCharset", settings.FontCharset);
    settings.FontCharset &= 0xFF;
    ReadInteger(store, "FontColor", settings.FontColor);
    ReadText(store, "FontName", settings.FontName);
    ReadInteger(store, "FontSize", settings.FontSize);
}

bool WriteMainSettings(const MainSettings& settings)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SettingsOrganization),
                    QLatin1String(SettingsApplication));
    store.setValue(QStringLiteral("ComPort"), static_cast<int>(settings.PortNumber));
    store.setValue(QStringLiteral("ComDevice"), settings.PortDevice);
    store.setValue(QStringLiteral("LastPath"), settings.LastPath);
    store.setValue(QStringLiteral("FontCharset"), settings.FontCharset);
    store.setValue(QStringLiteral("FontColor"), settings.FontColor);
    store.setValue(QStringLiteral("FontName"), settings.FontName);
    store.setValue(QStringLiteral("FontSize"), settings.FontSize);
    store.sync();
    return store.status() == QSettings::NoError;
}
