/*
 * Declares the record of an authorisation request, whose direction and active flag travel together
 * as one value in the base class's QVariant.
 */
#pragma once

#include "BaseSystemMessage.h"

// A request to authorise the contact of the dialog.
class SystemSubscribeRequestMessage : public BaseSystemMessage
{
public:
    struct SubscribeRequestInfo
    {
        bool isMine = true;
        bool isActive = true;
    };

    SystemSubscribeRequestMessage(int id, const QDateTime &time, bool isMine);

    QWidget *createWidget() override;
    SubscribeRequestInfo requestInfo() const;
};

Q_DECLARE_METATYPE(SystemSubscribeRequestMessage::SubscribeRequestInfo)
