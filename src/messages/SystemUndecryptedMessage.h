#pragma once

#include "BaseSystemMessage.h"

// An item that could not be decrypted; offers to ask for the keys once.
class SystemUndecryptedMessage : public BaseSystemMessage
{
public:
    SystemUndecryptedMessage(int id, const QDateTime &time);

    QWidget *createWidget() override;
};
