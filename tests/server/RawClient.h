#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

// A bare WebSocket client for driving the test server frame by frame. It
// trusts the development CA alone and checks the host name.
class RawClient : public QObject
{
    Q_OBJECT

public:
    struct Handshake
    {
        QString session;
        QString code;
        QString nextCode;
        QByteArray protocol = "1";
    };

    explicit RawClient(QObject *parent = nullptr);

    [[nodiscard]] bool open(const QUrl &url, const Handshake &handshake);
    // Opens a new session and signs in with the login and password.
    [[nodiscard]] bool signIn(const QUrl &url, const QString &session, const QString &login,
                              const QString &password);
    void send(const QString &command, const QJsonObject &json = {});
    // The first message with that command not taken yet, waiting for it when
    // needed; an empty object when none came in time.
    QJsonObject take(const QString &command, int timeoutMs = 5000);
    // Whether a message with that command arrived (and was not taken).
    bool has(const QString &command) const;
    bool waitForDisconnected(int timeoutMs = 5000);
    QWebSocket &socket() { return m_socket; }

signals:
    void messageReceived(const QJsonObject &message);

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_received;
};
