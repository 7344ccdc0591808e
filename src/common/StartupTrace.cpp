#include "StartupTrace.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcStartup, "quorvel.startup", QtWarningMsg)

namespace QuorvelCommon {

void StartupTrace::mark(const char *phase)
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    if (!lcStartup().isInfoEnabled())
        return;
    qCInfo(lcStartup).noquote() << QString::number(static_cast<double>(clock.nsecsElapsed()) / 1e6, 'f', 1)
                                << "ms" << phase;
}

} // namespace QuorvelCommon
