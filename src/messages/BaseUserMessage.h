#pragma once

#include "BaseMessage.h"

#include <QPixmap>
#include <QString>

class BaseUserMessage : public BaseMessage
{
public:
    enum UserType { Simple = 0, File = 1, Sd = 2 };
    // Pending: an own text the server has not confirmed yet; its row gives
    // way to the server's record (Sent or Read) once it has.
    enum ReadState { NotTracked = 0, Sent = 1, Read = 2, Pending = 3 };

    UserType userType() const { return m_userType; }
    bool isFavorites() const { return m_favorites; }
    ReadState readState() const { return m_readState; }
    void setReadState(ReadState state) { m_readState = state; }
    int senderId() const { return m_senderId; }
    QString senderName() const { return m_senderName; }
    QPixmap avatar() const { return m_avatar; }
    // Someone else's group chat text that mentions the signed-in user.
    bool mentionsMe() const { return m_mentionsMe; }
    void setMentionsMe(bool mentions) { m_mentionsMe = mentions; }

protected:
    BaseUserMessage(UserType userType, int id, const QDateTime &time, bool favorites, ReadState readState,
                    const QVariant &info, int senderId, const QString &senderName, const QPixmap &avatar)
        : BaseMessage(BaseMessage::User, id, time, info)
        , m_userType(userType)
        , m_favorites(favorites)
        , m_readState(readState)
        , m_senderId(senderId)
        , m_senderName(senderName)
        , m_avatar(avatar)
    {
    }

private:
    UserType m_userType;
    bool m_favorites;
    ReadState m_readState;
    int m_senderId;
    QString m_senderName;
    QPixmap m_avatar;
    bool m_mentionsMe = false;
};
