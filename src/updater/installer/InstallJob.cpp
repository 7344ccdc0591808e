#include "InstallJob.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kBackupSuffix = QStringLiteral(".quorvel-backup");

} // namespace

InstallJob::InstallJob(const QString &sourceDir, const QString &targetDir)
    : m_source(QDir(sourceDir).canonicalPath())
    , m_target(QDir(targetDir).canonicalPath())
{
}

bool InstallJob::collect(QStringList *relativePaths)
{
    if (m_source.isEmpty() || m_target.isEmpty()) {
        m_log << QStringLiteral("source or target folder does not exist");
        return false;
    }
    QDirIterator it(m_source, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(m_source).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            m_log << QStringLiteral("skipped link %1").arg(relative);
            continue;
        }
        if (info.isFile())
            *relativePaths << relative;
    }
    relativePaths->sort();
    return true;
}

bool InstallJob::targetPathIsSafe(const QString &relative) const
{
    // Walk the target path component by component: nothing may be a link and
    // nothing may climb out of the installation.
    if (relative.startsWith(QLatin1Char('/'))
        || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    QString path = m_target;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return false;
    }
    return QDir::cleanPath(path).startsWith(m_target + QLatin1Char('/'));
}

bool InstallJob::installOne(const QString &relative)
{
    const QString from = m_source + QLatin1Char('/') + relative;
    const QString to = m_target + QLatin1Char('/') + relative;
    if (!targetPathIsSafe(relative)) {
        m_log << QStringLiteral("refused %1: outside the installation or through a link").arg(relative);
        return false;
    }
    const QFileInfo toInfo(to);
    if (toInfo.exists() && !toInfo.isFile()) {
        m_log << QStringLiteral("refused %1: not a regular file").arg(relative);
        return false;
    }

    // Folders the file needs, remembered so a rollback removes them again.
    QString dir = QFileInfo(to).path();
    QStringList missing;
    while (!QFileInfo::exists(dir) && dir.startsWith(m_target)) {
        missing.prepend(dir);
        dir = QFileInfo(dir).path();
    }
    for (const QString &d : missing) {
        if (!QDir().mkdir(d)) {
            m_log << QStringLiteral("cannot create folder %1").arg(d);
            return false;
        }
        m_createdDirs.prepend(d);
    }

    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        m_log << QStringLiteral("cannot read %1").arg(from);
        return false;
    }
    const bool existed = toInfo.exists();
    const QFileDevice::Permissions permissions = existed ? toInfo.permissions() : source.permissions();

    Done done {to, QString()};
    if (existed) {
        done.backup = to + kBackupSuffix;
        QFile::remove(done.backup);
        if (!QFile::copy(to, done.backup)) {
            m_log << QStringLiteral("cannot back up %1").arg(to);
            return false;
        }
    }
    m_done << done;

    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        m_log << QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray piece = source.read(1 << 20);
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (out.write(piece) != piece.size())
            break;
    }
    if (source.error() != QFileDevice::NoError || !out.setPermissions(permissions) || !out.commit()) {
        m_log << QStringLiteral("cannot replace %1: %2").arg(to, out.errorString());
        return false;
    }
    QFile::setPermissions(to, permissions);
    m_log << QStringLiteral("'%1' -> '%2'").arg(from, to);
    return true;
}

void InstallJob::rollback()
{
    for (auto it = m_done.crbegin(); it != m_done.crend(); ++it) {
        if (it->backup.isEmpty()) {
            QFile::remove(it->target);
        } else {
            QFile::remove(it->target);
            QFile::rename(it->backup, it->target);
        }
        m_log << QStringLiteral("restored %1").arg(it->target);
    }
    for (const QString &dir : qAsConst(m_createdDirs))
        QDir().rmdir(dir);
    m_done.clear();
}

void InstallJob::dropBackups()
{
    for (const Done &done : qAsConst(m_done))
        if (!done.backup.isEmpty())
            QFile::remove(done.backup);
}

bool InstallJob::run()
{
    QStringList files;
    if (!collect(&files))
        return false;
    for (const QString &relative : qAsConst(files)) {
        if (!installOne(relative)) {
            rollback();
            m_log << QStringLiteral("update failed, nothing changed");
            return false;
        }
    }
    dropBackups();
    m_log << QStringLiteral("update installed: %1 files").arg(files.size());
    return true;
}
