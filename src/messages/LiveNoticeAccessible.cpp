/*
 * Keeps one notification object per history and makes screen readers speak through it. say() finds
 * or makes the object through of(), replaces its text, then sends a name change followed by a show
 * event. A file-local table maps each cursor to the id under which its object is registered with
 * Qt, and forget() clears both. The object exposes no QObject and no children.
 */
#include "LiveNoticeAccessible.h"

#include "ChatView.h"
#include "HistoryCursor.h"

#include <QHash>
#include <QWindow>

namespace {

QHash<const HistoryCursor *, QAccessible::Id> &notices()
{
    static QHash<const HistoryCursor *, QAccessible::Id> registry;
    return registry;
}

} // namespace

LiveNoticeAccessible::LiveNoticeAccessible(HistoryCursor *cursor)
    : m_cursor(cursor)
{
}

QAccessibleInterface *LiveNoticeAccessible::of(HistoryCursor *cursor)
{
    // An unknown cursor reads as id 0. An id that Qt no longer resolves falls through as well, and
    // the new object then overwrites the stale entry.
    if (const QAccessible::Id id = notices().value(cursor))
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
            return known;
    auto *made = new LiveNoticeAccessible(cursor);
    // Registration gives the object to Qt's accessibility cache, so it has to be freed through
    // deleteAccessibleInterface(), not by a plain delete.
    notices().insert(cursor, QAccessible::registerAccessibleInterface(made));
    return made;
}

void LiveNoticeAccessible::forget(HistoryCursor *cursor)
{
    // The table is keyed by address: an entry left behind could be found by a later cursor
    // allocated at the same place.
    const QAccessible::Id id = notices().take(cursor);
    if (id && QAccessible::accessibleInterface(id))
        QAccessible::deleteAccessibleInterface(id);
}

void LiveNoticeAccessible::say(HistoryCursor *cursor, const QString &text)
{
    auto *notice = static_cast<LiveNoticeAccessible *>(of(cursor));
    notice->m_text = text;
    QAccessibleEvent named(notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    // Screen readers speak a notification when it is shown.
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

bool LiveNoticeAccessible::isValid() const
{
    return !m_cursor.isNull();
}

QObject *LiveNoticeAccessible::object() const
{
    return nullptr;
}

QWindow *LiveNoticeAccessible::window() const
{
    return m_cursor ? m_cursor->window()->windowHandle() : nullptr;
}

QAccessibleInterface *LiveNoticeAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *LiveNoticeAccessible::parent() const
{
    return m_cursor ? QAccessible::queryAccessibleInterface(m_cursor->view()) : nullptr;
}

QAccessibleInterface *LiveNoticeAccessible::child(int) const
{
    return nullptr;
}

int LiveNoticeAccessible::childCount() const
{
    return 0;
}

int LiveNoticeAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString LiveNoticeAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? m_text : QString();
}

void LiveNoticeAccessible::setText(QAccessible::Text, const QString &)
{
}

QRect LiveNoticeAccessible::rect() const
{
    return QRect();
}

QAccessible::Role LiveNoticeAccessible::role() const
{
    return QAccessible::Notification;
}

QAccessible::State LiveNoticeAccessible::state() const
{
    QAccessible::State state;
    state.invalid = m_cursor.isNull();
    state.readOnly = true;
    return state;
}
