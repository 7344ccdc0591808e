/*
 * Puts two attachments from one member into a chat, a generated text and an embedded PNG. Both
 * take the same path: encrypted with the chat's first key, stored, shared with the chat, then
 * announced by a message that refers to the stored file. Sender, membership and key are checked
 * before anything is stored, so a call refused there leaves the server as it was.
 */
#include "DemoChatFile.h"

#include "FileSeeder.h"
#include "FileService.h"
#include "PeerCrypto.h"
#include "TestServer.h"

#include <QJsonDocument>

namespace TestSupport {

namespace {

const char kName[] = "Расписание релиза.txt";
const char kPictureName[] = "Вид из офиса.png";
// A small picture (64×40: sky, sun, a green hill), so that the history
// shows a thumbnail.
const char kPicture[]
    = "iVBORw0KGgoAAAANSUhEUgAAAEAAAAAoCAIAAADBrGu+AAAAc0lEQVR42u3WMRWAMAwFwMhBBDOaUIIIlKAEEUwIoEM7FFp67/"
      "05+Tclse5n1wkAAIAmelzH9Ew3gGT7TEO03D7HAAAAADA6oPs78IdL7JkDAAAAAHgNMG9LMl/NidIFpYtrz4nSBa0FAAAAAAAAA"
      "GBkwA1W1AO6AeETFQAAAABJRU5ErkJggg==";

QByteArray content()
{
    QByteArray text("Расписание релиза\n\n");
    for (int day = 1; day <= 30; ++day)
        text += QStringLiteral("День %1: сборка, проверка, заметки команды.\n").arg(day).toUtf8();
    return text;
}

} // namespace

bool DemoChatFile::seed(TestServer &server, const QJsonObject &fixture, int chatId, const QString &sender)
{
    const UserRecord *user = server.organisation().userByLogin(sender);
    const QByteArray key = FileSeeder::chatKey(fixture, chatId, 1);
    // Any key that is not 32 bytes long, an empty one included, counts as missing.
    if (!user || !server.organisation().isChatMember(chatId, user->id) || key.size() != 32)
        return false;
    const auto send = [&server, user, key, chatId](const QString &name, const QByteArray &clear) {
        const QString stored = server.files().store(user->id, name, PeerCrypto::encryptBlob(clear, key), 1);
        if (stored.isEmpty())
            return false;
        server.files().shareWithChat(stored, chatId);
        // "size" is the length of the clear bytes, not of the encrypted blob, and "key" is what
        // store() returned for the file, not key material.
        const QJsonObject meta {{"name", name}, {"size", QString::number(clear.size())}, {"key", stored}};
        server.messages().addRawChatItem(
            chatId, user->id,
            {{"type", "file_sent"},
             {"msg", QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact))},
             {"key_version", 1}});
        return true;
    };
    // If the text file fails, the picture is not tried; if only the picture fails, the text file
    // stays in the chat although the result is false.
    return send(QString::fromUtf8(kName), content())
        && send(QString::fromUtf8(kPictureName), QByteArray::fromBase64(kPicture));
}

} // namespace TestSupport
