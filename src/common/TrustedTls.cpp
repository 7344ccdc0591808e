#include "TrustedTls.h"

#include "common_logging.h"

#include <QFile>
#include <QSslSocket>

namespace {

// Trusted in addition to the system's roots; only the first certificate of
// each file is taken.
const char *const kTrustedCertificates[] = {
    ":/certificate/Quorvel_License_Server_1.crt",
    ":/certificate/Quorvel_License_Server_1qjx.crt",
    ":/certificate/isrgrootx1.pem",
};

QList<QSslCertificate> loadTrustedCertificates()
{
    QList<QSslCertificate> result = QSslConfiguration::systemCaCertificates();
    for (const char *path : kTrustedCertificates) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcCommon) << Q_FUNC_INFO << "missing certificate" << path;
            continue;
        }
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (certificates.isEmpty()) {
            qCWarning(lcCommon) << Q_FUNC_INFO << "no certificate in" << path;
            continue;
        }
        result.append(certificates.first());
    }
    return result;
}

} // namespace

const QList<QSslCertificate> &TrustedTls::certificates()
{
    static const QList<QSslCertificate> certificates = loadTrustedCertificates();
    return certificates;
}

QSslConfiguration TrustedTls::configured(QSslConfiguration base)
{
    // Setting a CA list replaces the on-demand system roots, so they are
    // part of the list explicitly.
    base.setCaCertificates(certificates());
    base.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return base;
}
