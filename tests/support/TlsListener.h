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

signals:
    void encrypted(QSslSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration m_configuration;
};

} // namespace TestSupport
