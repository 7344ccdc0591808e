#include "QmlDiskCache.h"

#include "SharedDefaults.h"
#include "app_logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace QuorvelApp {

QString QmlDiskCache::folderFor(const QString &cacheRoot, const QString &executablePath)
{
    // An install or update writes a new executable: its size or time differs.
    const QFileInfo executable(executablePath);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(executable.absoluteFilePath().toUtf8());
    hash.addData(QByteArray::number(executable.size()));
    hash.addData(QByteArray::number(executable.lastModified().toMSecsSinceEpoch()));
    hash.addData(qVersion());
    return QDir(cacheRoot).filePath(QString::fromLatin1(hash.result().toHex().left(16)));
}

void QmlDiskCache::useFolderOfThisBuild(const QString &cacheRoot, const QString &executablePath)
{
    const QString folder = folderFor(cacheRoot, executablePath);
    const QString own = QFileInfo(folder).fileName();
    QDir root(cacheRoot);
    if (!root.exists(own)) {
        // The first run of this build: what older builds compiled goes.
        for (const QString &other : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!QDir(root.filePath(other)).removeRecursively())
                qCWarning(lcApplication) << Q_FUNC_INFO << "could not remove" << root.filePath(other);
        }
    }
    if (!root.mkpath(own)) {
        // Without a folder of its own, nothing is kept: no stale page can be met.
        qCWarning(lcApplication) << Q_FUNC_INFO << "no QML cache folder" << folder;
        qputenv("QML_DISABLE_DISK_CACHE", "1");
        return;
    }
    qputenv("QML_DISK_CACHE_PATH", QFile::encodeName(folder));
}

QString QmlDiskCache::runningExecutable()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString QmlDiskCache::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/')
        + SharedDefaults::kOrganisationDomain + QLatin1Char('/') + SharedDefaults::kProductName
        + QStringLiteral("/qmlcache");
}

} // namespace QuorvelApp
