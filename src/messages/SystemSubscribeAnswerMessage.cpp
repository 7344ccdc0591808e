/*
 * Shows the outcome of an authorisation request as one line of text. The outcome is kept in the
 * object, while the side that answered comes from the isMine flag handed to the base class and
 * read back through info() when the row is built.
 */
#include "SystemSubscribeAnswerMessage.h"

#include "SystemRowParts.h"

SystemSubscribeAnswerMessage::SystemSubscribeAnswerMessage(MessageType type, int id, const QDateTime &time,
                                                           bool isMine)
    : BaseSystemMessage(BaseSystemMessage::SubscribeAnswer, id, time, isMine)
    , m_subscribeAnswerMessageType(type)
{
}

QWidget *SystemSubscribeAnswerMessage::createWidget()
{
    const bool mine = info().toBool();
    QString text;
    switch (m_subscribeAnswerMessageType) {
    case Accepted:
        text = mine ? QObject::tr("Вы авторизовали собеседника.")
                    : QObject::tr("Ваш запрос авторизации принят.");
        break;
    case Canceled:
        text = mine ? QObject::tr("Вы отклонили запрос авториации.")
                    : QObject::tr("Собеседник отклонил ваш запрос авторизации.");
        break;
    }
    return SystemRowParts::textRow(text);
}
