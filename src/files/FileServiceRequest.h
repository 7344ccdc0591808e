#pragma once

#include <QByteArray>

class HttpReplyReader;
class QNetworkRequest;
class QObject;
class QSslSocket;

// The request line and headers of a request to the file service, byte for
// byte as Qt's network stack sends them: the request's raw headers in their
// order, then Content-Length for a body, Connection, Accept-Encoding,
// Accept-Language and User-Agent where the request does not set them.
namespace FileServiceRequest {

// bodySize: the body's length, or -1 for a request without a body (GET).
QByteArray head(const QByteArray &method, const QNetworkRequest &request, qint64 bodySize);

// A TLS socket to the file service, a child of owner, that offers HTTP/1.1
// only and holds at most readBufferSize bytes of the answer unread. A refused
// certificate is logged. Not connected yet: see connectToService.
QSslSocket *newSocket(const QNetworkRequest &request, qint64 readBufferSize, QObject *owner);

// Opens the socket to the request's host (port 443 unless the URL says).
void connectToService(QSslSocket *socket, const QNetworkRequest &request);

// Whether the answer read so far is whole now that the connection closed
// (failed: it ended with a socket error, and only the service closing it
// may end an answer then).
bool answerEndsWithClose(const QSslSocket &socket, HttpReplyReader &reply, bool failed);

// Drops the connection for good: owner hears nothing more of the socket.
void drop(QSslSocket *socket, QObject *owner);

} // namespace FileServiceRequest
