/*
 * Stores dialog and chat texts, pushes them to the people in the conversation, and serves history
 * pages and read marks. A text from a client or a test takes the same route: it is stored first,
 * which gives it its id, and then handOut() delivers it. m_orderings bends that route, and
 * m_heldEchoes links the two halves of one ordering: handOut() parks the sender's copy there and
 * the history methods release it after their answer. Requests that fail a check get no error
 * frame; at most a warning is logged.
 */
#include "ConversationCommands.h"

#include "AddressBookCommands.h"
#include "Connection.h"
#include "SelfDestructCommands.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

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

// True means the command belongs to this class, not that it succeeded: a message to an unknown
// user also returns true.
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
    // Checked before storing, so a text for an unknown user leaves no trace in the message store.
    if (!m_server.organisation().userById(to)) {
        qCWarning(lcTestServer) << "a message to unknown user" << to;
        return;
    }
    QString text = json.value("msg").toString();
    if (selfDestructing) {
        // The stored text of a self-destructing message is itself a JSON object: "sdt" 30 becomes
        // "ttl" 30 with "time_passed" 0. The event type and the push command differ from a plain
        // message as well.
        const QJsonObject sealed {{"text", text}, {"ttl", wireInt(json.value("sdt"))}, {"time_passed", 0}};
        text = QString::fromUtf8(QJsonDocument(sealed).toJson(QJsonDocument::Compact));
    }
    const StoredMessage message = m_server.messages().addDialogMessage(
        connection.userId, to, selfDestructing ? QStringLiteral("msg_sd") : QStringLiteral("msg"), text,
        wireInt(json.value("key_version")));
    AddressBookCommands::introduce(m_server, to, connection.userId);
    // Someone writing to themselves makes both ids equal; handOut() skips the repeat, so the text
    // isn't pushed to them as two people.
    handOut(message, selfDestructing ? QStringLiteral("newmsg_sd") : QStringLiteral("newmsg"),
            QStringLiteral("user:%1").arg(to), {message.from, message.to});
}

const StoredMessage *ConversationCommands::dialogText(int from, int to, const QString &sealed, int keyVersion)
{
    if (!m_server.organisation().userById(to) || !m_server.organisation().userById(from))
        return nullptr;
    const StoredMessage message
        = m_server.messages().addDialogMessage(from, to, QStringLiteral("msg"), sealed, keyVersion);
    AddressBookCommands::introduce(m_server, to, from);
    handOut(message, QStringLiteral("newmsg"), QStringLiteral("user:%1").arg(to), {message.from, message.to});
    // The local message is a copy that ends with this method, so the pointer handed back comes
    // from the store, looked up by id.
    return m_server.messages().message(message.id);
}

void ConversationCommands::chatMessage(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    // Null stands for an unknown chat as well as for a sender outside it, so both cases end in
    // this one warning.
    if (!chatText(chatId, connection.userId, json.value("msg").toString(),
                  wireInt(json.value("key_version"))))
        qCWarning(lcTestServer) << "user" << connection.userId << "is no member of chat" << chatId;
}

const StoredMessage *ConversationCommands::chatText(int chatId, int from, const QString &sealed,
                                                    int keyVersion)
{
    const ChatRecord *chat = m_server.organisation().chat(chatId);
    if (!chat || !chat->members.contains(from))
        return nullptr;
    const StoredMessage message = m_server.messages().addChatMessage(chatId, from, sealed, keyVersion);
    handOut(message, QStringLiteral("chat_msg"), QStringLiteral("chat:%1").arg(chatId), chat->members);
    return m_server.messages().message(message.id);
}

// Every new text passes through here, which makes it the one place where the push orderings apply.
// Users are served in list order, each once, with an event built for that user.
void ConversationCommands::handOut(const StoredMessage &message, const QString &command,
                                   const QString &conversation, const QList<int> &users)
{
    // Decided and counted once per text, not per recipient: with echoesLost at 1, this text loses
    // its echo and the next one goes out normally.
    const bool echoLost = m_orderings.echoesLost > 0;
    if (echoLost)
        --m_orderings.echoesLost;
    QList<int> done;
    for (const int userId : users) {
        if (done.contains(userId))
            continue;
        done.append(userId);
        QJsonObject event = MessageStore::item(message, userId);
        event.insert("command", command);
        if (userId == message.from) {
            // Tested before echoAfterPage, so a lost echo is never parked and no later history
            // page can bring it out.
            if (echoLost)
                continue;
            if (m_orderings.echoAfterPage) {
                m_heldEchoes.append({userId, conversation, event});
                continue;
            }
        }
        m_server.deliver(userId, event);
        if (m_orderings.pushTwice)
            m_server.deliver(userId, event);
    }
    if (!echoLost)
        return;
    // The sender's link goes once the text is stored: its copy never leaves.
    const QStringList sessions = m_server.sessionsOf(message.from);
    qCInfo(lcTestServer) << "the echo of message" << message.id << "is lost with the link of" << message.from;
    // The drop waits for the event loop, after the command being handled has returned. The lambda
    // holds only the server pointer and its own copy of the session list, and with the server as
    // context it does not run once the server is gone.
    QTimer::singleShot(0, &m_server, [server = &m_server, sessions] {
        for (const QString &session : sessions)
            server->dropConnection(session);
    });
}

// Echoes leave in the order they were parked. Those of other users or conversations stay held
// until their own page is answered.
void ConversationCommands::releaseEchoes(int userId, const QString &conversation)
{
    for (auto it = m_heldEchoes.begin(); it != m_heldEchoes.end();) {
        if (it->userId != userId || it->conversation != conversation) {
            ++it;
            continue;
        }
        // Copied out because erase() destroys the entry; removing it before delivery also means it
        // is no longer in the list while the frame goes out.
        const QJsonObject event = it->event;
        it = m_heldEchoes.erase(it);
        m_server.deliver(userId, event);
        if (m_orderings.pushTwice)
            m_server.deliver(userId, event);
    }
}

void ConversationCommands::dialogHistory(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("user_id"));
    const int before = wireInt(json.value("msg_id"));
    QJsonArray history;
    MessageStore &messages = m_server.messages();
    // A msg_id of 0 asks for the newest page, which needs no extras. With msg_id 57 and newest ids
    // 58 and 57, only 58 is put in front; with msg_id 40 both are.
    if (m_orderings.newestInOlderPages && before != 0) {
        for (const StoredMessage &message : messages.dialogHistory(connection.userId, other, 0, 2)) {
            if (message.id > before)
                history.append(MessageStore::item(message, connection.userId));
        }
    }
    const auto page = messages.dialogHistory(connection.userId, other, before, wireInt(json.value("count")));
    for (const StoredMessage &message : page)
        history.append(MessageStore::item(message, connection.userId));
    m_server.send(connection, {{"command", "history_recv"}, {"user_id", other}, {"history", history}});
    // Has to follow the answer above: echoAfterPage promises that the page reaches the sender
    // before the echo.
    releaseEchoes(connection.userId, QStringLiteral("user:%1").arg(other));
}

void ConversationCommands::chatHistory(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    const int before = wireInt(json.value("msg_id"));
    QJsonArray history;
    // Someone outside the chat still gets an answer, with an empty history, so the request isn't
    // left hanging.
    if (m_server.organisation().isChatMember(chatId, connection.userId)) {
        MessageStore &messages = m_server.messages();
        if (m_orderings.newestInOlderPages && before != 0) {
            for (const StoredMessage &message : messages.chatHistory(chatId, 0, 2, connection.userId)) {
                if (message.id > before)
                    history.append(MessageStore::item(message, connection.userId));
            }
        }
        // Unlike a dialog page, this one also passes the reader's id to the store, as does the
        // lookup of the two newest above.
        const auto page
            = messages.chatHistory(chatId, before, wireInt(json.value("count")), connection.userId);
        for (const StoredMessage &message : page)
            history.append(MessageStore::item(message, connection.userId));
    }
    m_server.send(connection, {{"command", "history_chat_recv"}, {"chat_id", chatId}, {"history", history}});
    releaseEchoes(connection.userId, QStringLiteral("chat:%1").arg(chatId));
}

void ConversationCommands::dialogRead(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("user_id"));
    const QList<StoredMessage> marked
        = m_server.messages().markDialogRead(connection.userId, other, wireIntList(json.value("msg_ids")));
    // When nothing was marked, neither the author nor the reader is told.
    if (marked.isEmpty())
        return;
    // Each side sees the dialog under the other's id: if user 5 reads texts of user 9, then 9 gets
    // "user_id" 5 here, and 5 gets "id" 9 below.
    m_server.deliver(
        other,
        {{"command", "chat.messages.wasRead"},
         {"status", "ok"},
         {"payload", QJsonObject {{"user_id", connection.userId}, {"msg_ids", idArray(marked)}}}});
    // The count is read after marking, so it is what remains unread. It goes through deliver() for
    // the reader's user id rather than as a reply on the asking connection.
    m_server.deliver(connection.userId,
                     {{"command", "unread_updated"},
                      {"type", "user"},
                      {"id", other},
                      {"count", m_server.messages().unreadDialog(connection.userId, other)}});
}

void ConversationCommands::chatRead(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    // A read mark from outside the chat is dropped without an answer or a warning.
    if (!m_server.organisation().isChatMember(chatId, connection.userId))
        return;
    const QList<StoredMessage> marked
        = m_server.messages().markChatRead(connection.userId, chatId, wireIntList(json.value("msg_ids")));
    if (marked.isEmpty())
        return;
    // Authors hear only about their own texts: if 11 and 12 are by user 3 and 13 is by user 4,
    // user 3 gets [11, 12] and user 4 gets [13]. The order in which authors are told is
    // unspecified, as it follows the hash.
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
