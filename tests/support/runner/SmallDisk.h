#pragma once

// A small disk of the test's own, to fill: a tmpfs mounted in a private mount
// namespace of the test process. Needs root (tests and CI run as root);
// elsewhere mount() answers an empty folder and the tests skip.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace SmallDisk {

// Before the application object and any thread: the process takes mounts of
// its own and a tmpfs of the given size at the folder answered.
inline QString mount(qint64 bytes)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {};
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/small-disk-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return {};
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("small-disk", folder.constData(), "tmpfs", 0, options.constData()) != 0)
        return {};
    return QFile::decodeName(folder);
}

inline QString ballastPath(const QString &folder)
{
    return folder + QStringLiteral("/ballast");
}

// Fills the disk of folder until it refuses, then gives back about leave bytes.
inline bool fill(const QString &folder, qint64 leave = 0)
{
    const int fd = ::open(QFile::encodeName(ballastPath(folder)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray block(4096, 'b');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    const bool full = errno == ENOSPC;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (leave > 0 && size > 0)
        (void)::ftruncate(fd, std::max<off_t>(0, size - off_t(leave)));
    ::close(fd);
    return full;
}

// Room again.
inline void empty(const QString &folder)
{
    QFile::remove(ballastPath(folder));
}

} // namespace SmallDisk
