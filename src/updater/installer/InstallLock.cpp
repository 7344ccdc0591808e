/*
 * Polls a non-blocking flock() until it is granted or time runs out; the open descriptor in m_fd
 * is the lock, so closing it gives the lock up.
 */
#include "InstallLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kLockPollMs = 50;

} // namespace

InstallLock::InstallLock(const QString &path)
    : m_path(path)
{
}

InstallLock::~InstallLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstallLock::acquire(int timeoutMs)
{
    // Opening the file again would meet this object's own lock and wait in vain.
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    // O_CLOEXEC keeps a program started under the lock from inheriting the descriptor and so
    // prolonging the lock.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return true;
        }
        // Tested after the attempt, so a timeout of 0 still tries once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || timer.elapsed() >= timeoutMs) {
            ::close(fd);
            return false;
        }
        QThread::msleep(kLockPollMs);
    }
}

void InstallLock::releaseAndRemove()
{
    if (m_fd < 0)
        return;
    QFile::remove(m_path);
    ::close(m_fd);
    m_fd = -1;
}
