#include "TrustedTls.h"

#include "common_logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSslSocket>

#include <chrono>
#include <future>
#include <mutex>

namespace {

// Trusted in addition to the system's roots; only the first certificate of
// each file is taken.
const char *const kTrustedCertificates[] = {
    ":/certificate/Quorvel_License_Server_1.crt",
    ":/certificate/Quorvel_License_Server_1qjx.crt",
    ":/certificate/isrgrootx1.pem",
};

struct Authorities
{
    QList<QSslCertificate> system;
    QList<QSslCertificate> trusted;
};

// The system keeps most roots twice (one file each and the bundle of all):
// the list keeps the first of each.
void appendOnce(QList<QSslCertificate> &list, QSet<QByteArray> &seen, const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    if (der.isEmpty() || seen.contains(der))
        return;
    seen.insert(der);
    list.append(certificate);
}

Authorities loadAuthorities()
{
    Authorities result;
    QSet<QByteArray> seen;
    for (const QSslCertificate &certificate : QSslConfiguration::systemCaCertificates())
        appendOnce(result.system, seen, certificate);
    result.trusted = result.system;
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
        appendOnce(result.trusted, seen, certificates.first());
    }
    return result;
}

std::mutex s_loadingMutex;
std::shared_future<Authorities> s_loading;

const Authorities &authorities(std::launch policy)
{
    std::shared_future<Authorities> loading;
    {
        const std::lock_guard<std::mutex> lock(s_loadingMutex);
        if (!s_loading.valid())
            s_loading = std::async(policy, loadAuthorities).share();
        loading = s_loading;
    }
    // The shared state lives as long as s_loading, that is for the whole run.
    return loading.get();
}

// The library's own clean-up at exit must not meet a reading still at work.
void finishLoading()
{
    std::shared_future<Authorities> loading;
    {
        const std::lock_guard<std::mutex> lock(s_loadingMutex);
        loading = s_loading;
    }
    if (loading.valid())
        loading.wait();
}

} // namespace

void TrustedTls::preload()
{
    const std::lock_guard<std::mutex> lock(s_loadingMutex);
    if (s_loading.valid())
        return;
    s_loading = std::async(std::launch::async, loadAuthorities).share();
    // Run by the application object's destructor, before the process's exit handlers.
    qAddPostRoutine(finishLoading);
}

bool TrustedTls::isLoaded()
{
    std::shared_future<Authorities> loading;
    {
        const std::lock_guard<std::mutex> lock(s_loadingMutex);
        loading = s_loading;
    }
    return loading.valid() && loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const QList<QSslCertificate> &TrustedTls::certificates()
{
    return authorities(std::launch::deferred).trusted;
}

const QList<QSslCertificate> &TrustedTls::systemCertificates()
{
    return authorities(std::launch::deferred).system;
}

QSslConfiguration TrustedTls::configured(QSslConfiguration base)
{
    // Setting a CA list replaces the on-demand system roots, so they are
    // part of the list explicitly.
    base.setCaCertificates(certificates());
    base.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return base;
}
