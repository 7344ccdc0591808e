#pragma once

#include "HttpReplyReader.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QIODevice;
class QSslSocket;
class QTimer;

// One upload to the file service over a TLS connection of its own: an
// HTTP/1.1 POST whose body is read from a device (the spooled multipart body)
// in large pieces whenever the socket has taken the previous ones, then the
// service's answer. Qt's network stack hands a device body to its HTTP thread
// in 16 KiB pieces, two thread hops each, which held uploads to a fraction of
// the link's rate.
//
// The request carries the same bytes Qt's stack sends for the request: the
// request line, the request's raw headers in their order, then Connection,
// Accept-Encoding, Accept-Language and User-Agent as Qt adds them. TLS as the
// request's configuration says; no certificate error is accepted. The
// connection is closed after the answer. An upload that moves nothing (no
// byte sent on, nothing of the answer received) for the stall bound fails:
// a service or network that has gone quiet is not waited for for ever. GUI
// thread; the body device is not owned and must stay open until finished().
class FileUploadConnection : public QObject
{
    Q_OBJECT

public:
    // maxReplyBody: how much of the answer's body is kept.
    FileUploadConnection(const QNetworkRequest &request, QIODevice *body, int maxReplyBody,
                         QObject *parent = nullptr);
    ~FileUploadConnection() override;

    // How long an upload may go without progress before it fails.
    static constexpr int kDefaultStallBound = 60000;
    // The stall bound in milliseconds (tests shorten it); also for a running upload.
    void setStallBound(int ms);
    int stallBound() const { return m_stallBound; }

    void start();

    // After finished(): a network failure or an HTTP status of 400 and above.
    bool failed() const { return m_failed; }
    QString errorString() const { return m_errorString; }
    int statusCode() const { return m_reply.statusCode(); }
    // The first maxReplyBody bytes of the answer's body.
    QByteArray replyBody() const { return m_reply.body(); }

    // The request line and headers as sent, for a body of bodySize bytes.
    static QByteArray requestHead(const QNetworkRequest &request, qint64 bodySize);

Q_SIGNALS:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    // Once, after the answer or the failure.
    void finished();

private:
    void onEncrypted();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void pump();
    void finishWithAnswer();
    void finish(bool failed, const QString &errorString);
    void onStalled();
    // Something moved: the stall bound starts again.
    void progressed();

    QNetworkRequest m_request;
    QIODevice *m_body = nullptr;
    QSslSocket *m_socket = nullptr;
    QTimer *m_stall = nullptr;
    int m_stallBound = kDefaultStallBound;
    HttpReplyReader m_reply;
    qint64 m_bodySize = 0;
    qint64 m_bodyLeft = 0; // not yet handed to the socket
    qint64 m_headSize = 0;
    qint64 m_written = 0; // request bytes the socket has sent on
    bool m_done = false;
    bool m_failed = false;
    QString m_errorString;
};
