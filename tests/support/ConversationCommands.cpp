#include "ConversationCommands.h"

#include "AddressBookCommands.h"
#include "Connection.h"
#include "SelfDestructCommands.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace TestSupport {

namespace {

QJsonArray idArray(const QList<StoredMessage> &messages)
{
    QJsonArray ids;
    for (const StoredMessage &message : messages)
        ids.append(message.id);
    return ids;
}

} // namespace

ConversationCommands::ConversationCommands(TestServer &server)
    : m_server(server)
{
}

bool ConversationCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("sendMsg"))
        dialogMessage(connection, json, false);
    else if (command == QLatin1String("sendSDMsg"))
        dialogMessage(connection, json, true);
    else if (command == QLatin1String("chatSendMsg"))
        chatMessage(connection, json);
    else if (command == QLatin1String("historyLoad"))
        dialogHistory(connection, json);
    else if (command == QLatin1String("historyChatLoad"))
        chatHistory(connection, json);
    else if (command == QLatin1String("sendReaded"))
        dialogRead(connection, json);
    else if (command == QLatin1String("sendReadedChat"))
        chatRead(connection, json);
    else if (command == QLatin1String("showSDMsg"))
        revealSelfDestructing(m_server, connection, json);
    else
        return false;
    return true;
}

void ConversationCommands::dialogMessage(Connection &connection, const QJsonObject &json,
                                         bool selfDestructing)
{
    const int to = wireInt(json.value("to"));
    if (!m_server.organisation().userById(to)) {
        qCWarning(lcTestServer) << "a message to unknown user" << to;
        return;
    }
    QString text = json.value("msg").toString();
    if (selfDestructing) {
        const QJsonObject sealed {{"text", text}, {"ttl", wireInt(json.value("sdt"))}, {"time_passed", 0}};
        text = QString::fromUtf8(QJsonDocument(sealed).toJson(QJsonDocument::Compact));
    }
    const StoredMessage &message = m_server.messages().addDialogMessage(
        connection.userId, to, selfDestructing ? QStringLiteral("msg_sd") : QStringLiteral("msg"), text,
        wireInt(json.value("key_version")));
    const QString command = selfDestructing ? QStringLiteral("newmsg_sd") : QStringLiteral("newmsg");
    const StoredMessage copy = message;
    AddressBookCommands::introduce(m_server, to, connection.userId);
    for (const int userId : {copy.from, copy.to}) {
        QJsonObject event = MessageStore::item(copy, userId);
        event.insert("command", command);
        m_server.deliver(userId, event);
        if (copy.from == copy.to)
            break;
    }
}

void ConversationCommands::chatMessage(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    const ChatRecord *chat = m_server.organisation().chat(chatId);
    if (!chat || !chat->members.contains(connection.userId)) {
        qCWarning(lcTestServer) << "user" << connection.userId << "is no member of chat" << chatId;
        return;
    }
    const StoredMessage message = m_server.messages().addChatMessage(
        chatId, connection.userId, json.value("msg").toString(), wireInt(json.value("key_version")));
    for (const int member : chat->members) {
        QJsonObject event = MessageStore::item(message, member);
        event.insert("command", "chat_msg");
        m_server.deliver(member, event);
    }
}

void ConversationCommands::dialogHistory(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("user_id"));
    QJsonArray history;
    const auto page = m_server.messages().dialogHistory(
        connection.userId, other, wireInt(json.value("msg_id")), wireInt(json.value("count")));
    for (const StoredMessage &message : page)
        history.append(MessageStore::item(message, connection.userId));
    m_server.send(connection, {{"command", "history_recv"}, {"user_id", other}, {"history", history}});
}

void ConversationCommands::chatHistory(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    QJsonArray history;
    if (m_server.organisation().isChatMember(chatId, connection.userId)) {
        const auto page = m_server.messages().chatHistory(chatId, wireInt(json.value("msg_id")),
                                                          wireInt(json.value("count")), connection.userId);
        for (const StoredMessage &message : page)
            history.append(MessageStore::item(message, connection.userId));
    }
    m_server.send(connection, {{"command", "history_chat_recv"}, {"chat_id", chatId}, {"history", history}});
}

void ConversationCommands::dialogRead(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("user_id"));
    const QList<StoredMessage> marked
        = m_server.messages().markDialogRead(connection.userId, other, wireIntList(json.value("msg_ids")));
    if (marked.isEmpty())
        return;
    m_server.deliver(
        other,
        {{"command", "chat.messages.wasRead"},
         {"status", "ok"},
         {"payload", QJsonObject {{"user_id", connection.userId}, {"msg_ids", idArray(marked)}}}});
    m_server.deliver(connection.userId,
                     {{"command", "unread_updated"},
                      {"type", "user"},
                      {"id", other},
                      {"count", m_server.messages().unreadDialog(connection.userId, other)}});
}

void ConversationCommands::chatRead(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    if (!m_server.organisation().isChatMember(chatId, connection.userId))
        return;
    const QList<StoredMessage> marked
        = m_server.messages().markChatRead(connection.userId, chatId, wireIntList(json.value("msg_ids")));
    if (marked.isEmpty())
        return;
    QHash<int, QList<StoredMessage>> byAuthor;
    for (const StoredMessage &message : marked)
        byAuthor[message.from].append(message);
    for (auto it = byAuthor.begin(); it != byAuthor.end(); ++it) {
        m_server.deliver(it.key(),
                         {{"command", "readed_msg"},
                          {"chat_id", chatId},
                          {"from", connection.userId},
                          {"msg_ids", idArray(it.value())}});
    }
    m_server.deliver(connection.userId,
                     {{"command", "unread_updated"},
                      {"type", "chat"},
                      {"id", chatId},
                      {"count", m_server.messages().unreadChat(connection.userId, chatId)}});
}

} // namespace TestSupport
