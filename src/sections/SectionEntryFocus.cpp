/*
 * Carries keyboard focus across a section switch in two halves. leave() runs before the pages
 * change: it decides whether focus is to follow, stores the focused control under the section's
 * position and clears the focus. enter() runs afterwards, uses up that decision and picks a
 * target. Widgets kept between the two calls are held by QPointer, so one destroyed during the
 * switch reads as null.
 */
#include "SectionEntryFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <utility>

namespace {

// Both limits bound walks over structures built elsewhere: the focus chain, and accessible items
// nested in one another.
constexpr int kMaxChain = 1000;
constexpr int kMaxDepth = 12;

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
    // The focus chain is a ring through the whole window, so widgets outside the page are passed
    // over and meeting the page again ends the walk. The page itself is tried last.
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

// Which of the hosts holds the widget; -1 for none.
int hostOf(const QWidget *widget, const QList<QPointer<QWidget>> &hosts)
{
    for (int i = 0; widget && i < hosts.size(); ++i) {
        if (hosts.at(i) && (hosts.at(i) == widget || hosts.at(i)->isAncestorOf(widget)))
            return i;
    }
    return -1;
}

// Whether what has focus, as the accessibility tree tells it (inside a QML
// page or a list, the item with focus), is a page tab.
bool focusIsOnATab()
{
    QWidget *widget = QApplication::focusWidget();
    QAccessibleInterface *iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    for (int depth = 0; iface && depth < kMaxDepth; ++depth) {
        if (iface->role() == QAccessible::PageTab)
            return true;
        QAccessibleInterface *inner = iface->focusChild();
        if (!inner || inner == iface)
            break;
        iface = inner;
    }
    return false;
}

} // namespace

void SectionEntryFocus::leave(int position, const QList<QWidget *> &pages, const QList<QWidget *> &hosts)
{
    m_follows = false;
    m_leftFrom = nullptr;
    m_hosts.clear();
    for (QWidget *host : hosts)
        m_hosts << host;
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

bool SectionEntryFocus::enter(int position, const QList<QWidget *> &pages)
{
    // The flag is used up here: a second enter() without a new leave() returns false and moves
    // nothing.
    if (!std::exchange(m_follows, false))
        return false;
    QWidget *target = m_lastFocus.value(position);
    if (!takesFocus(target) || !isWithin(target, pages))
        target = nullptr;
    for (int i = 0; !target && i < pages.size(); ++i)
        target = firstTabStop(pages.at(i));
    // A section with nothing to stop at: the keyboard stays where it was.
    if (!target && takesFocus(m_leftFrom))
        target = m_leftFrom;
    const QWidget *from = std::exchange(m_leftFrom, nullptr);
    if (!target)
        return true;
    target->setFocus(Qt::OtherFocusReason);
    // -1 has to be ruled out before comparing, or two widgets outside all the hosts would count as
    // being in the same pane.
    const int fromHost = hostOf(from, m_hosts);
    return target == from || (fromHost >= 0 && fromHost == hostOf(target, m_hosts)) || focusIsOnATab();
}
