#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QSharedPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>

class FileDownloadConnection;
class QIODevice;
class QNetworkReply;
class ZKBaseChat;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// Carries one file between the client and the file service ("FILES_URL"),
// encrypted under a group key of its conversation. An upload spools the whole
// multipart body to a temporary file first (exact Content-Length, never the
// file in memory) and streams it over a connection of its own
// (FileUploadConnection); a download streams the ciphertext over a connection
// of its own (FileDownloadConnection) to a temporary file and decrypts it
// into another, handed out by shared pointer. The spooling and the
// decryption run on a worker thread: what they touch is theirs alone, and
// their outcome is reported on the loader's thread as before.
//
// One upload at a time; downloads may run side by side. GUI thread only. The
// conversation is not owned and must outlive the loader. Every transfer's
// network objects are children of the loader and end with it; a spooling or
// decryption under way when the loader goes finishes unreported.
// uploadComplete() takes the answer of an upload sent through Qt's network
// stack; the loader's own uploads end in the same handling.
class FileLoader : public QObject
{
    Q_OBJECT

public:
    enum Error {
        NoError = 0,
        EmptyFilePath = 1,
        FileProcessingFailed = 2,
        EmptyDecryptedFile = 3,
        UploadNetworkError = 4,
        DownloadTooLarge = 5, // the service sent more than the file's record allows
    };
    Q_ENUM(Error)

    // Where the loader reads the session and the server's parameters; null
    // members take the process-wide instances.
    struct Services
    {
        QuorvelSettings::Settings *settings = nullptr;
        QuorvelSettings::Parameters *parameters = nullptr;
    };

    FileLoader(const ZKBaseChat *chat, int from, QString filePath, QObject *parent = nullptr);
    FileLoader(const ZKBaseChat *chat, int from, QString filePath, const Services &services,
               QObject *parent = nullptr);
    ~FileLoader() override;

    bool hasError() const { return m_hasError; }
    Error error() const { return m_error; }
    QString fileName() const { return m_fileName; }
    QString fileId() const { return m_fileId; }
    bool isReady() const { return m_ready; }
    QString filePath() const { return m_filePath; }
    // The key version whose key encrypted the last upload body; 0 before one.
    int keyVersion() const { return m_keyVersion; }

    // How long an upload may move nothing before it fails (milliseconds);
    // FileUploadConnection::kDefaultStallBound unless a test shortens it.
    void setUploadStallBound(int ms);
    // The same for downloads (FileDownloadConnection::kDefaultStallBound),
    // running ones included.
    void setDownloadStallBound(int ms);

    void setFilePath(const QString &path);
    void sendFileByPath(const QString &path);
    void reset();
    void setErrorState(FileLoader::Error err);

    [[nodiscard]] bool buildUploadString(const QString &boundary, QIODevice &out) const;
    // The multipart body of an upload of filePath, its blob encrypted under
    // key, written to out. Touches nothing but the file and out: any thread.
    [[nodiscard]] static bool spoolUploadBody(const QString &filePath, const QByteArray &key,
                                              const QString &boundary, QIODevice &out);
    QNetworkRequest buildUploadFileReq(const QUrl &url, quint64 size, const QString &boundary) const;
    QNetworkRequest buildDownloadFileReq(const QUrl &url) const;
    // The system's roots plus the product CA of the file service.
    static QSslConfiguration fileTransferSslConfiguration();

    // What the blob of a file takes beyond the file: the two type bytes, the
    // CRC-32 and at most a block of padding.
    static constexpr qint64 kBlobFraming = 2 + 4 + 16;
    // The most a download of a file of recordSize bytes (as its record says;
    // 0 or less: not known) may bring: the record's size and the framing, or
    // without a size the largest file the server takes and the framing.
    qint64 downloadLimit(qint64 recordSize) const;

    // The name as the multipart part header carries it: UTF-8, with a
    // backslash before every double quote and backslash, and CR and LF
    // written as \r and \n.
    static QByteArray escapedPartFileName(const QString &fileName);

public Q_SLOTS:
    void prepareFileSending();
    void sendFile();
    void downloadFile(const QString &key, bool isCrypted, int keyVersion);
    // The same for a file whose record gives its size: the service may send
    // no more than downloadLimit(recordSize).
    void downloadFile(const QString &key, bool isCrypted, int keyVersion, qint64 recordSize);
    void setIsNote(bool isNote = true);
    void uploadComplete(QNetworkReply *reply);

Q_SIGNALS:
    void sgUploadStart(const ZKBaseChat *baseChat, const QString &fileName, const QByteArray &fileID);
    void sgUploadComplete(const QJsonObject &response);
    void sgDownloadCompleted(QSharedPointer<QTemporaryFile> file);
    void sgLoadProgress(qint64 bytesSent, qint64 bytesTotal);
    void sgInternalError(FileLoader::Error err);

private:
    QuorvelSettings::Settings *settings() const;
    QuorvelSettings::Parameters *parameters() const;
    bool overSizeLimit(const QString &path) const;
    bool filesUrlUsable() const;
    void clearError();
    void send();
    void startUpload(const QSharedPointer<QTemporaryFile> &body, const QString &boundary);
    void showServiceError(const QByteArray &body);
    // The service's answer to an upload: failed for a network or HTTP error,
    // body the start of the answer's body.
    void uploadAnswered(bool failed, const QString &errorString, QByteArray body);
    // The service's answer to a download whose body is in received: on
    // success the body is decrypted (on a worker) into the file handed out
    // by sgDownloadCompleted.
    void downloadAnswered(const FileDownloadConnection &download, QSharedPointer<QTemporaryFile> received,
                          int keyVersion);

    QString m_fileName;
    QString m_filePath;
    QStringList m_pendingPaths;
    QString m_fileId;
    QuorvelSettings::Settings *m_settings = nullptr;
    bool m_ready = true;
    const ZKBaseChat *m_chat = nullptr;
    int m_from = 0;
    bool m_hasError = false;
    Error m_error = NoError;
    QString m_filesUrl;
    bool m_isNote = false;
    QuorvelSettings::Parameters *m_parameters = nullptr;
    int m_keyVersion = 0;
    qint64 m_plainSize = -1; // of the file going up
    int m_uploadStallBound;
    int m_downloadStallBound;
};

Q_DECLARE_METATYPE(FileLoader::Error)
