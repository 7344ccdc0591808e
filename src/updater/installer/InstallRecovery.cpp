#include "InstallRecovery.h"

#include "InstallFiles.h"
#include "InstallJournal.h"
#include "InstallLock.h"
#include "InstallLog.h"
#include "InstalledVersion.h"
#include "UpdatePaths.h"
#include "UpdateStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace InstallRecovery {

namespace {

// An install still running when the client starts ends within this bound.
constexpr int kRunningInstallWaitMs = 60000;

} // namespace

Outcome recover(const QString &applicationDir, InstallLog &log)
{
    const QString journalPath = UpdatePaths::journalPath(applicationDir);
    if (!QFileInfo::exists(journalPath))
        return Outcome::NothingToDo;
    const QString root = QDir(UpdatePaths::installationRoot(applicationDir)).canonicalPath();
    InstallJournal journal;
    QString error;
    if (!InstallFiles::isFolderNotLink(UpdatePaths::tempFolder(applicationDir)))
        error = QStringLiteral("the download folder is a link");
    if (root.isEmpty() || !error.isEmpty() || !InstallJournal::read(journalPath, &journal, &error)
        || !journal.staysInside(applicationDir, root, &error)) {
        log.add(QStringLiteral("an interrupted install left a journal that cannot be read (%1); "
                               "the files stay as they are")
                    .arg(error));
        return Outcome::Failed;
    }
    if (journal.phase == InstallJournal::Phase::Committed) {
        log.add(QStringLiteral("the install of version %1 was interrupted after every file was in place")
                    .arg(journal.version));
        journal.dropBackups(root);
        const quint64 version = UpdateStatement::parseVersion(journal.version.toLatin1());
        if (version > InstalledVersion::read(applicationDir)
            && !InstalledVersion::write(applicationDir, version))
            log.add(QStringLiteral("cannot write the installed version %1").arg(version));
        QFile::remove(journalPath);
        // The downloads were installed; the next check starts afresh.
        InstallFiles::clearFolder(UpdatePaths::tempFolder(applicationDir),
                                  QFileInfo(UpdatePaths::lockPath(applicationDir)).fileName());
        log.add(
            QStringLiteral("interrupted install completed: version %1 is installed").arg(journal.version));
        return Outcome::Completed;
    }
    log.add(QStringLiteral("the install of version %1 was interrupted; rolling back").arg(journal.version));
    int restored = 0;
    if (!journal.rollBack(root, log, &restored)) {
        log.add(QStringLiteral("interrupted install not rolled back completely; the journal stays"));
        return Outcome::Failed;
    }
    QFile::remove(journalPath);
    log.add(QStringLiteral("interrupted install rolled back: %1 files put back, "
                           "the previous version is installed")
                .arg(restored));
    return Outcome::RolledBack;
}

Outcome recoverInterruptedInstall(const QString &applicationDir)
{
    if (!QFileInfo::exists(UpdatePaths::journalPath(applicationDir)))
        return Outcome::NothingToDo;
    InstallLock lock(UpdatePaths::lockPath(applicationDir));
    if (!lock.acquire(kRunningInstallWaitMs))
        return Outcome::Failed;
    // The install that held the lock may have finished meanwhile.
    if (!QFileInfo::exists(UpdatePaths::journalPath(applicationDir)))
        return Outcome::NothingToDo;
    InstallLog log(UpdatePaths::installLogPath(applicationDir), InstallLog::Mode::Append);
    return recover(applicationDir, log);
}

void recoverBeforeStart(char **argv)
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (executable.isEmpty())
        return;
    const Outcome outcome = recoverInterruptedInstall(QFileInfo(executable).path());
    if (outcome == Outcome::RolledBack || outcome == Outcome::Completed)
        ::execv(QFile::encodeName(executable).constData(), argv);
}

} // namespace InstallRecovery
