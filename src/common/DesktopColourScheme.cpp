#include "DesktopColourScheme.h"

#include "common_logging.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeAccessibility = QStringLiteral("org.gnome.desktop.a11y.interface");

// A value the portal sent, unwrapped from the variants around it.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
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

bool highContrastTheme(const QString &theme)
{
    return theme.contains(QLatin1String("highcontrast"), Qt::CaseInsensitive)
        || theme.contains(QLatin1String("high-contrast"), Qt::CaseInsensitive);
}

bool darkTheme(const QString &theme)
{
    return theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive)
        || theme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive)
        || theme.contains(QLatin1String("inverse"), Qt::CaseInsensitive);
}

// The platform theme's own palette is dark: its window darker than its text.
bool platformPaletteDark()
{
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    const QPalette *palette = theme ? theme->palette(QPlatformTheme::SystemPalette) : nullptr;
    if (!palette)
        return false;
    return palette->color(QPalette::Window).lightness() < palette->color(QPalette::WindowText).lightness();
}

QPointer<DesktopColourScheme> g_active;

} // namespace

DesktopColourScheme::DesktopColourScheme(Choice choice, QObject *parent, const QDBusConnection &bus)
    : QObject(parent)
    , m_bus(bus)
    , m_choice(choice)
{
    qApp->installEventFilter(this);
    if (m_bus.isConnected()) {
        m_bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    } else {
        QMetaObject::invokeMethod(this, &DesktopColourScheme::portalRead, Qt::QueuedConnection);
    }
    apply();
}

DesktopColourScheme *DesktopColourScheme::active()
{
    return g_active;
}

void DesktopColourScheme::makeActive()
{
    g_active = this;
}

DesktopColourScheme::Choice DesktopColourScheme::choiceFromString(const QString &text)
{
    if (text == QLatin1String("light"))
        return Choice::Light;
    if (text == QLatin1String("dark"))
        return Choice::Dark;
    return Choice::System;
}

QString DesktopColourScheme::choiceToString(Choice choice)
{
    switch (choice) {
    case Choice::Light:
        return QStringLiteral("light");
    case Choice::Dark:
        return QStringLiteral("dark");
    case Choice::System:
        break;
    }
    return QStringLiteral("system");
}

void DesktopColourScheme::setChoice(Choice choice)
{
    m_choice = choice;
    apply();
}

QuorvelCommon::Palette::Scheme DesktopColourScheme::desktopScheme() const
{
    using QuorvelCommon::Palette::Scheme;
    const QString variable = qEnvironmentVariable("GTK_THEME");
    if (m_portalHighContrast || highContrastTheme(m_portalTheme) || highContrastTheme(variable))
        return Scheme::HighContrast;
    if (m_portalScheme == 1)
        return Scheme::Dark;
    if (m_portalScheme == 2)
        return Scheme::Light;
    if (darkTheme(m_portalTheme) || darkTheme(variable) || platformPaletteDark())
        return Scheme::Dark;
    return Scheme::Light;
}

bool DesktopColourScheme::eventFilter(QObject *watched, QEvent *event)
{
    // The platform theme tells each window; the scheme is set only when it
    // comes out otherwise.
    if (event->type() == QEvent::ThemeChange && watched->isWindowType())
        apply();
    return QObject::eventFilter(watched, event);
}

void DesktopColourScheme::onSettingChanged(const QString &group, const QString &key,
                                           const QDBusVariant &value)
{
    take(group, key, unwrapped(value.variant()));
    apply();
}

void DesktopColourScheme::readPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("ReadAll"));
    call << QStringList {kAppearance, kGnomeInterface, kGnomeAccessibility};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCInfo(lcCommon) << "no desktop portal settings:" << reply.errorName();
            Q_EMIT portalRead();
            return;
        }
        // a{sa{sv}}: each group with its keys.
        const QDBusArgument groups = reply.arguments().constFirst().value<QDBusArgument>();
        groups.beginMap();
        while (!groups.atEnd()) {
            QString group;
            QVariantMap keys;
            groups.beginMapEntry();
            groups >> group >> keys;
            groups.endMapEntry();
            for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
                take(group, key.key(), unwrapped(key.value()));
        }
        groups.endMap();
        m_portalAnswered = true;
        apply();
        Q_EMIT portalRead();
    });
}

void DesktopColourScheme::take(const QString &group, const QString &key, const QVariant &value)
{
    if (group == kAppearance && key == QLatin1String("color-scheme"))
        m_portalScheme = value.toInt();
    else if (group == kAppearance && key == QLatin1String("contrast"))
        m_portalHighContrast = value.toInt() == 1;
    else if (group == kGnomeAccessibility && key == QLatin1String("high-contrast"))
        m_portalHighContrast = value.toBool();
    else if (group == kGnomeInterface && key == QLatin1String("gtk-theme"))
        m_portalTheme = value.toString();
}

void DesktopColourScheme::apply()
{
    using QuorvelCommon::Palette::Scheme;
    Scheme scheme = desktopScheme();
    if (m_choice == Choice::Light)
        scheme = Scheme::Light;
    else if (m_choice == Choice::Dark)
        scheme = Scheme::Dark;
    QuorvelCommon::Palette::setScheme(scheme);
}
