/*
 * Watches the object it is installed on and signals a left press before that object handles it, so
 * the press still takes effect.
 */
#include "HeadersClickHandler.h"

#include <QMouseEvent>

HeadersClickHandler::HeadersClickHandler(QObject *parent)
    : QObject(parent)
{
}

bool HeadersClickHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit onHeaderClicked();
    return QObject::eventFilter(watched, event);
}

#include "moc_HeadersClickHandler.cpp"
