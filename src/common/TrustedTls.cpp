#include "TrustedTls.h"

#include "common_logging.h"

#include <QCoreApplication>
#include <QSslSocket>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

namespace {

std::mutex s_startMutex;
std::shared_future<bool> s_start;

// The library's own clean-up at exit must not meet its set-up still at work.
void finishStart()
{
    std::shared_future<bool> start;
    {
        const std::lock_guard<std::mutex> lock(s_startMutex);
        start = s_start;
    }
    if (start.valid())
        start.wait();
}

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
    const std::lock_guard<std::mutex> lock(s_startMutex);
    if (s_start.valid())
        return;
    s_start = std::async(std::launch::async, [] {
                  const bool supported = QSslSocket::supportsSsl();
                  defaultConfigured();
                  return supported;
              }).share();
    // Run by the application object's destructor, before the process's exit handlers.
    qAddPostRoutine(finishStart);
}

bool TrustedTls::isLibraryReady()
{
    const std::lock_guard<std::mutex> lock(s_startMutex);
    return !s_start.valid() || s_start.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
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
