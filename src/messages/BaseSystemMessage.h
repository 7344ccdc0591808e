/*
 * Marks a history record as a system item: the protected constructor gives the base the kind
 * System and stores the subtype, which has no setter and so stays as constructed for the record's
 * whole life.
 */
#pragma once

#include "BaseMessage.h"

class BaseSystemMessage : public BaseMessage
{
public:
    enum SystemType {
        DateDivider = 0,
        UserName = 1,
        GkRequest = 2,
        GkSent = 3,
        Call = 4,
        SubscribeRequest = 5,
        SubscribeAnswer = 6,
        ContactDelete = 7,
        ContactUpdate = 8,
        ChatUpdate = 9,
        Undecrypted = 10,
        Loading = 11,
        KeyChange = 12,
        NewMessages = 13
    };

    SystemType systemType() const { return m_systemType; }

protected:
    BaseSystemMessage(SystemType type, int id, const QDateTime &time, const QVariant &info)
        : BaseMessage(BaseMessage::System, id, time, info)
        , m_systemType(type)
    {
    }

private:
    SystemType m_systemType;
};
