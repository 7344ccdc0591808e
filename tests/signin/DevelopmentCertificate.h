/*
 * Loads a PEM certificate and its RSA key from the directory named by QUORVEL_DEV_CERT_DIR into a
 * QSslConfiguration.
 */
#pragma once

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

// A server's TLS settings with the build's development certificate for
// "localhost", which the client trusts.
inline QSslConfiguration developmentServerConfiguration()
{
    QFile certificate(QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.crt"));
    QFile key(QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.key"));
    // qFatal ends the process, so a server does not start without its certificate.
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qFatal("missing the development server certificate");
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificate.readAll(), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
    // A server socket in this mode requests no certificate from the client.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
