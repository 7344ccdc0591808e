#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSslSocket>
#include <QStringList>
#include <QWebSocket>

namespace TestSupport {

// One client connection and what the server knows of it.
struct Connection
{
    QPointer<QWebSocket> socket;
    QPointer<QSslSocket> tls;
    QString sessionId;
    QHash<QByteArray, QByteArray> headers; // handshake headers, names in lower case
    int userId = 0; // signed in on this connection; 0 before "login"
    bool awaitingContactList = false; // signing in: pushes wait for "contact_list"
    bool contactListRequested = false; // "getContactList" came since the login answer
    QStringList held; // frames kept back until "contact_list" went out
};

} // namespace TestSupport
