#include "HistoryViewAccessible.h"

#include "ChatView.h"
#include "HistoryCursor.h"

#include <QLabel>
#include <QScrollBar>

HistoryViewAccessible::HistoryViewAccessible(ChatView *view)
    : QAccessibleWidget(view, QAccessible::Grouping)
{
}

ChatView *HistoryViewAccessible::view() const
{
    return static_cast<ChatView *>(widget());
}

QList<QAccessibleInterface *> HistoryViewAccessible::children() const
{
    QList<QAccessibleInterface *> list;
    for (QWidget *widget :
         {static_cast<QWidget *>(view()->captionLabel()), static_cast<QWidget *>(view()->cursor()),
          static_cast<QWidget *>(view()->scrollBar())})
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
            list << iface;
    return list;
}

int HistoryViewAccessible::childCount() const
{
    return children().size();
}

QAccessibleInterface *HistoryViewAccessible::child(int index) const
{
    return children().value(index);
}

int HistoryViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return children().indexOf(const_cast<QAccessibleInterface *>(child));
}

QAccessibleInterface *HistoryViewAccessible::focusChild() const
{
    if (view()->cursor()->hasFocus())
        return QAccessible::queryAccessibleInterface(view()->cursor());
    return nullptr;
}
