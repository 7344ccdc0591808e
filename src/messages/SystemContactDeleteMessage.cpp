/*
 * Keeps who removed the contact as a bool in the base record's payload and picks one of two
 * notices by it when the widget is built.
 */
#include "SystemContactDeleteMessage.h"

#include "SystemRowParts.h"

SystemContactDeleteMessage::SystemContactDeleteMessage(int id, const QDateTime &time, bool isMine)
    : BaseSystemMessage(BaseSystemMessage::ContactDelete, id, time, isMine)
{
}

QWidget *SystemContactDeleteMessage::createWidget()
{
    return SystemRowParts::textRow(info().toBool() ? QObject::tr("Вы удалили собеседника из контактов.")
                                                   : QObject::tr("Собеседник удалил Вас из контактов."));
}
