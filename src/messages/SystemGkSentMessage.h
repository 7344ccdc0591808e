#pragma once

#include "BaseSystemMessage.h"

#include <QPointer>

class ZK_User;

// The conversation's keys were handed over to a contact.
class SystemGkSentMessage : public BaseSystemMessage
{
public:
    // The contacts belong to the contact store and may be replaced by a
    // reload: the names are taken when the record is built and shown when a
    // contact has gone since.
    struct GkSentInfo
    {
        QPointer<const ZK_User> from;
        QPointer<const ZK_User> to;
        int fromId = -1;
        int toId = -1;
        bool fromIsMe = false;
        bool toIsMe = false;
        QString fromName;
        QString toName;
    };

    SystemGkSentMessage(int id, const QDateTime &time, const ZK_User *from, const ZK_User *to);

    QWidget *createWidget() override;
    GkSentInfo sentInfo() const;
    // The receiving contact's id; -1 without a receiver.
    int getUserId() const;
};

Q_DECLARE_METATYPE(SystemGkSentMessage::GkSentInfo)
