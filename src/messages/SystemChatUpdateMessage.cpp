/*
 * Shows one fixed notice as a text row; the record holds only its id and time, with an empty
 * payload.
 */
#include "SystemChatUpdateMessage.h"

#include "SystemRowParts.h"

SystemChatUpdateMessage::SystemChatUpdateMessage(int id, const QDateTime &time)
    : BaseSystemMessage(BaseSystemMessage::ChatUpdate, id, time, QVariant())
{
}

QWidget *SystemChatUpdateMessage::createWidget()
{
    return SystemRowParts::textRow(QObject::tr("Чат обновлен."));
}
