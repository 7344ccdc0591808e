#include "QuickWidgetTabbing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

namespace {

constexpr int kMaxChain = 1000;

// The page's Tab stops, in the order Tab visits them.
QList<QQuickItem *> tabChain(QQuickWindow *scene)
{
    QList<QQuickItem *> chain;
    QQuickItem *content = scene->contentItem();
    QQuickItem *item = content;
    for (int step = 0; step < kMaxChain; ++step) {
        item = item->nextItemInFocusChain(true);
        if (!item || item == content || chain.contains(item))
            break;
        chain << item;
    }
    return chain;
}

// Whether `item` is on an open popup (the overlay of Qt Quick Controls): a
// dialog's Tab goes round its own controls, as a modal dialog's does.
bool isOnPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

// The next (previous) widget of the window that Tab stops at, other than `from`.
QWidget *neighbour(QWidget *from, bool forward)
{
    QWidget *candidate = forward ? from->nextInFocusChain() : from->previousInFocusChain();
    for (int step = 0; candidate && candidate != from && step < kMaxChain; ++step) {
        if (candidate->window() == from->window() && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->isWindow())
            return candidate;
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
    return nullptr;
}

class QuickTabFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *quick = qobject_cast<QQuickWidget *>(watched);
        if (!quick || !quick->quickWindow())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backward = key->key() == Qt::Key_Backtab
            || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!forward && !backward)
            return false;
        QQuickItem *focused = quick->quickWindow()->activeFocusItem();
        if (isOnPopup(focused))
            return false;
        const QList<QQuickItem *> chain = tabChain(quick->quickWindow());
        // The chain holds the scope that has focus, not always the item inside it.
        int index = -1;
        for (QQuickItem *item = focused; item && index < 0; item = item->parentItem())
            index = chain.indexOf(item);
        const bool atEdge
            = chain.isEmpty() || index < 0 || (forward ? index == chain.size() - 1 : index == 0);
        if (!atEdge)
            return false;
        QWidget *next = neighbour(quick, forward);
        if (!next)
            return false;
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

bool s_tabbingInstalled = false;

} // namespace

void QuickWidgetTabbing::install()
{
    if (s_tabbingInstalled || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    s_tabbingInstalled = true;
    qApp->installEventFilter(new QuickTabFilter(qApp));
}
