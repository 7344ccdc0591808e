/*
 * Plays an update server inside the test process: it keeps a version list per target, signs a
 * statement about that list and sends files by id. Connections from the TLS listener and from the
 * plain one meet in onConnection(); onReadyRead() collects the request head, answer() chooses the
 * reply and pump() feeds the body out. A caller with sockets of its own can use answer() alone.
 * Unless a statement is replayed, list, statement and signature are built anew for each request
 * from the stored entries, so a change made between two requests shows in the second.
 */
#include "UpdateService.h"

#include "TlsListener.h"
#include "support_logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace TestSupport {

namespace {

// pump() tests the high-water mark before each write, so the buffered bytes can pass 256 KiB by
// about one piece of 64 KiB.
constexpr qint64 kUpdatePiece = 64 * 1024;
constexpr qint64 kUpdateHighWater = 256 * 1024;
constexpr int kUpdateMaxHead = 16 * 1024;

// The client's target when no "update" file lies beside it.
const QString kDemoTarget = QStringLiteral("zelkor_mac");

// The function to call is part of the type, so the deleter holds no state and the smart pointer
// needs no stored function pointer.
template<auto Free> struct UpdateServiceFree
{
    template<class T> void operator()(T *p) const noexcept { Free(p); }
};
using UpdateServiceKey = std::unique_ptr<EVP_PKEY, UpdateServiceFree<&EVP_PKEY_free>>;
using UpdateServiceMdCtx = std::unique_ptr<EVP_MD_CTX, UpdateServiceFree<&EVP_MD_CTX_free>>;
using UpdateServiceBio = std::unique_ptr<BIO, UpdateServiceFree<&BIO_free_all>>;

// A file that can't be opened gives the same empty array as an empty file; callers see the failure
// only when parsing yields nothing.
QByteArray updateReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The private half of the development update key.
EVP_PKEY *developmentUpdateKey()
{
    // Loaded once per process. A failed load is kept too: later calls return null without a second
    // warning, even if the file has appeared since.
    static const UpdateServiceKey key = [] {
        const QByteArray pem = updateReadFile(QStringLiteral(QUORVEL_DEV_CERT_DIR "/update-signing.key"));
        // The BIO reads straight from pem's bytes without copying them, so pem has to outlive it.
        UpdateServiceBio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
        UpdateServiceKey read(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!read)
            qCWarning(lcTestServer) << "update service: no development update key";
        return read;
    }();
    return key.get();
}

EVP_PKEY *otherUpdateKey()
{
    // Generated at first use and kept, so signatures made with it within one run share a key that
    // is in no file.
    static const UpdateServiceKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    return key.get();
}

// Returns an empty array on any failure, a null key included, and answer() turns that into a 404.
// The digest argument of the init call is null because Ed25519 does its own hashing and takes the
// whole message in one call. The first EVP_DigestSign() only asks for the length, the second one
// signs.
QByteArray updateSignature(EVP_PKEY *key, const QByteArray &data)
{
    UpdateServiceMdCtx context(EVP_MD_CTX_new());
    size_t length = 0;
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1
        || EVP_DigestSign(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
            != 1)
        return QByteArray();
    QByteArray signature(int(length), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
        != 1)
        return QByteArray();
    // The second call sets length to the bytes really written, which may be fewer than the size
    // first reported.
    signature.truncate(int(length));
    return signature;
}

// The key is parsed as RSA, so a server.key of another type would give a null key and no working
// handshake. Clients are not asked for a certificate.
QSslConfiguration updateServerTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QSslCertificate::fromData(
        updateReadFile(QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.crt")), QSsl::Pem));
    configuration.setPrivateKey(
        QSslKey(updateReadFile(QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.key")), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

QByteArray updateReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Bad Request";
    }
}

} // namespace

// The state of one connection, which carries a single request and its answer. Handlers take a
// shared pointer to it, so it stays alive while they run even if its entry leaves m_exchanges.
struct UpdateService::Exchange
{
    QByteArray head;
    bool answered = false;
    QByteArray body;
    // Body bytes handed to the socket, not bytes the client has confirmed; the head is not
    // counted.
    qint64 sent = 0;
    // Position in m_received, or -1 as long as no request has been answered.
    int index = -1;
};

UpdateService::UpdateService(QObject *parent)
    : QObject(parent)
{
}

// The sockets are children and are deleted by the QObject base, after m_exchanges is gone. Cutting
// their signals here keeps the lambdas from running on a half-destroyed service.
UpdateService::~UpdateService()
{
    for (auto it = m_exchanges.cbegin(); it != m_exchanges.cend(); ++it)
        it.key()->disconnect(this);
}

// Port 0 lets the system pick a free port, which baseUrl() reads back. It therefore has to be
// called after listening has succeeded.
bool UpdateService::listen()
{
    m_listener = new TlsListener(updateServerTls(), this);
    connect(m_listener, &TlsListener::encrypted, this, [this](QSslSocket *socket) { onConnection(socket); });
    return m_listener->listen(QHostAddress::LocalHost, 0);
}

bool UpdateService::listenPlain()
{
    m_plain = new QTcpServer(this);
    connect(m_plain, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // each time.
        while (QTcpSocket *socket = m_plain->nextPendingConnection())
            onConnection(socket);
    });
    return m_plain->listen(QHostAddress::LocalHost, 0);
}

// The TLS listener wins when both exist. With neither, the URL carries port 0.
QString UpdateService::baseUrl() const
{
    if (m_listener)
        return QStringLiteral("https://localhost:%1/update").arg(m_listener->serverPort());
    return QStringLiteral("http://127.0.0.1:%1/update").arg(m_plain ? m_plain->serverPort() : 0);
}

void UpdateService::addFile(const QString &target, const QString &fn, const QByteArray &content)
{
    addFile(target, fn, content, FileOptions());
}

// Ids count up from 1 and are not reused, and the list shows them as strings, such as "1" for the
// first file. The digests and the size are taken from the content given here, so a later
// overrideFileBody() makes the download differ from its list entry.
void UpdateService::addFile(const QString &target, const QString &fn, const QByteArray &content,
                            const FileOptions &options)
{
    File file;
    file.fn = fn;
    file.content = content;
    file.id = m_nextId++;
    m_files.insert(file.id, file);
    // Only a null listedDigest means MD5; an empty string that is not null is listed as it stands.
    QJsonObject entry {{QStringLiteral("fn"), fn},
                       {QStringLiteral("crc"),
                        options.listedDigest.isNull() ? QString::fromLatin1(
                            QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())
                                                      : options.listedDigest},
                       {QStringLiteral("id"), QString::number(file.id)}};
    if (options.listSize)
        entry.insert(QStringLiteral("size"), double(content.size()));
    if (options.listSha256)
        entry.insert(
            QStringLiteral("sha256"),
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    // The entry is stored as finished bytes, so repeated requests give the same list and the
    // statement's digest matches it.
    m_lists[target] << QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

// The bytes are not parsed, so they can make the whole list invalid JSON. The statement still
// covers them.
void UpdateService::addRawEntry(const QString &target, const QByteArray &json)
{
    m_lists[target] << json;
}

// Removes the list entries only: the files stay available by id, and a version or replayed
// statement set for the target remains.
void UpdateService::clearTarget(const QString &target)
{
    m_lists.remove(target);
}

// Keyed by file name, so it applies to that name under every target and id.
void UpdateService::overrideFileBody(const QString &fn, const QByteArray &body)
{
    m_overrides.insert(fn, body);
}

// The list request and the statement's digest both use this, so the two agree byte for byte. An
// unknown target gives "[]"; two entries a and b give "[a,b]".
QByteArray UpdateService::listOf(const QString &target) const
{
    QByteArray body = "[";
    const QList<QByteArray> entries = m_lists.value(target);
    for (int i = 0; i < entries.size(); ++i)
        body += (i ? "," : "") + entries[i];
    return body + "]";
}

void UpdateService::seedDemo()
{
    addFile(kDemoTarget, QStringLiteral("Resources/demo-update.txt"),
            "Quorvel demo update: installed from a version list signed with the development update key.\n",
            {QString(), true, true});
    // The demo's client is a development build, release 1 (the default of
    // QUORVEL_RELEASE_NUMBER): its update is the next release.
    setVersion(kDemoTarget, 2);
}

// For target "a" and version 2 the result is "target=a", "version=2" and "sha256=" with 64 hex
// digits, each ended by a newline. The signature covers these bytes, so the final newline matters.
QByteArray UpdateService::statementFor(const QString &target, quint64 version, const QByteArray &list)
{
    return "target=" + target.toUtf8() + "\nversion=" + QByteArray::number(version)
        + "\nsha256=" + QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex() + '\n';
}

QByteArray UpdateService::developmentSignature(const QByteArray &data)
{
    return updateSignature(developmentUpdateKey(), data);
}

QByteArray UpdateService::statementOf(const QString &target) const
{
    const quint64 version = m_versions.value(target, kDefaultVersion);
    switch (m_statement) {
    case Statement::OtherTarget:
        return statementFor(target + QStringLiteral("_other"), version, listOf(target));
    // An added space leaves the JSON meaning alone but changes the digest, which then no longer
    // fits the list served.
    case Statement::OtherList:
        return statementFor(target, version, listOf(target) + ' ');
    case Statement::Own:
        break;
    }
    return statementFor(target, version, listOf(target));
}

// A replayed statement comes first and bypasses both m_statement and m_signature for its target.
UpdateService::SignedStatement UpdateService::signedStatementOf(const QString &target) const
{
    if (m_replayed.contains(target))
        return m_replayed.value(target);
    const QByteArray statement = statementOf(target);
    switch (m_signature) {
    case Signature::Valid:
        return {statement, updateSignature(developmentUpdateKey(), statement)};
    case Signature::OtherKey:
        return {statement, updateSignature(otherUpdateKey(), statement)};
    // The signature is well formed and made with the development key, but over a longer text, so
    // it does not verify against the statement sent.
    case Signature::OtherList:
        return {statement, updateSignature(developmentUpdateKey(), statement + "version=9\n")};
    case Signature::Missing:
        break;
    }
    return {statement, QByteArray()};
}

// These names have to match the branches in answer(); one accepted here but absent there would get
// a 400.
bool UpdateService::handles(const QString &action)
{
    return action == QLatin1String("last_version_info") || action == QLatin1String("last_version_statement")
        || action == QLatin1String("last_version_sig") || action == QLatin1String("get_version_file");
}

// The method is checked before the action: anything but GET gets 405, an unknown action 400.
// Refused requests are recorded and announced like the others.
UpdateService::Reply UpdateService::answer(const QString &method, const QString &target,
                                           const QHash<QByteArray, QByteArray> &headers)
{
    const QUrlQuery query(QUrl(target).query());
    const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    const QString listTarget = query.queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded);
    Reply reply {400, "text/plain", QByteArray()};
    if (method != QLatin1String("GET")) {
        reply.status = 405;
    } else if (action == QLatin1String("last_version_info")) {
        reply = {200, "application/json", listOf(listTarget)};
    } else if (action == QLatin1String("last_version_statement")) {
        reply = {200, "text/plain", signedStatementOf(listTarget).statement};
    } else if (action == QLatin1String("last_version_sig")) {
        const QByteArray signature = signedStatementOf(listTarget).signature;
        reply = signature.isEmpty() ? Reply {404, "text/plain", QByteArray()}
                                    : Reply {200, "application/octet-stream", signature};
    } else if (action == QLatin1String("get_version_file")) {
        // A missing or non-numeric id becomes 0, which no file has, so it ends in the 404 below.
        const int id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toInt();
        if (m_files.contains(id)) {
            const File &file = m_files[id];
            reply = {200, "application/octet-stream", m_overrides.value(file.fn, file.content)};
        } else {
            reply.status = 404;
        }
    }
    // onReadyRead() takes the last entry as its own, so this is appended before the reply is
    // returned. The -1 stays for callers that use their own sockets.
    m_received << Received {method, target, headers, reply.body.size(), -1};
    emit requestServed(target);
    return reply;
}

void UpdateService::onConnection(QTcpSocket *socket)
{
    socket->setParent(this);
    m_exchanges.insert(socket, std::make_shared<Exchange>());
    connect(socket, &QIODevice::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] { pump(socket); });
    // On TLS, bytesWritten tells of data encrypted, not sent. pump() also counts encrypted bytes,
    // so it must be woken when those drain or a large body would stall.
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this, socket] { pump(socket); });
    // Queued because abort() and disconnectFromHost() may emit disconnected while onReadyRead() or
    // pump() is still working with the socket.
    connect(
        socket, &QAbstractSocket::disconnected, this,
        [this, socket] {
            const std::shared_ptr<Exchange> exchange = m_exchanges.take(socket);
            socket->disconnect(this);
            socket->deleteLater();
            // The index is -1 if the connection closed before a full request, and may lie past the
            // end after clearReceived().
            if (exchange && exchange->index >= 0 && exchange->index < m_received.size()) {
                m_received[exchange->index].bodySent = exchange->sent;
                emit answerEnded(exchange->index);
            }
        },
        Qt::QueuedConnection);
    // Bytes that came in before readyRead was connected raise no new signal, so they are read now.
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

// The head may arrive in pieces: they are joined until the blank line shows up. Bytes after it are
// ignored, as is whatever comes once the request is answered.
void UpdateService::onReadyRead(QTcpSocket *socket)
{
    const std::shared_ptr<Exchange> exchange = m_exchanges.value(socket);
    if (!exchange || exchange->answered) {
        socket->readAll();
        return;
    }
    exchange->head += socket->readAll();
    const int end = exchange->head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (exchange->head.size() > kUpdateMaxHead)
            socket->abort();
        return;
    }
    const QList<QByteArray> lines = exchange->head.left(end).split('\n');
    // "GET /update?id=1 HTTP/1.1" gives "GET" and "/update?id=1". Missing parts read as empty, so
    // a blank request line ends in a 405.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    QHash<QByteArray, QByteArray> headers;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. "Type: versionFile" is stored as
        // "type" with "versionFile"; a repeated name keeps its last value.
        if (colon > 0)
            headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    exchange->answered = true;
    const Reply reply
        = answer(QString::fromLatin1(first.value(0)), QString::fromLatin1(first.value(1)), headers);
    exchange->index = m_received.size() - 1;
    exchange->body = reply.body;
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + updateReason(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    pump(socket);
}

// Runs once after the head is written and again whenever the socket reports progress, carrying on
// from sent. After disconnectFromHost() the state is no longer connected, so late signals do
// nothing.
void UpdateService::pump(QTcpSocket *socket)
{
    const std::shared_ptr<Exchange> exchange = m_exchanges.value(socket);
    if (!exchange || !exchange->answered || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const auto *tls = qobject_cast<QSslSocket *>(socket);
    const auto buffered
        = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
    // The body goes out as the connection takes it, so a client that stops
    // reading stops the answer.
    while (exchange->sent < exchange->body.size() && buffered() < kUpdateHighWater) {
        // A body of 150 KiB goes out as 64, 64 and 22 KiB.
        const qint64 length = qMin(kUpdatePiece, exchange->body.size() - exchange->sent);
        socket->write(exchange->body.constData() + exchange->sent, length);
        exchange->sent += length;
    }
    // The close waits until buffered data is written. An empty body meets this at once, so only
    // the head is sent.
    if (exchange->sent == exchange->body.size())
        socket->disconnectFromHost();
}

} // namespace TestSupport
