#pragma once

#include "BaseSystemMessage.h"

// A call event of the conversation.
class SystemCallMessage : public BaseSystemMessage
{
public:
    enum MessageType { Invite = 0, Accept = 1, Reject = 2, Missing = 3 };

    SystemCallMessage(MessageType type, int id, const QDateTime &time, bool isMine);

    QWidget *createWidget() override;
    MessageType getCallMessageType() const { return m_callMessageType; }

private:
    MessageType m_callMessageType;
};
