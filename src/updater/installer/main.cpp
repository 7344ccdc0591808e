// quorvel-update-installer: started by the client, with an argument list, when
// it quits with a downloaded update. Waits for the client to end, installs the
// verified files from "temp", writes "log_upd.log" and starts the client again.

#include "InstallJob.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool waitForExit(qint64 pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (processRunning(pid)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void writeLog(const QString &path, const QStringList &lines)
{
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n');
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-update-installer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Installs a downloaded Quorvel update"));
    parser.addHelpOption();
    const QCommandLineOption pidOption(QStringLiteral("pid"), QStringLiteral("Process to wait for."),
                                       QStringLiteral("pid"));
    const QCommandLineOption sourceOption(QStringLiteral("source"), QStringLiteral("Downloaded files."),
                                          QStringLiteral("dir"));
    const QCommandLineOption targetOption(QStringLiteral("target"), QStringLiteral("Installation folder."),
                                          QStringLiteral("dir"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Install log."),
                                       QStringLiteral("file"));
    const QCommandLineOption relaunchOption(
        QStringLiteral("relaunch"), QStringLiteral("Program to start after."), QStringLiteral("program"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QStringLiteral("Wait limit in ms."),
                                           QStringLiteral("ms"), QStringLiteral("30000"));
    parser.addOptions({pidOption, sourceOption, targetOption, logOption, relaunchOption, timeoutOption});
    parser.process(app);

    const QString source = parser.value(sourceOption);
    const QString target = parser.value(targetOption);
    const QString logPath = parser.value(logOption);
    if (source.isEmpty() || target.isEmpty()) {
        writeLog(logPath, {QStringLiteral("missing --source or --target")});
        return 2;
    }

    QStringList log;
    if (!waitForExit(parser.value(pidOption).toLongLong(), parser.value(timeoutOption).toInt())) {
        log << QStringLiteral("the client did not quit in time; nothing installed");
        writeLog(logPath, log);
        return 3;
    }

    InstallJob job(source, target);
    const bool ok = job.run();
    log << job.log();
    if (ok && !QDir(source).removeRecursively())
        log << QStringLiteral("could not remove %1").arg(source);
    writeLog(logPath, log);

    const QString relaunch = parser.value(relaunchOption);
    if (!relaunch.isEmpty())
        QProcess::startDetached(relaunch, {});
    return ok ? 0 : 1;
}
