#include "SectionEntryFocus.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace {

constexpr int kMaxChain = 1000;

bool isWithin(const QWidget *widget, const QList<QWidget *> &containers)
{
    for (const QWidget *container : containers) {
        if (container && (container == widget || container->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool takesFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
        && !widget->focusProxy();
}

// The first widget under `page` that Tab stops at, in Tab order.
QWidget *firstTabStop(QWidget *page)
{
    if (!page || !page->isVisible())
        return nullptr;
    QWidget *widget = page;
    for (int step = 0; step < kMaxChain; ++step) {
        widget = widget->nextInFocusChain();
        if (!widget || widget == page)
            break;
        if (page->isAncestorOf(widget) && takesFocus(widget))
            return widget;
    }
    return takesFocus(page) ? page : nullptr;
}

} // namespace

void SectionEntryFocus::leave(int position, const QList<QWidget *> &pages, const QList<QWidget *> &hosts)
{
    m_follows = false;
    m_leftFrom = nullptr;
    QWidget *focused = QApplication::focusWidget();
    if (focused) {
        m_follows = isWithin(focused, hosts);
    } else {
        for (const QWidget *host : hosts)
            m_follows = m_follows || (host && host->isVisible() && host->isActiveWindow());
    }
    if (!m_follows || !focused)
        return;
    if (position >= 0 && isWithin(focused, pages))
        m_lastFocus.insert(position, focused);
    m_leftFrom = focused;
    focused->clearFocus();
}

void SectionEntryFocus::enter(int position, const QList<QWidget *> &pages)
{
    if (!std::exchange(m_follows, false))
        return;
    QWidget *target = m_lastFocus.value(position);
    if (!takesFocus(target) || !isWithin(target, pages))
        target = nullptr;
    for (int i = 0; !target && i < pages.size(); ++i)
        target = firstTabStop(pages.at(i));
    // A section with nothing to stop at: the keyboard stays where it was.
    if (!target && takesFocus(m_leftFrom))
        target = m_leftFrom;
    m_leftFrom = nullptr;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}
