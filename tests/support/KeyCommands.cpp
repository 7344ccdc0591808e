/*
 * Answers requests for public keys and group keys from the organisation's records, and stores new
 * dialog keys. The command name picks the method; lookups reply to the asking connection only,
 * while saving a key sends no reply at all. Dialog and chat answers share versionsFor(), which
 * takes the asking user's own copy out of each key version.
 */
#include "KeyCommands.h"

#include "Connection.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

#include <QJsonArray>

namespace TestSupport {

KeyCommands::KeyCommands(TestServer &server)
    : m_server(server)
{
}

// True means the command name is one of these, even when the request was turned down or ignored;
// false means nothing was done.
bool KeyCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("getPublicKey"))
        publicKey(connection, json);
    else if (command == QLatin1String("keys.public_key.fetch"))
        publicKeys(connection, json);
    else if (command == QLatin1String("getGroupKey"))
        dialogKey(connection, json);
    else if (command == QLatin1String("getChatKey"))
        chatKey(connection, json);
    else if (command == QLatin1String("saveGroupKey"))
        saveDialogKey(connection, json);
    else
        return false;
    return true;
}

void KeyCommands::publicKey(Connection &connection, const QJsonObject &json)
{
    const int userId = wireInt(json.value("user_id"));
    // An unknown user still gets an answer, with the id that was asked for and an empty
    // "public_key".
    const UserRecord *user = m_server.organisation().userById(userId);
    m_server.send(connection,
                  {{"command", "public_key"},
                   {"user_id", userId},
                   {"public_key",
                    user ? QString::fromUtf8(m_server.organisation().publicKeyFor(*user, connection.userId))
                         : QString()},
                   {"action_id", json.value("action_id")}});
}

void KeyCommands::publicKeys(Connection &connection, const QJsonObject &json)
{
    // Unknown users are left out, not listed with an empty key as in publicKey(), and the status
    // stays "ok". If 1, 2 and 99 are asked for and 99 is unknown, the payload holds "1" and "2".
    QJsonObject payload;
    for (const int userId : wireIntList(json.value("user_ids"))) {
        if (const UserRecord *user = m_server.organisation().userById(userId))
            payload.insert(QString::number(userId),
                           QString::fromUtf8(m_server.organisation().publicKeyFor(*user, connection.userId)));
    }
    m_server.send(connection,
                  {{"command", "keys.public_key.fetch"},
                   {"status", "ok"},
                   {"payload", payload},
                   {"action_id", json.value("action_id")}});
}

// Member names are the version followed by two characters, which clients drop.
QJsonObject KeyCommands::versionsFor(const QMap<int, KeyVersion> &versions, int userId)
{
    // A version the user has no copy of is still listed, with an empty "group_key", because
    // value() returns an empty array for a missing entry. Version 3 appears as "3gk", with its
    // date in seconds since the epoch.
    QJsonObject result;
    for (auto it = versions.begin(); it != versions.end(); ++it) {
        result.insert(QStringLiteral("%1gk").arg(it.key()),
                      QJsonObject {{"group_key", QString::fromLatin1(it->copies.value(userId))},
                                   {"gdate", it->date.toSecsSinceEpoch()}});
    }
    return result;
}

void KeyCommands::dialogKey(Connection &connection, const QJsonObject &json)
{
    const Organisation &organisation = m_server.organisation();
    const int otherId = wireInt(json.value("user_id"));
    const UserRecord *other = organisation.userById(otherId);
    const UserRecord *me = organisation.userById(connection.userId);
    // Both records are needed: the answer below reads the caller's own public key and id from me,
    // and the other side's key from other.
    if (!other || !me) {
        m_server.send(
            connection,
            {{"command", "group_key_absent"}, {"user_id", otherId}, {"action_id", json.value("action_id")}});
        return;
    }
    // The same "group_key" command answers for dialogs and chats: here "chat_id" is 0, in
    // chatKey() "user_id" is 0. Only the dialog answer carries the two public keys.
    m_server.send(connection,
                  {{"command", "group_key"},
                   {"your_id", connection.userId},
                   {"from", connection.userId},
                   {"user_id", otherId},
                   {"chat_id", 0},
                   {"group_keys", versionsFor(organisation.dialogKeys(connection.userId, otherId), me->id)},
                   {"my_pub_key", QString::fromUtf8(me->publicKey)},
                   {"user_pub_key", QString::fromUtf8(organisation.publicKeyFor(*other, connection.userId))},
                   {"currtime", QDateTime::currentSecsSinceEpoch()},
                   {"action_id", json.value("action_id")}});
}

void KeyCommands::chatKey(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    const ChatRecord *chat = m_server.organisation().chat(chatId);
    // An unknown chat and one the caller does not belong to get the same answer, so the reply does
    // not tell which it was.
    if (!chat || !chat->members.contains(connection.userId)) {
        m_server.send(
            connection,
            {{"command", "group_key_absent"}, {"chat_id", chatId}, {"action_id", json.value("action_id")}});
        return;
    }
    m_server.send(connection,
                  {{"command", "group_key"},
                   {"your_id", connection.userId},
                   {"from", connection.userId},
                   {"user_id", 0},
                   {"chat_id", chatId},
                   {"group_keys", versionsFor(chat->keys, connection.userId)},
                   {"currtime", QDateTime::currentSecsSinceEpoch()},
                   {"action_id", json.value("action_id")}});
}

void KeyCommands::saveDialogKey(Connection &connection, const QJsonObject &json)
{
    // The version is the one the client stores the key under: one above the
    // newest it was told of, 0 for a dialog's first key.
    const int otherId = wireInt(json.value("user_id"));
    // The request is dropped without a reply or a warning if either side is unknown.
    if (!m_server.organisation().userById(otherId) || !m_server.organisation().userById(connection.userId))
        return;
    // A version its maker cannot read is no version.
    if (json.value("my_group_key").toString().isEmpty()) {
        qCWarning(lcTestServer) << "saveGroupKey without the saver's own copy from" << connection.userId;
        return;
    }
    // Only the saver's copy is required; a missing "user_group_key" is passed on as an empty one.
    // The date is the server's current time in UTC, not one the client sends.
    m_server.organisation().addDialogKey(
        connection.userId, otherId, json.value("my_group_key").toString().toLatin1(),
        json.value("user_group_key").toString().toLatin1(), QDateTime::currentDateTimeUtc());
}

} // namespace TestSupport
