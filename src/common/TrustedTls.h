#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// The TLS settings every connection of the client uses: the peer is
// verified against the system's roots plus the certificates bundled under
// ":/certificate/", and its host name is checked.
//
// Nothing is read ahead: the system's roots are looked up by OpenSSL in the
// system's hashed certificate folders while a peer is verified (Qt's
// on-demand loading, which stays on), so only the root a peer's chain names
// is read. The bundled certificates (the first of each bundled file, each
// once) are added to the configuration from one resource file, by its path:
// Qt keeps the on-demand lookup on for certificates added that way, while a
// list set or added in memory would replace the system's roots.
class TrustedTls
{
public:
    // Loads and sets up the TLS library (OpenSSL and its ciphers) on a worker
    // thread while the process builds its window, so that the first
    // connection finds it ready; reads no authority. Once per process.
    static void startLibrary();
    // Whether the library is set up by now (true when startLibrary() was not
    // called: the first connection then sets it up itself). Never waits.
    static bool isLibraryReady();
    // base with the bundled certificates added (once) and peer verification set.
    static QSslConfiguration configured(QSslConfiguration base = QSslConfiguration::defaultConfiguration());
    // Adds the certificates of a PEM file (a resource or a file) to the
    // configuration's authorities, keeping the system's roots looked up on
    // demand; false when the file holds none.
    static bool addAuthorities(QSslConfiguration &configuration, const QString &pemPath);
    // The bundled certificates configured() adds, as they are added.
    static const QList<QSslCertificate> &bundledCertificates();
    // The resource file holding them.
    static const QString kBundledFile;
};
