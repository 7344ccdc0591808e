// What the signed-in user's secrets leave in the client's memory once the
// session is over: the test signs in over the wire, uses the private key,
// signs out and searches its own memory for any 32 bytes of the private
// key's secret numbers (as DER and as PEM text) or of Hash1.
//
// The account's key pair is made in a process of its own, so that the test
// holds the secrets only in the search's own mapping. Run under the address
// sanitizer, freed blocks stay in its quarantine with their bytes: whatever
// was freed without being wiped is found.

#include "SecretSearch.h"
#include "SignedInClient.h"
#include "TestRunner.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

const QString kPassword = QStringLiteral("erin-pass-6b1f");
constexpr int kErin = 1;
constexpr int kFrank = 2;

QByteArray readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Skips one DER element at *at (within length); false when it does not fit.
bool skipElement(const unsigned char *der, std::size_t length, std::size_t *at, bool enter = false)
{
    if (*at + 2 > length)
        return false;
    std::size_t size = der[*at + 1];
    std::size_t header = 2;
    if (size & 0x80) {
        const std::size_t bytes = size & 0x7f;
        size = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            size = size << 8 | der[*at + 2 + i];
        header += bytes;
    }
    *at += header + (enter ? 0 : size);
    return *at <= length;
}

// Where d starts in an RSAPrivateKey: after the version, n and e, the
// numbers are secret.
std::size_t secretNumbersAt(const unsigned char *der, std::size_t length)
{
    std::size_t at = 0;
    if (!skipElement(der, length, &at, true))
        return length;
    for (int field = 0; field < 3; ++field) {
        if (!skipElement(der, length, &at))
            return length;
    }
    return at;
}

// The first place in the PEM text from which every Base64 character encodes
// DER bytes at derOffset or later (64 characters a line).
std::size_t pemOffsetOf(const unsigned char *pem, std::size_t length, std::size_t derOffset)
{
    const auto *text = reinterpret_cast<const char *>(pem);
    const std::size_t body = std::size_t(std::find(text, text + length, '\n') - text) + 1;
    const std::size_t character = (4 * derOffset + 2) / 3;
    return body + character + character / 64;
}

} // namespace

class TestCryptKeyResidue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secretsLeaveNoCopyAfterSignOut()
    {
        // After sign-in, use of the key and sign-out, freed memory still held
        // the private key's DER whole, twice (OpenSSL's PEM reader frees its
        // copies unwiped), and Hash1 (the hash objects' freed state).
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess maker;
        maker.start(QStringLiteral(QUORVEL_SEALED_KEY_MAKER),
                    {folder.path(), kPassword, QStringLiteral("frank-pass")});
        QVERIFY(maker.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(maker.exitCode(), 0);

        SecretSearch search;
        QVERIFY(search.isValid());
        std::size_t derLength = 0;
        std::size_t pemLength = 0;
        std::size_t hash1Length = 0;
        const unsigned char *der = search.load(folder.filePath("secret.der"), &derLength);
        const unsigned char *pem = search.load(folder.filePath("secret.pem"), &pemLength);
        const unsigned char *hash1 = search.load(folder.filePath("hash1.bin"), &hash1Length);
        QVERIFY(der && pem && hash1);
        for (const char *name : {"secret.der", "secret.pem", "hash1.bin"})
            QVERIFY(QFile::remove(folder.filePath(name)));
        const std::size_t secretAt = secretNumbersAt(der, derLength);
        QVERIFY(secretAt > 256 && secretAt < derLength / 2);
        search.addPieces(der, derLength, secretAt, QStringLiteral("DER"));
        const auto *pemText = reinterpret_cast<const char *>(pem);
        const std::size_t pemBodyEnd
            = std::size_t(std::search(pemText, pemText + pemLength, "-----END", "-----END" + 8) - pemText);
        search.addPieces(pem, pemBodyEnd, pemOffsetOf(pem, pemLength, secretAt), QStringLiteral("PEM"));
        search.addPieces(hash1, hash1Length, 0, QStringLiteral("Hash1"));

        const QJsonObject fixture {
            {"users",
             QJsonArray {
                 QJsonObject {{"id", kErin},
                              {"login", "erin"},
                              {"name", "Erin"},
                              {"password_hash2", QString::fromLatin1(readText(folder.filePath("hash2.txt")))},
                              {"public_key", QString::fromLatin1(readText(folder.filePath("public.pem")))},
                              {"priv_key", QString::fromLatin1(readText(folder.filePath("priv_key.txt")))}},
                 QJsonObject {
                     {"id", kFrank},
                     {"login", "frank"},
                     {"name", "Frank"},
                     {"password", "frank-pass"},
                     {"public_key", QString::fromLatin1(readText(folder.filePath("other-public.pem")))},
                     {"priv_key", QString::fromLatin1(readText(folder.filePath("other-priv_key.txt")))}},
             }}};
        QString error;
        const std::unique_ptr<TestServer> server = TestServer::started(fixture, &error);
        QVERIFY2(server, qPrintable(error));
        SignedInClient erin;
        QVERIFY(erin.signIn(*server, QStringLiteral("erin"), kPassword));

        // The key in use: a new dialog key wrapped for erin herself (her
        // public key derived from the private one) and unwrapped again.
        ZK_User *frank = erin.contacts->findUserById(kFrank);
        QVERIFY(frank);
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { erin.crypt->getGroupKey(frank, done, this); }));
        QVERIFY(!frank->lastGroupKey().isEmpty());
        QCOMPARE(erin.crypt->ownPublicKey(), readText(folder.filePath("public.pem")));

        // While signed in the session holds its key: the search sees it.
        QVERIFY(search.scan().join('\n').contains(QLatin1String("PEM bytes")));

        bool signedOut = false;
        connect(erin.client.get(), &WSClient::logout, this, [&signedOut] { signedOut = true; });
        erin.client->proceedLogout();
        QTRY_VERIFY_WITH_TIMEOUT(signedOut, QuorvelTest::kEventWait);
        QVERIFY(erin.parameters->getPrivateKey().isEmpty());
        QVERIFY(erin.parameters->getPasswordHash1().isEmpty());
        QCOMPARE(ZK_Crypt::decodedKeyCount(), 0);

        qint64 scanned = 0;
        const QStringList found = search.scan(&scanned);
        qInfo("searched %lld MiB for %zu pieces", scanned >> 20, search.pieceCount());
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("%1 copies left, first:\n").arg(found.size()) + found.join('\n')));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCryptKeyResidue)
#include "tst_crypt_key_residue.moc"
