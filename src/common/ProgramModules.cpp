#include "ProgramModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <sys/stat.h>
#include <unistd.h>

namespace QuorvelCommon::ProgramModules {

namespace {

// Why the entry at path (a folder or the module itself) may not hold our
// code: "" when it may.
QString refusalOf(const QString &path, const struct stat &status, const char *what)
{
    const uid_t owner = status.st_uid;
    if (owner != ::geteuid() && owner != 0)
        return QStringLiteral("the %1 %2 belongs to another user (uid %3)")
            .arg(QLatin1String(what), path)
            .arg(owner);
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("the %1 %2 is writable by others than its owner (mode %3)")
            .arg(QLatin1String(what), path)
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

QString failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return {};
}

} // namespace

QString folder()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return executable.isEmpty() ? QString() : QFileInfo(executable).path();
}

QString pathOf(const QString &fileName, QString *error)
{
    const QString own = folder();
    if (own.isEmpty())
        return failed(error, QStringLiteral("the program's own folder cannot be found"));
    return pathIn(own, fileName, error);
}

QString pathIn(const QString &folderPath, const QString &fileName, QString *error)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return failed(error, QStringLiteral("%1 is not a module's file name").arg(fileName));
    // The folder itself, links resolved: a link on the way changes nothing
    // of whose folder it is.
    const QString resolved = QFileInfo(folderPath).canonicalFilePath();
    if (resolved.isEmpty() || !QDir::isAbsolutePath(folderPath))
        return failed(error, QStringLiteral("the folder %1 does not exist").arg(folderPath));
    struct stat status;
    if (::stat(QFile::encodeName(resolved).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return failed(error, QStringLiteral("%1 is not a folder").arg(resolved));
    QString refusal = refusalOf(resolved, status, "folder");
    if (!refusal.isEmpty())
        return failed(error, refusal);
    const QString path = QDir(resolved).filePath(fileName);
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return failed(error, QStringLiteral("%1 is not installed").arg(path));
    if (!S_ISREG(status.st_mode))
        return failed(error, QStringLiteral("%1 is not a regular file").arg(path));
    refusal = refusalOf(path, status, "module");
    if (!refusal.isEmpty())
        return failed(error, refusal);
    return path;
}

QFunctionPointer loadEntry(const QString &fileName, const char *entry, QString *error, QString *path)
{
    const QString place = pathOf(fileName, error);
    if (place.isEmpty())
        return nullptr;
    if (path)
        *path = place;
    // A QLibrary leaves what it loaded loaded when it goes.
    QLibrary module(place);
    if (!module.load()) {
        failed(error, QStringLiteral("%1 cannot be loaded: %2").arg(place, module.errorString()));
        return nullptr;
    }
    const QFunctionPointer function = module.resolve(entry);
    if (!function)
        failed(error, QStringLiteral("%1 has no %2").arg(place, QLatin1String(entry)));
    return function;
}

} // namespace QuorvelCommon::ProgramModules
