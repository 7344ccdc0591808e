/*
 * Declares a row for an accepted or cancelled authorisation request; the outcome is fixed at
 * construction and createWidget() turns it into text.
 */
#pragma once

#include "BaseSystemMessage.h"

// The answer to an authorisation request.
class SystemSubscribeAnswerMessage : public BaseSystemMessage
{
public:
    enum MessageType { Accepted = 0, Canceled = 1 };

    SystemSubscribeAnswerMessage(MessageType type, int id, const QDateTime &time, bool isMine);

    QWidget *createWidget() override;
    MessageType getSubscribeAnswerMessageType() const { return m_subscribeAnswerMessageType; }

private:
    MessageType m_subscribeAnswerMessageType;
};
