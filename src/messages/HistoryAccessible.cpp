/*
 * Answers what assistive tools ask about the history by passing each question to the cursor widget
 * and its flat list of items; no state is kept here. Child numbers are the items' indices, so a
 * number from indexOfChild can be given back to child.
 */
#include "HistoryAccessible.h"

#include "ChatView.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "MessageItemAccessible.h"

HistoryAccessible::HistoryAccessible(HistoryCursor *cursor)
    : QAccessibleWidget(cursor, QAccessible::List)
{
}

HistoryCursor *HistoryAccessible::cursor() const
{
    return static_cast<HistoryCursor *>(widget());
}

int HistoryAccessible::childCount() const
{
    return cursor()->items()->count();
}

QAccessibleInterface *HistoryAccessible::child(int index) const
{
    return cursor()->itemInterface(cursor()->items()->recordAt(index));
}

int HistoryAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // A null interface or one of another kind casts to null and gives -1, and so does an item
    // whose record has left the list.
    const auto *item = dynamic_cast<const MessageItemAccessible *>(child);
    return item ? cursor()->items()->indexOf(item->record()) : -1;
}

QAccessibleInterface *HistoryAccessible::childAt(int x, int y) const
{
    BaseMessage *record = cursor()->recordAt(QPoint(x, y));
    return record ? cursor()->itemInterface(record) : nullptr;
}

QAccessibleInterface *HistoryAccessible::focusChild() const
{
    // The cursor has a current message even without the focus, so the focus is checked first.
    if (!cursor()->hasFocus())
        return nullptr;
    BaseMessage *record = cursor()->current();
    return record ? cursor()->itemInterface(record) : nullptr;
}

QString HistoryAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        // A name set on the widget wins over the default one.
        const QString set = widget()->accessibleName();
        return set.isEmpty() ? HistoryCursor::tr("История сообщений") : set;
    }
    if (t == QAccessible::Description) {
        const QString set = widget()->accessibleDescription();
        return set.isEmpty()
            ? HistoryCursor::tr("Стрелки вверх и вниз переходят по сообщениям, Enter открывает действия")
            : set;
    }
    return QAccessibleWidget::text(t);
}

QRect HistoryAccessible::rect() const
{
    // The list covers the history's window, whatever part the mark takes.
    QWidget *contents = cursor()->view()->contents();
    // The cursor widget is empty without the focus and only as large as the current message with
    // it, so its own rectangle would not do for the list.
    return QRect(contents->mapToGlobal(QPoint(0, 0)), contents->size());
}

QAccessible::State HistoryAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The view decides this, since the cursor's own size says nothing of whether the history is
    // shown.
    state.invisible = !cursor()->view()->isVisible();
    state.focusable = true;
    return state;
}
