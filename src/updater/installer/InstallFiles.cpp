/*
 * Wraps the POSIX and Qt file calls the installer uses so that links are noticed and half-written
 * content does not end up under a final name. Two patterns carry most of it: paths are judged with
 * lstat one component at a time, and new content is staged beside its target and renamed over it.
 * copy, keepCopy and writeWhole build on openWithoutLinks and replace. Nothing is remembered
 * between calls, so a path check holds for the moment it was made.
 */
#include "InstallFiles.h"

#include "FileDigest.h"
#include "UpdatePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallFiles {

namespace {

constexpr qint64 kCopyPiece = 1 << 20;

bool lstatEntry(const QString &path, struct stat *info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

} // namespace

bool replace(const QString &from, const QString &to)
{
    // A rename is one step within a single file system and fails across two, so the staged file
    // belongs in the same folder as its target.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool copy(const QString &from, const QString &to, QFileDevice::Permissions permissions, FileDigest *copied)
{
    QFile source;
    if (!openWithoutLinks(&source, from, QIODevice::ReadOnly))
        return false;
    // Removing the old name first gives the copy a file of its own. Truncating in place would also
    // empty other hard links to the same file, and a link left at this name would make the open
    // fail.
    QFile::remove(to);
    QFile out;
    if (!openWithoutLinks(&out, to, QIODevice::WriteOnly))
        return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    qint64 total = 0;
    QByteArray piece(int(kCopyPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(piece.data(), kCopyPiece);
        // A short write, as on a full disk, counts as a failure like a read error, and the partial
        // target is removed.
        if (got < 0 || (got > 0 && out.write(piece.constData(), got) != got)) {
            out.close();
            QFile::remove(to);
            return false;
        }
        if (got == 0)
            break;
        md5.addData(piece.constData(), int(got));
        sha256.addData(piece.constData(), int(got));
        total += got;
    }
    // Permissions come last because the file was created with 0644 at most. The error check after
    // close also catches what goes wrong while closing.
    const bool ok = out.flush() && out.setPermissions(permissions);
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        QFile::remove(to);
        return false;
    }
    if (copied) {
        copied->size = total;
        copied->md5 = md5.result().toHex();
        copied->sha256 = sha256.result().toHex();
    }
    return true;
}

bool keepCopy(const QString &from, const QString &to)
{
    // link refuses an existing name, so an earlier copy has to go first.
    QFile::remove(to);
    // Both names now share one file. The old content survives under to because an update renames a
    // new file over from; writing into from in place would change both.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // The copy is written under another name first, so to never holds half a file.
    const QString part = to + UpdatePaths::kPartSuffix;
    if (!copy(from, part, QFileInfo(from).permissions()))
        return false;
    if (!replace(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool entryExists(const QString &path)
{
    struct stat info
    {
    };
    return lstatEntry(path, &info);
}

bool isFolderNotLink(const QString &path)
{
    struct stat info
    {
    };
    return lstatEntry(path, &info) && S_ISDIR(info.st_mode);
}

bool isFileNotLink(const QString &path)
{
    struct stat info
    {
    };
    return lstatEntry(path, &info) && S_ISREG(info.st_mode);
}

bool reachableWithoutLinks(const QString &base, const QString &relative)
{
    // The text must already be clean: "a//b" is refused because it cleans to "a/b", and
    // "a/../../b" because it cleans to "../b".
    if (!isFolderNotLink(base) || relative.isEmpty() || QDir::isAbsolutePath(relative)
        || QDir::cleanPath(relative) != relative || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../")))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = base;
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat info
        {
        };
        // With "lib/x/y.so" and no folder x, the walk ends at the second component with true.
        // Another error, such as a denied search, gives false.
        if (!lstatEntry(path, &info))
            return errno == ENOENT; // the rest is still to be made
        if (S_ISLNK(info.st_mode) || (i + 1 < parts.size() && !S_ISDIR(info.st_mode)))
            return false;
    }
    return true;
}

bool makeFoldersWithoutLinks(const QString &base, const QString &relative)
{
    if (!reachableWithoutLinks(base, relative))
        return false;
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + part;
        // EEXIST is accepted because another process may have made the entry after the check; the
        // folder test below then decides whether it is usable.
        if (!entryExists(path) && ::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
            return false;
        if (!isFolderNotLink(path))
            return false;
    }
    return true;
}

bool openWithoutLinks(QFile *file, const QString &path, QIODevice::OpenMode mode)
{
    const bool writing = mode & QIODevice::WriteOnly;
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer. O_NOFOLLOW covers the
    // last component; links in earlier ones are for reachableWithoutLinks to find.
    const int flags
        = O_CLOEXEC | O_NOFOLLOW | (writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY | O_NONBLOCK);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // Asking the descriptor rather than the path judges the very file that was opened, even if the
    // name has changed since.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!writing)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success file owns the descriptor and closes it; on failure it is still ours to close.
    if (!file->open(fd, writing ? QIODevice::WriteOnly : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool writeWhole(const QString &path, const QByteArray &data, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Named for this process: two programs of one installation writing the
    // same file at once must not take each other's new content away.
    const QString fresh = path + QLatin1Char('.') + QString::number(::getpid()) + UpdatePaths::kNewSuffix;
    if (::unlink(QFile::encodeName(fresh).constData()) != 0 && errno != ENOENT)
        return fail(QStringLiteral("cannot remove %1").arg(fresh));
    QFile out;
    if (!openWithoutLinks(&out, fresh, QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(fresh));
    // flush hands Qt's buffer to the system and fsync brings it to disk. Both precede the rename,
    // or a crash could leave the new name with incomplete content.
    const bool written = out.write(data) == data.size() && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!written || !replace(fresh, path)) {
        QFile::remove(fresh);
        return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}

void clearFolder(const QString &folder, const QString &keep)
{
    if (!isFolderNotLink(folder))
        return;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString path = it.filePath();
        if (it.fileName() == keep)
            continue;
        // A link to a folder takes the other branch, so the link is removed and the folder it
        // points to keeps its content.
        if (isFolderNotLink(path))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // rmdir refuses a folder that still has entries, so it stays as long as the kept entry is in
    // it.
    QDir().rmdir(folder);
}

} // namespace InstallFiles
