#include "CurrentRowFocus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QPointer>

namespace {

class RowTeller : public QObject
{
public:
    explicit RowTeller(QAbstractItemView *list)
        : QObject(list)
        , m_list(list)
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt tells of the list itself after this event: the row is told on
        // the next turn of the event loop, so that it is what is heard last.
        if (watched == m_list && event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(
                this, [this] { tellCurrentRow(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void tellCurrentRow()
    {
        if (!QAccessible::isActive() || !m_list || !m_list->hasFocus())
            return;
        const QModelIndex current = m_list->currentIndex();
        if (!current.isValid())
            return;
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_list);
        // The list's rows are its children in row order (one column).
        QAccessibleInterface *row = list ? list->child(current.row()) : nullptr;
        if (!row || !row->isValid())
            return;
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }

    QPointer<QAbstractItemView> m_list;
};

} // namespace

void CurrentRowFocus::watch(QAbstractItemView *list)
{
    new RowTeller(list);
}
