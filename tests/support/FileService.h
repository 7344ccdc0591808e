#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

class QSslSocket;

namespace TestSupport {

class TlsListener;
class Organisation;
class SessionStore;
class UpdateService;

// The HTTPS file service of the organisation, on 127.0.0.1:
//   POST <base>?action=file_upload&from=<id>   header "session", multipart body
//        -> text/xml <upload><response>success</response><info><key/><name/><size/></info></upload>
//   GET  <base>?action=file_download&key=<key>&from=<id>   header "session"
//        -> application/octet-stream, Content-Disposition: attachment; filename="…"
// The session must be signed in (403 + {"error_code"} otherwise); an upload's
// "from" must be the session's user; a download is for the uploader and for
// whoever the file was shared with (a conversation it was announced in).
// Bodies stream to and from disk; nothing holds a whole file in memory.
class FileService : public QObject
{
    Q_OBJECT

public:
    // What the service does with the next request instead of its normal answer.
    enum class Script {
        None,
        ErrorJson, // HTTP 400 with {"error_code": code}
        NoInfo, // upload: success without <info>
        NoSuccess, // upload: <response>failure</response>
        NotXml, // upload: 200 with a body that is no XML
        Slow, // the answer waits slowMs
        Dropped, // the connection closes without an answer
        Chunked, // chunked transfer, no Content-Length (a download, an upload's answer)
        Gzipped, // the answer gzip-coded (Content-Encoding: gzip): an upload's, a download's blob
        UntilClose, // upload: the answer without Content-Length, ended by closing the connection
        Corrupt, // download: one byte of the blob flipped
        Truncated, // download: only the first half of the blob, well formed
        NoDisposition, // download: no Content-Disposition header
        Oversized, // download: the blob and then oversizeBytes more, all in Content-Length
        OversizedChunked, // download: the same, chunked, with no length announced
        // download: the head (the whole length) and the first 4 KiB (of a smaller
        // blob, all but its last byte), then nothing; the connection stays open
        Stalled,
    };

    struct StoredFile
    {
        int id = 0; // the file id of the server's lists
        QString key;
        QString name;
        int uploaderId = 0;
        QString bodyPath; // the spooled upload body
        qint64 blobOffset = 0; // where the blob starts in it
        qint64 blobSize = 0;
        QSet<int> readers; // users besides the uploader who may download
        QSet<int> chats; // chats whose members may download
        int keyVersion = 0; // the key version it was announced with (0: not known)
        QDateTime time; // when it was stored
    };

    struct Request
    {
        QByteArray method;
        QString target; // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
        qint64 bodySize = 0;
        QByteArray bodySha256;
        int status = 0;
        QByteArray header(const QByteArray &name) const;
    };

    FileService(const Organisation &organisation, const SessionStore &sessions, QObject *parent = nullptr);
    ~FileService() override;

    [[nodiscard]] bool listen(const QSslConfiguration &configuration, QString *error = nullptr);
    quint16 port() const;
    QString baseUrl() const; // "https://localhost:<port>/files"

    // Answers the update requests ("last_version_info", ...) of this address.
    void setUpdateService(UpdateService *updates) { m_updates = updates; }

    // Scripts go to the requests in the order the requests come, uploads and
    // downloads alike.
    void script(Script script, int errorCode = 0, int times = 1);
    // The first download of the file the next upload stores meets this
    // script, whatever other downloads come before it; the upload itself and
    // the other downloads take the queue above.
    void scriptFirstDownloadOfNextUpload(Script script, int errorCode = 0)
    {
        m_nextUploadsScript = {script, errorCode};
        m_nextUploadScripted = true;
    }
    // The next count downloads that no script names go quiet (Script::Stalled)
    // after `after` bytes of the blob; uploads leave them be.
    void setStalledDownloads(int count, qint64 after = kStalledAfter)
    {
        m_stalledDownloads = count;
        m_stalledAfter = after;
    }
    static constexpr qint64 kStalledAfter = 4 * 1024;
    // Cuts every connection of the service now, mid-transfer or idle (a
    // network fault); returns how many there were.
    int cutTransfers();
    void clearScripts()
    {
        m_scripts.clear();
        m_keyScripts.clear();
        m_nextUploadScripted = false;
    }
    void setSlowMs(int ms) { m_slowMs = ms; }
    // Reads an upload's body no faster than this (0, the default: as fast as
    // it comes): a service that takes its time yet keeps reading.
    void setUploadReadRate(qint64 bytesPerSecond) { m_uploadReadRate = bytesPerSecond; }
    // What an oversized download sends beyond the blob.
    void setOversizeBytes(qint64 bytes) { m_oversizeBytes = bytes; }
    // Refuses bodies larger than this; 0 (the default): the organisation's
    // "MAX_FILE_SIZE" (100 MiB when it sets none) plus 64 KiB of framing.
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    qint64 maxBodySize() const;

    // A stored file made by the server itself (seeded content): blob is the
    // encrypted blob as an upload carries it. Returns the key.
    QString store(int uploaderId, const QString &name, const QByteArray &blob, int keyVersion = 0);
    void setKeyVersion(const QString &key, int keyVersion);
    void shareWithUser(const QString &key, int userId);
    void shareWithChat(const QString &key, int chatId);
    bool remove(const QString &key);
    const StoredFile *file(const QString &key) const;
    const StoredFile *fileById(int id) const;
    QList<StoredFile> files() const;
    // The stored blob (tests; reads the whole file).
    QByteArray blob(const QString &key) const;
    // Its SHA-256, read back from disk; empty for an unknown key.
    QByteArray blobSha256(const QString &key) const;
    bool mayRead(int userId, const StoredFile &file) const;

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Connections still open: a request on one of them may yet be recorded.
    int openConnections() const { return int(m_exchanges.size()); }
    // What the service has read so far of the bodies of the uploads under way.
    qint64 uploadBytesRead() const;
    // The bytes of answers' bodies sent so far on the open connections.
    qint64 downloadBytesSent() const;

Q_SIGNALS:
    void requestServed(const TestSupport::FileService::Request &request);
    void fileStored(const QString &key);

private:
    struct Exchange;

    void onEncrypted(QSslSocket *socket);
    void onReadyRead(QSslSocket *socket);
    void onHead(Exchange &exchange);
    void finishUpload(Exchange &exchange);
    void startDownload(Exchange &exchange, const QString &key);
    void pump(QSslSocket *socket);
    void respond(Exchange &exchange, int status, const QByteArray &contentType, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &extra = {});
    void respondChunked(Exchange &exchange, const QByteArray &contentType, const QByteArray &body);
    void respondUntilClose(Exchange &exchange, const QByteArray &contentType, const QByteArray &body);
    void respondError(Exchange &exchange, int status, int errorCode);
    // Marks the exchange answered with status; false when it was already, or
    // its connection is gone.
    bool startAnswer(Exchange &exchange, int status);
    void answer(Exchange &exchange, const QByteArray &bytes);
    void record(Exchange &exchange, int status);
    Script takeScript(int *errorCode);
    QString newKey() const;

    const Organisation &m_organisation;
    const SessionStore &m_sessions;
    UpdateService *m_updates = nullptr;
    TlsListener *m_listener = nullptr;
    QTemporaryDir m_storage;
    std::map<QSslSocket *, std::unique_ptr<Exchange>> m_exchanges;
    QHash<QString, StoredFile> m_files;
    QList<Request> m_requests;
    QList<QPair<Script, int>> m_scripts;
    QPair<Script, int> m_nextUploadsScript;
    bool m_nextUploadScripted = false;
    QHash<QString, QPair<Script, int>> m_keyScripts; // a stored file's key: its first download's script
    int m_slowMs = 1500;
    qint64 m_uploadReadRate = 0;
    qint64 m_oversizeBytes = 64 * 1024 * 1024;
    qint64 m_maxBodySize = 0;
    int m_stalledDownloads = 0;
    qint64 m_stalledAfter = kStalledAfter;
    int m_nextBody = 1;
    int m_nextFileId = 1;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::FileService::Request)
