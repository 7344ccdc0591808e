/*
 * Encrypts a file under a chat's key, uploads it as a multipart form and reads the XML answer; it
 * also builds download requests. sendFileByPath() goes straight to send(), while
 * prepareFileSending() announces the upload and leaves sendFile() to start it. send() picks the
 * key and has a worker thread spool the encrypted body to a temporary file; startUpload() and
 * uploadAnswered() then follow on the loader's own thread. These steps share m_ready, which is
 * false while a file is being handled, and report failures through setErrorState().
 */
#include "FileLoader.h"

#include "ErrorList.h"
#include "FileDownloadConnection.h"
#include "FileUploadConnection.h"
#include "Parameters.h"
#include "Settings.h"
#include "TemporaryFileRelease.h"
#include "TrustedTls.h"
#include "UserPrompt.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "files_logging.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// The file service's answer to an upload:
// <upload><response>success</response><info><key/><name/><size/></info></upload>.
// The first element of each name counts, with all the text inside it.
struct UploadAnswer
{
    bool wellFormed = false;
    QString response;
    QString key;
    QString name;
    QString size;
};

UploadAnswer readUploadAnswer(const QString &text)
{
    UploadAnswer answer;
    QXmlStreamReader xml(text);
    // Names are compared as written, prefixes and all.
    xml.setNamespaceProcessing(false);
    // Both branches leave the reader on the element's end tag, where readNextStartElement() has to
    // stand to find the next sibling. Of two keys "a" and "b", "a" is kept.
    const auto readOnce = [&xml](QString &into, bool &read) {
        if (read) {
            xml.skipCurrentElement();
            return;
        }
        read = true;
        into = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    };
    bool response = false, info = false, key = false, name = false, size = false;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.qualifiedName() == QLatin1String("response")) {
                readOnce(answer.response, response);
            } else if (xml.qualifiedName() == QLatin1String("info") && !info) {
                // A second info element falls to the skipping branch with all its children, so
                // values from two of them are not mixed.
                info = true;
                while (xml.readNextStartElement()) {
                    if (xml.qualifiedName() == QLatin1String("key"))
                        readOnce(answer.key, key);
                    else if (xml.qualifiedName() == QLatin1String("name"))
                        readOnce(answer.name, name);
                    else if (xml.qualifiedName() == QLatin1String("size"))
                        readOnce(answer.size, size);
                    else
                        xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // The whole of it must be XML, as a document.
    while (!xml.atEnd())
        xml.readNext();
    // Reading on to the end also catches what follows the root element: stray text there sets the
    // error, as does an answer cut off halfway.
    answer.wellFormed = !xml.hasError();
    return answer;
}

constexpr qint64 kChunkSize = ZK_Crypt::kChunkSize;
constexpr int kCrcSize = 4;
// Upload answers and error bodies are small; anything past this is dropped.
constexpr int kMaxReplyBody = 64 * 1024;

const char kProductCa[] = ":/certificate/Quorvel_License_Server_1qjx.crt";

QByteArray crcBytes(ZK_Crypt::Crc32Context running)
{
    // Inverting the bits makes the running CRC-32 final. It goes out lowest byte first: 0x12345678
    // gives 78 56 34 12.
    const quint32 crc = ~running;
    QByteArray bytes(kCrcSize, Qt::Uninitialized);
    for (int i = 0; i < kCrcSize; ++i)
        bytes[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

// The Host header of HTTP/1.1: the host in ASCII form (an IPv6 address in
// brackets) and the port when it is not the scheme's own.
QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    int schemePort = -1;
    if (url.scheme() == QLatin1String("https"))
        schemePort = 443;
    else if (url.scheme() == QLatin1String("http"))
        schemePort = 80;
    // port() is -1 when the address names none. For https, 443 is left out while 8443 is appended
    // as ":8443".
    if (port != -1 && port != schemePort)
        host += ':' + QByteArray::number(port);
    return host;
}

} // namespace

FileLoader::FileLoader(const ZKBaseChat *chat, int from, QString filePath, QObject *parent)
    : FileLoader(chat, from, std::move(filePath), Services {}, parent)
{
}

// m_fileName is the name up to the first dot, "report" for "report.final.pdf"; the upload itself
// takes the full name from m_filePath.
FileLoader::FileLoader(const ZKBaseChat *chat, int from, QString filePath, const Services &services,
                       QObject *parent)
    : QObject(parent)
    , m_fileName(filePath.isEmpty() ? QString() : QFileInfo(filePath).baseName())
    , m_filePath(std::move(filePath))
    , m_settings(services.settings)
    , m_chat(chat)
    , m_from(from)
    , m_parameters(services.parameters)
    , m_uploadStallBound(FileUploadConnection::kDefaultStallBound)
    , m_downloadStallBound(FileDownloadConnection::kDefaultStallBound)
{
    qRegisterMetaType<FileLoader::Error>();
    qRegisterMetaType<QSharedPointer<QTemporaryFile>>();
    // An address that is still empty here makes send() end in UploadNetworkError, so the
    // parameters must be filled before a loader is made.
    m_filesUrl = parameters()->getFilesUrl();
}

FileLoader::~FileLoader()
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
}

// A service handed to the constructor wins; null falls back to the process-wide one, looked up at
// each call.
QuorvelSettings::Settings *FileLoader::settings() const
{
    return m_settings ? m_settings : QuorvelSettings::Settings::getInstance();
}

QuorvelSettings::Parameters *FileLoader::parameters() const
{
    return m_parameters ? m_parameters : QuorvelSettings::Parameters::getInstance();
}

// A file of exactly the limit is allowed. A missing file counts as 0 bytes here and fails later,
// when spoolUploadBody() cannot open it.
bool FileLoader::overSizeLimit(const QString &path) const
{
    return QFileInfo(path).size() > parameters()->getMaxFileSize();
}

bool FileLoader::filesUrlUsable() const
{
    // The session travels in a header: never over anything but TLS.
    const QUrl url(m_filesUrl);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return true;
    qCCritical(lcFileLoader) << "the file service address is not https:" << m_filesUrl;
    return false;
}

void FileLoader::setIsNote(bool isNote)
{
    m_isNote = isNote;
}

void FileLoader::setFilePath(const QString &path)
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    if (overSizeLimit(path)) {
        qCCritical(lcFileLoader) << "the file is larger than the server allows";
        setErrorState(FileProcessingFailed);
        return;
    }
    if (m_ready)
        m_filePath = path;
    m_pendingPaths.append(path);
    m_fileName = QFileInfo(path).baseName();
}

void FileLoader::clearError()
{
    m_hasError = false;
    m_error = NoError;
}

void FileLoader::sendFileByPath(const QString &path)
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    // A new start forgets the failure of an earlier attempt.
    if (m_ready)
        clearError();
    setFilePath(path);
    if (!m_ready)
        return;
    // setFilePath() refused the file and left m_filePath as it was, so going on could send an
    // earlier file. The error was cleared above and can only stem from this path.
    if (m_error == FileProcessingFailed)
        return;
    if (m_filePath.isEmpty()) {
        setErrorState(EmptyFilePath);
        return;
    }
    if (overSizeLimit(m_filePath)) {
        setErrorState(FileProcessingFailed);
        return;
    }
    m_ready = false;
    send();
}

// First half of a two-step upload: claims the loader, makes a fresh id and announces chat, file
// name and id. No data moves until sendFile() is called; meanwhile sendFileByPath() and a second
// preparation start nothing.
void FileLoader::prepareFileSending()
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    if (!m_ready)
        return;
    clearError();
    if (m_filePath.isEmpty()) {
        setErrorState(EmptyFilePath);
        return;
    }
    if (overSizeLimit(m_filePath)) {
        setErrorState(FileProcessingFailed);
        return;
    }
    m_fileId = ZK_Crypt::hashToText(ZK_Crypt::genKey(32, true));
    // Cleared before the signal, so that a slot calling back into the loader finds it busy.
    m_ready = false;
    emit sgUploadStart(m_chat, QFileInfo(m_filePath).fileName(), m_fileId.toLocal8Bit());
}

// Second half, after prepareFileSending(). m_ready is not consulted here, since the preparation
// has already cleared it.
void FileLoader::sendFile()
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    if (m_error == FileProcessingFailed)
        return;
    send();
}

void FileLoader::send()
{
    const QString boundary = ZK_Crypt::hashToText(ZK_Crypt::genKey(32, true));
    if (!filesUrlUsable()) {
        // Ready before the error is told: sgInternalError may reach a slot that starts the next
        // attempt at once. The failures below keep the same order.
        m_ready = true;
        setErrorState(UploadNetworkError);
        return;
    }
    // The version the pane chose to write under; the newest one where no
    // pane chose (the notes' attachments under the own dialog's key).
    const int version = !m_chat       ? -1
        : m_chat->writeVersion() >= 0 ? m_chat->writeVersion()
                                      : m_chat->maxKeyVersion();
    const QByteArray key = m_chat ? m_chat->groupKey(version) : QByteArray();
    if (key.isEmpty()) {
        qCCritical(lcFileLoader) << "chat key was not found";
        m_ready = true;
        setErrorState(FileProcessingFailed);
        return;
    }
    m_keyVersion = version;
    // The size a person's file manager shows for the file: what the message
    // says, rather than the size of its encrypted copy.
    m_plainSize = QFileInfo(m_filePath).size();
    // The spooled body lives as long as its upload. Shared: the spooling may
    // still write it after the loader is gone. Let go of off the GUI thread.
    QSharedPointer<QTemporaryFile> body = FileSystem::sharedTemporaryFile(new QTemporaryFile);
    if (!body->open()) {
        qCCritical(lcFileLoader) << "cannot create the upload body:" << body->errorString();
        m_ready = true;
        setErrorState(FileProcessingFailed);
        return;
    }
    // Reading, encrypting and writing the whole file: on a worker, so the
    // window stays live; the upload starts here, on the loader's thread.
    auto *spooling = new QFutureWatcher<bool>(this);
    // Connected before setFuture(), so that the finish of a quick worker is not missed. With the
    // loader as context, nothing runs once it is gone. Spooling leaves the file position at the
    // end, hence the seek back to 0.
    connect(spooling, &QFutureWatcher<bool>::finished, this, [this, spooling, body, boundary] {
        spooling->deleteLater();
        if (!spooling->result() || !body->seek(0)) {
            m_ready = true;
            setErrorState(FileProcessingFailed);
            return;
        }
        startUpload(body, boundary);
    });
    // Path, key and boundary are captured as copies, so the worker touches neither the chat nor
    // the loader.
    spooling->setFuture(QtConcurrent::run([path = m_filePath, key, boundary, body] {
        // An exception leaving the worker would be thrown again by result() on the loader's
        // thread; caught here, it becomes an ordinary failure.
        try {
            return spoolUploadBody(path, key, boundary, *body);
        } catch (const std::exception &error) {
            qCCritical(lcFileLoader) << error.what();
            return false;
        }
    }));
}

// Kept for uploads still to come and passed on to those under way, which startUpload() makes
// direct children of the loader.
void FileLoader::setUploadStallBound(int ms)
{
    m_uploadStallBound = ms;
    for (FileUploadConnection *upload :
         findChildren<FileUploadConnection *>(QString(), Qt::FindDirectChildrenOnly))
        upload->setStallBound(ms);
}

// Running downloads are found by parentage too: only connections whose direct parent is this
// loader are reached.
void FileLoader::setDownloadStallBound(int ms)
{
    m_downloadStallBound = ms;
    for (FileDownloadConnection *download :
         findChildren<FileDownloadConnection *>(QString(), Qt::FindDirectChildrenOnly))
        download->setStallBound(ms);
}

void FileLoader::startUpload(const QSharedPointer<QTemporaryFile> &body, const QString &boundary)
{
    QUrl url(m_filesUrl);
    // Starts from the query the address already has, so its own parameters survive next to action
    // and from.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("file_upload"));
    query.addQueryItem(QStringLiteral("from"), QString::number(m_from));
    url.setQuery(query);

    auto *upload = new FileUploadConnection(buildUploadFileReq(url, quint64(body->size()), boundary),
                                            body.data(), kMaxReplyBody, this);
    upload->setStallBound(m_uploadStallBound);
    connect(upload, &FileUploadConnection::uploadProgress, this, &FileLoader::sgLoadProgress);
    // The connection gets the body as a raw pointer; the shared pointer captured here keeps the
    // file alive as long as the connection object. That object is emitting this signal, so it is
    // deleted later and not on the spot.
    connect(upload, &FileUploadConnection::finished, this, [this, upload, body] {
        upload->deleteLater();
        uploadAnswered(upload->failed(), upload->errorString(), upload->replyBody());
    });
    upload->start();
}

// Keeps the name inside its quoted header value: a bare quote would end the value, a line break
// the header line. The name a"b becomes a\"b. Going byte by byte is sound in UTF-8, where
// multi-byte characters contain no ASCII bytes.
QByteArray FileLoader::escapedPartFileName(const QString &fileName)
{
    QByteArray result;
    const QByteArray utf8 = fileName.toUtf8();
    result.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '"':
            result.append("\\\"");
            break;
        case '\\':
            result.append("\\\\");
            break;
        case '\r':
            result.append("\\r");
            break;
        case '\n':
            result.append("\\n");
            break;
        default:
            result.append(c);
        }
    }
    return result;
}

// Writes the kind of body send() spools for m_filePath, but on the calling thread and into the
// caller's device. The key version follows the same rule as there.
bool FileLoader::buildUploadString(const QString &boundary, QIODevice &out) const
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    const int version = !m_chat       ? -1
        : m_chat->writeVersion() >= 0 ? m_chat->writeVersion()
                                      : m_chat->maxKeyVersion();
    const QByteArray key = m_chat ? m_chat->groupKey(version) : QByteArray();
    if (key.isEmpty()) {
        qCCritical(lcFileLoader) << "chat key was not found";
        return false;
    }
    return spoolUploadBody(m_filePath, key, boundary, out);
}

// Writes the part's headers, two unencrypted zero bytes, the encrypted content and the closing
// boundary. The content is the file's CRC-32 followed by the file; since the checksum comes first,
// the file is read twice, in pieces, so that it need not fit into memory. On false, out may hold
// part of a body.
bool FileLoader::spoolUploadBody(const QString &filePath, const QByteArray &key, const QString &boundary,
                                 QIODevice &out)
{
    const QByteArray head = "--" + boundary.toLatin1() + "\r\n"
        + "Content-Disposition: form-data; name=\"uf\"; filename=\""
        + escapedPartFileName(QFileInfo(filePath).fileName()) + "\"" + "\r\n"
        + "Content-Type: application/octet-stream\r\n\r\n";
    if (out.write(head) != head.size())
        return false;

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcFileLoader) << "failed to open file" << file.errorString();
        return false;
    }
    // An empty file keeps this starting value, which crcBytes() inverts to four zero bytes.
    ZK_Crypt::Crc32Context crc = 0xFFFFFFFFu;
    for (;;) {
        const QByteArray piece = file.read(kChunkSize);
        if (piece.isEmpty())
            break;
        crc = ZK_Crypt::CRC32(crc, piece);
    }

    if (out.write(QByteArray(2, '\0')) != 2 || !file.seek(0))
        return false;
    QByteArray chunk = crcBytes(crc);
    // The first read leaves room for the 4 checksum bytes, so that the first full chunk is
    // kChunkSize long as well. A file of exactly kChunkSize bytes makes one full chunk and a
    // second of 4 bytes plus padding.
    qint64 asked = kChunkSize - kCrcSize;
    bool first = true;
    for (;;) {
        const QByteArray piece = file.read(asked);
        // Nothing read is fine in the first round only: an empty file still goes out as one chunk
        // holding just the checksum.
        if (piece.isEmpty() && !first) {
            // The file shrank between the two passes: the blob would lack its end.
            qCCritical(lcFileLoader) << "the file changed while it was read";
            return false;
        }
        chunk.append(piece);
        // Only the last chunk is padded, so the end must be noticed while its data is in hand. A
        // file of kChunkSize - 4 bytes is done in one chunk, with no empty one after it.
        const bool last = file.pos() == file.size() || piece.size() < asked;
        const QByteArray encrypted = ZK_Crypt::encrypt_chunk(
            chunk, key, ZK_Crypt::AES256, last ? ZK_Crypt::PaddingPKCS7 : ZK_Crypt::PaddingNone);
        if (encrypted.isEmpty() || out.write(encrypted) != encrypted.size())
            return false;
        if (last)
            break;
        chunk.clear();
        asked = kChunkSize;
        first = false;
    }
    // The line break before the boundary belongs to the delimiter, not to the content; the two
    // dashes after it close the form.
    const QByteArray tail = "\r\n--" + boundary.toLatin1() + "--\r\n";
    return out.write(tail) == tail.size();
}

// Extends the download request, so both directions carry the same session, Host, Note and TLS
// settings. size is that of the whole multipart body, not of the file.
QNetworkRequest FileLoader::buildUploadFileReq(const QUrl &url, quint64 size, const QString &boundary) const
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    QNetworkRequest request = buildDownloadFileReq(url);
    request.setRawHeader("Content-Type",
                         QStringLiteral("multipart/form-data; boundary=%1").arg(boundary).toLocal8Bit());
    request.setRawHeader("Content-Length", QByteArray::number(size));
    return request;
}

// The session goes in whatever the url is, so the caller must first make sure of https, as send()
// does with filesUrlUsable().
QNetworkRequest FileLoader::buildDownloadFileReq(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("session", settings()->session().toLocal8Bit());
    request.setRawHeader("Host", hostHeader(url));
    request.setRawHeader("Note", m_isNote ? "true" : "false");
    request.setSslConfiguration(fileTransferSslConfiguration());
    return request;
}

QSslConfiguration FileLoader::fileTransferSslConfiguration()
{
    // The system's roots (looked up on demand) and every certificate of the product's file.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // A missing certificate file is only logged: servers whose chain ends at a system root can
    // still be reached.
    if (!TrustedTls::addAuthorities(configuration, QString::fromLatin1(kProductCa)))
        qCWarning(lcFileLoader) << "missing certificate" << kProductCa;
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

// Prompts only for a JSON object whose error_code is a nonzero whole number. An empty body or an
// HTML page parses to an empty object and stays silent.
void FileLoader::showServiceError(const QByteArray &body)
{
    const QJsonValue code = QJsonDocument::fromJson(body.left(kMaxReplyBody)).object().value("error_code");
    if (!code.isDouble() || code.toInt() == 0)
        return;
    qCCritical(lcFileLoader) << "the file service answered with error" << code.toInt();
    UserPrompt::warning(nullptr, tr("Внимание"), ErrorList::descriptionText(code.toInt()));
}

// The way in for an upload sent as a QNetworkReply; it is judged by the same rules as one from
// startUpload(). At most 64 KiB of the answer are read.
void FileLoader::uploadComplete(QNetworkReply *reply)
{
    reply->deleteLater();
    uploadAnswered(reply->error() != QNetworkReply::NoError, reply->errorString(),
                   reply->read(kMaxReplyBody));
}

void FileLoader::uploadAnswered(bool failed, const QString &errorString, QByteArray body)
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    // Free again before any signal goes out. After a failure m_filePath stays, so
    // prepareFileSending() can try the same file again.
    m_ready = true;
    if (failed) {
        qCCritical(lcFileLoader) << "upload failed:" << errorString;
        setErrorState(UploadNetworkError);
        showServiceError(body);
        return;
    }
    // XML allows no NUL character: the answer is cut at the first one, or the reader would refuse
    // it all.
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    const UploadAnswer answer = readUploadAnswer(QString::fromUtf8(body));
    if (!answer.wellFormed) {
        qCCritical(lcFileLoader) << "the upload answer is not XML";
        setErrorState(UploadNetworkError);
        return;
    }
    if (answer.response != QLatin1String("success")) {
        // Not stored: said like any other failed upload.
        qCCritical(lcFileLoader) << "the file service did not store the upload";
        setErrorState(UploadNetworkError);
        return;
    }
    emit sgUploadComplete(
        QJsonObject {{"key", answer.key},
                     {"name", answer.name},
                     {"size", m_plainSize >= 0 ? QString::number(m_plainSize) : answer.size}});
    reset();
}

void FileLoader::reset()
{
    m_fileName.clear();
    m_fileId.clear();
    // -1 means not measured; uploadAnswered() then passes on the service's figure instead.
    m_plainSize = -1;
    m_filePath = m_pendingPaths.isEmpty() ? QString() : m_pendingPaths.takeFirst();
    m_ready = true;
    clearError();
}

// Stores the error before the signal, so that slots can read it. m_ready is left alone: a caller
// that has claimed the loader must release it first, or it would stay busy.
void FileLoader::setErrorState(FileLoader::Error err)
{
    m_hasError = true;
    m_error = err;
    emit sgInternalError(err);
}

#include "moc_FileLoader.cpp"
