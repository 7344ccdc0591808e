#include "TestRunner.h"
#include "TrustedTls.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

namespace {

const QString kCertDir = QStringLiteral(QUORVEL_DEV_CERT_DIR);

// The folders Qt 5.15 reads the system's roots from on Linux, and where it
// lets OpenSSL look them up by their hashed names.
const char *const kSystemFolders[] = {"/etc/ssl/certs/",     "/usr/lib/ssl/certs/", "/usr/share/ssl/",
                                      "/usr/local/ssl/",     "/var/ssl/certs/",     "/usr/local/ssl/certs/",
                                      "/etc/openssl/certs/", "/opt/openssl/certs/", "/etc/ssl/"};

QSet<QByteArray> derSet(const QList<QSslCertificate> &certificates)
{
    QSet<QByteArray> result;
    for (const QSslCertificate &certificate : certificates)
        result.insert(certificate.toDer());
    return result;
}

QSslCertificate firstOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSslCertificate();
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    return certificates.isEmpty() ? QSslCertificate() : certificates.first();
}

// What the client trusted when it read every authority ahead: the system's
// list and the first certificate of each bundled file, set as the list.
QSslConfiguration readAheadConfiguration()
{
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    for (const char *path : {":/certificate/Quorvel_License_Server_1.crt",
                             ":/certificate/Quorvel_License_Server_1qjx.crt", ":/certificate/isrgrootx1.pem"})
        authorities.append(firstOf(QString::fromLatin1(path)));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

// A TLS server on 127.0.0.1 presenting one of the development certificates.
class CertificateServer : public QTcpServer
{
public:
    explicit CertificateServer(const QString &name)
        : m_certificate(firstOf(kCertDir + "/" + name + ".crt"))
    {
        QFile key(kCertDir + "/" + name + ".key");
        if (key.open(QIODevice::ReadOnly))
            m_key = QSslKey(key.readAll(), QSsl::Rsa);
        listen(QHostAddress::LocalHost, 0);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// The errors the handshake with the server met under the configuration;
// empty when the server was accepted.
QList<int> handshakeErrors(const QString &certificate, const QSslConfiguration &configuration)
{
    CertificateServer server(certificate);
    QSslSocket client;
    client.setSslConfiguration(configuration);
    QList<int> errors;
    bool ended = false;
    QObject::connect(&client, &QSslSocket::encrypted, &client, [&ended] { ended = true; });
    QObject::connect(&client, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), &client,
                     [&errors, &ended](const QList<QSslError> &found) {
                         for (const QSslError &error : found)
                             errors.append(error.error());
                         ended = true;
                     });
    QObject::connect(&client, &QAbstractSocket::errorOccurred, &client, [&ended] { ended = true; });
    client.connectToHostEncrypted(QStringLiteral("localhost"), server.serverPort());
    if (!QTest::qWaitFor([&ended] { return ended; }, QuorvelTest::kEventWait))
        errors.append(QSslError::UnspecifiedError);
    std::sort(errors.begin(), errors.end());
    return errors;
}

// The certificate stored under a hashed name in one of the system's folders.
QSet<QByteArray> hashedFolderCertificates()
{
    QSet<QByteArray> result;
    for (const char *folder : kSystemFolders) {
        const QDir directory(QString::fromLatin1(folder));
        const QStringList names = directory.entryList(
            {QStringLiteral("[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f].[0-9]")},
            QDir::Files);
        for (const QString &name : names)
            result += derSet(QSslCertificate::fromPath(directory.filePath(name), QSsl::Pem,
                                                       QSslCertificate::PatternSyntax::FixedString));
    }
    return result;
}

} // namespace

class TestTrustedTls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bundled additions are the first certificate of each bundled file,
    // each once; the configuration holds them and nothing read from the
    // system (its roots are looked up as a peer is verified).
    void bundledCertificatesEachOnce()
    {
        const QList<QSslCertificate> &bundled = TrustedTls::bundledCertificates();
        QSet<QByteArray> expected;
        for (const char *path :
             {":/certificate/Quorvel_License_Server_1.crt", ":/certificate/Quorvel_License_Server_1qjx.crt",
              ":/certificate/isrgrootx1.pem"}) {
            const QSslCertificate first = firstOf(QString::fromLatin1(path));
            QVERIFY2(!first.isNull(), path);
            expected.insert(first.toDer());
        }
        QCOMPARE(derSet(bundled), expected);
        QCOMPARE(bundled.size(), expected.size());

        const QSslConfiguration configuration = TrustedTls::configured();
        QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(derSet(configuration.caCertificates()),
                 derSet(QSslConfiguration::defaultConfiguration().caCertificates()) + expected);
        // Configured again, it holds them once still.
        QCOMPARE(TrustedTls::configured(configuration).caCertificates().size(),
                 configuration.caCertificates().size());
    }

    // The system's hashed folders, where OpenSSL looks a peer's root up,
    // hold exactly the roots Qt lists for the system: trusting them on
    // demand trusts what reading the list ahead trusted.
    void hashedFoldersHoldTheSystemsRoots()
    {
        const QSet<QByteArray> listed = derSet(QSslConfiguration::systemCaCertificates());
        if (listed.isEmpty())
            QSKIP("this machine has no system certificate store");
        QCOMPARE(hashedFolderCertificates(), listed);
    }

    // Every kind of peer meets the same verdict, with the same errors, as
    // under the list read ahead. The impostor's issuer carries a system
    // root's name and key identifier: the real root is looked up for it and
    // its signature check fails, which only a lookup in the system store finds.
    void sameVerdictAsTheListReadAhead_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("trusted") << QStringLiteral("server") << QList<int>();
        QTest::newRow("issued by an unknown authority")
            << QStringLiteral("untrusted")
            << QList<int> {QSslError::UnableToGetLocalIssuerCertificate,
                           QSslError::UnableToVerifyFirstCertificate};
        QTest::newRow("issued for another host")
            << QStringLiteral("otherhost") << QList<int> {QSslError::HostNameMismatch};
        QTest::newRow("expired") << QStringLiteral("expired") << QList<int> {QSslError::CertificateExpired};
        QTest::newRow("issuer named like a system root")
            << QStringLiteral("impostor") << QList<int> {QSslError::CertificateSignatureFailed};
    }

    void sameVerdictAsTheListReadAhead()
    {
        QFETCH(QString, certificate);
        QFETCH(QList<int>, expected);
        if (!QFile::exists(kCertDir + "/" + certificate + ".crt"))
            QSKIP("no such development certificate (the machine has no system store)");
        const QList<int> found = handshakeErrors(certificate, TrustedTls::configured());
        QCOMPARE(found, expected);
        QCOMPARE(found, handshakeErrors(certificate, readAheadConfiguration()));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestTrustedTls)
#include "tst_trusted_tls.moc"
