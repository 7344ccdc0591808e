#include "FileUploadConnection.h"

#include "FileServiceRequest.h"
#include "files_logging.h"

#include <QSslSocket>
#include <QTimer>

namespace {

// The body goes to the socket in pieces of this size while less than
// kUploadHighWater bytes wait in it, plain or encrypted. Larger pieces cost
// more: with 1 MiB pieces an upload took three to six times the CPU time.
constexpr qint64 kUploadPiece = 64 * 1024;
constexpr qint64 kUploadHighWater = 512 * 1024;
// The answer is small; the socket holds no more than this of it unread.
constexpr qint64 kAnswerReadBuffer = 64 * 1024;
// What the system may hold of the body on its way out. Left to itself it
// takes up to several MiB, which then leave with no word to this side: on a
// slow link an upload that moves would look stalled for minutes. The system
// doubles this; that still fills a link of 20 ms round trip at 25 MB/s.
constexpr int kUploadSystemBuffer = 256 * 1024;

} // namespace

FileUploadConnection::FileUploadConnection(const QNetworkRequest &request, QIODevice *body, int maxReplyBody,
                                           QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_body(body)
    , m_stall(new QTimer(this))
    , m_reply(maxReplyBody)
{
    m_stall->setSingleShot(true);
    m_stall->setInterval(m_stallBound);
    connect(m_stall, &QTimer::timeout, this, &FileUploadConnection::onStalled);
}

void FileUploadConnection::setStallBound(int ms)
{
    m_stallBound = ms;
    m_stall->setInterval(ms);
    if (m_stall->isActive())
        m_stall->start();
}

void FileUploadConnection::progressed()
{
    if (!m_done)
        m_stall->start();
}

void FileUploadConnection::onStalled()
{
    qCWarning(lcFileLoader) << "upload of" << m_bodySize << "bytes: nothing moved for" << m_stallBound
                            << "ms, sent" << qMax<qint64>(0, m_written - m_headSize);
    finish(true, QStringLiteral("the upload made no progress for %1 s").arg(m_stallBound / 1000.0));
}

FileUploadConnection::~FileUploadConnection()
{
    if (m_socket)
        m_socket->disconnect(this);
}

QByteArray FileUploadConnection::requestHead(const QNetworkRequest &request, qint64 bodySize)
{
    return FileServiceRequest::head("POST", request, bodySize);
}

void FileUploadConnection::start()
{
    m_bodySize = m_body ? m_body->size() - m_body->pos() : 0;
    m_bodyLeft = m_bodySize;
    m_socket = FileServiceRequest::newSocket(m_request, kAnswerReadBuffer, this);
    connect(m_socket, &QSslSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kUploadSystemBuffer);
        progressed();
    });
    connect(m_socket, &QSslSocket::encrypted, this, &FileUploadConnection::onEncrypted);
    connect(m_socket, &QSslSocket::bytesWritten, this, &FileUploadConnection::onBytesWritten);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        progressed();
        pump();
    });
    connect(m_socket, &QSslSocket::readyRead, this, &FileUploadConnection::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, &FileUploadConnection::onDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &FileUploadConnection::onSocketError);
    m_stall->start();
    FileServiceRequest::connectToService(m_socket, m_request);
}

void FileUploadConnection::onEncrypted()
{
    progressed();
    const QByteArray head = requestHead(m_request, m_bodySize);
    m_headSize = head.size();
    m_socket->write(head);
    pump();
}

void FileUploadConnection::onBytesWritten(qint64 bytes)
{
    m_written += bytes;
    progressed();
    const qint64 sent = qBound<qint64>(0, m_written - m_headSize, m_bodySize);
    emit uploadProgress(sent, m_bodySize);
    pump();
}

void FileUploadConnection::pump()
{
    if (m_done || m_headSize == 0)
        return;
    while (m_bodyLeft > 0
           && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < kUploadHighWater) {
        const QByteArray piece = m_body->read(qMin(kUploadPiece, m_bodyLeft));
        if (piece.isEmpty()) {
            finish(true, QStringLiteral("the spooled body could not be read: %1").arg(m_body->errorString()));
            return;
        }
        m_socket->write(piece);
        m_bodyLeft -= piece.size();
    }
}

void FileUploadConnection::onReadyRead()
{
    if (m_done)
        return;
    const QByteArray received = m_socket->readAll();
    if (!received.isEmpty())
        progressed();
    if (!m_reply.feed(received))
        finish(true, QStringLiteral("the file service's answer is no HTTP"));
    else if (m_reply.isComplete())
        finishWithAnswer();
}

void FileUploadConnection::onDisconnected()
{
    onReadyRead();
    if (m_done)
        return;
    if (FileServiceRequest::answerEndsWithClose(*m_socket, m_reply, false))
        finishWithAnswer();
    else
        finish(true, QStringLiteral("the file service closed the connection before its answer"));
}

void FileUploadConnection::onSocketError()
{
    // An answer may have come before the connection failed or closed.
    onReadyRead();
    if (m_done)
        return;
    if (FileServiceRequest::answerEndsWithClose(*m_socket, m_reply, true))
        finishWithAnswer();
    else
        finish(true, m_socket->errorString());
}

void FileUploadConnection::finishWithAnswer()
{
    finish(m_reply.statusCode() >= 400,
           QStringLiteral("the file service answered %1 %2")
               .arg(m_reply.statusCode())
               .arg(QString::fromLatin1(m_reply.reasonPhrase())));
}

void FileUploadConnection::finish(bool failed, const QString &errorString)
{
    if (m_done)
        return;
    m_done = true;
    m_stall->stop();
    m_failed = failed;
    m_errorString = failed ? errorString : QString();
    FileServiceRequest::drop(m_socket, this);
    emit finished();
}

#include "moc_FileUploadConnection.cpp"
