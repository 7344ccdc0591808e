/*
 * Turns the widget's events into signals and leaves keyboard clicks to KitClickable. connectNotify
 * hands it each new connection together with the two signals that count as clicks, and isClickable
 * answers from the live connections to the same two. A left press and click() both emit
 * leftButtonClicked before clicked.
 */
#include "QWidgetClick.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

QWidgetClick::QWidgetClick(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
    initClickable(this);
}

bool QWidgetClick::isClickable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QWidgetClick::clicked))
        || isSignalConnected(QMetaMethod::fromSignal(&QWidgetClick::leftButtonClicked));
}

void QWidgetClick::click()
{
    Q_EMIT leftButtonClicked();
    Q_EMIT clicked();
}

void QWidgetClick::connectNotify(const QMetaMethod &signal)
{
    clickableConnected(this, signal,
                       {QMetaMethod::fromSignal(&QWidgetClick::clicked),
                        QMetaMethod::fromSignal(&QWidgetClick::leftButtonClicked)});
    QWidget::connectNotify(signal);
}

bool QWidgetClick::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        Q_EMIT sgActivated();
        // Returning here keeps an activation from QWidget::event, while a deactivation still
        // reaches it.
        return true;
    case QEvent::WindowDeactivate:
        Q_EMIT sgDeactivated();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void QWidgetClick::mousePressEvent(QMouseEvent *event)
{
    // Other buttons give clicked() alone. The event stays accepted, so the parent does not get the
    // press too.
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftButtonClicked();
    Q_EMIT clicked();
}

void QWidgetClick::mouseDoubleClickEvent(QMouseEvent *)
{
    Q_EMIT dblclicked();
}

void QWidgetClick::timerEvent(QTimerEvent *)
{
    Q_EMIT timer();
}

void QWidgetClick::showEvent(QShowEvent *)
{
    Q_EMIT sgShow();
}

void QWidgetClick::hideEvent(QHideEvent *)
{
    Q_EMIT sgHide();
}

void QWidgetClick::enterEvent(QEvent *)
{
    // Set before the signal, so that slots of sgEnter already read the new value.
    setProperty("hover", true);
    Q_EMIT sgEnter();
}

void QWidgetClick::leaveEvent(QEvent *)
{
    setProperty("hover", false);
    Q_EMIT sgLeave();
}

void QWidgetClick::keyPressEvent(QKeyEvent *event)
{
    // Accepted events stop here, so the parent never sees the key.
    event->accept();
    // A key taken as a click reaches neither the Escape check nor sgKeyPress.
    if (clickableKey(event))
        return;
    // As a window of its own (a pop-up), it closes on Escape like a dialog.
    if (isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    Q_EMIT sgKeyPress(event);
}

void QWidgetClick::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    // A QWidget subclass that paints itself must draw this primitive, or a style sheet's
    // background and border would not show.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

#include "moc_QWidgetClick.cpp"
