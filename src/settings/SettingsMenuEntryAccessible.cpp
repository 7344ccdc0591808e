/*
 * Presents marked push buttons to accessibility clients as page tabs and lets Enter open them.
 * mark() sets a property on the button, gives it a key filter and registers a factory with Qt;
 * when Qt asks for an interface, the factory recognises the property and returns a
 * MenuEntryInterface. The interface's press action and the key filter both end in click(), so a
 * page opens by the same path as with the mouse.
 */
#include "SettingsMenuEntryAccessible.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The dynamic property that mark() sets and the factory tests; push buttons without it keep Qt's
// own interface.
constexpr const char *kMarker = "settingsMenuEntry";

class MenuEntryInterface : public QAccessibleWidget
{
public:
    explicit MenuEntryInterface(QPushButton *entry)
        : QAccessibleWidget(entry, QAccessible::PageTab)
    {
    }

    QPushButton *entry() const { return static_cast<QPushButton *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        // QAccessibleWidget does not know a button's text, so without this an entry with no
        // explicit accessible name would be read as nameless.
        if (kind == QAccessible::Name && entry()->accessibleName().isEmpty())
            return entry()->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = entry()->isChecked();
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Press is offered first, and only while doAction() would carry it out.
        if (entry()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            if (entry()->isEnabled())
                entry()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Enter and Return open an entry's page, as Space does (a tab opens on
// either; a button outside a dialog takes only Space).
class MenuEntryKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, so that one is disregarded; with Ctrl, Shift
        // or another modifier the key passes on untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto *entry = static_cast<QPushButton *>(watched);
        if (entry->isEnabled())
            entry->click();
        return true;
    }
};

// Returning null lets Qt go on to its other factories.
QAccessibleInterface *menuEntryFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QPushButton") && object->property(kMarker).toBool())
        return new MenuEntryInterface(static_cast<QPushButton *>(object));
    return nullptr;
}

} // namespace

void SettingsMenuEntryAccessible::mark(QPushButton *entry)
{
    // The initialiser of a local static runs once, so marking four entries still installs one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(menuEntryFactory);
        return true;
    }();
    Q_UNUSED(installed)
    entry->setProperty(kMarker, true);
    entry->installEventFilter(new MenuEntryKeys(entry));
    // An interface made before (the button's own creation and state changes
    // ask for one while accessibility is active) gives way to ours.
    if (!QAccessible::isActive())
        return;
    // The property is already set here: if no interface existed, this query makes ours, whose role
    // is PageTab, and it stays. One with another role is deleted, and the next query makes ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(entry);
        made && made->role() != QAccessible::PageTab)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
