#pragma once

#include <QAccessible>

// Our accessibility update handlers sit in a chain: each hands an event on to
// the handler installed before it, or, where there was none, to Qt's own
// delivery (with ours taken out for that one event, so it is not seen twice).
namespace AccessibleUpdateChain {

inline void handOn(QAccessible::UpdateHandler previous, QAccessibleEvent *event)
{
    if (previous) {
        previous(event);
        return;
    }
    QAccessible::UpdateHandler ours = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(ours);
}

} // namespace AccessibleUpdateChain
