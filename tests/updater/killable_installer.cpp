// The install helper for the kill tests: the same program, killed (SIGKILL,
// no clean-up of any kind) right after the step QUORVEL_TEST_KILL_AT names.
#include "InstallerProgram.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString killAt = QString::fromLocal8Bit(qgetenv("QUORVEL_TEST_KILL_AT"));
    return InstallerProgram::run(QCoreApplication::arguments(), [killAt](const QString &step) {
        if (step == killAt)
            std::raise(SIGKILL);
    });
}
