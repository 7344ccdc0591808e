/*
 * Carries out five chat commands by changing the server's organisation and message store, then
 * telling the users concerned. The command name picks a method, which first gets the chat through
 * memberChat() and stops there, with only a warning logged, when the caller is no member. Changes
 * are made before events go out, so an event describes what is already stored.
 */
#include "GroupChatCommands.h"

#include "Connection.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

#include <QJsonArray>

#include <algorithm>

namespace TestSupport {

GroupChatCommands::GroupChatCommands(TestServer &server)
    : m_server(server)
{
}

// True means the command name is one of these, even if the request was then refused; false means
// nothing was done.
bool GroupChatCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("removeChatMsgById"))
        removeMessage(connection, json);
    else if (command == QLatin1String("removeChatById"))
        removeChat(connection, json);
    else if (command == QLatin1String("clearChatHistory"))
        clearHistory(connection, json);
    else if (command == QLatin1String("requestChatGKs"))
        requestKeys(connection, json);
    else if (command == QLatin1String("chatSendGK"))
        sendKeys(connection, json);
    else
        return false;
    return true;
}

// The command name serves only the warning. Callers change the returned record in place, as
// removeChat() and sendKeys() do, with no step that writes it back.
ChatRecord *GroupChatCommands::memberChat(Connection &connection, const QJsonObject &json,
                                          const char *command)
{
    const int chatId = wireInt(json.value("chat_id"));
    ChatRecord *chat = m_server.organisation().editChat(chatId);
    if (!chat || !chat->members.contains(connection.userId)) {
        qCWarning(lcTestServer) << command << ": user" << connection.userId << "is no member of chat"
                                << chatId;
        return nullptr;
    }
    return chat;
}

QJsonObject GroupChatCommands::chatJson(const ChatRecord &chat)
{
    QJsonArray members;
    for (const int member : chat.members)
        members.append(member);
    return {{"id", chat.id}, {"name", chat.name}, {"owner", chat.ownerId}, {"users", members}};
}

void GroupChatCommands::removeMessage(Connection &connection, const QJsonObject &json)
{
    const ChatRecord *chat = memberChat(connection, json, "removeChatMsgById");
    if (!chat)
        return;
    const int messageId = wireInt(json.value("msg_id"));
    const QList<StoredMessage> page = m_server.messages().chatHistory(chat->id, 0, 1 << 30);
    const auto message = std::find_if(page.begin(), page.end(),
                                      [messageId](const StoredMessage &m) { return m.id == messageId; });
    // A message that is not in this chat and one written by somebody else are refused alike, so
    // the chat's owner cannot remove another member's message either. The end check must come
    // first, as the end iterator may not be read.
    if (message == page.end() || message->from != connection.userId) {
        qCWarning(lcTestServer) << "removeChatMsgById: message" << messageId << "is not user"
                                << connection.userId << "'s in chat" << chat->id;
        return;
    }
    m_server.messages().removeMessage(messageId);
    // The author is among the members and gets the event like the others.
    for (const int member : chat->members)
        m_server.deliver(
            member, {{"command", "remove_chat_msg_by_id"}, {"chat_id", chat->id}, {"msg_id", messageId}});
}

void GroupChatCommands::removeChat(Connection &connection, const QJsonObject &json)
{
    ChatRecord *chat = memberChat(connection, json, "removeChatById");
    if (!chat)
        return;
    const int chatId = chat->id;
    const QJsonObject removed {{"command", "chat_removed"}, {"chat_id", chatId}};
    if (chat->ownerId == connection.userId) {
        // The list is copied before the chat is removed, because everyone in it, the owner
        // included, still has to be told; the record is not touched after that.
        const QList<int> members = chat->members;
        m_server.organisation().removeChat(chatId);
        m_server.messages().removeChatMessages(chatId);
        for (const int member : members)
            m_server.deliver(member, removed);
        return;
    }
    // A member leaves: gone for them, the others see the new member list.
    chat->members.removeAll(connection.userId);
    // The leaver's copy of each key version goes with the membership; the versions themselves and
    // the other members' copies stay.
    for (KeyVersion &version : chat->keys)
        version.copies.remove(connection.userId);
    // The leaver is no longer in the member list, so the loop below would miss them.
    m_server.deliver(connection.userId, removed);
    const QJsonObject update {{"command", "chat_update"}, {"chat", chatJson(*chat)}};
    for (const int member : chat->members)
        m_server.deliver(member, update);
}

void GroupChatCommands::clearHistory(Connection &connection, const QJsonObject &json)
{
    const ChatRecord *chat = memberChat(connection, json, "clearChatHistory");
    if (!chat)
        return;
    // Only the caller's view is cleared, so only the caller's sessions hear of it. The chat id
    // goes out as text here, "7" for chat 7, while the other events carry a number.
    m_server.messages().clearChatHistoryFor(chat->id, connection.userId);
    for (const QString &session : m_server.sessionsOf(connection.userId))
        m_server.deliverToSession(
            session, {{"command", "chat_history_cleared"}, {"chat_id", QString::number(chat->id)}});
}

void GroupChatCommands::requestKeys(Connection &connection, const QJsonObject &json)
{
    const ChatRecord *chat = memberChat(connection, json, "requestChatGKs");
    if (!chat)
        return;
    // The request is stored first because its id and time go into the events below.
    const StoredMessage message
        = m_server.messages().addRawChatItem(chat->id, connection.userId, {{"type", "gk_request"}});
    // One event for each other member, naming that member in "to": with members 1, 2 and 3 and a
    // request from 1, events go to 2 and 3. In a chat without other members the item is stored and
    // nobody is told.
    for (const int member : chat->members) {
        if (member == connection.userId)
            continue;
        m_server.deliver(member,
                         {{"command", "chat_gk_request"},
                          {"chat_id", chat->id},
                          {"from", connection.userId},
                          {"to", member},
                          {"msg_id", message.id},
                          {"receivedtime", message.time}});
    }
}

void GroupChatCommands::sendKeys(Connection &connection, const QJsonObject &json)
{
    ChatRecord *chat = memberChat(connection, json, "chatSendGK");
    if (!chat)
        return;
    const int to = wireInt(json.value("to"));
    if (!chat->members.contains(to) || to == connection.userId) {
        qCWarning(lcTestServer) << "chatSendGK: user" << to << "is no other member of chat" << chat->id;
        return;
    }
    // Copies are stored for versions the chat has; a member cannot invent new ones.
    const QJsonObject keys = json.value("u_keys").toObject();
    QJsonObject stored;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const int version = it.key().toInt();
        const QString wrapped = it.value().toObject().value("key").toString();
        // With versions 1 and 2 in the chat, entries named "1" and "5" leave only "1" stored and
        // passed on. An entry without a "key" text is skipped as well.
        if (!chat->keys.contains(version) || wrapped.isEmpty())
            continue;
        chat->keys[version].copies.insert(to, wrapped.toLatin1());
        stored.insert(it.key(), it.value());
    }
    const StoredMessage message
        = m_server.messages().addRawChatItem(chat->id, connection.userId, {{"type", "gk_sent"}, {"to", to}});
    const QJsonObject event {{"command", "chat_gk_sent"}, {"chat_id", chat->id},
                             {"from", connection.userId}, {"to", to},
                             {"msg_id", message.id},      {"receivedtime", message.time}};
    // The accepted keys go to the recipient alone; the sender gets the same event without them. If
    // no entry was accepted, both events still go out, the recipient's with an empty "keys".
    QJsonObject forRecipient = event;
    forRecipient.insert("keys", stored);
    m_server.deliver(to, forRecipient);
    m_server.deliver(connection.userId, event);
}

} // namespace TestSupport
