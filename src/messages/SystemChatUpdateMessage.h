/*
 * Declares the record and row of a chat update, without details of its own.
 */
#pragma once

#include "BaseSystemMessage.h"

class SystemChatUpdateMessage : public BaseSystemMessage
{
public:
    SystemChatUpdateMessage(int id, const QDateTime &time);

    QWidget *createWidget() override;
};
