#include "InstallFiles.h"

#include "UpdatePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallFiles {

namespace {

constexpr qint64 kCopyPiece = 1 << 20;

} // namespace

bool replace(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool copy(const QString &from, const QString &to, QFileDevice::Permissions permissions)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QFile::remove(to);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray piece(int(kCopyPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(piece.data(), kCopyPiece);
        if (got < 0 || (got > 0 && out.write(piece.constData(), got) != got)) {
            out.close();
            QFile::remove(to);
            return false;
        }
        if (got == 0)
            break;
    }
    const bool ok = out.flush() && out.setPermissions(permissions);
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        QFile::remove(to);
        return false;
    }
    return true;
}

bool keepCopy(const QString &from, const QString &to)
{
    QFile::remove(to);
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
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void clearFolder(const QString &folder, const QString &keep)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName() == keep)
            continue;
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
    QDir().rmdir(folder);
}

} // namespace InstallFiles
