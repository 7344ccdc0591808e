#include "ProgramModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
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

// What was taken at the start, for the rest of the run.
struct Installation
{
    QString folder;
    QString executable;
    // Why the folder or a folder above it cannot hold our code; "" when it can.
    QString refusal;
    int folderFd = -1;
    // The executable as it was at the start.
    dev_t executableDevice = 0;
    ino_t executableInode = 0;
    // Module file name -> descriptor opened at the start.
    QHash<QString, int> modules;
};

QMutex g_mutex;
Installation *g_installation = nullptr;

// The folder and the folders above it, by descriptors, up to the first one
// owned by root (or the root folder): "" when none can be changed by anyone
// but its owner, the user running the program or root.
QString refusalOfFolders(int folderFd, const QString &folderPath)
{
    int current = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    QString path = folderPath;
    QString refusal;
    for (int depth = 0; depth < 64 && current >= 0; ++depth) {
        struct stat status
        {
        };
        if (::fstat(current, &status) != 0 || !S_ISDIR(status.st_mode)) {
            refusal = QStringLiteral("%1 is not a folder").arg(path);
            break;
        }
        refusal = refusalOf(path, status, "folder");
        if (!refusal.isEmpty() || status.st_uid == 0)
            break;
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above
        {
        };
        if (parent < 0 || ::fstat(parent, &above) != 0) {
            refusal = QStringLiteral("the folder above %1 cannot be read").arg(path);
            if (parent >= 0)
                ::close(parent);
            break;
        }
        ::close(current);
        current = parent;
        if (above.st_dev == status.st_dev && above.st_ino == status.st_ino)
            break; // The root folder, owned by the user (a private namespace).
        path = QFileInfo(path).path();
    }
    if (current >= 0)
        ::close(current);
    return refusal;
}

Installation *take()
{
    auto *taken = new Installation;
    char link[4096];
    const ssize_t size = ::readlink("/proc/self/exe", link, sizeof link - 1);
    if (size <= 0)
        return taken;
    link[size] = '\0';
    const QString executable = QFile::decodeName(QByteArray(link, int(size)));
    taken->folder = QFileInfo(executable).path();
    taken->executable = executable;
    taken->folderFd = ::open(QFile::encodeName(taken->folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (taken->folderFd < 0) {
        taken->refusal = QStringLiteral("the folder %1 cannot be opened").arg(taken->folder);
        return taken;
    }
    struct stat running
    {
    };
    if (::stat("/proc/self/exe", &running) == 0) {
        taken->executableDevice = running.st_dev;
        taken->executableInode = running.st_ino;
    }
    taken->refusal = refusalOfFolders(taken->folderFd, taken->folder);
    // Every module there, opened now: the files a later upgrade puts in
    // their place are of another version.
    const int listing = ::openat(taken->folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return taken;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(QLatin1String(".so")) || name.startsWith(QLatin1Char('.')))
            continue;
        const int fd = ::openat(taken->folderFd, entry->d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            taken->modules.insert(name, fd);
    }
    ::closedir(entries);
    return taken;
}

Installation &installation()
{
    QMutexLocker lock(&g_mutex);
    if (!g_installation)
        g_installation = take();
    return *g_installation;
}

} // namespace

void holdInstallation()
{
    installation();
}

QString folder()
{
    return installation().folder;
}

QString installedExecutable()
{
    return installation().executable;
}

bool installationChanged()
{
    const Installation &taken = installation();
    if (taken.folderFd < 0 || taken.executableInode == 0)
        return false;
    // The executable's name in the held folder now.
    char link[4096];
    const ssize_t size = ::readlink("/proc/self/exe", link, sizeof link - 1);
    if (size <= 0)
        return false;
    QString running = QFile::decodeName(QByteArray(link, int(size)));
    running.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
    struct stat installed
    {
    };
    if (::fstatat(taken.folderFd, QFile::encodeName(QFileInfo(running).fileName()).constData(), &installed, 0)
        != 0)
        return true;
    return installed.st_dev != taken.executableDevice || installed.st_ino != taken.executableInode;
}

QString pathOf(const QString &fileName, QString *error)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return failed(error, QStringLiteral("%1 is not a module's file name").arg(fileName));
    Installation &taken = installation();
    if (taken.folderFd < 0)
        return failed(error, QStringLiteral("the program's own folder cannot be found"));
    if (!taken.refusal.isEmpty())
        return failed(error, taken.refusal);
    const QString installed = QDir(taken.folder).filePath(fileName);
    int fd = -1;
    {
        QMutexLocker lock(&g_mutex);
        fd = taken.modules.value(fileName, -1);
        if (fd < 0) {
            // Not there at the start: looked for in the held folder now.
            fd = ::openat(taken.folderFd, QFile::encodeName(fileName).constData(),
                          O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                taken.modules.insert(fileName, fd);
        }
    }
    if (fd < 0)
        return failed(error, QStringLiteral("%1 is not installed").arg(installed));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return failed(error, QStringLiteral("%1 is not a regular file").arg(installed));
    const QString refusal = refusalOf(installed, status, "module");
    if (!refusal.isEmpty())
        return failed(error, refusal);
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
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
    const QString installed = QDir(folder()).filePath(fileName);
    if (path)
        *path = installed;
    // A QLibrary leaves what it loaded loaded when it goes.
    QLibrary module(place);
    if (!module.load()) {
        failed(error, QStringLiteral("%1 cannot be loaded: %2").arg(installed, module.errorString()));
        return nullptr;
    }
    const QFunctionPointer function = module.resolve(entry);
    if (!function)
        failed(error, QStringLiteral("%1 has no %2").arg(installed, QLatin1String(entry)));
    return function;
}

} // namespace QuorvelCommon::ProgramModules
