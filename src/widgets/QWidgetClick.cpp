#include "QWidgetClick.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

QWidgetClick::QWidgetClick(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
}

bool QWidgetClick::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        Q_EMIT sgActivated();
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
    Q_EMIT sgKeyPress(event);
}

void QWidgetClick::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

#include "moc_QWidgetClick.cpp"
