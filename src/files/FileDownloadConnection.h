#pragma once

#include "HttpReplyReader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <memory>

class BackgroundWriter;
class QIODevice;
class QSslSocket;
class QTimer;

// One download from the file service over a TLS connection of its own: an
// HTTP/1.1 GET, and the answer's body written to a device as it arrives.
// Qt's network stack reads on its HTTP thread and wakes the GUI thread for
// every piece it queues, which cost four to five times the CPU time of an
// upload over the same wire.
//
// The request carries the same bytes Qt's stack sends for it (see
// FileServiceRequest). TLS as the request's configuration says; no
// certificate error is accepted. A gzip or deflate content coding is undone.
// The body of a successful answer may be no longer than maxBody bytes: a
// longer one (announced or sent) stops the download. The connection is closed
// after the answer. The body is written on a thread of its own
// (BackgroundWriter), so that a disk busy writing back holds up that thread
// and not the window; the answer is read no faster than it is written.
// A download that moves nothing (no byte of the answer received, nothing of
// the body written) for the stall bound fails: a service or network that
// has gone quiet is not waited for for ever.
// GUI thread; the body device is not owned, must stay open until finished()
// and is not touched here before then.
class FileDownloadConnection : public QObject
{
    Q_OBJECT

public:
    // maxErrorBody: how much of a failed answer's body is kept.
    FileDownloadConnection(const QNetworkRequest &request, QIODevice *body, qint64 maxBody, int maxErrorBody,
                           QObject *parent = nullptr);
    ~FileDownloadConnection() override;

    // How long a download may go without progress before it fails.
    static constexpr int kDefaultStallBound = 60000;
    // The stall bound in milliseconds (tests shorten it); also for a running download.
    void setStallBound(int ms);
    int stallBound() const { return m_stallBound; }

    void start();

    // After finished(): a network failure, an answer other than 2xx, a
    // body that could not be written or was too long, or a stall.
    bool failed() const { return m_failed; }
    // The service sent, or announced, more than maxBody bytes.
    bool tooLarge() const { return m_tooLarge; }
    QString errorString() const { return m_errorString; }
    int statusCode() const { return m_reply.statusCode(); }
    QByteArray header(const QByteArray &name) const { return m_reply.header(name); }
    // The start of a failed answer's body, content coding undone.
    QByteArray errorBody() const { return m_reply.body(); }

    // The request line and headers as sent.
    static QByteArray requestHead(const QNetworkRequest &request);

Q_SIGNALS:
    // As the body arrives, at most every 100 ms (bytes held back by that
    // are told once the 100 ms are up, should nothing more come), and once
    // with the whole body before a successful finished(); total is -1 when
    // not announced.
    // finished() comes once every byte of the body has been written.
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    // Once, after the answer or the failure.
    void finished();

private:
    class Inflater;

    void onEncrypted();
    // force: read even while the writer is full (the connection has ended).
    void onReadyRead(bool force = false);
    void onDisconnected();
    void onSocketError();
    // Checks the head of a successful answer once; false when it is refused.
    bool acceptHead();
    bool take(const char *data, qint64 size);
    // Takes body bytes into the piece for the writer, handing it over when full.
    bool write(const char *data, qint64 size);
    bool handOver();
    void reportProgress(bool force);
    void finishWithAnswer();
    void finish(bool failed, const QString &errorString);
    void onStalled();
    // Something moved: the stall bound starts again.
    void progressed();

    QNetworkRequest m_request;
    // Before the connections go: its thread may be writing the body.
    std::unique_ptr<BackgroundWriter> m_writer;
    const qint64 m_maxBody;
    QSslSocket *m_socket = nullptr;
    QTimer *m_stall = nullptr;
    // Tells the bytes a report held back, should nothing more come.
    QTimer *m_heldReport = nullptr;
    int m_stallBound = kDefaultStallBound;
    HttpReplyReader m_reply;
    std::unique_ptr<Inflater> m_inflater;
    bool m_headChecked = false;
    qint64 m_total = -1;
    qint64 m_received = 0; // body bytes taken, content coding undone
    QByteArray m_piece; // body bytes not yet handed to the writer
    qint64 m_reported = -1;
    QElapsedTimer m_sinceReport;
    QString m_bodyError; // why the body could not be taken
    bool m_tooLarge = false;
    bool m_done = false;
    bool m_failed = false;
    QString m_errorString;
};
