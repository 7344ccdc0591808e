#include "QuickWidgetTabEntry.h"

#include <QFocusEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

namespace {

// The page's first (or last) item that Tab reaches; null when none does.
QQuickItem *endOfChain(QQuickWindow *scene, bool first)
{
    QQuickItem *root = scene ? scene->contentItem() : nullptr;
    if (!root)
        return nullptr;
    QQuickItem *item = root->nextItemInFocusChain(first);
    if (!item || item == root || !item->activeFocusOnTab() || !item->isVisible() || !item->isEnabled())
        return nullptr;
    return item;
}

} // namespace

QuickWidgetTabEntry::QuickWidgetTabEntry(QQuickWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    setObjectName(QStringLiteral("quickWidgetTabEntry"));
    widget->installEventFilter(this);
}

void QuickWidgetTabEntry::attach(QQuickWidget *widget)
{
    if (!widget || widget->findChild<QuickWidgetTabEntry *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new QuickWidgetTabEntry(widget);
}

bool QuickWidgetTabEntry::hasFocusedItem() const
{
    QQuickWindow *scene = m_widget->quickWindow();
    QQuickItem *current = scene ? scene->activeFocusItem() : nullptr;
    return current && current != scene->contentItem() && current != m_widget->rootObject();
}

bool QuickWidgetTabEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget || event->type() != QEvent::FocusIn)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::MouseFocusReason)
        return false; // the click gives focus to what it hits
    // The widget takes focus first (QObject::event is public: the widget's
    // own handling runs), then the control.
    static_cast<QObject *>(m_widget)->event(event);
    const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (tabbed || !hasFocusedItem()) {
        if (QQuickItem *item = endOfChain(m_widget->quickWindow(), reason != Qt::BacktabFocusReason)) {
            // A focus scope that is a Tab stop takes focus itself, not the
            // control inside it that had focus last.
            if ((item->flags() & QQuickItem::ItemIsFocusScope) && item->scopedFocusItem())
                item->scopedFocusItem()->setFocus(false);
            item->forceActiveFocus(reason);
        }
    }
    return true;
}
