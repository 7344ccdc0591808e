#pragma once

#include "DesktopPortalReader.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

// The desktop's settings portal read over D-Bus: its appearance ("color-scheme",
// "contrast"), the GNOME desktop's "high-contrast" and the name of its theme,
// read once without waiting and followed through the portal's change signal.
class PortalSettingsReader : public QObject, public DesktopPortalReader
{
    Q_OBJECT

public:
    explicit PortalSettingsReader(const QDBusConnection &bus);

    void start(Setting setting, Done done) override;

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QDBusConnection m_bus;
    Setting m_setting;
};
