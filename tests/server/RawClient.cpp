/*
 * Keeps one WebSocket to the test server and queues what arrives, parsed as JSON objects, until a
 * caller takes it by command name. open() passes the session data as HTTP headers, signIn() adds
 * the login exchange on top, and send() writes a frame as the command, an equals sign and compact
 * JSON. Messages arrive through the event loop, which the waits in open(), take() and
 * waitForDisconnected() keep running.
 */
#include "RawClient.h"

#include "PeerCrypto.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>

RawClient::RawClient(QObject *parent)
    : QObject(parent)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(
        QSslCertificate::fromPath(QStringLiteral(QUORVEL_DEV_CERT_DIR "/devca.crt")));
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket.setSslConfiguration(configuration);
    // The message is queued before the signal goes out, so a take() woken by it finds it on the
    // next scan. Text that is no JSON object is queued as an empty object.
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        m_received.append(message);
        emit messageReceived(message);
    });
}

bool RawClient::open(const QUrl &url, const Handshake &handshake)
{
    QNetworkRequest request(url);
    request.setRawHeader("session", handshake.session.toLatin1());
    request.setRawHeader("os", "MacOS");
    request.setRawHeader("instantDisconnect", "1");
    request.setRawHeader("sessionOTC", handshake.code.toLatin1());
    request.setRawHeader("nextSessionOTC", handshake.nextCode.toLatin1());
    request.setRawHeader("protocol", handshake.protocol);
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(request);
    return connected.wait(QuorvelTest::kEventWait);
}

bool RawClient::signIn(const QUrl &url, const QString &session, const QString &login, const QString &password)
{
    if (!open(url, {session, QString(), QStringLiteral("first-code"), "1"}) || take("auth").isEmpty())
        return false;
    send("login", {{"login", login}, {"pass", TestSupport::PeerCrypto::passwordText(password)}});
    return take("login").value("status").toString() == QLatin1String("ok");
}

void RawClient::send(const QString &command, const QJsonObject &json)
{
    m_socket.sendTextMessage(command + QLatin1Char('=')
                             + QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
}

bool RawClient::has(const QString &command) const
{
    for (const QJsonObject &message : m_received) {
        if (message.value("command").toString() == command)
            return true;
    }
    return false;
}

QJsonObject RawClient::take(const QString &command, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QSignalSpy arrivals(this, &RawClient::messageReceived);
    for (;;) {
        // Scanning from the front hands out messages of one command in order of arrival and leaves
        // other commands queued.
        for (int i = 0; i < m_received.size(); ++i) {
            if (m_received.at(i).value("command").toString() == command)
                return m_received.takeAt(i);
        }
        // Another command's message also ends the wait, so the next round waits just for the time
        // left. At least 1 ms is asked for, as the remaining time can reach 0 after the expiry
        // check.
        if (deadline.hasExpired() || !arrivals.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return {};
    }
}

bool RawClient::waitForDisconnected(int timeoutMs)
{
    // A socket that is already closed emits no further disconnected signal, so waiting for one
    // would run into the timeout.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy disconnected(&m_socket, &QWebSocket::disconnected);
    return disconnected.wait(timeoutMs);
}
