#include "PageFocus.h"

#include <QStackedWidget>
#include <QWidget>

#include <algorithm>

namespace PageFocus {

namespace {

bool takesTab(const QWidget *widget, const QWidget *page)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy()
        && widget->isVisibleTo(page) && widget->isEnabled() && page->isAncestorOf(widget);
}

} // namespace

bool isStatusPage(const QWidget *page)
{
    if (!page || page->focusPolicy() != Qt::NoFocus || page->focusProxy())
        return false;
    const QList<QWidget *> children = page->findChildren<QWidget *>();
    return std::none_of(children.begin(), children.end(),
                        [](const QWidget *child) { return child->focusPolicy() != Qt::NoFocus; });
}

void releaseFor(QStackedWidget *stack, QWidget *page)
{
    if (!stack || !isStatusPage(page))
        return;
    QWidget *focused = stack->window()->focusWidget();
    if (focused && stack->isAncestorOf(focused))
        focused->clearFocus();
}

void settle(QWidget *page)
{
    if (!page || isStatusPage(page) || page->window()->focusWidget())
        return;
    QWidget *target = page->focusWidget();
    if (!target || !page->isAncestorOf(target) || !target->isVisible() || !target->isEnabled()) {
        target = nullptr;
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
