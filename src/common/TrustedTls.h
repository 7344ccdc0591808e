#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS settings every connection of the client uses: the peer is
// verified against the system's roots plus the certificates bundled under
// ":/certificate/", and its host name is checked.
//
// Reading the system's roots takes a while (a few hundred files), so they
// are read once per run and shared by every connection. preload() starts the
// reading on a worker thread early in the start-up; the first connection
// then finds the list ready (or waits for the rest of it). Without preload()
// the first use reads the list itself.
class TrustedTls
{
public:
    // base with the trusted list and peer verification set.
    static QSslConfiguration configured(QSslConfiguration base = QSslConfiguration::defaultConfiguration());
    // Starts reading the authorities on a worker thread; does nothing once started.
    static void preload();
    // Whether the list is read, so that a connection made now would not wait for it.
    static bool isLoaded();
    // The system's roots and the bundled certificates, each authority once.
    static const QList<QSslCertificate> &certificates();
    // The system's roots alone, each authority once.
    static const QList<QSslCertificate> &systemCertificates();
};
