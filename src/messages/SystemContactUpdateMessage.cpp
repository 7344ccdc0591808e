/*
 * Shows the same fixed notice for every contact update; the payload is empty, so the row cannot
 * name the contact.
 */
#include "SystemContactUpdateMessage.h"

#include "SystemRowParts.h"

SystemContactUpdateMessage::SystemContactUpdateMessage(int id, const QDateTime &time)
    : BaseSystemMessage(BaseSystemMessage::ContactUpdate, id, time, QVariant())
{
}

QWidget *SystemContactUpdateMessage::createWidget()
{
    return SystemRowParts::textRow(QObject::tr("Контакт обновлен."));
}
