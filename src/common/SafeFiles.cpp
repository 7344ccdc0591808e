#include "SafeFiles.h"

#include "Functions.h"
#include "common_logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace QuorvelCommon::SafeFiles {

namespace {

// Guards the list of saves under way.
QMutex g_journalLock;

// The folder of the program's settings files.
QFileInfo settingsFile()
{
    return QFileInfo(QSettings().fileName());
}

// The saves of files the user chose, while they run: one line each,
// "<msecs since the epoch>\t<absolute path>".
QString journalPath()
{
    const QFileInfo settings = settingsFile();
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral("-saving.list"));
}

QStringList readJournal()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeJournal(const QStringList &lines)
{
    const QString path = journalPath();
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // Names of the user's files: for the user's eyes only.
    if (!writeWhole(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        qCWarning(lcCommon) << "cannot note the saves under way in" << path;
}

QString keptName(const QString &settingsFile)
{
    return settingsFile + QStringLiteral(".kept");
}

// Qt writes one "key=value" line per key, each ended, under "[group]" lines.
bool holdsKeys(const QString &path, int keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys == 0 && !QFileInfo::exists(path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (keys == 0)
        return true;
    if (!bytes.endsWith('\n'))
        return false;
    int lines = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('[') && !trimmed.startsWith(';')
            && !trimmed.startsWith('#') && trimmed.contains('='))
            ++lines;
    }
    return lines == keys;
}

bool isLeftoverName(const QString &name, const QString &of)
{
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    return name.size() == of.size() + 7 && name.startsWith(of)
        && suffix.match(name.mid(of.size())).hasMatch();
}

} // namespace

void removeOwnerlessLock(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return;
    const QString lockPath = settingsFile + QStringLiteral(".lock");
    const QFileInfo info(lockPath);
    // A file that names its writer is Qt's to judge: it checks that process.
    if (!info.exists() || info.size() > 0)
        return;
    QLockFile lock(lockPath);
    if (lock.removeStaleLockFile())
        qCInfo(lcCommon) << "removed a lock file that no writer holds:" << lockPath;
}

void beginSave(const QString &target)
{
    QMutexLocker locker(&g_journalLock);
    QStringList lines = readJournal();
    lines.append(QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('\t')
                 + QFileInfo(target).absoluteFilePath());
    writeJournal(lines);
}

void endSave(const QString &target)
{
    QMutexLocker locker(&g_journalLock);
    const QString path = QFileInfo(target).absoluteFilePath();
    QStringList lines = readJournal();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).section(QLatin1Char('\t'), 1) == path) {
            lines.removeAt(i);
            break;
        }
    }
    writeJournal(lines);
}

void removeLeftoversOf(const QString &file, qint64 since)
{
    const QFileInfo target(file);
    const QDir folder = target.absoluteDir();
    const QString name = target.fileName();
    const QStringList candidates
        = folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &candidate : candidates) {
        if (!isLeftoverName(candidate, name))
            continue;
        const QFileInfo leftover(folder.filePath(candidate));
        // Older than the save: somebody else's file of that name.
        if (since > 0 && leftover.lastModified().toMSecsSinceEpoch() < since - 2000)
            continue;
        if (QFile::remove(leftover.filePath()))
            qCInfo(lcCommon) << "removed what an interrupted save left:" << leftover.filePath();
    }
}

void removeInterruptedSaves()
{
    const QFileInfo settings = settingsFile();
    const QDir folder = settings.dir();
    // Our settings files: "<name>.conf", "<name>-filedialog.conf", the list below.
    const QString base = settings.completeBaseName();
    const QRegularExpression ours(QStringLiteral("^%1[-_A-Za-z0-9]*\\.(conf|list)\\.[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(base)));
    for (const QString &name : folder.entryList({base + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        if (ours.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            qCInfo(lcCommon) << "removed what an interrupted save left:" << folder.filePath(name);
    }

    QMutexLocker locker(&g_journalLock);
    const QStringList lines = readJournal();
    for (const QString &line : lines) {
        bool ok = false;
        const qint64 since = line.section(QLatin1Char('\t'), 0, 0).toLongLong(&ok);
        const QString target = line.section(QLatin1Char('\t'), 1);
        if (ok && !target.isEmpty())
            removeLeftoversOf(target, since);
    }
    writeJournal({});
}

bool writeWhole(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
                QString *error)
{
    const auto fail = [&](QSaveFile *file, const QString &why) {
        if (file)
            file->cancelWriting();
        if (error)
            *error = why;
        qCWarning(lcCommon) << "cannot write" << path << why;
        return false;
    };
    // A link in the file's place is not written through: the file takes
    // the link's place.
    struct stat present
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &present) == 0 && S_ISLNK(present.st_mode))
        ::unlink(QFile::encodeName(path).constData());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(nullptr, file.errorString());
    // The new file is the only copy of what it will hold: its mode is set
    // before anything is in it.
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (permissions & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (permissions & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (permissions & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (::fchmod(file.handle(), mode) != 0)
        return fail(&file, QString::fromLocal8Bit(strerror(errno)));
    if (file.write(bytes) != bytes.size())
        return fail(&file, file.errorString());
    // The last part waits in the buffer until here; a failure here is one
    // that the rename at the end does not look at.
    if (!file.flush())
        return fail(&file, file.errorString());
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(&file, QString::fromLocal8Bit(strerror(errno)));
    struct stat written
    {
    };
    if (::fstat(file.handle(), &written) != 0 || written.st_size != bytes.size())
        return fail(&file, QStringLiteral("the written file is not whole"));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        qCWarning(lcCommon) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool syncWhole(QSettings &settings)
{
    const QString path = settings.fileName();
    // The native format here is the same INI file.
    if (path.isEmpty()
        || (settings.format() != QSettings::IniFormat && settings.format() != QSettings::NativeFormat)) {
        settings.sync();
        return settings.status() == QSettings::NoError;
    }
    // Without room for its lock file Qt's write waits in a loop until
    // there is some: it is not started.
    if (!roomToWrite(path)) {
        qCDebug(lcCommon) << "no room on the disk to write" << path;
        return false;
    }
    removeOwnerlessLock(path);
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray kept = QFile::encodeName(keptName(path));
    ::unlink(kept.constData());
    const bool existed = QFileInfo::exists(path);
    const bool keptAside = existed && ::link(nativePath.constData(), kept.constData()) == 0;
    if (existed && !keptAside)
        qCWarning(lcCommon) << "cannot keep" << path << "aside for its write:" << strerror(errno);
    struct stat before
    {
    };
    const bool hadFile = ::lstat(nativePath.constData(), &before) == 0;
    // Qt keeps the first error a settings object met: only an error that
    // this write brought says that this write failed.
    const bool failedBefore = settings.status() != QSettings::NoError;
    settings.sync();
    const bool failedNow = !failedBefore && settings.status() != QSettings::NoError;
    struct stat after
    {
    };
    const bool hasFile = ::lstat(nativePath.constData(), &after) == 0;
    // A write puts a new file in the old one's place.
    const bool replaced = hasFile
        && (!hadFile || after.st_ino != before.st_ino || after.st_size != before.st_size
            || after.st_mtim.tv_sec != before.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec);
    const QStringList keys = settings.allKeys();
    if (!failedNow && holdsKeys(path, keys.size())) {
        ::unlink(kept.constData());
        return true;
    }
    if (replaced) {
        // The new file is not whole: the file as it was goes back, and
        // what it lacks waits for the next write.
        qCWarning(lcCommon) << "the write of" << path << "did not land whole; the file is kept as it was";
        QHash<QString, QVariant> wanted;
        for (const QString &key : keys)
            wanted.insert(key, settings.value(key));
        if (keptAside)
            ::rename(kept.constData(), nativePath.constData());
        else if (!existed)
            QFile::remove(path);
        settings.sync(); // nothing waits: reads the file back
        for (const QString &key : settings.allKeys()) {
            if (!wanted.contains(key))
                settings.remove(key);
        }
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            settings.setValue(it.key(), it.value());
    } else {
        qCDebug(lcCommon) << "the write of" << path << "failed:" << settings.status();
    }
    ::unlink(kept.constData());
    return false;
}

void restoreUncheckedWrite(const QString &settingsFile)
{
    const QString kept = keptName(settingsFile);
    if (!QFileInfo::exists(kept))
        return;
    // A second name of the file as it was before a write nobody checked.
    if (::rename(QFile::encodeName(kept).constData(), QFile::encodeName(settingsFile).constData()) == 0)
        qCWarning(lcCommon) << "put back" << settingsFile
                            << "as it was before a write that was never checked";
    QFile::remove(kept);
}

namespace {

qint64 availableBytes(const QString &path)
{
    QFileInfo place(path);
    while (!place.exists() && !place.absolutePath().isEmpty()
           && place.absoluteFilePath() != QStringLiteral("/"))
        place = QFileInfo(place.absolutePath());
    struct statvfs disk
    {
    };
    if (::statvfs(QFile::encodeName(place.absoluteFilePath()).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

} // namespace

bool shred(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info
        {
        };
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            static const QByteArray zeros(64 * 1024, '\0');
            off_t done = 0;
            while (done < info.st_size) {
                const size_t chunk = size_t(std::min<off_t>(zeros.size(), info.st_size - done));
                const ssize_t written = ::pwrite(fd, zeros.constData(), chunk, done);
                if (written <= 0)
                    break;
                done += written;
            }
            if (done < info.st_size)
                qCWarning(lcCommon) << "could not overwrite all of" << path << "before it goes";
            ::fsync(fd);
        }
        ::close(fd);
    }
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

bool shredFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink())
        return QFile::remove(folder);
    if (!info.isDir())
        return shred(folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            shredFolder(entry.filePath());
        else
            shred(entry.filePath());
    }
    // What is left: links, which go as they are.
    return QDir(folder).removeRecursively();
}

bool roomToWrite(const QString &settingsFile)
{
    const qint64 available = availableBytes(settingsFile);
    // The lock file and a block of the new file, at the least.
    return available < 0 || available >= 2 * 4096;
}

bool lowOnSpace(const QString &path, qint64 bytes)
{
    QFileInfo place(path);
    while (!place.exists() && !place.absolutePath().isEmpty()
           && place.absoluteFilePath() != QStringLiteral("/"))
        place = QFileInfo(place.absolutePath());
    struct statvfs disk
    {
    };
    if (::statvfs(QFile::encodeName(place.absoluteFilePath()).constData(), &disk) != 0)
        return false;
    const qint64 available = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    return available < std::max<qint64>(2 * bytes, 64 * 1024);
}

} // namespace QuorvelCommon::SafeFiles
