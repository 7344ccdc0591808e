#include "FileDownloadConnection.h"

#include "BackgroundWriter.h"
#include "FileServiceRequest.h"
#include "files_logging.h"

#include <QIODevice>
#include <QSslSocket>
#include <QTimer>

#include <zlib.h>

#include <utility>

namespace {

// The socket holds no more than this of the answer unread: the service is
// held back rather than the download piling up in memory.
constexpr qint64 kReadBufferSize = 1024 * 1024;
// Progress is reported no more often than this.
constexpr qint64 kProgressIntervalMs = 100;
constexpr int kInflatePiece = 256 * 1024;
// The body goes to the writer in pieces of this size: handed over as it
// arrives (a few KiB, a TLS record at most), every piece woke the writer's
// thread and was copied once more into the file's own buffer.
constexpr int kWritePiece = 1024 * 1024;

} // namespace

// Undoes a gzip, zlib or raw deflate content coding as the bytes arrive.
class FileDownloadConnection::Inflater
{
public:
    ~Inflater()
    {
        if (m_started)
            inflateEnd(&m_stream);
    }

    // Decodes the next bytes into write; false on a broken stream or when
    // write refuses. Bytes after the end of the stream are ignored.
    template<typename Write> bool feed(const char *data, qint64 size, Write write)
    {
        if (m_ended)
            return true;
        if (!m_started && !begin(MAX_WBITS + 32))
            return false;
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_stream.avail_in = uInt(size);
        while (m_stream.avail_in > 0) {
            m_stream.next_out = reinterpret_cast<Bytef *>(m_out.data());
            m_stream.avail_out = uInt(m_out.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            const qint64 produced = m_out.size() - qint64(m_stream.avail_out);
            if (result == Z_DATA_ERROR && !m_produced && !m_raw) {
                // Not gzip nor zlib framing: a raw deflate stream, from its start.
                inflateEnd(&m_stream);
                m_started = false;
                m_raw = true;
                if (!begin(-MAX_WBITS))
                    return false;
                m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
                m_stream.avail_in = uInt(size);
                continue;
            }
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            if (produced > 0) {
                m_produced = true;
                if (!write(m_out.constData(), produced))
                    return false;
            }
            if (result == Z_STREAM_END) {
                m_ended = true;
                return true;
            }
            if (result == Z_BUF_ERROR && produced == 0)
                break;
        }
        return true;
    }

private:
    bool begin(int windowBits)
    {
        m_stream = z_stream {};
        m_started = inflateInit2(&m_stream, windowBits) == Z_OK;
        return m_started;
    }

    z_stream m_stream {};
    QByteArray m_out = QByteArray(kInflatePiece, Qt::Uninitialized);
    bool m_started = false;
    bool m_raw = false;
    bool m_produced = false;
    bool m_ended = false;
};

FileDownloadConnection::FileDownloadConnection(const QNetworkRequest &request, QIODevice *body,
                                               qint64 maxBody, int maxErrorBody, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_writer(std::make_unique<BackgroundWriter>(body))
    , m_maxBody(maxBody)
    , m_stall(new QTimer(this))
    , m_heldReport(new QTimer(this))
    , m_reply(maxErrorBody)
{
    m_heldReport->setSingleShot(true);
    connect(m_heldReport, &QTimer::timeout, this, [this] {
        if (!m_done)
            reportProgress(true);
    });
    m_reply.setBodySink([this](const char *data, qint64 size) { return take(data, size); });
    m_stall->setSingleShot(true);
    m_stall->setInterval(m_stallBound);
    connect(m_stall, &QTimer::timeout, this, &FileDownloadConnection::onStalled);
}

void FileDownloadConnection::setStallBound(int ms)
{
    m_stallBound = ms;
    m_stall->setInterval(ms);
    if (m_stall->isActive())
        m_stall->start();
}

void FileDownloadConnection::progressed()
{
    if (!m_done)
        m_stall->start();
}

void FileDownloadConnection::onStalled()
{
    qCWarning(lcFileLoader) << "download: nothing moved for" << m_stallBound << "ms, received" << m_received
                            << "of" << m_total << "body bytes";
    finish(true, QStringLiteral("the download made no progress for %1 s").arg(m_stallBound / 1000.0));
}

FileDownloadConnection::~FileDownloadConnection()
{
    if (m_socket)
        m_socket->disconnect(this);
}

QByteArray FileDownloadConnection::requestHead(const QNetworkRequest &request)
{
    return FileServiceRequest::head("GET", request, -1);
}

void FileDownloadConnection::start()
{
    m_socket = FileServiceRequest::newSocket(m_request, kReadBufferSize, this);
    connect(m_socket, &QSslSocket::connected, this, &FileDownloadConnection::progressed);
    connect(m_socket, &QSslSocket::encrypted, this, &FileDownloadConnection::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, [this] { onReadyRead(); });
    // The writer caught up: what the socket holds meanwhile is read now.
    connect(m_writer.get(), &BackgroundWriter::drained, this, [this] {
        progressed();
        onReadyRead();
    });
    connect(m_socket, &QSslSocket::disconnected, this, &FileDownloadConnection::onDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &FileDownloadConnection::onSocketError);
    m_stall->start();
    FileServiceRequest::connectToService(m_socket, m_request);
}

void FileDownloadConnection::onEncrypted()
{
    progressed();
    m_socket->write(requestHead(m_request));
}

bool FileDownloadConnection::acceptHead()
{
    if (m_headChecked)
        return true;
    m_headChecked = true;
    const QByteArray length = m_reply.header("content-length");
    if (!length.isEmpty() && !m_reply.header("transfer-encoding").toLower().contains("chunked"))
        m_total = length.toLongLong();
    const QByteArray coding = m_reply.header("content-encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
        m_inflater = std::make_unique<Inflater>();
        m_total = -1; // the announced length is the coded one
    } else if (!coding.isEmpty() && coding != "identity") {
        m_bodyError = QStringLiteral("the file service sends an unknown content coding: %1")
                          .arg(QString::fromLatin1(coding));
        return false;
    }
    if (m_total > m_maxBody) {
        qCCritical(lcFileLoader) << "the file service announces" << m_total << "bytes where at most"
                                 << m_maxBody << "were expected; the download stops";
        m_tooLarge = true;
        return false;
    }
    return true;
}

bool FileDownloadConnection::take(const char *data, qint64 size)
{
    if (!acceptHead())
        return false;
    if (!m_inflater)
        return write(data, size);
    const bool decoded = m_inflater->feed(
        data, size, [this](const char *plain, qint64 length) { return write(plain, length); });
    if (!decoded && !m_tooLarge && m_bodyError.isEmpty())
        m_bodyError = QStringLiteral("the file service's content coding is broken");
    return decoded;
}

bool FileDownloadConnection::write(const char *data, qint64 size)
{
    if (m_received + size > m_maxBody) {
        qCCritical(lcFileLoader) << "the file service sends" << m_received + size << "bytes where at most"
                                 << m_maxBody << "were expected; the download stops";
        m_tooLarge = true;
        return false;
    }
    if (!m_piece.isEmpty() && m_piece.size() + size > kWritePiece && !handOver())
        return false;
    if (m_piece.isEmpty())
        m_piece.reserve(int(qMax<qint64>(size, kWritePiece)));
    m_piece.append(data, int(size));
    m_received += size;
    return true;
}

bool FileDownloadConnection::handOver()
{
    if (m_piece.isEmpty())
        return true;
    if (!m_writer->write(std::exchange(m_piece, QByteArray()))) {
        m_bodyError = QStringLiteral("writing the download failed: %1").arg(m_writer->errorString());
        return false;
    }
    return true;
}

void FileDownloadConnection::reportProgress(bool force)
{
    if (m_received == m_reported)
        return;
    if (!force && m_sinceReport.isValid() && m_sinceReport.elapsed() < kProgressIntervalMs) {
        // A stall right after these bytes would leave them untold.
        if (!m_heldReport->isActive())
            m_heldReport->start(int(kProgressIntervalMs - m_sinceReport.elapsed()));
        return;
    }
    m_heldReport->stop();
    m_reported = m_received;
    m_sinceReport.start();
    emit downloadProgress(m_received, m_total);
}

void FileDownloadConnection::onReadyRead(bool force)
{
    if (m_done)
        return;
    // The answer waits in the socket (and then in the service) while the
    // writer is behind: the download holds no more than that in memory.
    if (!force && m_writer->isFull())
        return;
    const QByteArray received = m_socket->readAll();
    if (!received.isEmpty())
        progressed();
    if (!m_reply.feed(received)) {
        if (m_tooLarge)
            finish(true, QStringLiteral("the file service sends more than the file holds"));
        else if (!m_bodyError.isEmpty())
            finish(true, m_bodyError);
        else
            finish(true, QStringLiteral("the file service's answer is no HTTP"));
        return;
    }
    if (m_reply.headerDone() && m_reply.statusCode() >= 200 && m_reply.statusCode() < 300 && !acceptHead()) {
        finish(true,
               m_tooLarge ? QStringLiteral("the file service announces more than the file holds")
                          : m_bodyError);
        return;
    }
    if (m_reply.isComplete())
        finishWithAnswer();
    else
        reportProgress(false);
}

void FileDownloadConnection::onDisconnected()
{
    onReadyRead(true);
    if (m_done)
        return;
    if (FileServiceRequest::answerEndsWithClose(*m_socket, m_reply, false))
        finishWithAnswer();
    else
        finish(true, QStringLiteral("the file service closed the connection before the answer's end"));
}

void FileDownloadConnection::onSocketError()
{
    // The answer may have ended with the connection.
    onReadyRead(true);
    if (m_done)
        return;
    if (FileServiceRequest::answerEndsWithClose(*m_socket, m_reply, true))
        finishWithAnswer();
    else
        finish(true, m_socket->errorString());
}

void FileDownloadConnection::finishWithAnswer()
{
    const int status = m_reply.statusCode();
    if (status >= 200 && status < 300) {
        reportProgress(true);
        finish(false, QString());
        return;
    }
    finish(true,
           QStringLiteral("the file service answered %1 %2")
               .arg(status)
               .arg(QString::fromLatin1(m_reply.reasonPhrase())));
}

void FileDownloadConnection::finish(bool failed, const QString &errorString)
{
    if (m_done)
        return;
    m_done = true;
    m_stall->stop();
    m_heldReport->stop();
    m_failed = failed;
    m_errorString = failed ? errorString : QString();
    FileServiceRequest::drop(m_socket, this);
    // The last piece of a complete body goes too (a failed hand-over shows
    // as the writer's failure below).
    if (!failed)
        handOver();
    // Told once the writer has let go of the body: every byte written, or
    // (failed) what still waited dropped.
    connect(m_writer.get(), &BackgroundWriter::finished, this, [this] {
        if (!m_failed && m_writer->failed()) {
            m_failed = true;
            m_errorString = QStringLiteral("writing the download failed: %1").arg(m_writer->errorString());
        }
        emit finished();
    });
    m_writer->finish(failed);
}

#include "moc_FileDownloadConnection.cpp"
