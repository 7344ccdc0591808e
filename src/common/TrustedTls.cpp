#include "TrustedTls.h"

#include "WorkAhead.h"
#include "common_logging.h"

#include <QSslSocket>

#include <algorithm>

namespace {

QuorvelCommon::WorkAhead s_start;

// The process's default configuration as configured() makes it, made once
// (the bundled certificates are read once), with the default it was made from.
struct DefaultConfigured
{
    QSslConfiguration from;
    QSslConfiguration configured;
};

const DefaultConfigured &defaultConfigured()
{
    static const DefaultConfigured made = [] {
        DefaultConfigured result {QSslConfiguration::defaultConfiguration(), QSslConfiguration()};
        result.configured = result.from;
        TrustedTls::addAuthorities(result.configured, TrustedTls::kBundledFile);
        result.configured.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return result;
    }();
    return made;
}

} // namespace

// Gathered by the build from the bundled files (resources/CMakeLists.txt).
const QString TrustedTls::kBundledFile = QStringLiteral(":/certificate/trusted-additions.pem");

void TrustedTls::startLibrary()
{
    s_start.start([] {
        QSslSocket::supportsSsl();
        defaultConfigured();
    });
}

bool TrustedTls::isLibraryReady()
{
    return s_start.isDone();
}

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
    // Every connection of ours starts from the default: it is made once.
    const DefaultConfigured &made = defaultConfigured();
    if (base == made.from)
        return made.configured;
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
