#include "DevelopmentCertificate.h"
#include "SingleApplicationGuard.h"
#include "TestRunner.h"
#include "TlsListener.h"
#include "UpdaterHttpClient.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QtTest>

#include <unistd.h>

using namespace TestSupport;

namespace {

constexpr int kSupportWait = QuorvelTest::kEventWait;

// An HTTPS file service with the development certificate that answers every
// request with an empty update list.
class EmptyUpdateList : public TlsListener
{
public:
    EmptyUpdateList()
        : TlsListener(developmentServerConfiguration())
    {
        if (!listen(QHostAddress::LocalHost, 0))
            qFatal("update list cannot listen");
        connect(this, &TlsListener::encrypted, this, [this](QSslSocket *socket) {
            socket->setParent(this);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
            if (socket->bytesAvailable() > 0)
                answer(socket);
        });
    }

    int requests = 0;

private:
    void answer(QSslSocket *socket)
    {
        m_buffer += socket->readAll();
        if (!m_buffer.contains("\r\n\r\n"))
            return;
        m_buffer.clear();
        ++requests;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n\r\n[]");
        socket->disconnectFromHost();
    }

    QByteArray m_buffer;
};

} // namespace

// Single-instance guard scope and the updater's TLS.
class TestSignInSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guardKeyPerUserAndSettingsLocation()
    {
        const QString key = SingleApplicationGuard::clientKey();
        const QString first
            = SingleApplicationGuard::scopedKey(key, QStringLiteral("/home/a/.config/q/Q.conf"));
        const QString second
            = SingleApplicationGuard::scopedKey(key, QStringLiteral("/home/b/.config/q/Q.conf"));
        QVERIFY(first != second);
        QCOMPARE(first,
                 SingleApplicationGuard::scopedKey(key, QStringLiteral("/home/a/.config/q/../q/Q.conf")));
        QVERIFY(first.startsWith(key));
        QVERIFY(first.contains(QStringLiteral("_%1_").arg(static_cast<qulonglong>(::getuid()))));
    }

    // Shared memory that cannot be made at all says nothing about another
    // instance: the start goes on.
    void unusableSharedMemoryDoesNotEndTheStart()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/nonexistent-quorvel-guard-folder"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUORVEL_GUARD_HELPER), {QStringLiteral("guard-scope-test")});
        QVERIFY(process.waitForStarted(kSupportWait));
        while (!process.canReadLine())
            QVERIFY(process.waitForReadyRead(kSupportWait));
        QCOMPARE(QString::fromUtf8(process.readLine()).trimmed(), QStringLiteral("first"));
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(kSupportWait));
    }

    // The updater trusts what the server link trusts: the development CA of
    // the build is accepted for "localhost".
    void updaterTrustsTheBundledCertificates()
    {
        EmptyUpdateList service;
        QTemporaryDir folder;
        // Without an update key the check asks for the list alone.
        UpdaterHttpClient client(QStringLiteral("https://localhost:%1/update").arg(service.serverPort()),
                                 QStringLiteral("t"), QByteArray());
        client.setApplicationDir(folder.path());
        QSignalSpy ended(&client, &UpdaterHttpClient::checkEnded);
        client.checkUpdates();
        QVERIFY(ended.wait(kSupportWait));
        QCOMPARE(service.requests, 1);
    }
};

QUORVEL_TEST_MAIN(TestSignInSupport)
#include "tst_signin_support.moc"
