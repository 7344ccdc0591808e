/*
 * Turns the "messages" array of a fixture into stored group-chat messages: for each entry it looks
 * up the sender, encrypts the text under the chat key of the given version and appends the result
 * to the store. The organisation must be loaded first, because senders and memberships are checked
 * against it.
 */
#include "MessageSeeder.h"

#include "FileSeeder.h"
#include "MessageStore.h"
#include "Organisation.h"
#include "PeerCrypto.h"

#include <QJsonArray>

namespace TestSupport {

bool MessageSeeder::seed(const QJsonObject &fixture, const Organisation &organisation, MessageStore &messages,
                         QString *error)
{
    for (const QJsonValue &value : fixture.value("messages").toArray()) {
        const QJsonObject json = value.toObject();
        const int chatId = json.value("chat").toInt();
        const int version = json.value("key_version").toInt();
        const QJsonValue sender = json.value("sender");
        const UserRecord *user = sender.isString() ? organisation.userByLogin(sender.toString())
                                                   : organisation.userById(sender.toInt());
        const QByteArray key = FileSeeder::chatKey(fixture, chatId, version);
        const QString text = json.value("text").toString();
        // The first bad entry ends the seeding; messages added before it stay in the store.
        if (!user || !organisation.isChatMember(chatId, user->id) || key.size() != 32 || text.isEmpty()) {
            if (error)
                *error = QStringLiteral("chat message \"%1\" needs a member sender and a chat key").arg(text);
            return false;
        }
        const QByteArray sealed = PeerCrypto::encryptBlob(text.toUtf8(), key).toBase64();
        messages.addChatMessage(chatId, user->id, QString::fromLatin1(sealed), version);
    }
    return true;
}

} // namespace TestSupport
