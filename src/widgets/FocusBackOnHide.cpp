/*
 * Remembers which widget had focus before the watched control and hands focus back when the
 * control is hidden. The application's focusChanged signal fills m_cameFrom, and the event filter
 * uses it on Hide.
 */
#include "FocusBackOnHide.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class FocusReturn : public QObject
{
public:
    explicit FocusReturn(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
        control->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            // When focus comes from no widget, as on a return to the application, the earlier one
            // is kept.
            if (now == m_control && old && old != m_control)
                m_cameFrom = old;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt moves the keyboard on only after the hide event: given back
        // here, it stays where it is given.
        if (watched == m_control && event->type() == QEvent::Hide && m_control->hasFocus() && m_cameFrom
            && m_cameFrom->window() == m_control->window() && m_cameFrom->isVisible()
            && m_cameFrom->isEnabled() && (m_cameFrom->focusPolicy() & Qt::TabFocus))
            m_cameFrom->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    // The control owns this object, while the other widget may be destroyed first; its QPointer
    // then becomes null.
    QWidget *m_control;
    QPointer<QWidget> m_cameFrom;
};

} // namespace

void FocusBackOnHide::watch(QWidget *control)
{
    new FocusReturn(control);
}
