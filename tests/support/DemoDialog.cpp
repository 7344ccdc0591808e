/*
 * Fills a dialog between two users with encrypted texts and adds more to it later. seed() makes a
 * random key, registers a wrapped copy for the first user and puts three texts straight into the
 * message store. Through its last argument it hands out the clear key and version that write()
 * needs afterwards. write() and reflect() go through conversations() instead, and reflect() needs
 * no key because it passes on ciphertext already stored.
 */
#include "DemoDialog.h"

#include "ConversationCommands.h"
#include "PeerCrypto.h"
#include "TestServer.h"

#include <QDateTime>

namespace TestSupport {

bool DemoDialog::seed(TestServer &server, const QString &keeper, const QString &other, Key *made)
{
    Organisation &organisation = server.organisation();
    const UserRecord *first = organisation.userByLogin(keeper);
    const UserRecord *second = organisation.userByLogin(other);
    if (!first || !second || first->publicKey.isEmpty())
        return false;
    const QByteArray key = PeerCrypto::randomBytes(32);
    const QByteArray copy = PeerCrypto::wrapKey(key, first->publicKey);
    // Checked before the key is registered, so a failed wrap leaves neither a dialog key nor texts
    // behind.
    if (copy.isEmpty())
        return false;
    // The version returned here is stored with each text below and must stay paired with this key.
    const int version = organisation.addDialogKey(first->id, second->id, copy, QByteArray(),
                                                  QDateTime::currentDateTimeUtc());
    const struct
    {
        bool fromKeeper;
        const char *text;
    } texts[] = {
        {false, "Привет! Это наш диалог: тексты в нём зашифрованы ключом диалога."},
        {true, "Привет. Ключ диалога пока есть только у меня."},
        {false, "Тогда я войду и нажму «Запросить ключи», а ты — «Отправить ключи»."},
    };
    for (const auto &line : texts) {
        const QByteArray blob = PeerCrypto::encryptBlob(QByteArray(line.text), key);
        const int from = line.fromKeeper ? first->id : second->id;
        const int to = line.fromKeeper ? second->id : first->id;
        server.messages().addDialogMessage(from, to, QStringLiteral("msg"),
                                           QString::fromLatin1(blob.toBase64()), version);
    }
    if (made)
        *made = Key {key, version};
    return true;
}

bool DemoDialog::write(TestServer &server, const Key &key, const QString &from, const QString &to,
                       const QString &text)
{
    const UserRecord *writer = server.organisation().userByLogin(from);
    const UserRecord *reader = server.organisation().userByLogin(to);
    if (!writer || !reader || key.key.isEmpty())
        return false;
    const QByteArray blob = PeerCrypto::encryptBlob(text.toUtf8(), key.key);
    return server.conversations().dialogText(writer->id, reader->id, QString::fromLatin1(blob.toBase64()),
                                             key.version)
        != nullptr;
}

bool DemoDialog::reflect(TestServer &server, const QString &from, const QString &to)
{
    const UserRecord *writer = server.organisation().userByLogin(from);
    const UserRecord *reader = server.organisation().userByLogin(to);
    if (!writer || !reader)
        return false;
    // The first match wins, so picking the newest text relies on the history coming newest first.
    // A text handed back by an earlier call has the writer as its sender and is passed over.
    for (const StoredMessage &message : server.messages().dialogHistory(reader->id, writer->id, 0, 500)) {
        if (message.from == reader->id && message.type == QLatin1String("msg") && !message.text.isEmpty())
            return server.conversations().dialogText(writer->id, reader->id, message.text, message.keyVersion)
                != nullptr;
    }
    return false;
}

} // namespace TestSupport
