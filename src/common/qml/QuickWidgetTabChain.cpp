#include "QuickWidgetTabChain.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

namespace {

bool takesTab(const QQuickItem *item)
{
    return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled();
}

// The page's first (or last) item that Tab reaches; null when none does.
QQuickItem *endOfChain(QQuickWindow *scene, bool first)
{
    QQuickItem *root = scene ? scene->contentItem() : nullptr;
    if (!root)
        return nullptr;
    QQuickItem *item = root->nextItemInFocusChain(first);
    return item != root && takesTab(item) ? item : nullptr;
}

// Whether `item` is on an open popup (the overlay of Qt Quick Controls),
// whose Tab chain turns round inside it.
bool isOnPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

} // namespace

QuickWidgetTabChain::QuickWidgetTabChain(QQuickWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    setObjectName(QStringLiteral("quickWidgetTabChain"));
    widget->installEventFilter(this);
}

void QuickWidgetTabChain::attach(QQuickWidget *widget)
{
    if (!widget || widget->findChild<QuickWidgetTabChain *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new QuickWidgetTabChain(widget);
}

bool QuickWidgetTabChain::leavesPage(bool forward) const
{
    QQuickWindow *scene = m_widget->quickWindow();
    QQuickItem *first = endOfChain(scene, true);
    if (!first)
        return true;
    QQuickItem *current = scene->activeFocusItem();
    if (!current || current == scene->contentItem() || !current->activeFocusOnTab())
        return false;
    if (isOnPopup(current))
        return false;
    return current == (forward ? endOfChain(scene, false) : first);
}

bool QuickWidgetTabChain::hasFocusedItem() const
{
    QQuickWindow *scene = m_widget->quickWindow();
    QQuickItem *current = scene ? scene->activeFocusItem() : nullptr;
    return current && current != scene->contentItem() && current != m_widget->rootObject();
}

bool QuickWidgetTabChain::moveOut(bool forward)
{
    QWidget *window = m_widget->window();
    QWidget *candidate = m_widget;
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == m_widget)
            return false;
        if (candidate->window() == window && candidate->isVisibleTo(window) && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool QuickWidgetTabChain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool backward
            = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (key->key() != Qt::Key_Tab && !backward)
            return false;
        return leavesPage(!backward) && moveOut(!backward);
    }
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason)
            return false; // the click gives focus to what it hits
        // The widget takes focus first; then Tab lands on the page's end it
        // came from, and any other reason on the first item when the page
        // has none with focus yet (else a key would reach nothing).
        static_cast<QObject *>(m_widget)->event(event);
        QQuickWindow *scene = m_widget->quickWindow();
        const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (!tabbed && hasFocusedItem())
            return true;
        if (QQuickItem *item = endOfChain(scene, reason != Qt::BacktabFocusReason))
            item->forceActiveFocus(reason);
        return true;
    }
    return false;
}
