#include "TrustedTls.h"

#include "common_logging.h"

#include <QSslSocket>

#include <algorithm>

// Gathered by the build from the bundled files (resources/CMakeLists.txt).
const QString TrustedTls::kBundledFile = QStringLiteral(":/certificate/trusted-additions.pem");

bool TrustedTls::addAuthorities(QSslConfiguration &configuration, const QString &pemPath)
{
    if (configuration.addCaCertificates(pemPath, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString))
        return true;
    qCWarning(lcCommon) << Q_FUNC_INFO << "no certificate in" << pemPath;
    return false;
}

const QList<QSslCertificate> &TrustedTls::bundledCertificates()
{
    static const QList<QSslCertificate> bundled
        = QSslCertificate::fromPath(kBundledFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    return bundled;
}

QSslConfiguration TrustedTls::configured(QSslConfiguration base)
{
    // A configuration made here before holds them already.
    const QList<QSslCertificate> &bundled = bundledCertificates();
    const QList<QSslCertificate> held = base.caCertificates();
    const bool holdsThem = !bundled.isEmpty()
        && std::all_of(bundled.cbegin(), bundled.cend(),
                       [&held](const QSslCertificate &certificate) { return held.contains(certificate); });
    if (!holdsThem)
        addAuthorities(base, kBundledFile);
    base.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return base;
}
