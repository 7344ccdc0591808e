/*
 * Replaces the view's delayed scroll after a mouse press with an immediate one.
 */
#include "ContactListView.h"

#include "KeyboardRows.h"

#include <QMouseEvent>

ContactListView::ContactListView(QWidget *parent)
    : QListView(parent)
{
    KeyboardRows::mark(this);
}

void ContactListView::mousePressEvent(QMouseEvent *event)
{
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    QListView::mousePressEvent(event);
    setAutoScroll(autoScroll);
    const QModelIndex pressed = indexAt(event->pos());
    // contains() is false for a row cut off at an edge, so a partly visible row scrolls too.
    if (autoScroll && pressed.isValid() && !viewport()->rect().contains(visualRect(pressed)))
        scrollTo(pressed);
}
