/*
 * Turns an uploaded file into a message of a dialog or chat. Both paths run in the same order:
 * check the conversation, check the upload, look for an earlier announcement, share the file,
 * store the message, remember its id and deliver the event. The remembered ids link a conversation
 * and file key to one message, which is what keeps a repeated announcement from making a second.
 */
#include "FileMessageCommands.h"

#include "AddressBookCommands.h"
#include "Connection.h"
#include "FileService.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

#include <QJsonDocument>

namespace TestSupport {

FileMessageCommands::FileMessageCommands(TestServer &server)
    : m_server(server)
{
}

bool FileMessageCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("dialogFileSend"))
        dialogFile(connection, json);
    else if (command == QLatin1String("chatFileSend"))
        chatFile(connection, json);
    else
        return false;
    return true;
}

FileMessageCommands::Announced FileMessageCommands::announced(const Connection &connection,
                                                              const QJsonObject &json) const
{
    const QJsonObject info = json.value("info").toObject();
    const QJsonValue value = info.value("key");
    // The key may come as text or as a number; 42 becomes "42", the form the file service is asked
    // with.
    const QString key = value.isString() ? value.toString() : QString::number(value.toInt());
    const FileService::StoredFile *file = m_server.files().file(key);
    if (!file || file->uploaderId != connection.userId) {
        qCWarning(lcTestServer) << "user" << connection.userId << "announced no upload of theirs:" << key;
        return {};
    }
    const int keyVersion = wireInt(json.value("key_version"));
    // This runs before the check for an earlier announcement, so a repeated one records its key
    // version as well.
    m_server.files().setKeyVersion(key, keyVersion);
    // Only these three members enter the message text, whatever else "info" holds. Name and size
    // are taken as announced, not from the stored file.
    const QJsonObject meta {{"name", info.value("name")}, {"size", info.value("size")}, {"key", key}};
    return {key, QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)), keyVersion};
}

bool FileMessageCommands::announcedBefore(const QString &conversation, const QString &key, int senderId,
                                          const char *eventCommand)
{
    const auto known = m_messageOfFile.constFind(conversation + QLatin1Char('/') + key);
    if (known == m_messageOfFile.constEnd())
        return false;
    // The index keeps its entry when a message is removed, so the lookup can come back empty. The
    // result is still true then, and a file whose message was removed is not posted again by a
    // repeat.
    const StoredMessage *message = m_server.messages().message(*known);
    qCInfo(lcTestServer) << "file" << key << "announced again in" << conversation << "by user" << senderId
                         << "- message" << *known << (message ? "sent again to the sender" : "is gone");
    if (message) {
        QJsonObject event = MessageStore::item(*message, senderId);
        event.insert("command", eventCommand);
        m_server.deliver(senderId, event);
    }
    return true;
}

void FileMessageCommands::dialogFile(Connection &connection, const QJsonObject &json)
{
    const int to = wireInt(json.value("to"));
    if (!m_server.organisation().userById(to)) {
        qCWarning(lcTestServer) << "a file to unknown user" << to;
        return;
    }
    const Announced file = announced(connection, json);
    if (file.key.isEmpty())
        return;
    // The smaller id comes first, so a file between users 7 and 3 falls under "dialog:3:7"
    // whichever of them sends it.
    const QString dialog
        = QStringLiteral("dialog:%1:%2").arg(qMin(to, connection.userId)).arg(qMax(to, connection.userId));
    // This has to come before sharing and storing, or a repeat would add a second message.
    if (announcedBefore(dialog, file.key, connection.userId, "dialog_file_sent"))
        return;
    // A file sent to oneself needs no sharing, since the only party is its uploader.
    if (to != connection.userId)
        m_server.files().shareWithUser(file.key, to);
    const StoredMessage message = m_server.messages().addDialogMessage(
        connection.userId, to, QStringLiteral("file_sent"), file.text, file.keyVersion);
    // Remembered only once the message exists, because the entry needs its id.
    m_messageOfFile.insert(dialog + QLatin1Char('/') + file.key, message.id);
    AddressBookCommands::introduce(m_server, to, connection.userId);
    for (const int userId : {message.from, message.to}) {
        QJsonObject event = MessageStore::item(message, userId);
        event.insert("command", "dialog_file_sent");
        m_server.deliver(userId, event);
        // In a dialog with oneself the second pass would deliver the same event again.
        if (message.from == message.to)
            break;
    }
}

void FileMessageCommands::chatFile(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    const ChatRecord *chat = m_server.organisation().chat(chatId);
    // The chat is tested before its members are read, and an unknown chat is refused like one the
    // sender is not in.
    if (!chat || !chat->members.contains(connection.userId)) {
        qCWarning(lcTestServer) << "user" << connection.userId << "sent a file to chat" << chatId
                                << "without being a member";
        return;
    }
    const Announced file = announced(connection, json);
    if (file.key.isEmpty())
        return;
    // The prefix keeps chat ids apart from the user ids of dialogs in the shared index.
    const QString conversation = QStringLiteral("chat:%1").arg(chatId);
    if (announcedBefore(conversation, file.key, connection.userId, "chat_file_sent"))
        return;
    m_server.files().shareWithChat(file.key, chatId);
    const StoredMessage message = m_server.messages().addRawChatItem(
        chatId, connection.userId,
        {{"type", "file_sent"}, {"msg", file.text}, {"key_version", file.keyVersion}});
    m_messageOfFile.insert(conversation + QLatin1Char('/') + file.key, message.id);
    // The sender is a member too and gets the event as confirmation; item is built anew for each
    // reader.
    for (const int member : chat->members) {
        QJsonObject event = MessageStore::item(message, member);
        event.insert("command", "chat_file_sent");
        m_server.deliver(member, event);
    }
}

} // namespace TestSupport
