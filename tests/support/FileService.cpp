/*
 * Answers HTTP requests over TLS on the loopback: multipart uploads are spooled to disk, checked
 * and stored, and stored blobs are sent back, with scripts that spoil an answer on purpose. Each
 * connection carries one request and has an Exchange in m_exchanges, keyed by its socket.
 * onReadyRead gathers the head, and onHead picks the handler. An upload's body then flows through
 * onReadyRead into finishUpload, while startDownload sets the byte counts that pump works off as
 * the socket drains. Handlers hold references into m_exchanges, so entries are erased from a
 * queued slot, and delayed answers look their exchange up again.
 */
#include "FileService.h"

#include "FileServiceDigest.h"
#include "Organisation.h"
#include "PeerCrypto.h"
#include "SessionStore.h"
#include "TlsListener.h"
#include "UpdateService.h"
#include "support_logging.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <zlib.h>

namespace TestSupport {

namespace {

// Used twice: as the limit on a request head that has not ended yet, and as the stretch of a
// spooled upload in which the part header must end.
constexpr int kMaxHead = 16 * 1024;
constexpr qint64 kPiece = 256 * 1024;
// pump stops queueing once plain and encrypted bytes waiting in the socket reach this. The check
// comes before a piece is read, so the queue can pass it by about one kPiece.
constexpr qint64 kHighWater = 1024 * 1024;
// What a stalled download sends of its body before it goes quiet.
// What an upload's connection reads ahead of the service. Unbounded, an
// upload cost the service up to four times the CPU time, most of it copying
// buffered ciphertext.
constexpr qint64 kReadAhead = 64 * 1024;
// What the system may hold of an upload's connection before the service
// reads it. Left to itself it grows to many MiB on the loopback, where a
// client cannot tell a service that reads slowly from one that stopped.
constexpr int kReceiveBuffer = 256 * 1024;
// How often a paced upload is read.
constexpr int kPaceMs = 20;

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    default:
        return "Error";
    }
}

QString xmlEscaped(const QString &text)
{
    // Of <, >, & and the double quote it makes &lt;, &gt;, &amp; and &quot;, which XML predefines
    // too, so the result needs no entity declarations.
    return text.toHtmlEscaped();
}

// The part header's file name: backslash escapes \" \\ \r \n.
QString unescapedPartName(const QByteArray &raw)
{
    // Works on bytes before decoding: the bytes of a multi-byte UTF-8 character are all 0x80 or
    // above, so none can pass for a backslash.
    QByteArray out;
    for (int i = 0; i < raw.size(); ++i) {
        char c = raw.at(i);
        // Apart from r and n, an escaped character stands for itself, so a\"b\\c becomes a"b\c. A
        // lone backslash at the very end is kept as it is.
        if (c == '\\' && i + 1 < raw.size()) {
            c = raw.at(++i);
            if (c == 'r')
                c = '\r';
            else if (c == 'n')
                c = '\n';
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QByteArray gzipped(const QByteArray &data)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own,
    // as Content-Encoding: gzip needs.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the worst case for this stream, so the single deflate call with Z_FINISH
    // has room to finish. Anything but Z_STREAM_END gives an empty array.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(out.size() - int(stream.avail_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

QByteArray closingBoundary(const QByteArray &boundary)
{
    // The leading line break belongs to the delimiter and not to the blob, so finishUpload takes
    // this whole length off the body. For the boundary abc it is 11 bytes.
    return "\r\n--" + boundary + "--\r\n";
}

} // namespace

QByteArray FileService::Request::header(const QByteArray &name) const
{
    // The first header of that name wins, whatever its case. A missing header and an empty one
    // both give an empty array.
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

// What the service knows of one connection, from the handshake until its end is handled. Upload
// and download fields share the struct, but a request uses one set.
struct FileService::Exchange
{
    QPointer<QSslSocket> socket;
    QByteArray head;
    bool headDone = false;
    bool answered = false;
    Request request;
    // Upload.
    bool uploading = false;
    std::unique_ptr<QFile> body;
    // The announced Content-Length; bytes that come beyond it are dropped.
    qint64 expected = 0;
    qint64 received = 0;
    QElapsedTimer readingSince; // a paced upload's body
    bool paceArmed = false;
    FileServiceDigest hash;
    int refusedStatus = 0; // the body is read and dropped, then this answer
    int refusedCode = 0;
    int userId = 0;
    QByteArray boundary;
    // Download.
    std::unique_ptr<QFile> source;
    qint64 remaining = 0;
    qint64 blobLeft = 0; // of remaining, what comes from the blob; the rest is filler
    // Counts body bytes alone, without the head or the chunk framing, so corruptAt and stallAt can
    // be compared with it.
    qint64 sent = 0;
    qint64 corruptAt = -1;
    qint64 stallAt = -1; // the body stops here, the connection left open
    bool chunked = false;
    // Set once the head is written. Until then pump ignores the socket's signals, which keeps the
    // body behind the head even when a script delays both.
    bool streaming = false;
};

FileService::FileService(const Organisation &organisation, const SessionStore &sessions, QObject *parent)
    : QObject(parent)
    , m_organisation(organisation)
    , m_sessions(sessions)
{
    // Lets a Request travel through queued signal connections and QVariant.
    qRegisterMetaType<TestSupport::FileService::Request>();
}

FileService::~FileService()
{
    // The sockets are children, destroyed in the QObject base destructor after m_exchanges is
    // gone. Cutting their signals first keeps the handlers from running on members that no longer
    // exist.
    for (auto &entry : m_exchanges) {
        if (entry.second->socket)
            entry.second->socket->disconnect(this);
    }
}

bool FileService::listen(const QSslConfiguration &configuration, QString *error)
{
    // A second call replaces the earlier listener. Connections already accepted stay, since
    // onEncrypted made them children of the service.
    delete m_listener;
    m_listener = new TlsListener(configuration, this);
    m_listener->setReceiveBufferSize(kReceiveBuffer);
    connect(m_listener, &TlsListener::encrypted, this, &FileService::onEncrypted);
    // Port 0 lets the system choose a free one, which port() and baseUrl() then report. Without a
    // valid temporary directory the listener is not started at all.
    if (!m_storage.isValid() || !m_listener->listen(QHostAddress::LocalHost, 0)) {
        if (error)
            *error = QStringLiteral("file service: %1").arg(m_listener->errorString());
        return false;
    }
    qCInfo(lcTestServer) << "file service on port" << m_listener->serverPort();
    return true;
}

quint16 FileService::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

QString FileService::baseUrl() const
{
    return QStringLiteral("https://localhost:%1/files").arg(port());
}

qint64 FileService::maxBodySize() const
{
    // An explicit limit is used as it is, with no allowance added for the framing.
    if (m_maxBodySize > 0)
        return m_maxBodySize;
    // The setting may be a JSON number or a string of digits; anything else, or a value not above
    // zero, falls back to 100 MiB. The string "1000" gives 1000 + 65536 = 66536.
    const QJsonValue limit = m_organisation.serverConfig().value("MAX_FILE_SIZE");
    const qint64 fileLimit = limit.isDouble() ? qint64(limit.toDouble())
        : limit.isString()                    ? limit.toString().toLongLong()
                                              : 0;
    return (fileLimit > 0 ? fileLimit : qint64(100) * 1024 * 1024) + 64 * 1024;
}

void FileService::script(Script script, int errorCode, int times)
{
    for (int i = 0; i < times; ++i)
        m_scripts.append({script, errorCode});
}

FileService::Script FileService::takeScript(int *errorCode)
{
    // errorCode is left untouched when the queue is empty, so callers set it to 0 beforehand.
    if (m_scripts.isEmpty())
        return Script::None;
    const auto next = m_scripts.takeFirst();
    *errorCode = next.second;
    return next.first;
}

QString FileService::newKey() const
{
    // 32 random bytes become 64 hex digits, which need no escaping in a URL or in XML.
    return QString::fromLatin1(PeerCrypto::randomBytes(32).toHex());
}

QString FileService::store(int uploaderId, const QString &name, const QByteArray &blob, int keyVersion)
{
    StoredFile file;
    file.id = m_nextFileId++;
    file.keyVersion = keyVersion;
    file.time = QDateTime::currentDateTime();
    file.key = newKey();
    file.name = name;
    file.uploaderId = uploaderId;
    // Seeded and uploaded bodies draw on one counter and differ in prefix, so their file names
    // cannot clash. The blob is written bare, so blobOffset stays 0, and it does not go through
    // the framing checks of an upload.
    file.bodyPath = m_storage.filePath(QStringLiteral("seed-%1").arg(m_nextBody++));
    QFile out(file.bodyPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(blob) != blob.size())
        return QString();
    file.blobSize = blob.size();
    m_files.insert(file.key, file);
    return file.key;
}

void FileService::setKeyVersion(const QString &key, int keyVersion)
{
    // Asked first because operator[] on the hash would insert an empty StoredFile for an unknown
    // key. shareWithUser and shareWithChat do the same.
    if (m_files.contains(key))
        m_files[key].keyVersion = keyVersion;
}

void FileService::shareWithUser(const QString &key, int userId)
{
    if (m_files.contains(key))
        m_files[key].readers.insert(userId);
}

void FileService::shareWithChat(const QString &key, int chatId)
{
    if (m_files.contains(key))
        m_files[key].chats.insert(chatId);
}

bool FileService::remove(const QString &key)
{
    const auto it = m_files.find(key);
    if (it == m_files.end())
        return false;
    QFile::remove(it->bodyPath);
    m_files.erase(it);
    return true;
}

const FileService::StoredFile *FileService::file(const QString &key) const
{
    const auto it = m_files.constFind(key);
    // The pointer leads into m_files: use it before the hash is next changed, by an upload as much
    // as by remove().
    return it == m_files.constEnd() ? nullptr : &*it;
}

const FileService::StoredFile *FileService::fileById(int id) const
{
    for (const StoredFile &stored : m_files) {
        if (stored.id == id)
            return &stored;
    }
    return nullptr;
}

QList<FileService::StoredFile> FileService::files() const
{
    return m_files.values();
}

QByteArray FileService::blob(const QString &key) const
{
    const StoredFile *stored = file(key);
    if (!stored)
        return QByteArray();
    QFile in(stored->bodyPath);
    // The file on disk is an upload's whole multipart body, so reading starts behind the part
    // header.
    if (!in.open(QIODevice::ReadOnly) || !in.seek(stored->blobOffset))
        return QByteArray();
    return in.read(stored->blobSize);
}

QByteArray FileService::blobSha256(const QString &key) const
{
    const StoredFile *stored = file(key);
    QFile in(stored ? stored->bodyPath : QString());
    if (!stored || !in.open(QIODevice::ReadOnly) || !in.seek(stored->blobOffset))
        return QByteArray();
    FileServiceDigest digest;
    // A blob of 600 KiB is read as 256, 256 and 88 KiB. If the file ends early the result is
    // empty, not the hash of a part.
    for (qint64 left = stored->blobSize; left > 0;) {
        const QByteArray piece = in.read(qMin(left, kPiece));
        if (piece.isEmpty())
            return QByteArray();
        digest.addData(piece);
        left -= piece.size();
    }
    return digest.result();
}

bool FileService::mayRead(int userId, const StoredFile &file) const
{
    // User 0 stands for a request without a signed-in session, so it is turned away before any
    // comparison with stored ids.
    if (userId == 0)
        return false;
    if (file.uploaderId == userId || file.readers.contains(userId))
        return true;
    // Membership is asked for at the time of the call, not kept with the file, so a change in a
    // chat's members shows in the next download.
    for (const int chatId : file.chats) {
        if (m_organisation.isChatMember(chatId, userId))
            return true;
    }
    return false;
}

qint64 FileService::uploadBytesRead() const
{
    qint64 total = 0;
    for (const auto &entry : m_exchanges) {
        // An upload leaves this sum as soon as its body is complete, so the total can fall as well
        // as rise.
        if (entry.second->uploading)
            total += entry.second->received;
    }
    return total;
}

qint64 FileService::downloadBytesSent() const
{
    qint64 total = 0;
    for (const auto &entry : m_exchanges) {
        if (!entry.second->uploading)
            total += entry.second->sent;
    }
    return total;
}

int FileService::cutTransfers()
{
    // The sockets are copied out first because abort() emits signals at once. With guarded
    // pointers the loop depends neither on the map nor on a socket outliving the slots that run.
    QList<QPointer<QSslSocket>> sockets;
    for (const auto &entry : m_exchanges)
        sockets.append(entry.second->socket);
    for (const QPointer<QSslSocket> &socket : qAsConst(sockets)) {
        if (socket)
            socket->abort();
    }
    qCInfo(lcTestServer) << "file service: cut" << sockets.size() << "connections";
    return sockets.size();
}

void FileService::onEncrypted(QSslSocket *socket)
{
    // The service takes the socket over, so one that is still connected goes down with it.
    socket->setParent(this);
    auto exchange = std::make_unique<Exchange>();
    exchange->socket = socket;
    m_exchanges.emplace(socket, std::move(exchange));
    connect(socket, &QIODevice::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Both signals are needed: bytesWritten tells of plain bytes passed on to encryption,
    // encryptedBytesWritten of ciphertext gone to the network. pump's limit counts both amounts,
    // so either one shrinking may let it go on.
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] { pump(socket); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] { pump(socket); });
    // An abort reports the end at once, inside handlers still using the
    // exchange: it goes on the next turn of the event loop.
    connect(
        socket, &QAbstractSocket::disconnected, this,
        [this, socket] {
            socket->disconnect(this);
            m_exchanges.erase(socket);
            socket->deleteLater();
        },
        Qt::QueuedConnection);
    // Data decrypted before the connections above were made brings no new readyRead, so it is
    // picked up here.
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

void FileService::onReadyRead(QSslSocket *socket)
{
    const auto it = m_exchanges.find(socket);
    if (it == m_exchanges.end())
        return;
    Exchange &exchange = *it->second;
    QByteArray data;
    // The head is read at full speed, since uploading is not set until onHead has run. Body bytes
    // that came along with it count as received and are made up for by the pacing.
    if (exchange.uploading && m_uploadReadRate > 0) {
        if (!exchange.readingSince.isValid())
            exchange.readingSince.start();
        // What the rate permits by now, less what was read. At 100000 bytes a second, after 500 ms
        // with 30000 received, 20000 more may be read. A negative result is bounded to 0, and the
        // timer below tries again.
        const qint64 allowed = exchange.readingSince.elapsed() * m_uploadReadRate / 1000 - exchange.received;
        data = socket->read(qBound<qint64>(0, allowed, socket->bytesAvailable()));
        // paceArmed keeps one timer pending per exchange; otherwise every readyRead in the
        // meantime would add its own.
        if (socket->bytesAvailable() > 0 && !exchange.paceArmed) {
            // Qt says nothing more of what it already holds: the service looks again.
            exchange.paceArmed = true;
            QTimer::singleShot(kPaceMs, this, [this, socket = QPointer<QSslSocket>(socket)] {
                // The connection may have ended while the timer ran, so both the socket and its
                // exchange are checked again.
                const auto again = socket ? m_exchanges.find(socket.data()) : m_exchanges.end();
                if (again == m_exchanges.end())
                    return;
                again->second->paceArmed = false;
                onReadyRead(socket.data());
            });
        }
    } else {
        data = socket->readAll();
    }
    if (!exchange.headDone) {
        exchange.head.append(data);
        const int end = exchange.head.indexOf("\r\n\r\n");
        if (end < 0) {
            // A head that goes on past the limit without its blank line is cut off with no answer
            // and no entry in requests().
            if (exchange.head.size() > kMaxHead)
                socket->abort();
            return;
        }
        // What follows the blank line is already body. It is copied out before the head is cut
        // short, and goes on through the upload code below.
        data = exchange.head.mid(end + 4);
        exchange.head.truncate(end);
        exchange.headDone = true;
        onHead(exchange);
    }
    // Bytes that come after a download request, or after an upload was answered, are read and
    // dropped here.
    if (!exchange.uploading || data.isEmpty())
        return;
    // With 100 bytes expected and 90 received, a read of 30 contributes 10.
    const qint64 take = qMin<qint64>(data.size(), exchange.expected - exchange.received);
    const QByteArray piece = data.left(int(take));
    // The hash covers the whole multipart body, framing included, and refused bodies as well. It
    // is therefore not the value blobSha256 gives for the stored file.
    exchange.hash.addData(piece);
    // A failed write turns the upload into a refused one: the rest is still read and counted, and
    // the answer waits for its end.
    if (exchange.body && exchange.body->write(piece) != piece.size()) {
        exchange.refusedStatus = 400;
        exchange.refusedCode = 2;
        exchange.body.reset();
    }
    exchange.received += take;
    if (exchange.received >= exchange.expected) {
        // Cleared before the call so that later bytes on the connection cannot finish the same
        // upload twice.
        exchange.uploading = false;
        finishUpload(exchange);
    }
}

void FileService::onHead(Exchange &exchange)
{
    const QList<QByteArray> lines = exchange.head.split('\n');
    // value() gives an empty string for a missing word, so a broken request line matches no
    // handler and ends in the 400 at the bottom. trimmed() takes off the \r left by splitting at
    // \n.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    exchange.request.method = requestLine.value(0);
    exchange.request.target = QString::fromUtf8(requestLine.value(1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            exchange.request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The target is only path and query, so a host is put in front to make it a full URL. The
    // method and the action in the query choose the handler; the path is not compared.
    const QUrl url(QStringLiteral("https://localhost") + exchange.request.target);
    const QUrlQuery query(url);
    const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    const QString session = QString::fromLatin1(exchange.request.header("session"));
    exchange.userId = session.isEmpty() ? 0 : m_sessions.userOf(session);
    const bool isUpload = exchange.request.method == "POST" && action == QLatin1String("file_upload");
    const bool isDownload = exchange.request.method == "GET" && action == QLatin1String("file_download");

    if (isUpload) {
        exchange.socket->setReadBufferSize(kReadAhead);
        bool lengthOk = false;
        exchange.expected = exchange.request.header("content-length").toLongLong(&lengthOk);
        // A missing header reads as empty and fails to parse, so it lands here too. This refusal
        // and the next are answered at once, without waiting for the body.
        if (!lengthOk || exchange.expected < 0) {
            respondError(exchange, 411, 1);
            return;
        }
        if (exchange.expected > maxBodySize()) {
            respondError(exchange, 413, 120005);
            return;
        }
        // Takes an unquoted boundary. For a quoted one, or none at all, captured(1) is empty and
        // the upload is refused with 400 below.
        static const QRegularExpression boundaryPattern(
            QStringLiteral("boundary=([0-9A-Za-z'()+_,./:=?-]{1,70})"));
        const auto match
            = boundaryPattern.match(QString::fromLatin1(exchange.request.header("content-type")));
        exchange.boundary = match.captured(1).toLatin1();
        // Refusals from here on are just noted. The body is still read to its end, so a client
        // that sends everything before it listens gets the answer, and the recorded request has
        // its size and hash.
        if (exchange.userId == 0) {
            exchange.refusedStatus = 403;
            exchange.refusedCode = 3;
        } else if (query.queryItemValue(QStringLiteral("from")).toInt() != exchange.userId) {
            exchange.refusedStatus = 403;
            exchange.refusedCode = 120002;
        } else if (exchange.boundary.isEmpty()) {
            exchange.refusedStatus = 400;
            exchange.refusedCode = 1;
        } else {
            exchange.body
                = std::make_unique<QFile>(m_storage.filePath(QStringLiteral("upload-%1").arg(m_nextBody++)));
            if (!exchange.body->open(QIODevice::WriteOnly)) {
                exchange.refusedStatus = 400;
                exchange.refusedCode = 2;
                exchange.body.reset();
            }
        }
        exchange.uploading = true;
        // No body bytes will come to set off the end of the upload in onReadyRead, so it is
        // finished here.
        if (exchange.expected == 0) {
            exchange.uploading = false;
            finishUpload(exchange);
        }
        return;
    }
    if (isDownload) {
        if (exchange.userId == 0) {
            respondError(exchange, 403, 3);
            return;
        }
        startDownload(exchange, query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded));
        return;
    }
    if (m_updates && UpdateService::handles(action)) {
        // Names are lower-cased for lookup. Of a repeated header the last one stays in this hash,
        // while Request::header() returns the first.
        QHash<QByteArray, QByteArray> headers;
        for (const auto &header : qAsConst(exchange.request.headers))
            headers.insert(header.first.toLower(), header.second);
        const UpdateService::Reply reply = m_updates->answer(QString::fromLatin1(exchange.request.method),
                                                             exchange.request.target, headers);
        respond(exchange, reply.status, reply.contentType, reply.body);
        return;
    }
    respondError(exchange, 400, 1);
}

void FileService::finishUpload(Exchange &exchange)
{
    // Filled in before any answer, because record() copies the request into the list.
    exchange.request.bodySize = exchange.received;
    exchange.request.bodySha256 = exchange.hash.result();
    if (exchange.refusedStatus != 0) {
        if (exchange.body)
            QFile::remove(exchange.body->fileName());
        respondError(exchange, exchange.refusedStatus, exchange.refusedCode);
        return;
    }
    const QString bodyPath = exchange.body->fileName();
    // Closing flushes what QFile still buffers; the file is opened again below and must be
    // complete by then.
    exchange.body->close();
    exchange.body.reset();

    // The framing: the part header, the blob, the closing boundary.
    QFile in(bodyPath);
    const QByteArray opening = "--" + exchange.boundary + "\r\n";
    const QByteArray closing = closingBoundary(exchange.boundary);
    QString name;
    qint64 blobOffset = -1;
    qint64 blobSize = -1;
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray start = in.read(kMaxHead);
        const int headEnd = start.indexOf("\r\n\r\n");
        // Exactly these two header lines in this order are accepted. The name pattern takes a
        // backslash together with the character after it, so an escaped quote does not end the
        // name.
        static const QRegularExpression namePattern(QStringLiteral(
            "^Content-Disposition: form-data; name=\"uf\"; filename=\"((?:[^\"\\\\]|\\\\.)*)\"\r\n"
            "Content-Type: application/octet-stream$"));
        const auto match = headEnd > 0 && start.startsWith(opening)
            ? namePattern.match(QString::fromUtf8(start.mid(opening.size(), headEnd - opening.size())))
            : QRegularExpressionMatch();
        if (match.hasMatch()) {
            name = unescapedPartName(match.captured(1).toUtf8());
            // With the boundary abc, headEnd at 150 and 1191 bytes received, the blob starts at
            // 154 and has 1191 - 154 - 11 = 1026 bytes.
            blobOffset = headEnd + 4;
            blobSize = exchange.received - blobOffset - closing.size();
        }
        // A blob is two zero bytes and then at least one block of 16: 1026 passes, 1027 does not.
        // The size test stands first because blobSize may be negative here, and the seeks follow
        // only once it holds. Each read depends on the seek before it, so the order matters.
        if (blobSize >= 18 && (blobSize - 2) % 16 == 0 && in.seek(exchange.received - closing.size())
            && in.read(closing.size()) == closing && in.seek(blobOffset)
            && in.read(2) == QByteArray(2, '\0')) {
            // framing holds
        } else {
            blobSize = -1;
        }
    }
    if (blobSize < 0 || name.isEmpty()) {
        QFile::remove(bodyPath);
        qCInfo(lcTestServer) << "file service: upload without a proper blob";
        respondError(exchange, 400, name.isEmpty() && blobSize >= 0 ? 120004 : 1);
        return;
    }

    int errorCode = 0;
    // Taken only now, so an upload that was refused or badly framed leaves the script for the next
    // request.
    const Script script = takeScript(&errorCode);
    if (script != Script::None)
        qCInfo(lcTestServer) << "file service: the upload meets script" << int(script);
    // These two store nothing. With the other scripts the file is kept, even where the answer
    // tells the client otherwise.
    if (script == Script::ErrorJson || script == Script::Dropped) {
        QFile::remove(bodyPath);
        if (script == Script::Dropped) {
            // Status 0 in the record marks a request that got no answer.
            record(exchange, 0);
            exchange.socket->abort();
        } else {
            respondError(exchange, 400, errorCode);
        }
        return;
    }
    StoredFile stored;
    // keyVersion, readers and chats keep their defaults, so until the file is shared the uploader
    // alone may download it.
    stored.id = m_nextFileId++;
    stored.key = newKey();
    stored.name = name;
    stored.uploaderId = exchange.userId;
    stored.bodyPath = bodyPath;
    stored.blobOffset = blobOffset;
    stored.blobSize = blobSize;
    stored.time = QDateTime::currentDateTime();
    m_files.insert(stored.key, stored);
    // Bound before fileStored is emitted, so a download started from that signal already finds its
    // script. An upload that stores nothing leaves the flag set for the next one.
    if (m_nextUploadScripted) {
        m_nextUploadScripted = false;
        m_keyScripts.insert(stored.key, m_nextUploadsScript);
    }
    emit fileStored(stored.key);

    QString xml;
    if (script == Script::NotXml) {
        xml = QStringLiteral("<<not xml");
    } else {
        const QString info = script == Script::NoInfo
            ? QString()
            : QStringLiteral("<info><key>%1</key><name>%2</name><size>%3</size></info>")
                  .arg(stored.key, xmlEscaped(name))
                  .arg(blobSize);
        xml = QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><upload><response>%1</response>%2</upload>")
                  .arg(script == Script::NoSuccess ? QStringLiteral("failure") : QStringLiteral("success"),
                       info);
    }
    if (script == Script::Slow) {
        // The file is stored already and just the answer waits. The exchange may be gone by then,
        // so the timer holds the guarded socket instead of a reference.
        QPointer<QSslSocket> socket = exchange.socket;
        QTimer::singleShot(m_slowMs, this, [this, socket, xml] {
            const auto it = socket ? m_exchanges.find(socket.data()) : m_exchanges.end();
            if (it != m_exchanges.end())
                respond(*it->second, 200, "text/xml", xml.toUtf8());
        });
        return;
    }
    switch (script) {
    case Script::Chunked:
        respondChunked(exchange, "text/xml", xml.toUtf8());
        break;
    case Script::Gzipped:
        respond(exchange, 200, "text/xml", gzipped(xml.toUtf8()), {{"Content-Encoding", "gzip"}});
        break;
    case Script::UntilClose:
        respondUntilClose(exchange, "text/xml", xml.toUtf8());
        break;
    // Scripts that concern downloads alone, such as Corrupt, are used up by an upload too and get
    // the ordinary answer.
    default:
        respond(exchange, 200, "text/xml", xml.toUtf8());
    }
}

void FileService::startDownload(Exchange &exchange, const QString &key)
{
    const auto it = m_files.constFind(key);
    if (it == m_files.constEnd()) {
        respondError(exchange, 404, 120003);
        return;
    }
    if (!mayRead(exchange.userId, *it)) {
        respondError(exchange, 403, 120007);
        return;
    }
    int errorCode = 0;
    Script script = Script::None;
    // A script bound to the key goes first and is used once; the queue is not touched then.
    // Unknown keys and forbidden users were turned away above and use up neither.
    if (const auto bound = m_keyScripts.find(key); bound != m_keyScripts.end()) {
        script = bound->first;
        errorCode = bound->second;
        m_keyScripts.erase(bound);
    } else {
        script = takeScript(&errorCode);
    }
    if (script != Script::None)
        qCInfo(lcTestServer) << "file service: the download of file" << it->id << "meets script"
                             << int(script);
    qint64 stallAfter = kStalledAfter;
    // The counted stalls apply when no script was found. A Stalled script from the queue keeps the
    // default kStalledAfter, not m_stalledAfter.
    if (script == Script::None && m_stalledDownloads > 0) {
        --m_stalledDownloads;
        script = Script::Stalled;
        stallAfter = m_stalledAfter;
    }
    if (script == Script::ErrorJson) {
        respondError(exchange, 400, errorCode);
        return;
    }
    if (script == Script::Dropped) {
        record(exchange, 0);
        exchange.socket->abort();
        return;
    }
    exchange.source = std::make_unique<QFile>(it->bodyPath);
    if (!exchange.source->open(QIODevice::ReadOnly) || !exchange.source->seek(it->blobOffset)) {
        respondError(exchange, 404, 120003);
        return;
    }
    // Bypasses pump: respond() needs the coded bytes in hand to announce their length.
    if (script == Script::Gzipped) {
        // The whole blob coded at once: for the small files of the tests.
        QString name = it->name;
        name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        respond(exchange, 200, "application/octet-stream", gzipped(exchange.source->read(it->blobSize)),
                {{"Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\""},
                 {"Content-Encoding", "gzip"}});
        return;
    }
    exchange.remaining = script == Script::Truncated ? it->blobSize / 2 : it->blobSize;
    // Copied before the oversize is added, so the difference is what pump fills up. With a blob of
    // 1026 bytes and 1000 extra, remaining is 2026 and blobLeft 1026. A truncated one has 513 in
    // both, and announces 513.
    exchange.blobLeft = exchange.remaining;
    if (script == Script::Oversized || script == Script::OversizedChunked)
        exchange.remaining += m_oversizeBytes;
    exchange.corruptAt = script == Script::Corrupt ? it->blobSize / 2 : -1;
    // A blob smaller than that stops one byte short of its end.
    exchange.stallAt = script == Script::Stalled ? qMax<qint64>(0, qMin(stallAfter, it->blobSize - 1)) : -1;
    exchange.chunked = script == Script::Chunked || script == Script::OversizedChunked;

    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (script != Script::NoDisposition) {
        QString name = it->name;
        // A line break in the name would end the header line early and turn the rest into further
        // headers.
        name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        head += "Content-Disposition: attachment; filename=\"" + name.toUtf8() + "\"\r\n";
    }
    head += exchange.chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                             : "Content-Length: " + QByteArray::number(exchange.remaining) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // Recorded before the first byte goes out, even when the Slow script delays the head, so
    // requestServed does not mean the body has arrived.
    record(exchange, 200);
    exchange.answered = true;
    QPointer<QSslSocket> socket = exchange.socket;
    const auto begin = [this, socket, head] {
        // Under the Slow script this runs later from a timer, when the connection may be gone, so
        // the exchange is looked up again.
        if (!socket || !m_exchanges.count(socket.data()))
            return;
        Exchange &current = *m_exchanges.at(socket.data());
        current.streaming = true;
        socket->write(head);
        pump(socket.data());
    };
    if (script == Script::Slow)
        QTimer::singleShot(m_slowMs, this, begin);
    else
        begin();
}

void FileService::pump(QSslSocket *socket)
{
    const auto it = m_exchanges.find(socket);
    if (it == m_exchanges.end())
        return;
    Exchange &exchange = *it->second;
    if (!exchange.streaming)
        return;
    while (exchange.remaining > 0 && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kHighWater) {
        qint64 most = kPiece;
        // The piece is cut to end exactly at stallAt. Once that is reached each call returns here
        // without closing, so the connection lasts until the client or cutTransfers() ends it.
        if (exchange.stallAt >= 0) {
            most = exchange.stallAt - exchange.sent;
            if (most <= 0)
                return; // gone quiet for good
        }
        // The blob goes first, then filler for whatever an oversized answer promises beyond it.
        QByteArray piece = exchange.blobLeft > 0 ? exchange.source->read(qMin(most, exchange.blobLeft))
                                                 : QByteArray(int(qMin(most, exchange.remaining)), '\x5a');
        // The file gave less than was announced. The connection is cut, so the client sees a
        // broken transfer and not a short body that ended properly.
        if (piece.isEmpty()) {
            socket->abort();
            return;
        }
        exchange.blobLeft = qMax<qint64>(0, exchange.blobLeft - piece.size());
        // Finds the piece that holds the byte, using sent before this piece is added. For
        // corruptAt 300000 that is the second piece, from 262144, at index 37856. With -1 no piece
        // matches, and XOR with a non-zero value is sure to change the byte.
        if (exchange.corruptAt >= exchange.sent && exchange.corruptAt < exchange.sent + piece.size())
            piece[int(exchange.corruptAt - exchange.sent)]
                = char(piece.at(int(exchange.corruptAt - exchange.sent)) ^ 0x5a);
        exchange.sent += piece.size();
        exchange.remaining -= piece.size();
        if (exchange.chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
    }
    if (exchange.remaining == 0) {
        // Cleared first, since closing flushes data and may signal back into pump, which would
        // then end the body a second time. An empty blob skips the loop and comes straight here.
        exchange.streaming = false;
        if (exchange.chunked)
            socket->write("0\r\n\r\n");
        // Closes after the data still queued has been sent, unlike abort().
        socket->disconnectFromHost();
    }
}

bool FileService::startAnswer(Exchange &exchange, int status)
{
    if (exchange.answered || !exchange.socket)
        return false;
    exchange.answered = true;
    // Body bytes that still arrive after the answer are dropped by onReadyRead.
    exchange.uploading = false;
    record(exchange, status);
    return true;
}

void FileService::respondChunked(Exchange &exchange, const QByteArray &contentType, const QByteArray &body)
{
    if (!startAnswer(exchange, 200))
        return;
    QByteArray bytes = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType
        + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Small chunks, one with an extension, and a trailer: all of the coding.
    for (int at = 0; at < body.size(); at += 7) {
        const QByteArray piece = body.mid(at, 7);
        bytes += QByteArray::number(piece.size(), 16) + (at == 0 ? ";part=first" : "") + "\r\n" + piece
            + "\r\n";
    }
    bytes += "0\r\nX-Trailer: end\r\n\r\n";
    answer(exchange, bytes);
}

void FileService::respondUntilClose(Exchange &exchange, const QByteArray &contentType, const QByteArray &body)
{
    if (!startAnswer(exchange, 200))
        return;
    // With neither a length nor chunks, the closing of the connection is what tells the client
    // that the body is complete.
    answer(exchange,
           "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n\r\n" + body);
}

void FileService::respondError(Exchange &exchange, int status, int errorCode)
{
    const QByteArray body
        = QJsonDocument(QJsonObject {{"error_code", errorCode}}).toJson(QJsonDocument::Compact);
    respond(exchange, status, "application/json", body);
}

void FileService::respond(Exchange &exchange, int status, const QByteArray &contentType,
                          const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &extra)
{
    if (!startAnswer(exchange, status))
        return;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
    bytes += "Content-Type: " + contentType + "\r\n";
    // Counts bytes of the body as sent, so a gzipped body is announced at its coded size.
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &header : extra)
        bytes += header.first + ": " + header.second + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += body;
    answer(exchange, bytes);
}

void FileService::answer(Exchange &exchange, const QByteArray &bytes)
{
    exchange.socket->write(bytes);
    // The close waits for the queued bytes. The exchange is erased later, from the queued slot, so
    // the caller's reference still holds when this returns.
    exchange.socket->disconnectFromHost();
}

void FileService::record(Exchange &exchange, int status)
{
    exchange.request.status = status;
    if (exchange.request.bodySize == 0)
        exchange.request.bodySize = exchange.received;
    // Appended before the signal, so a slot that looks at requests() finds this one in it.
    m_requests.append(exchange.request);
    qCInfo(lcTestServer) << "file service:" << exchange.request.method << exchange.request.target << status;
    emit requestServed(exchange.request);
}

} // namespace TestSupport
