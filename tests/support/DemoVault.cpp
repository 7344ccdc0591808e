/*
 * Gives one user a key pair and an own key, then stores a small notes vault of two linked folders.
 * The steps build on each other: the own key is wrapped with the public key registered just
 * before, and both vault records are made with the own key. A failure before or at the
 * registration returns false with no own key and no records stored.
 */
#include "DemoVault.h"

#include "DemoKeys.h"
#include "PeerCrypto.h"
#include "TestServer.h"
#include "VaultCrypto.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace TestSupport {

bool DemoVault::seed(TestServer &server, const QString &login, const QString &password)
{
    Organisation &organisation = server.organisation();
    const UserRecord *user = organisation.userByLogin(login);
    if (!user)
        return false;
    const int userId = user->id;
    // An empty public key means DemoKeys has no pair for this login, so a new one is generated.
    // The same test before registering covers a failed generation.
    PeerCrypto::KeyPair pair = DemoKeys::buildTreePair(login);
    if (pair.publicPem.isEmpty())
        pair = PeerCrypto::generateKeyPair();
    // The private key leaves this function only encrypted under a hash of the password, so the
    // password given here is the one needed to open it.
    const QByteArray privateBlob
        = PeerCrypto::encryptBlob(pair.privatePem, PeerCrypto::hash1(password.toLocal8Bit())).toBase64();
    if (pair.publicPem.isEmpty() || !organisation.setUserKeys(userId, pair.publicPem, privateBlob))
        return false;

    // The own key: the dialog key of the user with themself, version 0.
    const QByteArray ownKey = PeerCrypto::randomBytes(32);
    // Both parties of this dialog are the same user, so one wrapped copy serves as the copy of
    // each side.
    const QByteArray wrapped = PeerCrypto::wrapKey(ownKey, pair.publicPem);
    organisation.addDialogKey(userId, userId, wrapped, wrapped, QDateTime::currentDateTimeUtc());

    // The root's record key is derived from the own key and can be computed again from it. The
    // folder's key is random, so it can be found only through the root entry that carries it.
    const QString rootKey = VaultCrypto::recordKey(QStringLiteral("root"), ownKey);
    const QString folderKey = QString::fromLatin1(PeerCrypto::randomBytes(48).toBase64());
    const QJsonArray root {
        QJsonObject {{"type", "folder"}, {"name", "Работа"}, {"key", folderKey}},
        QJsonObject {
            {"type", "note"}, {"name", "Список дел"}, {"content", "Купить молоко\nПозвонить Борису"}},
    };
    // The folderUp entry holds the root's key and so links back to the parent, as the root's
    // folder entry links down here.
    const QJsonArray folder {
        QJsonObject {{"type", "folderUp"}, {"name", "Мои записи"}, {"key", rootKey}},
        QJsonObject {{"type", "account"},
                     {"name", "Почта"},
                     {"login", login},
                     {"password", "demo-mail-password"},
                     {"email", QStringLiteral("%1@demo.invalid").arg(login)},
                     {"uri", "https://mail.demo.invalid"},
                     {"comment", ""}},
        QJsonObject {{"type", "contact"},
                     {"nameNode", "Бухгалтерия"},
                     {"name", "Ольга"},
                     {"surname", "Иванова"},
                     {"company", "Демо"},
                     {"number", "+7 900 000-00-00"},
                     {"email", "olga@demo.invalid"},
                     {"address", ""},
                     {"comment", ""}},
    };
    // Each record is filed under the same key that the other folder's link names; if the two
    // differed, the link would lead nowhere.
    server.notes().storeRecords(userId,
                                {{rootKey, VaultCrypto::folderValue(root, ownKey)},
                                 {folderKey, VaultCrypto::folderValue(folder, ownKey)}});
    return true;
}

} // namespace TestSupport
