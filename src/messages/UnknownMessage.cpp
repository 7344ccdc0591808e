/*
 * Shows a history item the client has no view for as one centred line of text, at least 40 pixels
 * high.
 */
#include "UnknownMessage.h"

#include <QCoreApplication>
#include <QLabel>

UnknownMessage::UnknownMessage(int id, const QDateTime &time, const QString &type)
    : BaseMessage(BaseMessage::Unknown, id, time, type)
{
}

QWidget *UnknownMessage::createWidget()
{
    auto *label = new QLabel(QCoreApplication::translate("QObject", "Не поддерживаемый тип сообщения."));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(40);
    return label;
}
