/*
 * Each mark logs elapsed time and resident memory through one clock shared by the whole process,
 * reading the memory only when the category's info level is on.
 */
#include "StartupTrace.h"

#include <QElapsedTimer>
#include <QFile>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcStartup, "quorvel.startup", QtWarningMsg)

namespace {

// Resident memory of the process in MiB (Linux), or -1 where it cannot be read.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    static const long pageSize = sysconf(_SC_PAGESIZE);
    // The second field counts pages: 25600 pages of 4096 bytes give 100 MiB.
    return static_cast<double>(fields.at(1).toLongLong()) * pageSize / (1024.0 * 1024.0);
}

} // namespace

namespace QuorvelCommon {

void StartupTrace::mark(const char *phase)
{
    // Initialised ahead of the level check, so the first call starts the clock even while logging
    // is off.
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    if (!lcStartup().isInfoEnabled())
        return;
    qCInfo(lcStartup).noquote() << QString::number(static_cast<double>(clock.nsecsElapsed()) / 1e6, 'f', 1)
                                << "ms" << QString::number(residentMiB(), 'f', 1) << "MiB" << phase;
}

} // namespace QuorvelCommon
