/*
 * Presents a label to assistive tools as a button with one action, press. Pressing invokes the
 * label's clicked signal, so it takes the same path as a mouse click.
 */
#include "PaneButtonAccessible.h"

#include "QZKLabel.h"

PaneButtonAccessible::PaneButtonAccessible(QZKLabel *label)
    : QAccessibleWidget(label, QAccessible::Button)
{
}

QString PaneButtonAccessible::text(QAccessible::Text t) const
{
    // Read straight from the widget, so a name or description that was not set reads as empty.
    if (t == QAccessible::Name)
        return widget()->accessibleName();
    if (t == QAccessible::Description)
        return widget()->accessibleDescription();
    return QAccessibleWidget::text(t);
}

QStringList PaneButtonAccessible::actionNames() const
{
    return {pressAction()};
}

void PaneButtonAccessible::doAction(const QString &action)
{
    // Unknown actions and disabled labels are ignored.
    if (action != pressAction() || !widget()->isEnabled())
        return;
    QMetaObject::invokeMethod(widget(), "clicked");
}

QStringList PaneButtonAccessible::keyBindingsForAction(const QString &action) const
{
    return action == pressAction() ? QStringList {QStringLiteral("Space")} : QStringList();
}
