#include "Announcer.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char *kRegionName = "quorvelAnnouncer";

// The region: one see-through pixel at the window's corner.
class AnnouncerRegion : public QWidget
{
public:
    explicit AnnouncerRegion(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QLatin1String(kRegionName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        setGeometry(0, 0, 1, 1);
    }

    QString text;
};

class AnnouncerInterface : public QAccessibleWidget
{
public:
    explicit AnnouncerInterface(AnnouncerRegion *region)
        : QAccessibleWidget(region, QAccessible::AlertMessage)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<AnnouncerRegion *>(widget())->text;
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *announcerFactory(const QString &, QObject *object)
{
    if (auto *region = dynamic_cast<AnnouncerRegion *>(object))
        return new AnnouncerInterface(region);
    return nullptr;
}

AnnouncerRegion *regionOf(QWidget *widget, bool create)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    auto *region = dynamic_cast<AnnouncerRegion *>(
        window->findChild<QWidget *>(QLatin1String(kRegionName), Qt::FindDirectChildrenOnly));
    if (!region && create) {
        static const bool installed = [] {
            QAccessible::installFactory(announcerFactory);
            return true;
        }();
        Q_UNUSED(installed)
        region = new AnnouncerRegion(window);
    }
    return region;
}

} // namespace

void Announcer::announce(QWidget *widget, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    AnnouncerRegion *region = regionOf(widget, true);
    if (!region)
        return;
    region->text = text.trimmed();
    // Showing again is what a screen reader takes for a new alert.
    region->hide();
    QAccessibleEvent nameChanged(region, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    region->show();
    region->raise();
    QAccessibleEvent alert(region, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QString Announcer::lastAnnouncement(QWidget *widget)
{
    AnnouncerRegion *region = regionOf(widget, false);
    return region ? region->text : QString();
}
