#include "Parameters.h"
#include "PrivateKeyCodec.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

// RSA-OAEP (SHA-1) unwrapping written straight against OpenSSL, sharing
// nothing with the crypto service: what a peer's client does.
QByteArray unwrapWithOpenSsl(const QByteArray &wrapped, const QByteArray &privatePem)
{
    BIO *bio = BIO_new_mem_buf(privatePem.constData(), privatePem.size());
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX *ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    QByteArray out(512, '\0');
    size_t length = static_cast<size_t>(out.size());
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1
        && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1
        && EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) == 1
        && EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &length,
                            reinterpret_cast<const unsigned char *>(wrapped.constData()),
                            static_cast<size_t>(wrapped.size()))
            == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? out.left(static_cast<int>(length)) : QByteArray();
}

QByteArray testData(const char *name)
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

QByteArray bytesFrom(int first, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>(first + i));
    return bytes;
}

} // namespace

// The key files under data/ are test-only pairs made with the openssl
// command line; the wrapped key there was made by it too.
class TestCryptRsa : public QObject
{
    Q_OBJECT

private:
    QByteArray m_privateA;
    QByteArray m_publicA1;
    QByteArray m_publicASpki;
    QByteArray m_privateB;
    QByteArray m_publicB1;

private Q_SLOTS:
    void initTestCase()
    {
        m_privateA = testData("test-only-rsa4096-a.key.pem");
        m_publicA1 = testData("test-only-rsa4096-a.pub-pkcs1.pem");
        m_publicASpki = testData("test-only-rsa4096-a.pub-spki.pem");
        m_privateB = testData("test-only-rsa4096-b.key-pkcs8.pem");
        m_publicB1 = testData("test-only-rsa4096-b.pub-pkcs1.pem");
    }

    void wrapRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("publicKey");
        QTest::addColumn<QByteArray>("privateKey");
        QTest::newRow("pkcs1 public, pkcs1 private") << m_publicA1 << m_privateA;
        QTest::newRow("spki public, pkcs1 private") << m_publicASpki << m_privateA;
        QTest::newRow("pkcs1 public, pkcs8 private") << m_publicB1 << m_privateB;
    }
    void wrapRoundTrip()
    {
        QFETCH(QByteArray, publicKey);
        QFETCH(QByteArray, privateKey);
        const QByteArray key = ZK_Crypt::genKey(32, true);
        const QByteArray wrapped = ZK_Crypt::RSA_Encrypt(key, publicKey);
        QCOMPARE(wrapped.size(), 512);
        QCOMPARE(wrapped.toBase64().size(), 684);
        QCOMPARE(ZK_Crypt::RSA_Decrypt(wrapped, privateKey), key);
        // Wrapped again with the key already decoded: still what OpenSSL
        // alone opens.
        const QByteArray again = ZK_Crypt::RSA_Encrypt(key, publicKey);
        QCOMPARE(unwrapWithOpenSsl(wrapped, privateKey), key);
        QCOMPARE(unwrapWithOpenSsl(again, privateKey), key);
    }

    // Interoperability: OAEP with SHA-1 exactly as the openssl tool makes it.
    void opensThirdPartyOaep()
    {
        const QByteArray wrapped = QByteArray::fromBase64(testData("test-only-oaep-sha1-to-a.b64"));
        QCOMPARE(ZK_Crypt::RSA_Decrypt(wrapped, m_privateA), bytesFrom(100, 32));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("wrappedSize");
        QTest::newRow("470 bytes fit") << 470 << 512;
        QTest::newRow("471 bytes do not") << 471 << 0;
        QTest::newRow("empty") << 0 << 512;
    }
    void sizeLimit()
    {
        QFETCH(int, length);
        QFETCH(int, wrappedSize);
        const QByteArray data(length, 'x');
        const QByteArray wrapped = ZK_Crypt::RSA_Encrypt(data, m_publicA1);
        QCOMPARE(wrapped.size(), wrappedSize);
        if (wrappedSize)
            QCOMPARE(ZK_Crypt::RSA_Decrypt(wrapped, m_privateA), data);
    }

    void unreadableOrWrongKeys_data()
    {
        QTest::addColumn<QByteArray>("publicKey");
        QTest::addColumn<QByteArray>("privateKey");
        QTest::newRow("empty public key") << QByteArray() << m_privateA;
        QTest::newRow("damaged public key") << QByteArray(m_publicA1).replace("MII", "mii") << m_privateA;
        QTest::newRow("not a key") << QByteArray(
            "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")
                                   << m_privateA;
        QTest::newRow("other pair's private key") << m_publicA1 << m_privateB;
        QTest::newRow("public key as private") << m_publicA1 << m_publicA1;
        QTest::newRow("empty private key") << m_publicA1 << QByteArray();
    }
    void unreadableOrWrongKeys()
    {
        QFETCH(QByteArray, publicKey);
        QFETCH(QByteArray, privateKey);
        const QByteArray wrapped = ZK_Crypt::RSA_Encrypt(bytesFrom(1, 32), publicKey);
        QCOMPARE(ZK_Crypt::RSA_Decrypt(wrapped, privateKey), QByteArray());
    }

    void decryptPrivateKey_data()
    {
        const QByteArray hash1 = ZK_Crypt::Hash1("correct horse");
        const QByteArray stored
            = ZK_Crypt::encrypt(m_privateA, hash1, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64();
        QTest::addColumn<QByteArray>("sessionHash1");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("nullOut");
        QTest::addColumn<QByteArray>("outBefore");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("outAfter");
        QTest::newRow("opens") << hash1 << stored << false << QByteArray() << true << m_privateA;
        QTest::newRow("wrong password")
            << ZK_Crypt::Hash1("wrong") << stored << false << QByteArray() << false << QByteArray();
        QTest::newRow("no session hash")
            << QByteArray() << stored << false << QByteArray() << false << QByteArray();
        QTest::newRow("out not empty")
            << hash1 << stored << false << QByteArray("kept") << false << QByteArray("kept");
        QTest::newRow("null out") << hash1 << stored << true << QByteArray() << false << QByteArray();
    }
    void decryptPrivateKey()
    {
        QFETCH(QByteArray, sessionHash1);
        QFETCH(QByteArray, stored);
        QFETCH(bool, nullOut);
        QFETCH(QByteArray, outBefore);
        QFETCH(bool, ok);
        QFETCH(QByteArray, outAfter);
        QuorvelSettings::Parameters parameters {QString()};
        parameters.setPasswordHash1(sessionHash1);
        ZK_Crypt crypt(&parameters);
        QByteArray out = outBefore;
        QCOMPARE(crypt.decryptPrivateKey(stored, nullOut ? nullptr : &out), ok);
        QCOMPARE(out, outAfter);
    }

    // The private key is read and written by our own code (OpenSSL's PEM
    // reader and writer leave copies of it in freed memory): the same key,
    // and the same text OpenSSL writes for it.
    void privateKeyCodecAgreesWithOpenSsl_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::newRow("pkcs1") << m_privateA;
        QTest::newRow("pkcs8") << m_privateB;
    }
    void privateKeyCodecAgreesWithOpenSsl()
    {
        QFETCH(QByteArray, pem);
        const QuorvelCrypto::PKey ours = QuorvelCrypto::readRsaPrivateKey(pem);
        QVERIFY(ours);
        BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
        const QuorvelCrypto::PKey theirs(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
        BIO_free(bio);
        QVERIFY(theirs);
        QCOMPARE(EVP_PKEY_eq(ours.get(), theirs.get()), 1);
        QCOMPARE(EVP_PKEY_get_bits(ours.get()), 4096);

        OSSL_ENCODER_CTX *encoder
            = OSSL_ENCODER_CTX_new_for_pkey(theirs.get(), EVP_PKEY_KEYPAIR, "PEM", "type-specific", nullptr);
        unsigned char *data = nullptr;
        size_t length = 0;
        QVERIFY(encoder && OSSL_ENCODER_to_data(encoder, &data, &length) == 1);
        const QByteArray expected(reinterpret_cast<const char *>(data), static_cast<int>(length));
        OPENSSL_free(data);
        OSSL_ENCODER_CTX_free(encoder);
        QCOMPARE(QuorvelCrypto::writeRsaPrivateKey(ours.get()), expected);
    }

    void privateKeyCodecRefuses_data()
    {
        QTest::addColumn<QByteArray>("pem");
        const int body = m_privateA.indexOf('\n') + 1;
        QTest::newRow("cut short") << m_privateA.left(m_privateA.size() / 2)
                + "\n-----END RSA PRIVATE KEY-----\n";
        QTest::newRow("not Base64") << QByteArray(m_privateA).insert(body + 10, '*');
        QTest::newRow("encrypted") << QByteArray(m_privateA).insert(body, "Proc-Type: 4,ENCRYPTED\n\n");
        QTest::newRow("pkcs1 under the pkcs8 marker")
            << QByteArray(m_privateA).replace("RSA PRIVATE KEY", "PRIVATE KEY");
        QTest::newRow("public key") << m_publicA1;
        QTest::newRow("no end") << m_privateA.left(m_privateA.indexOf("-----END"));
    }
    void privateKeyCodecRefuses()
    {
        QFETCH(QByteArray, pem);
        QVERIFY(!QuorvelCrypto::readRsaPrivateKey(pem));
    }

    void decodeGroupKey_data()
    {
        const QByteArray key = bytesFrom(7, 32);
        QTest::addColumn<QByteArray>("sessionPrivateKey");
        QTest::addColumn<QByteArray>("wrapped");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray forA = ZK_Crypt::RSA_Encrypt(key, m_publicA1).toBase64();
        const QByteArray forB = ZK_Crypt::RSA_Encrypt(key, m_publicB1).toBase64();
        QTest::newRow("pkcs1 session key") << m_privateA << forA << key;
        QTest::newRow("pkcs8 session key") << m_privateB << forB << key;
        QTest::newRow("wrapped for someone else") << m_privateA << forB << QByteArray();
        QTest::newRow("before sign-in") << QByteArray() << forA << QByteArray();
        QTest::newRow("session key without private marker") << m_publicA1 << forA << QByteArray();
        QTest::newRow("not base64 of a wrapped key")
            << m_privateA << QByteArray("not wrapped") << QByteArray();
    }
    void decodeGroupKey()
    {
        QFETCH(QByteArray, sessionPrivateKey);
        QFETCH(QByteArray, wrapped);
        QFETCH(QByteArray, expected);
        QuorvelSettings::Parameters parameters {QString()};
        parameters.setPrivateKey(sessionPrivateKey);
        ZK_Crypt crypt(&parameters);
        QCOMPARE(crypt.decodeGroupKey(wrapped), expected);
    }

    // A changed session key is used at once: decoded keys are found by their
    // whole text, never by the service that asked.
    void sessionKeyFollowsItsText()
    {
        const QByteArray key = bytesFrom(9, 32);
        const QByteArray forA = ZK_Crypt::RSA_Encrypt(key, m_publicA1).toBase64();
        const QByteArray forB = ZK_Crypt::RSA_Encrypt(key, m_publicB1).toBase64();
        QuorvelSettings::Parameters parameters {QString()};
        ZK_Crypt crypt(&parameters);
        parameters.setPrivateKey(m_privateA);
        QCOMPARE(crypt.decodeGroupKey(forA), key);
        QVERIFY(crypt.isOwnPublicKey(m_publicA1));
        parameters.setPrivateKey(m_privateB);
        QCOMPARE(crypt.decodeGroupKey(forA), QByteArray());
        QCOMPARE(crypt.decodeGroupKey(forB), key);
        QVERIFY(!crypt.isOwnPublicKey(m_publicA1));
        QVERIFY(crypt.isOwnPublicKey(m_publicB1));
        QCOMPARE(crypt.ownPublicKey(), m_publicB1);
    }

    // Public keys of many peers: only a bounded number stays decoded, and a
    // key that dropped out still wraps.
    void decodedKeysAreBounded()
    {
        ZK_Crypt::forgetDecodedKeys();
        const QByteArray key = bytesFrom(3, 32);
        constexpr int kTexts = 80;
        for (int i = 0; i < kTexts; ++i) {
            // The same key in another text (trailing lines) is held apart.
            const QByteArray wrapped = ZK_Crypt::RSA_Encrypt(key, m_publicA1 + QByteArray(i, '\n'));
            QCOMPARE(ZK_Crypt::RSA_Decrypt(wrapped, m_privateA), key);
        }
        QVERIFY(ZK_Crypt::decodedKeyCount() > 1);
        QVERIFY(ZK_Crypt::decodedKeyCount() <= 64);
        QCOMPARE(ZK_Crypt::RSA_Decrypt(ZK_Crypt::RSA_Encrypt(key, m_publicA1), m_privateA), key);
        ZK_Crypt::forgetDecodedKeys();
    }

    void decodedKeysAreWiped_data()
    {
        QTest::addColumn<bool>("destroyService");
        QTest::newRow("keys forgotten") << false;
        QTest::newRow("service destroyed") << true;
    }
    void decodedKeysAreWiped()
    {
        QFETCH(bool, destroyService);
        ZK_Crypt::forgetDecodedKeys();
        QuorvelSettings::Parameters parameters {QString()};
        parameters.setPrivateKey(m_privateA);
        auto crypt = std::make_unique<ZK_Crypt>(&parameters);
        const QByteArray key = bytesFrom(11, 32);
        QCOMPARE(crypt->decodeGroupKey(ZK_Crypt::RSA_Encrypt(key, m_publicA1).toBase64()), key);
        // The peer's public key and the session's private key.
        QCOMPARE(ZK_Crypt::decodedKeyCount(), 2);
        if (destroyService)
            crypt.reset();
        else
            ZK_Crypt::forgetDecodedKeys();
        QCOMPARE(ZK_Crypt::decodedKeyCount(), 0);
    }

    // Wrapping on workers while the keys are forgotten on this thread: a
    // key in use stays valid until its wrap is done.
    void wrapOnWorkersWhileKeysAreForgotten()
    {
        const QByteArray key = bytesFrom(20, 32);
        QVector<QByteArray> texts;
        for (int i = 0; i < 24; ++i)
            texts.append((i % 2 ? m_publicA1 : m_publicASpki) + QByteArray(i % 5, '\n'));
        QAtomicInt done;
        const std::function<QByteArray(const QByteArray &)> wrap = [&key, &done](const QByteArray &text) {
            const QByteArray wrapped = ZK_Crypt::RSA_Encrypt(key, text);
            done.fetchAndAddOrdered(1);
            return wrapped;
        };
        QFuture<QByteArray> wraps = QtConcurrent::mapped(texts, wrap);
        while (!wraps.isFinished())
            ZK_Crypt::forgetDecodedKeys();
        QCOMPARE(done.loadAcquire(), texts.size());
        for (const QByteArray &wrapped : wraps.results())
            QCOMPARE(ZK_Crypt::RSA_Decrypt(wrapped, m_privateA), key);
    }

    // The user's pair: made off the GUI thread, even while the global pool
    // is fully taken (a 2-core machine making call pairs), and sent as a
    // PKCS#1 public key plus the private key sealed under hash 1.
    void generateKeysOffTheGuiThread()
    {
        const QByteArray hash1 = ZK_Crypt::Hash1("new account");
        QuorvelSettings::Parameters parameters {QString()};
        parameters.setPasswordHash1(hash1);
        ZK_Crypt crypt(&parameters);
        QSignalSpy saved(&crypt, &ZK_Crypt::sgSaveUserKeys);
        QSignalSpy failed(&crypt, &ZK_Crypt::sgUserKeysFailed);

        QThreadPool *global = QThreadPool::globalInstance();
        const int threads = global->maxThreadCount();
        global->setMaxThreadCount(1);
        QSemaphore release;
        auto blocker = QtConcurrent::run(global, [&release] { release.acquire(); });

        crypt.generateKeys();
        QCOMPARE(saved.count(), 0);
        const bool arrived = saved.wait(60000);
        release.release();
        blocker.waitForFinished();
        global->setMaxThreadCount(threads);
        QVERIFY(arrived);
        QCOMPARE(failed.count(), 0);

        const QByteArray publicPem = saved.at(0).at(0).toByteArray();
        const QByteArray sealed = saved.at(0).at(1).toByteArray();
        QVERIFY(publicPem.startsWith("-----BEGIN RSA PUBLIC KEY-----\n"));
        const QByteArray privatePem = ZK_Crypt::decrypt(sealed, hash1);
        QVERIFY(privatePem.startsWith("-----BEGIN RSA PRIVATE KEY-----\n"));

        // The pair belongs together, and the session can open the stored copy.
        const QByteArray key = ZK_Crypt::genKey(32, true);
        QCOMPARE(ZK_Crypt::RSA_Decrypt(ZK_Crypt::RSA_Encrypt(key, publicPem), privatePem), key);
        QByteArray opened;
        QVERIFY(crypt.decryptPrivateKey(sealed.toBase64(), &opened));
        QCOMPARE(opened, privatePem);
    }

    // Guards the account's key: without hash 1 nothing may reach the server.
    void generateKeysWithoutSessionSendsNothing()
    {
        QuorvelSettings::Parameters parameters {QString()};
        ZK_Crypt crypt(&parameters);
        QSignalSpy saved(&crypt, &ZK_Crypt::sgSaveUserKeys);
        QSignalSpy failed(&crypt, &ZK_Crypt::sgUserKeysFailed);
        crypt.generateKeys();
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(saved.count(), 0);
    }

    void generateRsaKeysOnWorkers()
    {
        auto pair = QtConcurrent::run([] { return ZK_Crypt::generateRsaKeys(); });
        const auto [publicPem, privatePem] = pair.result();
        QVERIFY(publicPem.startsWith("-----BEGIN RSA PUBLIC KEY-----\n"));
        QVERIFY(privatePem.startsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
        const QByteArray key = bytesFrom(40, 32);
        QCOMPARE(ZK_Crypt::RSA_Decrypt(ZK_Crypt::RSA_Encrypt(key, publicPem), privatePem), key);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCryptRsa)
#include "tst_crypt_rsa.moc"
