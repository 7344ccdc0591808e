#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QSortFilterProxyModel;

// Keeps the rows of a sorted list where they are while the person is acting
// on one: from a mouse press in the list until its release has been handled
// (the click delivered), or until the pointer leaves the list. A reorder that
// comes meanwhile waits: the sorting proxy, when the view shows it, stops
// sorting and filtering by itself until then, and an owner that sorts on its
// own asks deferSort() first and sorts again on released().
//
// Without it a message arriving between press and release moved the pressed
// row away: the release then fell on another row, and the click opened that
// one or nothing.
class RowOrderHold : public QObject
{
    Q_OBJECT

public:
    // Watches the view's viewport for as long as both live; proxy: the
    // model whose order holds still (the view may show others too).
    RowOrderHold(QAbstractItemView *view, QSortFilterProxyModel *proxy);

    bool isHeld() const { return m_held; }
    // Asks for a sort once the hold ends; true when held (the caller waits),
    // false when the caller may sort at once.
    bool deferSort();

Q_SIGNALS:
    // The hold ended with a sort asked for meanwhile.
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hold();
    void release();

    QAbstractItemView *m_view;
    QPointer<QSortFilterProxyModel> m_proxy;
    // Whether the proxy's own sorting waits.
    bool m_paused = false;
    bool m_held = false;
    bool m_pending = false;
    // Counts presses, so that the release of an earlier one ends no later hold.
    quint64 m_press = 0;
};
