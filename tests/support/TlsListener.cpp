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
