#pragma once

#include "BaseSystemMessage.h"

// The line above the first message the reader had not read when the
// conversation was opened ("Новые сообщения"). The history model makes it;
// it stands until the history starts over.
class SystemNewMessagesMessage : public BaseSystemMessage
{
public:
    explicit SystemNewMessagesMessage(const QDateTime &time);

    QWidget *createWidget() override;
    static QString text();
};
