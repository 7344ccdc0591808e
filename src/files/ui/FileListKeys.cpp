/*
 * Installs an event filter that turns a plain Enter press into the list's double-click signal for
 * the current item.
 */
#include "FileListKeys.h"

#include <QKeyEvent>
#include <QListWidget>

namespace FileSystem {

namespace {

class EnterKeys : public QObject
{
public:
    explicit EnterKeys(QListWidget *list)
        : QObject(list)
        , m_list(list)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries KeypadModifier, so that one is ignored; Enter with Ctrl, Shift or
        // Alt passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QListWidgetItem *item = m_list->currentItem();
        // A filter can hide the current item, and Enter must not act on a row out of sight.
        if (!item || item->isHidden())
            return false;
        Q_EMIT m_list->itemDoubleClicked(item);
        return true;
    }

private:
    QListWidget *m_list;
};

} // namespace

void activateOnEnter(QListWidget *list)
{
    list->installEventFilter(new EnterKeys(list));
}

} // namespace FileSystem
