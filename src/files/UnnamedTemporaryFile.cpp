#include "UnnamedTemporaryFile.h"

#include "files_logging.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <climits>
#include <unistd.h>
#endif

UnnamedTemporaryFile::UnnamedTemporaryFile(QObject *parent)
    : QTemporaryFile(parent)
{
}

bool UnnamedTemporaryFile::openUnnamed()
{
    if (!open())
        return false;
#ifdef Q_OS_LINUX
    // Asking QTemporaryFile for its name would give an unnamed file one: the
    // link in /proc tells what the file is without that.
    const QByteArray openPath = "/proc/self/fd/" + QByteArray::number(handle());
    char target[PATH_MAX];
    const ssize_t length = ::readlink(openPath.constData(), target, sizeof target - 1);
    if (length <= 0) {
        qCWarning(lcFileLoader) << "no /proc: the temporary file keeps its name";
        return true;
    }
    const QByteArray path(target, int(length));
    if (!path.endsWith(" (deleted)")) {
        // Made with a name (no O_TMPFILE here): the open file outlives its name.
        if (::unlink(path.constData()) != 0) {
            qCWarning(lcFileLoader) << "the temporary file keeps its name";
            return true;
        }
        setAutoRemove(false);
    }
    m_openPath = QString::fromLatin1(openPath);
#endif
    return true;
}

QString UnnamedTemporaryFile::fileName() const
{
    return m_openPath.isEmpty() ? QTemporaryFile::fileName() : m_openPath;
}

#include "moc_UnnamedTemporaryFile.cpp"
