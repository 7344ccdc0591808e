#include "RowOrderHold.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QSortFilterProxyModel>
#include <QTimer>

RowOrderHold::RowOrderHold(QAbstractItemView *view, QSortFilterProxyModel *proxy)
    : QObject(view)
    , m_view(view)
    , m_proxy(proxy)
{
    view->viewport()->installEventFilter(this);
}

bool RowOrderHold::deferSort()
{
    if (m_held)
        m_pending = true;
    return m_held;
}

void RowOrderHold::hold()
{
    ++m_press;
    if (m_held)
        return;
    m_held = true;
    if (m_proxy && m_view->model() == m_proxy && m_proxy->dynamicSortFilter()) {
        m_paused = true;
        m_proxy->setDynamicSortFilter(false);
    }
}

void RowOrderHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_paused && m_proxy) {
        // Rows whose data changed meanwhile are sorted and filtered again;
        // the current and selected rows stay with their rows.
        m_proxy->setDynamicSortFilter(true);
        m_proxy->invalidate();
    }
    m_paused = false;
    if (m_pending) {
        m_pending = false;
        emit released();
    }
}

bool RowOrderHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            hold();
            break;
        case QEvent::MouseButtonRelease: {
            // The view delivers the click while it handles the release: the
            // rows move only after that, when the event loop comes back.
            const quint64 press = m_press;
            QTimer::singleShot(0, this, [this, press] {
                if (press == m_press)
                    release();
            });
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            release();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_RowOrderHold.cpp"
