#pragma once

// A file service on 127.0.0.1 for the targets that download over the
// client's own connection: TLS with the development server certificate
// (QUORVEL_DEV_CERT_DIR), and to every request it answers with the bytes it
// was given, in pieces of the given size, then closes the connection. What
// the answer says (status, headers, framing, where it is cut) is the input's.

#include "FuzzSupport.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace FuzzSupport {

inline QByteArray developmentFile(const char *name)
{
    QFile file(QStringLiteral(QUORVEL_DEV_CERT_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        broken("a development certificate file is missing (QUORVEL_DEV_CERT_DIR)");
    return file.readAll();
}

class CannedFileService : public QTcpServer
{
public:
    CannedFileService()
    {
        m_configuration = QSslConfiguration::defaultConfiguration();
        m_configuration.setLocalCertificate(QSslCertificate(developmentFile("server.crt"), QSsl::Pem));
        m_configuration.setPrivateKey(QSslKey(developmentFile("server.key"), QSsl::Rsa, QSsl::Pem));
        m_configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (!listen(QHostAddress::LocalHost, 0))
            broken("the file service cannot listen on 127.0.0.1");
    }

    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(serverPort())); }

    // A client configuration that trusts the development CA only.
    static QSslConfiguration clientConfiguration()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromData(developmentFile("devca.crt"), QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return configuration;
    }

    // The answer to the next requests, sent in pieces of piece bytes.
    void setAnswer(const QByteArray &answer, int piece)
    {
        m_answer = answer;
        m_piece = qMax(1, piece);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSslConfiguration(m_configuration);
        auto request = std::make_shared<QByteArray>();
        const QByteArray answer = m_answer;
        const int piece = m_piece;
        connect(socket, &QSslSocket::readyRead, socket, [socket, request, answer, piece] {
            if (request->contains("\r\n\r\n"))
                return; // answered already
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            for (int at = 0; at < answer.size(); at += piece)
                socket->write(answer.mid(at, piece));
            socket->disconnectFromHost(); // once every piece is out
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    QSslConfiguration m_configuration;
    QByteArray m_answer;
    int m_piece = 1;
};

// Runs the event loop until done() holds; false when it did not within the
// bound (the client hung on an answer that had ended).
inline bool runUntil(const std::function<bool()> &done, int boundMs = 30000)
{
    const QDeadlineTimer deadline(boundMs);
    QTimer wake; // the wait below returns at least this often
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace FuzzSupport
