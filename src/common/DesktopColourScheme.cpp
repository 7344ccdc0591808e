/*
 * Turns the portal's settings, the GTK_THEME variable, the platform's palette and the user's
 * choice into one scheme for Palette. A reader, passed in or made by a module loaded on a pool
 * thread, hands each setting to take(), which only stores it. apply() then works the scheme out
 * afresh from what is stored. It runs at construction, at the end of the first read, and after
 * that on each setting reported, theme change of a window or new choice.
 */
#include "DesktopColourScheme.h"

#include "common_logging.h"

#include "ProgramModules.h"
#include "StartupTrace.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QThreadPool>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeAccessibility = QStringLiteral("org.gnome.desktop.a11y.interface");

// Used when the module gives no entry: it reports no settings and ends the read with false.
class NoPortal : public DesktopPortalReader
{
public:
    void start(Setting, Done done) override
    {
        // Posted to the event loop, so done runs after start() has returned, as an answer over the
        // bus would.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done(false); }, Qt::QueuedConnection);
    }
};

// "HighContrastInverse" matches here and in darkTheme() as well; desktopScheme() asks here first,
// so it counts as high contrast.
bool highContrastTheme(const QString &theme)
{
    return theme.contains(QLatin1String("highcontrast"), Qt::CaseInsensitive)
        || theme.contains(QLatin1String("high-contrast"), Qt::CaseInsensitive);
}

// Covers a theme name such as "Adwaita-dark" and the GTK_THEME form with a variant,
// "Adwaita:dark".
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
    // A window of lightness 40 under text of 230 is dark; equal values are not.
    return palette->color(QPalette::Window).lightness() < palette->color(QPalette::WindowText).lightness();
}

// Turns null by itself when the active object is destroyed, so active() leaves no dangling
// pointer.
QPointer<DesktopColourScheme> g_active;

} // namespace

std::unique_ptr<DesktopPortalReader> DesktopPortalReader::none()
{
    return std::make_unique<NoPortal>();
}

DesktopColourScheme::DesktopColourScheme(Choice choice, QObject *parent,
                                         std::unique_ptr<DesktopPortalReader> reader)
    : QObject(parent)
    , m_choice(choice)
{
    // On the application object the filter sees the events of every object in its thread, hence
    // the test for windows in eventFilter().
    qApp->installEventFilter(this);
    if (reader)
        read(std::move(reader));
    else
        loadModule();
    apply();
}

DesktopColourScheme::~DesktopColourScheme() = default;

QString DesktopColourScheme::moduleFileName()
{
    return QStringLiteral("libquorvel_desktop_portal.so");
}

void DesktopColourScheme::loadModule()
{
    // QtDBus and the libraries it brings are mapped on a worker while the
    // first window is made; the reader starts here once they are there.
    QPointer<DesktopColourScheme> self(this);
    QThreadPool::globalInstance()->start([self] {
        QString failure;
        const auto entry
            = reinterpret_cast<DesktopPortalReaderEntry>(QuorvelCommon::ProgramModules::loadEntry(
                moduleFileName(), QUORVEL_DESKTOP_PORTAL_ENTRY, &failure));
        if (!entry)
            qCInfo(lcCommon).noquote() << "no desktop portal module:" << failure;
        // The worker only carries self along; it is tested in the application's thread, and the
        // reader is made there too, not on the worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, entry] {
                if (self)
                    self->read(entry ? std::unique_ptr<DesktopPortalReader>(entry())
                                     : DesktopPortalReader::none());
            },
            Qt::QueuedConnection);
    });
}

void DesktopColourScheme::read(std::unique_ptr<DesktopPortalReader> reader)
{
    m_reader = std::move(reader);
    // Set before start(), so that even a value delivered during that call is only stored.
    m_reading = true;
    QPointer<DesktopColourScheme> self(this);
    // Both callbacks test self first, so one that comes after this object is destroyed does
    // nothing.
    m_reader->start(
        [self](const QString &group, const QString &key, const QVariant &value) {
            if (!self)
                return;
            self->take(group, key, value);
            // While the first read lasts, the scheme is set once at its end.
            if (!self->m_reading)
                self->apply();
        },
        [self](bool answered) {
            if (!self)
                return;
            self->m_reading = false;
            self->m_portalAnswered = answered;
            self->apply();
            QuorvelCommon::StartupTrace::mark("desktop colours");
            Q_EMIT self->portalRead();
        });
}

DesktopColourScheme *DesktopColourScheme::active()
{
    return g_active;
}

void DesktopColourScheme::makeActive()
{
    g_active = this;
}

// Text other than the two names, empty text included, means System.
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

// The order of the tests decides. High contrast from any source comes first, then a portal scheme
// of 1 or 2, which overrules theme names and palette. With 0 or -1 those are asked: a portal value
// of 0 and GTK_THEME "Adwaita:dark" give Dark, and where nothing says dark the result is Light.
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

// Settings other than these four are ignored. A color-scheme that does not convert to a number
// becomes 0, no preference.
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
    // A choice of Light or Dark replaces even a high-contrast result; only System keeps what the
    // desktop asked for.
    Scheme scheme = desktopScheme();
    if (m_choice == Choice::Light)
        scheme = Scheme::Light;
    else if (m_choice == Choice::Dark)
        scheme = Scheme::Dark;
    QuorvelCommon::Palette::setScheme(scheme);
}
