#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS settings every connection of the client uses: the peer is
// verified against the system's roots plus the certificates bundled under
// ":/certificate/", and its host name is checked.
class TrustedTls
{
public:
    // base with the trusted list and peer verification set.
    static QSslConfiguration configured(QSslConfiguration base = QSslConfiguration::defaultConfiguration());
    // Read once per run: reading the system's roots takes a while.
    static const QList<QSslCertificate> &certificates();
};
