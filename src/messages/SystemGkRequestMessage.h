/*
 * Declares a row whose details travel as one struct in the base record's QVariant; the metatype
 * declaration after the class lets the struct be stored there and read back.
 */
#pragma once

#include "BaseSystemMessage.h"

#include <QString>

// A request for the conversation's keys.
class SystemGkRequestMessage : public BaseSystemMessage
{
public:
    struct GkRequestInfo
    {
        bool isMine = true;
        bool canSend = true;
        int userId = 0;
        QString userName;
        // Cleared by the first answer, after which no buttons are built.
        bool isActive = true;
    };

    SystemGkRequestMessage(int id, const QDateTime &time, bool isMine, bool canSend, int userId,
                           const QString &userName);

    QWidget *createWidget() override;
    GkRequestInfo requestInfo() const;
    int getUserId() const { return requestInfo().userId; }
};

Q_DECLARE_METATYPE(SystemGkRequestMessage::GkRequestInfo)
