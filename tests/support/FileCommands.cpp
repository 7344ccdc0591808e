/*
 * Answers file listing, deletion, search and contact requests from the file service's store and
 * the organisation. Replies go only to the asking connection, and what it may see follows from its
 * user id: readable files for the listing, own uploads for deletion, and the files of one
 * conversation for the search. The helpers at the top work out a file's conversation from its
 * chats and readers, and apply the search filter.
 */
#include "FileCommands.h"

#include "Connection.h"
#include "FileService.h"
#include "TestServer.h"

#include <QFileInfo>
#include <QJsonArray>

#include <climits>

namespace TestSupport {

namespace {

// The other party of a one-to-one file: the one reader besides the uploader.
int dialogPartner(const FileService::StoredFile &file)
{
    // Zero stands for no single partner: the file is in a chat, or has no reader or several.
    return file.chats.isEmpty() && file.readers.size() == 1 ? *file.readers.begin() : 0;
}

// Zero means the file is in no chat. A file shared with several chats is reported under the first
// one its container yields.
int chatOf(const FileService::StoredFile &file)
{
    return file.chats.isEmpty() ? 0 : *file.chats.begin();
}

// Takes a number sent as a JSON number or as text: 12 and "12" both give 12. A missing member or
// unreadable text gives the fallback, which callers choose so that the bound excludes nothing.
qint64 number(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok);
    return ok ? parsed : fallback;
}

// A file has to meet each criterion given; one that is missing or empty does not restrict the
// result.
bool passes(const FileService::StoredFile &file, const QJsonObject &filter)
{
    const QString name = filter.value("name").toString();
    if (!name.isEmpty() && !file.name.contains(name, Qt::CaseInsensitive))
        return false;
    QStringList suffixes;
    for (const QJsonValue &type : filter.value("type").toArray()) {
        if (!type.toString().isEmpty())
            suffixes.append(type.toString().toLower());
    }
    // Suffixes are compared in lower case, without the dot and after the last dot only:
    // "Report.PDF" matches the type "pdf", and "a.tar.gz" matches "gz" but not "tar.gz".
    if (!suffixes.isEmpty() && !suffixes.contains(QFileInfo(file.name).suffix().toLower()))
        return false;
    const qint64 time = file.time.toSecsSinceEpoch();
    // Both ends are inclusive and in seconds since the epoch: from 100 to 200 accepts 100 and 200
    // but not 201.
    if (time < number(filter.value("date_from"), LLONG_MIN)
        || time > number(filter.value("date_to"), LLONG_MAX))
        return false;
    // Sizes are those of the stored blob, the same number the replies give as "size".
    return file.blobSize >= number(filter.value("min_size"), 0)
        && file.blobSize <= number(filter.value("max_size"), LLONG_MAX);
}

} // namespace

FileCommands::FileCommands(TestServer &server)
    : m_server(server)
{
}

bool FileCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("listFiles"))
        listFiles(connection);
    else if (command == QLatin1String("deleteFile"))
        deleteFile(connection, json);
    else if (command == QLatin1String("file_storage.file.search"))
        search(connection, json);
    else if (command == QLatin1String("getContact"))
        getContact(connection, json);
    else
        return false;
    return true;
}

void FileCommands::listFiles(Connection &connection)
{
    const int me = connection.userId;
    const FileService &service = m_server.files();
    QJsonArray files;
    for (const FileService::StoredFile &file : service.files()) {
        if (!service.mayRead(me, file))
            continue;
        // "account_id" is the listing's owner, "user_id" the other party: the
        // sender of a received file, the recipient of a sent one, the owner
        // again for a file shared with nobody (a favourite).
        const bool mine = file.uploaderId == me;
        const int chatId = chatOf(file);
        // When user 1 sends a file to user 2, the row of user 1 has "my" 1 and "user_id" 2, and
        // the row of user 2 has "my" 0 and "user_id" 1. In a chat "user_id" stays the uploader for
        // everyone.
        int userId = file.uploaderId;
        if (mine && chatId == 0 && dialogPartner(file) != 0)
            userId = dialogPartner(file);
        files.append(QJsonObject {{"file_id", file.id},
                                  {"name", file.name},
                                  {"size", file.blobSize},
                                  {"my", mine ? 1 : 0},
                                  {"account_id", me},
                                  {"user_id", userId},
                                  {"chat_id", chatId},
                                  {"time", file.time.toSecsSinceEpoch()},
                                  {"key_version", file.keyVersion},
                                  {"file_key", file.key}});
    }
    m_server.send(connection, {{"command", "listFiles"}, {"files", files}});
}

void FileCommands::deleteFile(Connection &connection, const QJsonObject &json)
{
    const int fileId = json.value("file_id").toInt();
    const FileService::StoredFile *file = m_server.files().fileById(fileId);
    // An unknown file and somebody else's file get the same error, so the reply does not tell
    // which it was.
    const bool allowed = file && file->uploaderId == connection.userId;
    // The reply below uses only allowed and fileId, so the record is not read after its removal.
    if (allowed)
        m_server.files().remove(file->key);
    m_server.send(connection,
                  {{"command", "deleteFile"}, {"status", allowed ? "ok" : "error"}, {"file_id", fileId}});
}

void FileCommands::search(Connection &connection, const QJsonObject &json)
{
    const int me = connection.userId;
    // The presence of "chat_id" decides the kind of search, even if "contact_id" is sent too, and
    // the reply names the conversation by the same member.
    const bool isChat = json.contains("chat_id");
    const int id = isChat ? json.value("chat_id").toInt() : json.value("contact_id").toInt();
    QJsonObject reply {{"command", "file_storage.file.search"}, {isChat ? "chat_id" : "contact_id", id}};
    // A chat has to have the requester as a member, while a contact only has to exist: the loop
    // below picks only files that passed between the two. A refusal carries "error_code" and no
    // "payload".
    if (isChat ? !m_server.organisation().isChatMember(id, me) : !m_server.organisation().userById(id)) {
        reply.insert("error_code", isChat ? 10311 : 120002);
        m_server.send(connection, reply);
        return;
    }
    const QJsonObject filter = json.value("filter").toObject();
    QJsonArray payload;
    for (const FileService::StoredFile &file : m_server.files().files()) {
        // A dialog's file is in no chat and has one party as uploader and the other as reader, in
        // either direction. For users 1 and 2, a file from 1 read by 2 matches whichever of them
        // searches.
        const bool inConversation = isChat ? file.chats.contains(id)
                                           : file.chats.isEmpty()
                && ((file.uploaderId == me && file.readers.contains(id))
                    || (file.uploaderId == id && file.readers.contains(me)));
        if (!inConversation || !passes(file, filter))
            continue;
        payload.append(QJsonObject {{"id", file.id},
                                    {"name", file.name},
                                    {"key_version", file.keyVersion},
                                    {"sender_id", file.uploaderId},
                                    {"size", file.blobSize},
                                    {"url_key", file.key}});
    }
    // When nothing matches, the payload is an empty array, which sets this case apart from a
    // refusal.
    reply.insert("payload", payload);
    m_server.send(connection, reply);
}

void FileCommands::getContact(Connection &connection, const QJsonObject &json)
{
    const UserRecord *user = m_server.organisation().userById(json.value("contact_id").toInt());
    // An unknown id gets no reply at all, unlike a refused search or deletion.
    if (!user)
        return;
    // The public key is looked up for this requester, so the answer can depend on who asks.
    m_server.send(connection,
                  {{"command", "contact_update"},
                   {"contact",
                    QJsonObject {{"id", user->id},
                                 {"name", user->name},
                                 {"login", user->login},
                                 {"status", m_server.isOnline(user->id) ? "online" : "offline"},
                                 {"pub_key",
                                  QString::fromUtf8(
                                      m_server.organisation().publicKeyFor(*user, connection.userId))}}}});
}

} // namespace TestSupport
