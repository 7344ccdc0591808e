/*
 * Takes the keyboard out of a page stack and later gives it to a page, going by the window's focus
 * widget. The two calls form a pair: the cleared focus widget is what lets settle() act.
 */
#include "PageFocus.h"

#include <QStackedWidget>
#include <QWidget>

namespace PageFocus {

namespace {

bool takesTab(const QWidget *widget, const QWidget *page)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy()
        && widget->isVisibleTo(page) && widget->isEnabled() && page->isAncestorOf(widget);
}

} // namespace

void leaveForWaitingPage(QStackedWidget *stack)
{
    if (!stack)
        return;
    QWidget *focused = stack->window()->focusWidget();
    if (focused && stack->isAncestorOf(focused))
        focused->clearFocus();
}

void settle(QWidget *page)
{
    if (!page || page->window()->focusWidget())
        return;
    QWidget *target = page->focusWidget();
    if (!target || !page->isAncestorOf(target) || !target->isVisible() || !target->isEnabled()) {
        target = nullptr;
        // The focus chain is a ring through the whole window, so the walk ends back at the page,
        // and takesTab() refuses widgets outside it.
        for (QWidget *next = page->nextInFocusChain(); next && next != page;
             next = next->nextInFocusChain()) {
            if (takesTab(next, page)) {
                target = next;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace PageFocus
