#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QSslSocket;
class QTcpSocket;

namespace TestSupport {

class TlsListener;

// The conference service of tests, over HTTPS on 127.0.0.1 with the
// development CA's server certificate: POST "room/" with a form
// body of "id" (8 lower-case hexadecimal digits) and "name" answers 200 with
// the room's link. Anything else is refused: another method or path 404, a
// wrong content type 415, a missing or malformed field 400. Tests script the
// next answers to a well-formed request.
class ConferenceEndpoint : public QObject
{
    Q_OBJECT

public:
    enum class Answer {
        Link, // 200 with the link
        Created, // 201 with the link
        Empty, // 200 without a body
        NotFound, // 404 with a short text
        Html, // 200 with an HTML page
    };

    struct Request
    {
        QString method;
        QString path;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QString id; // the decoded form fields
        QString name;
        int status = 0; // what was answered
    };

    explicit ConferenceEndpoint(QObject *parent = nullptr);

    [[nodiscard]] bool listen();
    // The service address as the server parameter "BBB_URL" gives it, ending with "/".
    QString address() const;
    // The link answered for a room.
    QString linkFor(const QString &roomId) const;

    void scriptNext(Answer answer) { m_script.append(answer); }
    // The body of the next link answers in place of linkFor (an overlong link).
    void setLinkOverride(const QByteArray &body) { m_linkOverride = body; }

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestServed(int status);

private:
    void onEncrypted(QSslSocket *socket);
    void onReadyRead(QTcpSocket *socket);
    void serve(QTcpSocket *socket, Request request);
    void respond(QTcpSocket *socket, Request &request, int status, const QByteArray &body,
                 const QByteArray &contentType);

    TlsListener *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Answer> m_script;
    QByteArray m_linkOverride;
    QList<Request> m_requests;
};

} // namespace TestSupport
