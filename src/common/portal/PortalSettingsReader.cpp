/*
 * Reads desktop settings over D-Bus without blocking and hands them on one at a time through a
 * callback. start() keeps the callback, subscribes to change signals and sends one ReadAll call;
 * the reply is unpacked into single settings, after which the done callback tells whether the read
 * worked. Later changes take the same callback through onSettingChanged(), and both paths strip
 * the D-Bus wrapping from values first.
 */
#include "PortalSettingsReader.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcPortal, "quorvel.common.portal", QtInfoMsg)

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
// Limits only what ReadAll is asked for; the signal subscription has no such filter, so the
// callback may also see other groups.
const QStringList kGroups {QStringLiteral("org.freedesktop.appearance"),
                           QStringLiteral("org.gnome.desktop.interface"),
                           QStringLiteral("org.gnome.desktop.a11y.interface")};

// A value the portal sent, unwrapped from the variants around it.
QVariant unwrapped(QVariant value)
{
    // Variants can be nested, so this peels until a plain value is left.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // A variant still packed as a raw argument is extracted and sent through the function again,
    // as it may hold further layers.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            argument >> inner;
            return unwrapped(inner.variant());
        }
    }
    return value;
}

} // namespace

PortalSettingsReader::PortalSettingsReader(const QDBusConnection &bus)
    : m_bus(bus)
{
}

void PortalSettingsReader::start(Setting setting, Done done)
{
    m_setting = std::move(setting);
    if (!m_bus.isConnected()) {
        // Queued, so that the caller never gets its answer from inside start(), just as when a
        // reply has to come over the bus.
        QMetaObject::invokeMethod(
            this, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    // Subscribing before the read means that a change made while the call is under way is not
    // missed.
    m_bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("ReadAll"));
    call << kGroups;
    // The call returns at once; the watcher is a child of the reader, so a reader destroyed early
    // takes it along and the lambda does not run.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done](QDBusPendingCallWatcher *finished) {
                // Deferred, because the watcher is still emitting the signal that led here.
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                // An error reply or an empty one ends the first read only; the change subscription
                // stays in place.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    qCInfo(lcPortal) << "no desktop portal settings:" << reply.errorName();
                    done(false);
                    return;
                }
                // a{sa{sv}}: each group with its keys.
                const QDBusArgument groups = reply.arguments().constFirst().value<QDBusArgument>();
                groups.beginMap();
                // An entry {"org.freedesktop.appearance": {"color-scheme": 1}} becomes the call
                // m_setting("org.freedesktop.appearance", "color-scheme", 1).
                while (!groups.atEnd()) {
                    QString group;
                    QVariantMap keys;
                    groups.beginMapEntry();
                    groups >> group >> keys;
                    groups.endMapEntry();
                    for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
                        m_setting(group, key.key(), unwrapped(key.value()));
                }
                groups.endMap();
                done(true);
            });
}

void PortalSettingsReader::onSettingChanged(const QString &group, const QString &key,
                                            const QDBusVariant &value)
{
    if (m_setting)
        m_setting(group, key, unwrapped(value.variant()));
}
