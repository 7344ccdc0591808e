#pragma once

// What the conversations' accessibility tests hear: the events the
// application sends to assistive tools, kept with the name and role of their
// object as they were when sent (an update handler in place of the platform's
// bridge).

#include "AccessibilityAudit.h"

#include <QAccessible>
#include <QList>
#include <QMetaEnum>
#include <QString>

namespace AccessibleEvents {

struct Heard
{
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QAccessibleInterface *iface;
};

inline QList<Heard> &heard()
{
    static QList<Heard> events;
    return events;
}

inline void record(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    heard().append({event->type(), iface ? iface->role() : QAccessible::NoRole,
                    iface ? iface->text(QAccessible::Name) : QString(), iface});
}

// Starts listening (again) with nothing heard.
inline void listen()
{
    heard().clear();
    // Events reach a handler only while accessibility is on (as it is when a
    // screen reader listens).
    AccessibilityAudit::activate();
    QAccessible::installUpdateHandler(record);
}

inline QStringList namesOf(QAccessible::Event type, QAccessible::Role role)
{
    QStringList names;
    for (const Heard &event : heard())
        if (event.type == type && event.role == role)
            names << event.name;
    return names;
}

// "Role 'name'" of what an event was about, as AccessibilityAudit::focusedControl says it.
inline QString roleAndName(const Heard &event)
{
    const char *role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(event.role);
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(role ? role : "?"), event.name);
}

// "Role 'name'" of the object of the last focus event heard; empty when none was.
inline QString lastFocusTold()
{
    QString told;
    for (const Heard &event : heard())
        if (event.type == QAccessible::Focus)
            told = roleAndName(event);
    return told;
}

// The names of the children of an interface, in order.
inline QStringList childNames(QAccessibleInterface *iface)
{
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << (iface->child(i) ? iface->child(i)->text(QAccessible::Name) : QStringLiteral("<null>"));
    return names;
}

} // namespace AccessibleEvents
