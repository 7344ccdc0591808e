#include "TestRunner.h"
#include "TrustedTls.h"

#include <QFile>
#include <QSet>
#include <QSslConfiguration>
#include <QtTest>

#include <future>

namespace {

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

} // namespace

class TestTrustedTls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the client does: the reading starts before the first user asks.
        TrustedTls::preload();
    }

    // The trusted list holds exactly the system's roots and the bundled
    // certificates, each authority once (the system keeps most of them twice).
    void sameAuthoritiesEachOnce()
    {
        const QList<QSslCertificate> &trusted = TrustedTls::certificates();
        const QSet<QByteArray> trustedSet = derSet(trusted);
        QCOMPARE(trustedSet.size(), trusted.size());

        QSet<QByteArray> expected = derSet(QSslConfiguration::systemCaCertificates());
        QVERIFY(!expected.isEmpty());
        for (const char *path :
             {":/certificate/Quorvel_License_Server_1.crt", ":/certificate/Quorvel_License_Server_1qjx.crt",
              ":/certificate/isrgrootx1.pem"}) {
            const QSslCertificate bundled = firstOf(QString::fromLatin1(path));
            QVERIFY2(!bundled.isNull(), path);
            expected.insert(bundled.toDer());
        }
        QCOMPARE(trustedSet, expected);

        const QList<QSslCertificate> &system = TrustedTls::systemCertificates();
        QCOMPARE(derSet(system).size(), system.size());
        QCOMPARE(derSet(system), derSet(QSslConfiguration::systemCaCertificates()));
    }

    // Every connection, on any thread, gets the one list read at start-up.
    void oneListForEveryUser()
    {
        const QList<QSslCertificate> *here = &TrustedTls::certificates();
        const QList<QSslCertificate> *there
            = std::async(std::launch::async, [] { return &TrustedTls::certificates(); }).get();
        QCOMPARE(there, here);
        QCOMPARE(TrustedTls::configured().caCertificates().size(), here->size());
        QCOMPARE(TrustedTls::configured().peerVerifyMode(), QSslSocket::VerifyPeer);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestTrustedTls)
#include "tst_trusted_tls.moc"
