/*
 * Turns a clickable label into a keyboard and accessibility button. make marks the label with a
 * property, which the accessibility factory looks for, and installs an event filter that turns key
 * presses into the label's clicked signal. Later calls change the name alone.
 */
#include "PaneButton.h"

#include "PaneButtonAccessible.h"
#include "QZKLabel.h"

#include <QAccessible>
#include <QKeyEvent>

namespace {

constexpr char kPaneButton[] = "quorvelPaneButton";

// Space and Enter press the button.
class PressKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the keypad carries KeypadModifier, so that one is let through. Auto-repeat is
        // refused so that a held key presses once.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto *label = static_cast<QZKLabel *>(watched);
        // A disabled label emits nothing, yet the key is still consumed.
        if (label->isEnabled())
            Q_EMIT label->clicked();
        return true;
    }
};

QAccessibleInterface *paneButtonFactory(const QString &className, QObject *object)
{
    // Only the labels made pane buttons; other clickable labels keep what they are.
    if (className != QLatin1String("QZKLabel") || !object || !object->property(kPaneButton).toBool())
        return nullptr;
    return new PaneButtonAccessible(static_cast<QZKLabel *>(object));
}

} // namespace

namespace PaneButton {

void make(QZKLabel *label, const QString &name)
{
    // The static initializer installs the factory once, however many labels are made buttons.
    static const bool installed = [] {
        QAccessible::installFactory(paneButtonFactory);
        return true;
    }();
    Q_UNUSED(installed)
    if (!label->property(kPaneButton).toBool()) {
        // Set before the query below, because the factory reads it: an interface created by that
        // query is then already of the right class.
        label->setProperty(kPaneButton, true);
        // An interface made for the label before it became a button gives way.
        QAccessibleInterface *known = QAccessible::queryAccessibleInterface(label);
        if (known && !dynamic_cast<PaneButtonAccessible *>(known))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
        label->setFocusPolicy(Qt::TabFocus);
        // The label is the filter's parent and deletes it; the property test keeps a renaming call
        // from adding another.
        label->installEventFilter(new PressKeys(label));
    }
    label->setAccessibleName(name);
}

} // namespace PaneButton
