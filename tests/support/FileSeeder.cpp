/*
 * Fills the file service from a fixture: each entry's text is encrypted under its chat's key,
 * stored as the sender's upload and shared with the chat. The organisation has to hold the users
 * and chats beforehand, since senders and membership are checked against it. The first bad entry
 * ends the run with an error, and files stored before it remain.
 */
#include "FileSeeder.h"

#include "Failure.h"
#include "FileService.h"
#include "Organisation.h"
#include "PeerCrypto.h"

#include <QJsonArray>

namespace TestSupport {

QByteArray FileSeeder::chatKey(const QJsonObject &fixture, int chatId, int version)
{
    for (const QJsonValue &chat : fixture.value("chats").toArray()) {
        // The first chat with this id decides. If it lacks the version, the empty text decodes to
        // an empty array, the same result as for an unknown chat.
        if (chat.toObject().value("id").toInt() == chatId)
            return QByteArray::fromBase64(chat.toObject()
                                              .value("keys")
                                              .toObject()
                                              .value(QString::number(version))
                                              .toString()
                                              .toLatin1());
    }
    return QByteArray();
}

bool FileSeeder::seed(const QJsonObject &fixture, const Organisation &organisation, FileService &files,
                      QString *error)
{
    for (const QJsonValue &value : fixture.value("files").toArray()) {
        const QJsonObject json = value.toObject();
        const int chatId = json.value("chat").toInt();
        const int version = json.value("key_version").toInt();
        const QJsonValue sender = json.value("sender");
        // Text is taken as a login, anything else as a numeric id.
        const UserRecord *user = sender.isString() ? organisation.userByLogin(sender.toString())
                                                   : organisation.userById(sender.toInt());
        const QByteArray key = chatKey(fixture, chatId, version);
        const QString name = json.value("name").toString();
        // The length test also catches a missing key, which comes back empty. Testing before the
        // store call keeps a bad entry from leaving a file behind.
        if (!user || !organisation.isChatMember(chatId, user->id) || key.size() != 32 || name.isEmpty())
            return fail(error,
                        QStringLiteral("stored file %1 needs a member sender and a chat key").arg(name));
        // The version stored with the file has to be the one whose key encrypted it, as readers
        // pick the key by it.
        const QString stored = files.store(
            user->id, name, PeerCrypto::encryptBlob(json.value("content").toString().toUtf8(), key), version);
        if (stored.isEmpty())
            return fail(error, QStringLiteral("stored file %1 could not be written").arg(name));
        // Sharing needs the key that storing returned, so it comes last.
        files.shareWithChat(stored, chatId);
    }
    return true;
}

} // namespace TestSupport
