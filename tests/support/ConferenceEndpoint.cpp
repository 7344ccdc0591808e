/*
 * Answers room requests over a local TLS socket and keeps a record of what it was asked. Bytes
 * collect per socket in m_buffers until onReadyRead() has a full head and body; serve() then
 * checks the request and chooses the answer, and respond() records it, writes it and closes the
 * connection. Each connection therefore carries one request. listen() has to succeed before
 * address() gives a usable port.
 */
#include "ConferenceEndpoint.h"

#include "TlsListener.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

namespace TestSupport {

namespace {

constexpr int kMaxRequestSize = 64 * 1024;

// An absent field and an empty one both come out as an empty string, so serve() refuses them
// alike.
QString formField(const QUrlQuery &form, const QString &name)
{
    return form.hasQueryItem(name) ? form.queryItemValue(name, QUrl::FullyDecoded) : QString();
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 415:
        return "Unsupported Media Type";
    default:
        return "Error";
    }
}

// A file that can't be opened yields no bytes, and no error is reported here.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The development CA's server certificate, as the test server has it.
QSslConfiguration serverTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(
        QSslCertificate::fromData(fileBytes(QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.crt")), QSsl::Pem));
    configuration.setPrivateKey(
        QSslKey(fileBytes(QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.key")), QSsl::Rsa, QSsl::Pem));
    // Clients are not asked for a certificate; this setting concerns the server's side of the
    // handshake only.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

} // namespace

ConferenceEndpoint::ConferenceEndpoint(QObject *parent)
    : QObject(parent)
    , m_server(new TlsListener(serverTls(), this))
{
    connect(m_server, &TlsListener::encrypted, this, &ConferenceEndpoint::onEncrypted);
}

bool ConferenceEndpoint::listen()
{
    // Port 0 lets the system pick a free port, so several endpoints can run side by side;
    // address() reads the chosen one back.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString ConferenceEndpoint::address() const
{
    return QStringLiteral("https://localhost:%1/").arg(m_server->serverPort());
}

QString ConferenceEndpoint::linkFor(const QString &roomId) const
{
    // arg() fills both markers with the same id: room 0a1b2c3d shows up in the path and again in
    // the query.
    return QStringLiteral("https://meet.demo.test/rooms/%1?secret=c0nf-%1-pass").arg(roomId);
}

void ConferenceEndpoint::onEncrypted(QSslSocket *socket)
{
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    // Data that arrived before readyRead was connected may raise no further signal, so it is
    // picked up here.
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

void ConferenceEndpoint::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // The limit covers head and body together. abort() can emit disconnected, whose handler
    // removes this buffer's entry, so the reference must not be used after it. Such a request is
    // neither answered nor recorded.
    if (buffer.size() > kMaxRequestSize) {
        socket->abort();
        return;
    }
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    // value() gives an empty part where the request line is too short, and serve() then answers
    // 404.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = QString::fromLatin1(requestLine.value(0));
    request.path = QString::fromLatin1(requestLine.value(1));
    for (const QByteArray &line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0. With the head ending at 120 and a length of 30,
    // the request is complete at 154 bytes, the 4 being the blank line's separator.
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() < headEnd + 4 + length)
        return; // the body is still coming
    request.body = buffer.mid(headEnd + 4, length);
    // Emptied before serving, so bytes that still arrive can't make the same request be parsed and
    // answered again.
    buffer.clear();
    serve(socket, request);
}

void ConferenceEndpoint::serve(QTcpSocket *socket, Request request)
{
    if (request.method != QLatin1String("POST") || request.path != QLatin1String("/room/")) {
        respond(socket, request, 404, "no such page", "text/plain");
        return;
    }
    // Parameters after the semicolon, such as a charset, are ignored in the comparison.
    const QByteArray contentType = request.headers.value("content-type").split(';').value(0).trimmed();
    if (contentType != "application/x-www-form-urlencoded") {
        respond(socket, request, 415, "form expected", "text/plain");
        return;
    }
    const QUrlQuery form(QString::fromUtf8(request.body));
    request.id = formField(form, QStringLiteral("id"));
    request.name = formField(form, QStringLiteral("name"));
    static const QRegularExpression roomId(QStringLiteral("^[0-9a-f]{8}$"));
    // The raw body is checked besides the decoded fields: "id" must come first and "name" after
    // it, so a form with the two swapped gets 400.
    if (!roomId.match(request.id).hasMatch() || request.name.isEmpty() || !request.body.startsWith("id=")
        || !request.body.contains("&name=")) {
        respond(socket, request, 400, "id and name expected", "text/plain");
        return;
    }

    const QByteArray link = m_linkOverride.isEmpty() ? linkFor(request.id).toUtf8() : m_linkOverride;
    // One scripted answer is used up per well-formed request; refused requests return earlier and
    // leave the script as it was.
    const Answer answer = m_script.isEmpty() ? Answer::Link : m_script.takeFirst();
    switch (answer) {
    case Answer::Link:
        respond(socket, request, 200, link, "text/plain");
        break;
    case Answer::Created:
        respond(socket, request, 201, link, "text/plain");
        break;
    case Answer::Empty:
        respond(socket, request, 200, QByteArray(), "text/plain");
        break;
    case Answer::NotFound:
        respond(socket, request, 404, "no such room", "text/plain");
        break;
    case Answer::Html:
        respond(socket, request, 200, "<html><body><a href=\"" + link + "\">room</a></body></html>",
                "text/html");
        break;
    }
}

void ConferenceEndpoint::respond(QTcpSocket *socket, Request &request, int status, const QByteArray &body,
                                 const QByteArray &contentType)
{
    request.status = status;
    // Recorded before requestServed is emitted, so a slot on that signal already finds the request
    // and its status in requests().
    m_requests.append(request);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    head += "Content-Type: " + contentType + "; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    // Closing waits until the pending bytes are written; abort() here would lose the answer.
    socket->disconnectFromHost();
    emit requestServed(status);
}

} // namespace TestSupport
