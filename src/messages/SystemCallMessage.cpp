#include "SystemCallMessage.h"

#include "SystemRowParts.h"

SystemCallMessage::SystemCallMessage(MessageType type, int id, const QDateTime &time, bool isMine)
    : BaseSystemMessage(BaseSystemMessage::Call, id, time, isMine)
    , m_callMessageType(type)
{
}

QWidget *SystemCallMessage::createWidget()
{
    const bool mine = info().toBool();
    QString text;
    switch (m_callMessageType) {
    case Invite:
        text = mine ? QObject::tr("Исходящий вызов.") : QObject::tr("Входящий вызов.");
        break;
    case Accept:
        text = mine ? QObject::tr("Входящий вызов принят.") : QObject::tr("Исходящий вызов принят.");
        break;
    case Reject:
        text = mine ? QObject::tr("Входящий вызов отклонен.") : QObject::tr("Исходящий вызов отклонен.");
        break;
    case Missing:
        text = QObject::tr("Пропущенный вызов.");
        break;
    }
    return SystemRowParts::textRow(text);
}
