/*
 * Turns a "chatSave" frame into a stored chat record and tells the people it concerns. handle()
 * claims the command, and save() first reads the whole request, giving up before the first change
 * if the name or a member is bad. It then creates or edits the record, adds the key version and
 * delivers "chat_update" to present and former members. A refused save gets no answer, only a
 * warning in the log.
 */
#include "ChatSaveCommands.h"

#include "Connection.h"
#include "SignInCommands.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

namespace TestSupport {

ChatSaveCommands::ChatSaveCommands(TestServer &server)
    : m_server(server)
{
}

bool ChatSaveCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command != QLatin1String("chatSave"))
        return false;
    save(connection, json);
    return true;
}

void ChatSaveCommands::save(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    const int chatId = wireInt(json.value("chat_id"));
    const QString name = json.value("chat_name").toString().trimmed();
    if (name.isEmpty()) {
        qCWarning(lcTestServer) << "chatSave without a name from" << connection.userId;
        return;
    }

    // The sender comes first and is a member even when "users" leaves it out; the contains() check
    // below keeps it from being listed twice.
    QList<int> members {connection.userId};
    KeyVersion version;
    version.date = QDateTime::currentDateTimeUtc();
    const QJsonObject users = json.value("users").toObject();
    for (auto it = users.begin(); it != users.end(); ++it) {
        bool ok = false;
        const int userId = it.key().toInt(&ok);
        if (!ok || !organisation.userById(userId)) {
            qCWarning(lcTestServer) << "chatSave names an unknown member" << it.key();
            return;
        }
        if (!members.contains(userId))
            members.append(userId);
        // A member sent without a key still joins the chat, but has no entry in copies, so its
        // "group_key" goes out empty.
        const QByteArray copy = it.value().toObject().value("key").toString().toLatin1();
        if (!copy.isEmpty())
            version.copies.insert(userId, copy);
    }
    const QJsonValue icon = json.value("info").toObject().value("chat_icon");

    QList<int> removed;
    ChatRecord *chat = nullptr;
    if (chatId == 0) {
        ChatRecord created;
        created.name = name;
        created.ownerId = connection.userId;
        created.members = members;
        created.icon = icon.toString();
        chat = organisation.editChat(organisation.addChat(created));
    } else {
        chat = organisation.editChat(chatId);
        if (!chat || chat->ownerId != connection.userId) {
            qCWarning(lcTestServer) << "chatSave of chat" << chatId << "by" << connection.userId
                                    << "refused: not its owner";
            return;
        }
        // Must run before the member list is overwritten: with old members 1, 2, 3 and new members
        // 1, 3, user 2 lands in removed.
        for (const int member : qAsConst(chat->members)) {
            if (!members.contains(member))
                removed.append(member);
        }
        chat->name = name;
        chat->members = members;
        // A save without a string "chat_icon" keeps the present picture.
        if (icon.isString())
            chat->icon = icon.toString();
    }
    // Versions count up from 1 for each chat: after keys 1 and 2 this save becomes 3, and earlier
    // versions stay stored.
    const int keyVersion = chat->keys.isEmpty() ? 1 : chat->keys.lastKey() + 1;
    chat->keys.insert(keyVersion, version);

    const ChatRecord saved = *chat;
    const QJsonObject chatJson = SignInCommands(m_server).chatJson(saved);
    for (const int member : saved.members) {
        m_server.deliver(member,
                         {{"command", "chat_update"},
                          {"chat", chatJson},
                          {"group_key", QString::fromLatin1(version.copies.value(member))},
                          {"key_version", keyVersion}});
    }
    for (const int member : qAsConst(removed))
        m_server.deliver(member, {{"command", "chat_update"}, {"chat", chatJson}, {"status", "delete"}});
}

} // namespace TestSupport
