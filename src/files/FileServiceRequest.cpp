/*
 * Builds the head of an HTTP/1.1 request and manages the TLS socket that carries it. The calls
 * follow a connection's life: newSocket configures the socket, connectToService opens it, and the
 * bytes from head go out once the handshake is done, as in FileUploadConnection::onEncrypted. When
 * the connection ends, answerEndsWithClose decides whether the answer is whole, and drop cuts the
 * socket off from its owner. No state is kept between calls.
 */
#include "FileServiceRequest.h"

#include "HttpReplyReader.h"
#include "files_logging.h"

#include <QList>
#include <QLocale>
#include <QNetworkRequest>
#include <QPair>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QUrl>

namespace {

// What Qt's network stack sends when the request does not set it.
QByteArray acceptLanguage()
{
    // Qt writes de_DE where the header wants a hyphen: de_DE ends as "de-DE,en,*", en_US as
    // "en-US,*" because English needs no second entry.
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C"))
        return "en,*";
    if (locale.startsWith(QLatin1String("en-")))
        return locale.toLatin1() + ",*";
    return locale.toLatin1() + ",en,*";
}

} // namespace

QByteArray FileServiceRequest::head(const QByteArray &method, const QNetworkRequest &request, qint64 bodySize)
{
    QUrl target = request.url();
    QUrl::FormattingOptions format(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded
                                   | QUrl::RemoveScheme | QUrl::RemoveAuthority);
    // The request line needs a path, so a URL with only a host asks for "/".
    if (target.path().isEmpty())
        target.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;

    QList<QPair<QByteArray, QByteArray>> headers;
    const auto set = [&headers](const QByteArray &name, const QByteArray &value) {
        // A header set again moves to the end, as in Qt's stack.
        for (auto it = headers.begin(); it != headers.end();) {
            if (it->first.compare(name, Qt::CaseInsensitive) == 0)
                it = headers.erase(it);
            else
                ++it;
        }
        headers.append({name, value});
    };
    // A header present with an empty value counts as unset, so the default below replaces it.
    const auto has = [&headers](const QByteArray &name) {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return !header.second.isEmpty();
        }
        return false;
    };
    for (const QByteArray &name : request.rawHeaderList())
        set(name, request.rawHeader(name));
    // Zero still sends "Content-Length: 0"; a negative size adds nothing. Coming after the raw
    // headers, this replaces a length set there.
    if (bodySize >= 0)
        set("Content-Length", QByteArray::number(bodySize));
    if (!has("connection"))
        set("Connection", "Keep-Alive");
    if (!has("accept-encoding"))
        set("Accept-Encoding", "gzip, deflate");
    if (!has("accept-language"))
        set("Accept-Language", acceptLanguage());
    if (!has("user-agent"))
        set("User-Agent", "Mozilla/5.0");

    QByteArray head = method + ' ' + target.toEncoded(format) + " HTTP/1.1\r\n";
    for (const auto &header : qAsConst(headers))
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    return head;
}

QSslSocket *FileServiceRequest::newSocket(const QNetworkRequest &request, qint64 readBufferSize,
                                          QObject *owner)
{
    auto *socket = new QSslSocket(owner);
    QSslConfiguration configuration = request.sslConfiguration();
    configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    socket->setSslConfiguration(configuration);
    socket->setReadBufferSize(readBufferSize);
    // This only logs: the errors are not ignored here, so the handshake fails and the socket
    // reports an error.
    QObject::connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), owner,
                     [](const QList<QSslError> &errors) {
                         qCCritical(lcFileLoader) << "the file service's certificate is refused:" << errors;
                     });
    return socket;
}

void FileServiceRequest::connectToService(QSslSocket *socket, const QNetworkRequest &request)
{
    const QUrl url = request.url();
    socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

bool FileServiceRequest::answerEndsWithClose(const QSslSocket &socket, HttpReplyReader &reply, bool failed)
{
    // After a timeout, for example, the answer may be cut short, so the reader is not asked.
    if (failed && socket.error() != QAbstractSocket::RemoteHostClosedError)
        return false;
    return reply.closed();
}

void FileServiceRequest::drop(QSslSocket *socket, QObject *owner)
{
    // Disconnect first: abort() can emit disconnected at once, which would run the owner's slots
    // in the middle of its finishing.
    socket->disconnect(owner);
    socket->abort();
}
