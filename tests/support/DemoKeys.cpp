#include "DemoKeys.h"

#include "PeerCrypto.h"
#include "TestServer.h"

#include <QDateTime>
#include <QFile>

#include <thread>
#include <vector>

namespace TestSupport {

// The same keys at every start: a client that remembers them sees no change
// when the demo server starts again, and the start does not wait for RSA-4096
// key generation.
PeerCrypto::KeyPair DemoKeys::buildTreePair(const QString &login)
{
    QFile file(QStringLiteral(QUORVEL_DEV_CERT_DIR "/demo-%1.key").arg(login));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return PeerCrypto::keyPairOf(file.readAll());
}

bool DemoKeys::seed(TestServer &server, const QList<QPair<QString, QString>> &accounts)
{
    // A pair the build tree lacks is made here; RSA-4096 takes a while each:
    // all of them at once.
    std::vector<PeerCrypto::KeyPair> pairs(size_t(accounts.size()));
    std::vector<std::thread> makers;
    for (size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = buildTreePair(accounts.at(int(i)).first);
        if (pairs[i].publicPem.isEmpty())
            makers.emplace_back([&pairs, i] { pairs[i] = PeerCrypto::generateKeyPair(); });
    }
    for (std::thread &maker : makers)
        maker.join();

    Organisation &organisation = server.organisation();
    bool all = true;
    for (int i = 0; i < accounts.size(); ++i) {
        const PeerCrypto::KeyPair &pair = pairs[size_t(i)];
        const UserRecord *user = organisation.userByLogin(accounts.at(i).first);
        if (!user || pair.publicPem.isEmpty()) {
            all = false;
            continue;
        }
        const int userId = user->id;
        const QByteArray privateBlob
            = PeerCrypto::encryptBlob(pair.privatePem, PeerCrypto::hash1(accounts.at(i).second.toLocal8Bit()))
                  .toBase64();
        if (!organisation.setUserKeys(userId, pair.publicPem, privateBlob)) {
            all = false;
            continue;
        }
        // The own key: the dialog key of the user with themself, version 0.
        const QByteArray wrapped = PeerCrypto::wrapKey(PeerCrypto::randomBytes(32), pair.publicPem);
        organisation.addDialogKey(userId, userId, wrapped, wrapped, QDateTime::currentDateTimeUtc());
    }
    return all;
}

} // namespace TestSupport
