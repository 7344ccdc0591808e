#include "UpdaterHttpClient.h"

#include "FileDigest.h"
#include "TrustedTls.h"
#include "UpdatePaths.h"
#include "UpdateSignature.h"
#include "updater_logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

namespace {

constexpr qint64 kDownloadPiece = 1048576;
// A request that receives nothing for this long is given up.
constexpr int kTransferTimeoutMs = 60000;

QString escaped(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool answeredOk(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

} // namespace

struct UpdaterHttpClient::Download
{
    explicit Download(const UpdateListEntry &listed, const QString &path)
        : entry(listed)
        , file(std::make_unique<QSaveFile>(path))
    {
    }

    UpdateListEntry entry;
    QPointer<QNetworkReply> reply;
    // Written under a temporary name and renamed when complete and verified.
    std::unique_ptr<QSaveFile> file;
    QCryptographicHash md5 {QCryptographicHash::Md5};
    QCryptographicHash sha256 {QCryptographicHash::Sha256};
    qint64 received = 0;
    qint64 limit = 0;
    bool failed = false;
    bool done = false;
};

UpdaterHttpClient::UpdaterHttpClient(const QString &filesUrl, const QString &target,
                                     const QByteArray &signingKeyPem, QObject *parent)
    : QObject(parent)
    , m_filesUrl(filesUrl)
    , m_target(target)
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_signature(std::make_unique<UpdateSignature>(signingKeyPem))
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << m_filesUrl << m_target;
}

UpdaterHttpClient::~UpdaterHttpClient()
{
    // The replies go with the check's context before the downloads they write.
    m_check.reset();
}

void UpdaterHttpClient::checkUpdates()
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO;
    // Whatever the previous check still waits for is dropped with it.
    m_check = std::make_unique<QObject>();
    m_downloads.clear();
    m_manager = new QNetworkAccessManager(m_check.get());
    m_list.clear();
    m_manifest = UpdateManifest();
    m_pendingDownloads = 0;
    m_checkFailed = false;
    if (m_signature->hasKey())
        QDir().mkpath(UpdatePaths::tempFolder(m_applicationDir));
    QNetworkReply *reply
        = get(QUrl(m_filesUrl + QStringLiteral("?action=last_version_info&target=") + escaped(m_target)),
              "lastVersionData");
    watchSize(reply, kMaxListSize);
    connect(reply, &QNetworkReply::finished, m_check.get(), [this, reply] { onListFinished(reply); });
}

QNetworkReply *UpdaterHttpClient::get(const QUrl &url, const QByteArray &type, const QString &fileName)
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << url.toString() << fileName;
    QNetworkRequest request(url);
    // The file service is verified like the server link, and never left.
    request.setSslConfiguration(TrustedTls::configured(request.sslConfiguration()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Type", type);
    if (!fileName.isEmpty())
        request.setRawHeader("FileName", fileName.toLocal8Bit());
    return m_manager->get(request);
}

void UpdaterHttpClient::watchSize(QNetworkReply *reply, qint64 limit)
{
    const auto check = [reply, limit] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > limit || reply->bytesAvailable() > limit) {
            qCWarning(updaterClientLogger) << "an answer larger than" << limit << "bytes; dropped";
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, m_check.get(), check);
    connect(reply, &QNetworkReply::readyRead, m_check.get(), check);
}

void UpdaterHttpClient::endCheck(const char *reason)
{
    qCInfo(updaterClientLogger) << "check ended:" << reason;
    emit checkEnded();
}

void UpdaterHttpClient::onListFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!answeredOk(reply)) {
        qCWarning(updaterClientLogger) << Q_FUNC_INFO << reply->errorString();
        endCheck("no version list");
        return;
    }
    m_list = reply->readAll();
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << m_list.size() << "bytes";
    if (!m_signature->hasKey()) {
        processList();
        return;
    }
    QNetworkReply *signature
        = get(QUrl(m_filesUrl + QStringLiteral("?action=last_version_sig&target=") + escaped(m_target)),
              "lastVersionSig");
    watchSize(signature, kMaxSignatureSize);
    connect(signature, &QNetworkReply::finished, m_check.get(),
            [this, signature] { onSignatureFinished(signature); });
}

void UpdaterHttpClient::onSignatureFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!answeredOk(reply)) {
        qCWarning(updaterClientLogger)
            << "the version list comes without a signature; nothing is installed:" << reply->errorString();
        endCheck("no signature");
        return;
    }
    if (!m_signature->verify(m_list, reply->readAll())) {
        qCWarning(updaterClientLogger) << "the version list's signature is not valid; nothing is installed";
        endCheck("bad signature");
        return;
    }
    processList();
}

void UpdaterHttpClient::processList()
{
    QList<UpdateListEntry> entries;
    QString error;
    if (!UpdateList::parse(m_list, m_applicationDir, &entries, &error)) {
        qCWarning(updaterClientLogger) << "version list refused:" << error;
        endCheck("list refused");
        return;
    }
    const bool installs = m_signature->hasKey();
    const QString root = UpdatePaths::installationRoot(m_applicationDir);
    const QString temp = UpdatePaths::tempFolder(m_applicationDir);
    m_manifest.version
        = QString::fromLatin1(QCryptographicHash::hash(m_list, QCryptographicHash::Sha256).toHex());
    bool differs = false;
    for (const UpdateListEntry &entry : qAsConst(entries)) {
        const QString installed = root + QLatin1Char('/') + entry.path;
        if (QFileInfo::exists(installed)) {
            FileDigest digest;
            if (!digest.read(installed)) {
                qCWarning(updaterClientLogger) << "cannot read the installed" << installed;
                m_checkFailed = true;
                break;
            }
            if (entry.matches(digest))
                continue;
        }
        differs = true;
        if (!installs)
            break;
        FileDigest downloaded;
        if (downloaded.read(temp + QLatin1Char('/') + entry.path) && entry.matches(downloaded)) {
            m_manifest.files.append({entry.path, downloaded.size, downloaded.sha256});
            continue;
        }
        startDownload(entry);
    }
    if (!installs) {
        if (differs && !m_checkFailed)
            emit newVersionAvailable();
        else
            endCheck("no new version");
        return;
    }
    if (m_pendingDownloads == 0)
        finishCheck();
}

void UpdaterHttpClient::startDownload(const UpdateListEntry &entry)
{
    const QString path = UpdatePaths::tempFolder(m_applicationDir) + QLatin1Char('/') + entry.path;
    QDir().mkpath(QFileInfo(path).path());
    m_downloads.push_back(std::make_unique<Download>(entry, path));
    Download *download = m_downloads.back().get();
    download->limit = entry.size >= 0 ? entry.size : kMaxUnlistedFileSize;
    if (!download->file->open(QIODevice::WriteOnly)) {
        qCWarning(updaterClientLogger) << "cannot write" << path << download->file->errorString();
        download->done = true;
        m_checkFailed = true;
        return;
    }
    ++m_pendingDownloads;
    QNetworkReply *reply
        = get(QUrl(m_filesUrl + QStringLiteral("?action=get_version_file&id=") + escaped(entry.id)),
              "versionFile", entry.path);
    download->reply = reply;
    // The reply holds at most a piece; the rest waits in the socket.
    reply->setReadBufferSize(kDownloadPiece);
    connect(reply, &QNetworkReply::metaDataChanged, m_check.get(), [this, download] {
        if (!download->done
            && download->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > download->limit) {
            qCWarning(updaterClientLogger) << download->entry.path << "is larger than listed; dropped";
            download->failed = true;
            download->reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, m_check.get(), [this, download] { onDownloadData(download); });
    connect(reply, &QNetworkReply::finished, m_check.get(),
            [this, download] { onDownloadFinished(download); });
}

void UpdaterHttpClient::onDownloadData(Download *download)
{
    QNetworkReply *reply = download->reply;
    while (!download->failed && !download->done && reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), kDownloadPiece));
        download->received += piece.size();
        if (download->received > download->limit) {
            qCWarning(updaterClientLogger) << download->entry.path << "is larger than listed; dropped";
            download->failed = true;
        } else if (download->file->write(piece) != piece.size()) {
            qCWarning(updaterClientLogger) << "cannot write" << download->file->fileName();
            download->failed = true;
        } else {
            download->md5.addData(piece);
            download->sha256.addData(piece);
        }
        if (download->failed)
            reply->abort();
    }
}

void UpdaterHttpClient::onDownloadFinished(Download *download)
{
    if (download->done)
        return;
    QNetworkReply *reply = download->reply;
    reply->deleteLater();
    if (!download->failed && answeredOk(reply))
        onDownloadData(download);
    download->done = true;
    const UpdateListEntry &entry = download->entry;
    bool ok = !download->failed && answeredOk(reply);
    if (ok && entry.size >= 0 && download->received != entry.size) {
        qCWarning(updaterClientLogger) << entry.path << "is shorter than listed; dropped";
        ok = false;
    }
    const QByteArray sha256 = download->sha256.result().toHex();
    if (ok
        && (entry.sha256.isEmpty() ? download->md5.result().toHex() != entry.md5 : sha256 != entry.sha256)) {
        qCWarning(updaterClientLogger) << "digest mismatch, file dropped" << entry.path;
        ok = false;
    }
    if (ok && !download->file->commit()) {
        qCWarning(updaterClientLogger) << "cannot write" << download->file->fileName();
        ok = false;
    }
    if (ok) {
        m_manifest.files.append({entry.path, download->received, sha256});
    } else {
        m_checkFailed = true;
        // Not committed: its temporary file goes with it.
        download->file.reset();
    }
    if (--m_pendingDownloads == 0)
        finishCheck();
}

void UpdaterHttpClient::finishCheck()
{
    if (m_checkFailed) {
        endCheck("a file could not be had");
        return;
    }
    if (m_manifest.files.isEmpty()) {
        endCheck("no new version");
        return;
    }
    QString error;
    if (!m_manifest.write(UpdatePaths::manifestPath(m_applicationDir), &error)) {
        qCWarning(updaterClientLogger) << "cannot write the update manifest:" << error;
        endCheck("no manifest");
        return;
    }
    qCInfo(updaterClientLogger) << "version" << m_manifest.version << "ready:" << m_manifest.files.size()
                                << "files";
    emit readyToUpdate(m_manifest.version);
}

#include "moc_UpdaterHttpClient.cpp"
