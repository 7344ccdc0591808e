#pragma once

#include "BaseSystemMessage.h"

#include <QString>

// The sender's name above a block of one sender's messages (group chats).
class SystemUserNameMessage : public BaseSystemMessage
{
public:
    struct UserInfo
    {
        int userId = -1;
        QString userName;
    };

    SystemUserNameMessage(const QDateTime &time, int userId, const QString &userName);

    QWidget *createWidget() override;
    UserInfo userInfo() const;
};

Q_DECLARE_METATYPE(SystemUserNameMessage::UserInfo)
