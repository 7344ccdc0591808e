#include "TlsListener.h"

#include "support_logging.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace TestSupport {

TlsListener::TlsListener(const QSslConfiguration &configuration, QObject *parent)
    : QTcpServer(parent)
    , m_configuration(configuration)
{
}

void TlsListener::incomingConnection(qintptr descriptor)
{
    if (m_stallAccepted) {
        auto *held = new QTcpSocket(this);
        if (!held->setSocketDescriptor(descriptor)) {
            delete held;
            return;
        }
        connect(held, &QAbstractSocket::disconnected, held, &QObject::deleteLater);
        qCInfo(lcTestServer) << "a connection accepted and left without an answer";
        emit stalled();
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_receiveBufferSize > 0)
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_receiveBufferSize);
    // No write waits for the peer to acknowledge the one before (Nagle):
    // after a TLS 1.3 handshake the session tickets leave first and the
    // upgrade's answer with the greeting a loop turn later, and a client
    // that has just written delays its acknowledgement (up to 40 ms on
    // Linux), which held the greeting back as long.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSslConfiguration(m_configuration);
    // Until the handshake is done the socket is ours to clean up; afterwards it
    // belongs to the WebSocket layer.
    const auto cleanup = connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(
        socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
        [](const QList<QSslError> &errors) { qCInfo(lcTestServer) << "TLS errors of a client:" << errors; });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, cleanup] {
        disconnect(cleanup);
        emit encrypted(socket);
    });
    socket->startServerEncryption();
}

} // namespace TestSupport
