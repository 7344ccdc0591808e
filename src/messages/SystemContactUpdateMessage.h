/*
 * Declares the record and row of a contact update, known by id and time.
 */
#pragma once

#include "BaseSystemMessage.h"

class SystemContactUpdateMessage : public BaseSystemMessage
{
public:
    SystemContactUpdateMessage(int id, const QDateTime &time);

    QWidget *createWidget() override;
};
