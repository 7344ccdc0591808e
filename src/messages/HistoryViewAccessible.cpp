/*
 * Presents the history view's parts to assistive tools as one ordered list of child interfaces.
 * children() builds that list anew on each call, and the count, the lookup by index and the
 * reverse lookup all go through it, so they follow the same order. focusChild() works from the
 * keyboard focus instead.
 */
#include "HistoryViewAccessible.h"

#include "ChatView.h"
#include "HistoryCursor.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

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
    QList<QWidget *> widgets {view()->captionLabel()};
    widgets << view()->controls();
    widgets << view()->cursor() << view()->newestButton() << view()->scrollBar();
    QList<QAccessibleInterface *> list;
    // A widget without an interface is skipped, so the later ones move up and indices have no
    // gaps.
    for (QWidget *widget : qAsConst(widgets))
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
    // An index out of range gives a null pointer, the default of value().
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
    // The keyboard in a control over the history (the find bar's field, the
    // way to the newest message): that control.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    QList<QWidget *> controls = view()->controls();
    controls << view()->newestButton();
    // The focus may be on a widget nested in the control, so the focused widget's own interface is
    // returned.
    for (QWidget *control : qAsConst(controls))
        if (control == focus || control->isAncestorOf(focus))
            return QAccessible::queryAccessibleInterface(focus);
    return nullptr;
}
