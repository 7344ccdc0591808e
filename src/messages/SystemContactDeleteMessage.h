#pragma once

#include "BaseSystemMessage.h"

// The contact of the dialog was removed (by the user or by the contact).
class SystemContactDeleteMessage : public BaseSystemMessage
{
public:
    SystemContactDeleteMessage(int id, const QDateTime &time, bool isMine);

    QWidget *createWidget() override;
};
