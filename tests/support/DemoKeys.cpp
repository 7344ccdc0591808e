#include "DemoKeys.h"

#include "PeerCrypto.h"
#include "TestServer.h"

#include <future>
#include <vector>

namespace TestSupport {

bool DemoKeys::seed(TestServer &server, const QStringList &accounts)
{
    // RSA-4096 pairs take a while each: made side by side.
    std::vector<std::future<PeerCrypto::KeyPair>> pairs;
    for (int i = 0; i < accounts.size(); ++i)
        pairs.push_back(std::async(std::launch::async, [] { return PeerCrypto::generateKeyPair(); }));
    bool all = true;
    for (int i = 0; i < accounts.size(); ++i) {
        const QString login = accounts.at(i).section(QLatin1Char(':'), 0, 0);
        const QString password = accounts.at(i).section(QLatin1Char(':'), 1);
        const PeerCrypto::KeyPair pair = pairs[size_t(i)].get();
        const UserRecord *user = server.organisation().userByLogin(login);
        const QByteArray privateBlob
            = PeerCrypto::encryptBlob(pair.privatePem, PeerCrypto::hash1(password.toLocal8Bit())).toBase64();
        all = all && user && !pair.publicPem.isEmpty()
            && server.organisation().setUserKeys(user->id, pair.publicPem, privateBlob);
    }
    return all;
}

} // namespace TestSupport
