#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace QuorvelCommon {

// The time line of start-up: each mark writes the milliseconds since the
// first mark, the resident memory and the name of the phase just finished to the logging category
// "quorvel.startup". The category is off unless the logging rules switch it
// on (QT_LOGGING_RULES="quorvel.startup.info=true"); bench/app/bench_startup
// reads it.
class StartupTrace
{
public:
    static void mark(const char *phase);
};

} // namespace QuorvelCommon
