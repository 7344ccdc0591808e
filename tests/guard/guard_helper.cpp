#include "SingleApplicationGuard.h"
#include "TerminationRequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a System V object of the library's shared memory and semaphore
// classes is named after, in the shared temporary folder.
QString ipcKeyFile(const QString &key, const QString &prefix)
{
    QString letters = key;
    letters.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    letters.truncate(6);
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir::tempPath() + QLatin1Char('/') + prefix + letters + QString::fromLatin1(hash);
}

// What another user can make first in the shared temporary folder for a
// guard of that key: the key files and objects of its semaphores and its
// shared segment, open to everyone, the semaphores taken.
int plant(const QString &key, QTextStream &out)
{
    QList<int> semaphores;
    QList<int> segments;
    for (const char *salt : {"_memLockKey", "_sharedMemKey"}) {
        const QString hashed = SingleApplicationGuard::generateKeyHash(key, QLatin1String(salt));
        for (const char *prefix : {"qipc_systemsem_", "qipc_sharedmemory_"}) {
            const QByteArray path = QFile::encodeName(ipcKeyFile(hashed, QLatin1String(prefix)));
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0666);
            if (fd < 0)
                return 3;
            ::fchmod(fd, 0666);
            ::close(fd);
            const key_t systemKey = ::ftok(path.constData(), 'Q');
            if (QByteArray(prefix) == "qipc_systemsem_") {
                const int id = ::semget(systemKey, 1, 0666 | IPC_CREAT);
                if (id >= 0 && ::semctl(id, 0, SETVAL, 0) == 0)
                    semaphores << id;
            } else {
                const int id = ::shmget(systemKey, 64, 0666 | IPC_CREAT);
                if (id >= 0)
                    segments << id;
            }
        }
    }
    out << "planted\n";
    out.flush();
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    for (const int id : semaphores)
        ::semctl(id, 0, IPC_RMID);
    for (const int id : segments)
        ::shmctl(id, IPC_RMID, nullptr);
    return 0;
}

} // namespace

// guard_helper KEY: runs a guard of KEY and prints "first" or "second", then
// (as the first instance) "raised" for every raiseAndShine() until its
// standard input closes or SIGTERM comes. guard_helper --plant KEY: makes
// what another user could make first for KEY, prints "planted", and removes
// it once its standard input closes.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout);
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--plant"))
        return plant(arguments.at(2), out);
    if (arguments.size() != 2)
        return 2;

    SingleApplicationGuard guard(arguments.at(1));
    if (!guard.tryToRun()) {
        out << "second\n";
        return 0;
    }
    TerminationRequest termination;
    QObject::connect(&termination, &TerminationRequest::requested, &app, &QCoreApplication::quit);
    out << "first\n";
    out.flush();

    QObject::connect(&guard, &SingleApplicationGuard::raiseAndShine, &app, [&out] {
        out << "raised\n";
        out.flush();
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
