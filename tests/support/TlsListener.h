#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

class QSslSocket;

namespace TestSupport {

// Accepts TCP connections and hands each on once its TLS handshake is done.
class TlsListener : public QTcpServer
{
    Q_OBJECT

public:
    TlsListener(const QSslConfiguration &configuration, QObject *parent = nullptr);

    // A frozen server: connections are accepted (TCP) and then nothing more
    // happens on them, not even the TLS handshake.
    void setStallAccepted(bool stall) { m_stallAccepted = stall; }
    // The system's receive buffer of each accepted connection (0: the system's own choice).
    void setReceiveBufferSize(int bytes) { m_receiveBufferSize = bytes; }

signals:
    void encrypted(QSslSocket *socket);
    void stalled();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration m_configuration;
    bool m_stallAccepted = false;
    int m_receiveBufferSize = 0;
};

} // namespace TestSupport
