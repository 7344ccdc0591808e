#pragma once

// Menus and question boxes worked with keys alone, for the walks that check
// where the keyboard lands once they are gone.

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace PopupKeys {

// The platform's menu key (or Shift+F10) on the focused widget: what reaches
// a widget is a context-menu request from the keyboard at its centre.
inline void menuKey()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    const QPoint centre = focused->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, centre, focused->mapToGlobal(centre));
    QApplication::sendEvent(focused, &request);
}

// The window made active again once its menus and boxes are gone. The
// offscreen platform makes a menu or box the active window while it shows
// and hands that to no window when it closes; a window manager gives it back
// to the window beneath, whose own focus widget then has the keyboard. Done
// here as the window manager does, when the platform has not.
// Asked again until it is: the platform's own activation of the closed menu
// may arrive after the first request.
inline bool activeAgain(QWidget *window)
{
    return QTest::qWaitFor(
        [window] {
            if (QApplication::activeWindow() == window->window())
                return true;
            window->activateWindow();
            return false;
        },
        5000);
}

// Works the menus and boxes that open next, one step each, in order: in a
// menu, Down to the entry of the step's text and Return; in a box, Tab to the
// button of that text and Space; an empty step is Escape. It looks every few
// milliseconds, so a menu or box that runs an event loop of its own (exec)
// is worked from inside it as a person would.
class Driver : public QObject
{
public:
    explicit Driver(QStringList steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    bool done() const { return m_steps.isEmpty(); }
    // What went wrong: an entry or a button that was not there.
    QString failure() const { return m_failure; }

private:
    void look()
    {
        if (m_steps.isEmpty()) {
            m_timer.stop();
            return;
        }
        if (m_pending)
            return;
        // The keys are pressed on a turn of their own: an entry whose
        // question runs its own event loop blocks there, and this timer
        // must go on looking from inside it.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (menu->isVisible())
                later([this, menu = QPointer<QMenu>(menu)] {
                    if (menu && menu->isVisible())
                        work(menu);
                });
            return;
        }
        QWidget *box = QApplication::activeModalWidget();
        QWidget *focused = QApplication::focusWidget();
        if (box && box->isVisible() && focused && box->isAncestorOf(focused))
            later([this, focused = QPointer<QWidget>(focused)] {
                if (focused && focused->isVisible())
                    answer(focused);
            });
    }

    template<typename Keys> void later(Keys keys)
    {
        m_pending = true;
        QTimer::singleShot(0, this, [this, keys] {
            m_pending = false;
            keys();
        });
    }

    void work(QMenu *menu)
    {
        const QString entry = m_steps.takeFirst();
        if (entry.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        QStringList entries;
        // Down stops only at the entries it can choose.
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && action->isVisible() && action->isEnabled())
                entries << action->text();
        const int index = entries.indexOf(entry);
        if (index < 0) {
            m_failure = QStringLiteral("no entry '%1' among: %2").arg(entry, entries.join(QLatin1Char('|')));
            m_steps.clear();
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        for (int step = 0; step <= index; ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        if (!menu->activeAction() || menu->activeAction()->text() != entry) {
            m_failure = QStringLiteral("Down did not reach '%1'").arg(entry);
            m_steps.clear();
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Return);
    }

    void answer(QWidget *focused)
    {
        const QString button = m_steps.takeFirst();
        if (button.isEmpty()) {
            QTest::keyClick(focused, Qt::Key_Escape);
            return;
        }
        for (int press = 0; press < 8; ++press) {
            auto *current = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            if (current && current->text() == button) {
                QTest::keyClick(current, Qt::Key_Space);
                return;
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        m_failure = QStringLiteral("Tab never reached the button '%1'").arg(button);
        m_steps.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    QStringList m_steps;
    QString m_failure;
    bool m_pending = false;
    QTimer m_timer;
};

} // namespace PopupKeys
