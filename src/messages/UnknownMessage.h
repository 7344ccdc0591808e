#pragma once

#include "BaseMessage.h"

// An item of a type this client does not know; keeps its type word.
class UnknownMessage : public BaseMessage
{
public:
    UnknownMessage(int id, const QDateTime &time, const QString &type);

    QWidget *createWidget() override;
};
