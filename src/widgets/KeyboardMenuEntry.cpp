/*
 * Watches the application's events to remember whether the last input came from the keyboard or
 * the mouse, and when a menu window shows after a key, makes its first usable entry active. The
 * memory is a single flag that the Show event reads, so the input that opens the menu has to pass
 * the filter first. Events are only observed, not swallowed.
 */
#include "KeyboardMenuEntry.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

class MenuEntryFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // ShortcutOverride counts too: a key that triggers a shortcut may not arrive as a
            // KeyPress.
            m_keyboard = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_keyboard = false;
            break;
        case QEvent::ContextMenu:
            m_keyboard = static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
            break;
        case QEvent::Show:
            if (auto *menu = qobject_cast<QMenu *>(watched); menu && m_keyboard && menu->isWindow())
                enterLater(menu);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Once the menu has shown (its entries laid out), unless a key chose one meanwhile.
    static void enterLater(QMenu *menu)
    {
        QPointer<QMenu> guard(menu);
        // The menu is the timer's context, so deleting it drops the call.
        QTimer::singleShot(0, menu, [guard] {
            if (!guard || !guard->isVisible() || guard->activeAction())
                return;
            const QList<QAction *> actions = guard->actions();
            for (QAction *action : actions) {
                // With a separator, a disabled entry and then an enabled one, the third becomes
                // active.
                if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                    guard->setActiveAction(action);
                    return;
                }
            }
        });
    }

    bool m_keyboard = false;
};

} // namespace

void KeyboardMenuEntry::install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    // Set only once the application exists, so a call made too early can be repeated.
    installed = true;
    qApp->installEventFilter(new MenuEntryFilter(qApp));
}
