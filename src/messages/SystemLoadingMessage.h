#pragma once

#include "BaseSystemMessage.h"

// The placeholder at the top of the history while an older page loads.
class SystemLoadingMessage : public BaseSystemMessage
{
public:
    SystemLoadingMessage();

    QWidget *createWidget() override;
};
