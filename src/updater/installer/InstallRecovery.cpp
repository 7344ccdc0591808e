#include "InstallRecovery.h"

#include "FileDigest.h"
#include "InstallFiles.h"
#include "InstallJournal.h"
#include "InstallLock.h"
#include "InstallLog.h"
#include "InstalledVersion.h"
#include "SignedUpdate.h"
#include "UpdateList.h"
#include "UpdatePaths.h"
#include "UpdateSignature.h"
#include "UpdateTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

namespace InstallRecovery {

namespace {

// An install still running when the client starts ends within this bound.
constexpr int kRunningInstallWaitMs = 60000;

// The version the signed statement kept in the download folder vouches for,
// as the install the journal tells of: signed with the build's key, for
// target, of the journal's version and no older than what is installed,
// naming the kept list; the list names every file of the journal, and every
// file it names is the one in place under root. False (why in error)
// otherwise: then nothing signed says what the files in place are.
bool vouchedVersion(const QString &applicationDir, const QString &target, const QString &root,
                    const InstallJournal &journal, quint64 *version, QString *error)
{
    SignedUpdate update;
    UpdateStatement statement;
    QList<UpdateListEntry> listed;
    if (!SignedUpdate::read(applicationDir, &update, error)
        || !update.verify(UpdateSignature(UpdateSignature::builtInKey()), target, 0, &statement, error)
        || !UpdateList::parse(update.list, applicationDir, &listed, error))
        return false;
    if (QString::number(statement.version) != journal.version) {
        *error = QStringLiteral("the signed statement is of version %1, the journal of %2")
                     .arg(statement.version)
                     .arg(journal.version);
        return false;
    }
    // An install only ever puts a newer version in place; once recorded, the
    // floor is that version.
    if (statement.version < InstalledVersion::floor(applicationDir)) {
        *error = QStringLiteral("the signed statement is of version %1, older than the installed %2")
                     .arg(statement.version)
                     .arg(InstalledVersion::floor(applicationDir));
        return false;
    }
    QSet<QString> listedPaths;
    for (const UpdateListEntry &entry : qAsConst(listed))
        listedPaths.insert(entry.path);
    for (const InstallJournal::Entry &entry : journal.files) {
        if (!listedPaths.contains(entry.path)) {
            *error = QStringLiteral("%1 of the journal is not in the signed list").arg(entry.path);
            return false;
        }
    }
    for (const UpdateListEntry &entry : qAsConst(listed)) {
        FileDigest digest;
        if (!InstallFiles::reachableWithoutLinks(root, entry.path)
            || !digest.read(root + QLatin1Char('/') + entry.path) || !entry.matches(digest)) {
            *error = QStringLiteral("%1 is not the file the signed list names").arg(entry.path);
            return false;
        }
    }
    *version = statement.version;
    return true;
}

// Ends an install whose files are all in place: its backups and journal go,
// and so do the downloads.
void finish(const QString &applicationDir, const QString &root, const InstallJournal &journal)
{
    journal.dropBackups(root);
    QFile::remove(UpdatePaths::journalPath(applicationDir));
    // The downloads were installed; the next check starts afresh.
    InstallFiles::clearFolder(UpdatePaths::tempFolder(applicationDir),
                              QFileInfo(UpdatePaths::lockPath(applicationDir)).fileName());
}

} // namespace

Outcome recover(const QString &applicationDir, const QString &target, InstallLog &log)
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
        quint64 version = 0;
        if (!vouchedVersion(applicationDir, target, root, journal, &version, &error)) {
            // Nothing signed vouches for the files in place: the install
            // (or a journal planted as one) is undone.
            log.add(QStringLiteral("no signed update vouches for the files in place (%1)").arg(error));
            journal.phase = InstallJournal::Phase::Replacing;
        } else if (version <= InstalledVersion::floor(applicationDir)
                   || InstalledVersion::write(applicationDir, version)) {
            finish(applicationDir, root, journal);
            log.add(QStringLiteral("interrupted install completed: version %1 is installed").arg(version));
            return Outcome::Completed;
        } else {
            // An install whose version cannot be recorded has not happened.
            log.add(QStringLiteral("cannot record the installed version %1").arg(version));
            journal.phase = InstallJournal::Phase::Replacing;
        }
        if (!journal.write(journalPath, &error))
            log.add(QStringLiteral("cannot write the install journal: %1").arg(error));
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

Outcome recoverInterruptedInstall(const QString &applicationDir, const QString &target)
{
    const QString journalPath = UpdatePaths::journalPath(applicationDir);
    if (!QFileInfo::exists(journalPath) && !InstalledVersion::hasLeftovers(applicationDir))
        return Outcome::NothingToDo;
    // Without a download folder there is no lock, and no install that could
    // be running.
    InstallLock lock(UpdatePaths::lockPath(applicationDir));
    if (!lock.acquire(kRunningInstallWaitMs)
        && InstallFiles::entryExists(UpdatePaths::tempFolder(applicationDir)))
        return Outcome::Failed;
    InstallLog log(UpdatePaths::installLogPath(applicationDir), InstallLog::Mode::Append);
    if (const int removed = InstalledVersion::removeLeftovers(applicationDir))
        log.add(QStringLiteral("removed %1 cut-off writes of the installed version").arg(removed));
    // The install that held the lock may have finished meanwhile.
    if (!QFileInfo::exists(journalPath))
        return Outcome::NothingToDo;
    return recover(applicationDir, target, log);
}

void recoverBeforeStart(char **argv)
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (executable.isEmpty())
        return;
    const QString applicationDir = QFileInfo(executable).path();
    const QString target = QuorvelCommon::updateTargetFor(
        QuorvelCommon::updateFileContent(applicationDir + QStringLiteral("/update")));
    const Outcome outcome = recoverInterruptedInstall(applicationDir, target);
    if (outcome == Outcome::RolledBack || outcome == Outcome::Completed)
        ::execv(QFile::encodeName(executable).constData(), argv);
}

} // namespace InstallRecovery
