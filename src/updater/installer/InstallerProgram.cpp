/*
 * Runs one install from command line to exit code, in a fixed order: wait for the client to end,
 * take the install lock, repair an interrupted install, run the job, then start the given program.
 * Each stage returns early or clears ok when it fails, so the job runs only on an installation
 * that recovery did not give up on. The lock object lives until run() returns, which covers both
 * recovery and the job. Refusals after the arguments are checked leave a line in the log.
 */
#include "InstallerProgram.h"

#include "InstallFiles.h"
#include "InstallLock.h"
#include "InstallLog.h"
#include "InstallRecovery.h"
#include "UpdatePaths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace InstallerProgram {

namespace {

constexpr int kLockWaitMs = 60000;

bool processRunning(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, so they must not reach it. A missing
    // or unreadable --pid becomes 0 and therefore means there is nothing to wait for.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does, but
    // belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool waitForExit(qint64 pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (processRunning(pid)) {
        // Checked only while the process still runs, so a client that has already ended passes
        // even with a limit of 0.
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void relaunch(const QString &program, InstallLog &log)
{
    if (program.isEmpty())
        return;
    qint64 pid = 0;
    if (QProcess::startDetached(program, {}, QString(), &pid))
        log.add(QStringLiteral("relaunched %1 as process %2").arg(program).arg(pid));
    else
        log.add(QStringLiteral("could not start %1").arg(program));
}

} // namespace

int run(const QStringList &arguments, const InstallJob::StepHook &hook)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Installs a downloaded Quorvel update"));
    parser.addHelpOption();
    const QCommandLineOption pidOption(QStringLiteral("pid"), QStringLiteral("Process to wait for."),
                                       QStringLiteral("pid"));
    const QCommandLineOption appDirOption(
        QStringLiteral("app-dir"), QStringLiteral("The client's executable folder."), QStringLiteral("dir"));
    const QCommandLineOption versionOption(
        QStringLiteral("version"), QStringLiteral("The confirmed version."), QStringLiteral("version"));
    const QCommandLineOption targetOption(
        QStringLiteral("target"), QStringLiteral("The client's update target."), QStringLiteral("target"));
    const QCommandLineOption relaunchOption(
        QStringLiteral("relaunch"), QStringLiteral("Program to start after."), QStringLiteral("program"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QStringLiteral("Wait limit in ms."),
                                           QStringLiteral("ms"), QStringLiteral("30000"));
    parser.addOptions({pidOption, appDirOption, versionOption, targetOption, relaunchOption, timeoutOption});
    // process() itself ends the program on --help or an unknown option; the check below is for
    // values that are missing or empty, or a folder that does not exist.
    parser.process(arguments);

    const QString applicationDir = parser.value(appDirOption);
    const QString version = parser.value(versionOption);
    const QString target = parser.value(targetOption);
    if (applicationDir.isEmpty() || version.isEmpty() || target.isEmpty()
        || !QFileInfo(applicationDir).isDir())
        return 2;

    // On a timeout the client is still running, so it is not started a second time.
    if (!waitForExit(parser.value(pidOption).toLongLong(), parser.value(timeoutOption).toInt())) {
        InstallLog log(UpdatePaths::installLogPath(applicationDir), InstallLog::Mode::Append);
        log.add(QStringLiteral("the client did not quit in time; nothing installed"));
        return 3;
    }

    InstallLock lock(UpdatePaths::lockPath(applicationDir));
    // The folder is tested before the lock file is opened: O_NOFOLLOW in acquire() guards only the
    // last part of the path, and a linked folder would otherwise get a lock file created in its
    // destination.
    if (!InstallFiles::isFolderNotLink(UpdatePaths::tempFolder(applicationDir))
        || !lock.acquire(kLockWaitMs)) {
        InstallLog log(UpdatePaths::installLogPath(applicationDir), InstallLog::Mode::Append);
        log.add(QStringLiteral("no download folder, or another install runs; nothing installed"));
        return 4;
    }
    InstallLog log(UpdatePaths::installLogPath(applicationDir), InstallLog::Mode::Append);
    // An earlier install that was interrupted is made whole first; while
    // it cannot be, nothing is installed over it.
    bool ok = InstallRecovery::recover(applicationDir, target, log) != InstallRecovery::Outcome::Failed;
    if (ok) {
        InstallJob job(applicationDir, log);
        job.setStepHook(hook);
        ok = job.run(version, target);
    } else {
        log.add(QStringLiteral("nothing installed"));
    }
    if (ok) {
        // rmdir() deletes only an empty folder, so the lock file has to go first. After a failure
        // both stay, and the lock itself ends with the lock object.
        lock.releaseAndRemove();
        QDir().rmdir(UpdatePaths::tempFolder(applicationDir));
    }
    // Reached after success and failure alike, so the user gets the client back even when nothing
    // was installed.
    relaunch(parser.value(relaunchOption), log);
    return ok ? 0 : 1;
}

} // namespace InstallerProgram
