#include "UpdaterHttpClient.h"

#include "TrustedTls.h"
#include "UpdatePaths.h"
#include "updater_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr qint64 kWritePiece = 1048576;

QString escaped(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

UpdaterHttpClient::UpdaterHttpClient(const QString &filesUrl, const QString &target, HashFunction hash,
                                     TextFunction text, QObject *parent)
    : QObject(parent)
    , m_filesUrl(filesUrl)
    , m_target(target)
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_hash(std::move(hash))
    , m_text(std::move(text))
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << m_filesUrl << m_target;
}

void UpdaterHttpClient::checkUpdates()
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO;
    if (m_manager) {
        disconnect(m_manager, &QNetworkAccessManager::finished, this, &UpdaterHttpClient::replyFinished);
        m_manager->deleteLater();
    }
    m_pendingDownloads = 0;
    m_checkFailed = false;
    m_expectedDigest.clear();
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &UpdaterHttpClient::replyFinished);
    QDir().mkpath(UpdatePaths::tempFolder(m_applicationDir));
    get(QUrl(m_filesUrl + QStringLiteral("?action=last_version_info&target=") + escaped(m_target)),
        QStringLiteral("lastVersionData"), QString());
}

void UpdaterHttpClient::get(const QUrl &url, const QString &type, const QString &fileName)
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << url.toString() << fileName;
    QNetworkRequest request(url);
    // The file service is verified like the server link.
    request.setSslConfiguration(TrustedTls::configured(request.sslConfiguration()));
    request.setRawHeader("Type", type.toLocal8Bit());
    if (!fileName.isEmpty()) {
        request.setRawHeader("FileName", fileName.toLocal8Bit());
        ++m_pendingDownloads;
    }
    m_manager->get(request);
}

void UpdaterHttpClient::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString type = QString::fromLocal8Bit(reply->request().rawHeader("Type"));
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(updaterClientLogger) << Q_FUNC_INFO << type << reply->errorString();
        if (type == QLatin1String("versionFile"))
            finishOneDownload(false);
        else
            emit checkEnded();
        return;
    }
    if (type.isEmpty())
        return;
    const QByteArray body = reply->readAll();
    if (type == QLatin1String("lastVersionData"))
        processLastVersionData(body);
    else if (type == QLatin1String("versionFile"))
        processVersionFile(body, QString::fromLocal8Bit(reply->request().rawHeader("FileName")));
}

bool UpdaterHttpClient::matchesDigest(const QString &path, const QString &digest, bool *readable) const
{
    QFile file(path);
    *readable = file.open(QIODevice::ReadOnly);
    return *readable && m_text(m_hash(file.readAll())) == digest;
}

void UpdaterHttpClient::processLastVersionData(const QByteArray &data)
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << data;
    const QJsonArray entries = QJsonDocument::fromJson(data).array();
    const QString temp = UpdatePaths::tempFolder(m_applicationDir);
    const QString root = m_applicationDir + QLatin1Char('/') + m_installationRoot;
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            break;
        const QJsonObject entry = value.toObject();
        const QString fn = entry.value(QLatin1String("fn")).toString();
        const QString crc = entry.value(QLatin1String("crc")).toString();
        const QString id = entry.value(QLatin1String("id")).toString();
        const QString relative = UpdatePaths::safeRelativePath(fn);
        if (relative.isEmpty()) {
            qCWarning(updaterClientLogger)
                << Q_FUNC_INFO << "refused a file name outside the installation" << fn;
            continue;
        }
        const QUrl fileUrl(m_filesUrl + QStringLiteral("?action=get_version_file&id=") + escaped(id));
        const QString downloaded = temp + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(downloaded).path());

        QString existing;
        if (QFileInfo::exists(root + relative))
            existing = root + relative;
        else if (QFileInfo::exists(downloaded))
            existing = downloaded;
        if (!existing.isEmpty()) {
            bool readable = false;
            const bool same = matchesDigest(existing, crc, &readable);
            if (!readable)
                break;
            if (same)
                continue;
        }
        m_expectedDigest.insert(relative, crc);
        get(fileUrl, QStringLiteral("versionFile"), relative);
    }
    if (m_pendingDownloads == 0)
        emit checkEnded();
}

void UpdaterHttpClient::processVersionFile(const QByteArray &data, const QString &fileName)
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << fileName;
    const QString relative = UpdatePaths::safeRelativePath(fileName);
    if (relative.isEmpty() || !m_expectedDigest.contains(relative)) {
        qCWarning(updaterClientLogger) << Q_FUNC_INFO << "unexpected file" << fileName;
        finishOneDownload(false);
        return;
    }
    if (m_text(m_hash(data)) != m_expectedDigest.value(relative)) {
        qCWarning(updaterClientLogger) << Q_FUNC_INFO << "digest mismatch, file dropped" << fileName;
        finishOneDownload(false);
        return;
    }
    QFile file(UpdatePaths::tempFolder(m_applicationDir) + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(updaterClientLogger) << Q_FUNC_INFO << "cannot write" << file.fileName();
        finishOneDownload(false);
        return;
    }
    bool written = true;
    for (qint64 offset = 0; written && offset <= data.size(); offset += kWritePiece) {
        const qint64 length = qMin(kWritePiece, data.size() - offset);
        written = file.write(data.constData() + offset, length) == length;
    }
    file.close();
    finishOneDownload(written);
}

void UpdaterHttpClient::finishOneDownload(bool ok)
{
    if (!ok)
        m_checkFailed = true;
    if (m_pendingDownloads <= 0)
        return;
    if (--m_pendingDownloads == 0) {
        if (m_checkFailed)
            emit checkEnded();
        else
            emit readyToUpdate();
    }
}

#include "moc_UpdaterHttpClient.cpp"
