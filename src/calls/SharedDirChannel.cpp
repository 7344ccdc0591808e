/*
 * Exchanges JSON objects with another program through two files in one folder. send() replaces the
 * request file, and a change the watcher reports leads to dirChanged(), which reads, deletes and
 * emits a reply if one is there. The file names are fixed at construction, while the folder can be
 * changed later; with an empty path nothing is watched and send() ends in failSend().
 */
#include "SharedDirChannel.h"

#include "calls_logging.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonDocument>

namespace Calls {

SharedDirChannel::SharedDirChannel(QObject *parent, const QString &sharedDirPath,
                                   const QString &requestFileName, const QString &replyFileName)
    : QObject(parent)
    , m_sharedDirPath(sharedDirPath)
    , m_requestFileName(requestFileName)
    , m_replyFileName(replyFileName)
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SharedDirChannel::dirChanged);
    if (!m_sharedDirPath.isEmpty())
        m_watcher->addPath(m_sharedDirPath);
}

void SharedDirChannel::setSharedDirPath(const QString &sharedDirPath)
{
    if (!m_sharedDirPath.isEmpty())
        m_watcher->removePath(m_sharedDirPath);
    m_sharedDirPath = sharedDirPath;
    if (!m_sharedDirPath.isEmpty())
        m_watcher->addPath(m_sharedDirPath);
}

void SharedDirChannel::send(const QJsonObject &request)
{
    qCInfo(lcStreamer) << Q_FUNC_INFO << request.value(QStringLiteral("command")).toString();
    // Without a folder the paths would start at the file-system root.
    if (m_sharedDirPath.isEmpty()) {
        qCWarning(lcStreamer) << Q_FUNC_INFO << "no streamer folder is set";
        Q_EMIT failSend();
        return;
    }
    const QString requestPath
        = m_sharedDirPath + QLatin1Char('/') + m_requestFileName + QStringLiteral(".json");
    // QFile::rename() does not overwrite, so a request still lying there has to go first.
    if (QFile::exists(requestPath))
        QFile::remove(requestPath);
    // Kept in the same folder, so the rename does not have to copy between file systems.
    const QString temporaryPath = m_sharedDirPath + QStringLiteral("/tmp") + m_requestFileName;
    if (QFile::exists(temporaryPath))
        QFile::remove(temporaryPath);
    QFile file(temporaryPath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCCritical(lcStreamer) << Q_FUNC_INFO << "cannot write" << temporaryPath << file.errorString();
        Q_EMIT failSend();
        return;
    }
    file.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    file.close();
    file.rename(requestPath);
}

void SharedDirChannel::dirChanged(const QString &path)
{
    const QString replyPath = path + QLatin1Char('/') + m_replyFileName + QStringLiteral(".json");
    QFile file(replyPath);
    // The folder also changes when a request is written or a reply is deleted, so finding no reply
    // is normal.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    // Deleted at once, or the next change would deliver it again.
    file.remove();
    // Text that is not a JSON object gives an empty reply, which is still emitted.
    const QJsonObject reply = QJsonDocument::fromJson(text).object();
    qCInfo(lcStreamer) << Q_FUNC_INFO << reply.value(QStringLiteral("command")).toString();
    Q_EMIT receive(reply);
}

} // namespace Calls

#include "moc_SharedDirChannel.cpp"
