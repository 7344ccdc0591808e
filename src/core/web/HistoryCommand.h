#pragma once

#include "CommandHandler.h"
#include "NotificationHandler.h"

#include "Json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <tuple>

class BaseMessage;
class ZK_User;

// Commands and notifications about chat-history records. The records live in
// libraries above this one, so they are only pointed at here; LoadHistory reads
// the ids it sends when it is constructed, where the record types are complete.
namespace HistoryCommand {

namespace detail {
// A command whose reply is the message it was made with.
class MessageCommand : public CommandHandler<BaseMessage *>
{
public:
    MessageCommand(const QString &name, BaseMessage *message)
        : CommandHandler(name)
        , m_message(message)
    {
    }

protected:
    QJsonValue onSerialize() const override { return QJsonObject(); }
    ParseResult onDeserialize(const QJsonValue &) const override { return ParseResult::done(m_message); }

private:
    BaseMessage *m_message;
};

// A notification that reports the message it was made with.
class MessageNotification : public NotificationHandler<BaseMessage *>
{
public:
    MessageNotification(const QString &name, BaseMessage *message)
        : NotificationHandler(name)
        , m_message(message)
    {
    }

protected:
    ParseResult onDeserialize(const QJsonValue &) const override { return ParseResult::done(m_message); }

private:
    BaseMessage *m_message;
};
} // namespace detail

class AddMessage : public detail::MessageCommand
{
public:
    explicit AddMessage(BaseMessage *message)
        : MessageCommand(QStringLiteral("history.AddMessage"), message)
    {
    }
};

class RemoveMessage : public detail::MessageCommand
{
public:
    explicit RemoveMessage(BaseMessage *message)
        : MessageCommand(QStringLiteral("history.RemoveMessage"), message)
    {
    }
};

class UpdateMessage : public detail::MessageCommand
{
public:
    explicit UpdateMessage(BaseMessage *message)
        : MessageCommand(QStringLiteral("history.UpdateMessage"), message)
    {
    }
};

using LoadHistoryResult = std::tuple<ZK_User *, BaseMessage *, QJsonArray>;

// Asks for ten history items of a contact, older than `message` when given.
class LoadHistory : public CommandHandler<LoadHistoryResult>
{
public:
    static constexpr int kCount = 10;

    template<class Contact, class Message = BaseMessage>
    explicit LoadHistory(Contact *contact, Message *message = nullptr)
        : CommandHandler(QStringLiteral("history.LoadHistory"))
        , m_contact(contact)
        , m_message(message)
        , m_contactId(contact != nullptr ? contact->id() : 0)
        , m_messageId(message != nullptr ? message->id() : 0)
    {
    }

protected:
    QJsonValue onSerialize() const override
    {
        QJsonObject object {{QStringLiteral("id"), m_contactId}, {QStringLiteral("count"), kCount}};
        if (m_message != nullptr)
            object.insert(QStringLiteral("msg_id"), m_messageId);
        return object;
    }

    ParseResult onDeserialize(const QJsonValue &value) const override
    {
        const QJsonObject reply = value.toObject();
        if (QuorvelCommon::Json::toInt(reply.value(QStringLiteral("user_id"))) <= 0)
            return ParseResult::fail(QStringLiteral("error index"));
        return ParseResult::done({m_contact, m_message, reply.value(QStringLiteral("history")).toArray()});
    }

private:
    ZK_User *m_contact;
    BaseMessage *m_message;
    int m_contactId;
    int m_messageId;
};

class AddMessageNotify : public detail::MessageNotification
{
public:
    explicit AddMessageNotify(BaseMessage *message)
        : MessageNotification(QStringLiteral("history.AddMessageNotify"), message)
    {
    }
};

class RemoveMessageNotify : public detail::MessageNotification
{
public:
    explicit RemoveMessageNotify(BaseMessage *message)
        : MessageNotification(QStringLiteral("history.RemoveMessageNotify"), message)
    {
    }
};

class UpdateMessageNotify : public detail::MessageNotification
{
public:
    explicit UpdateMessageNotify(BaseMessage *message)
        : MessageNotification(QStringLiteral("history.UpdateMessageNotify"), message)
    {
    }
};

} // namespace HistoryCommand
