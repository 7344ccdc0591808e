#pragma once

#include <QByteArray>

class QNetworkRequest;

// The request line and headers of a request to the file service, byte for
// byte as Qt's network stack sends them: the request's raw headers in their
// order, then Content-Length for a body, Connection, Accept-Encoding,
// Accept-Language and User-Agent where the request does not set them.
namespace FileServiceRequest {

// bodySize: the body's length, or -1 for a request without a body (GET).
QByteArray head(const QByteArray &method, const QNetworkRequest &request, qint64 bodySize);

} // namespace FileServiceRequest
