/*
 * Carries one install from the downloaded files to a recorded version, or undoes it. run checks
 * the download's statement and version, plan turns the manifest into Planned entries without
 * changing the disk, and installOne then swaps the files in one at a time. The manifest says which
 * files are taken, while the signed list says what they must contain. Order matters: the journal
 * reaches the disk before the first change, is rewritten as committed after the last file, and
 * outlives the backups, so an interruption leaves a record of what to do.
 */
#include "InstallJob.h"

#include "FileDigest.h"
#include "InstallFiles.h"
#include "InstallJournal.h"
#include "InstallLog.h"
#include "InstalledVersion.h"
#include "SignedUpdate.h"
#include "UpdateManifest.h"
#include "UpdatePaths.h"
#include "UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

// canonicalPath resolves links in the root, so later walks start from a real folder. It returns an
// empty string when the folder does not exist, which run tests before anything else.
InstallJob::InstallJob(const QString &applicationDir, InstallLog &log)
    : m_applicationDir(QDir::cleanPath(applicationDir))
    , m_root(QDir(UpdatePaths::installationRoot(applicationDir)).canonicalPath())
    , m_temp(UpdatePaths::tempFolder(applicationDir))
    , m_signingKey(UpdateSignature::builtInKey())
    , m_log(log)
{
}

void InstallJob::step(const QString &name)
{
    // The hook is optional; without one a step does nothing.
    if (m_hook)
        m_hook(name);
}

// Decides about the whole update before the first change: one bad file refuses them all. On false,
// planned and createdFolders may be partly filled and must not be used.
bool InstallJob::plan(const UpdateManifest &manifest, const QList<UpdateListEntry> &listed,
                      QList<Planned> *planned, QStringList *createdFolders)
{
    QHash<QString, UpdateListEntry> byPath;
    for (const UpdateListEntry &entry : listed)
        byPath.insert(entry.path, entry);
    QSet<QString> seen;
    for (const UpdateManifest::File &file : manifest.files) {
        const QString relative = UpdatePaths::installablePath(file.path, m_applicationDir);
        // A path must come back from installablePath unchanged, so no other spelling gets through.
        // A repeated path is refused because its second turn in installOne would replace the
        // backup of the original with the file just installed.
        if (relative.isEmpty() || relative != file.path || seen.contains(relative)) {
            m_log.add(
                QStringLiteral("refused %1: not a file of the application's own folders").arg(file.path));
            return false;
        }
        seen.insert(relative);
        if (!byPath.contains(relative)) {
            m_log.add(QStringLiteral("refused %1: not in the signed version list").arg(relative));
            return false;
        }
        Planned item;
        item.listed = byPath.value(relative);
        item.path = relative;
        item.source = m_temp + QLatin1Char('/') + relative;
        item.target = m_root + QLatin1Char('/') + relative;

        // Checked here so that a bad download changes nothing; checked
        // again while it is copied.
        FileDigest digest;
        // The walk comes before the read because digest.read guards the last component alone; a
        // linked folder higher up would otherwise be followed.
        if (!InstallFiles::reachableWithoutLinks(m_temp, relative) || !digest.read(item.source)
            || !item.listed.matches(digest)) {
            m_log.add(
                QStringLiteral("refused %1: the download does not match the confirmed update").arg(relative));
            return false;
        }
        // The same walk on the installation side accepts components that do not exist yet, since
        // new files may need new folders.
        if (!InstallFiles::reachableWithoutLinks(m_root, relative)) {
            m_log.add(QStringLiteral("refused %1: outside the installation or through a link").arg(relative));
            return false;
        }
        const QFileInfo targetInfo(item.target);
        // Goes into the journal and decides what a rollback does with this path: true brings the
        // backup back, false deletes the file.
        item.hadOriginal = InstallFiles::entryExists(item.target);
        if (item.hadOriginal && !targetInfo.isFile()) {
            m_log.add(QStringLiteral("refused %1: not a regular file").arg(relative));
            return false;
        }
        // Folders the file needs, parents first.
        QStringList missing;
        // Climbs from the file's folder until one exists. For "lib/a/b/c.so" with just lib present
        // it meets "lib/a/b", then "lib/a", and stops at "lib"; prepending yields "lib/a",
        // "lib/a/b". The path of a top-level name is ".", which ends the loop.
        for (QString dir = QFileInfo(relative).path(); dir != QLatin1String(".");
             dir = QFileInfo(dir).path()) {
            const QFileInfo dirInfo(m_root + QLatin1Char('/') + dir);
            if (dirInfo.exists()) {
                if (!dirInfo.isDir()) {
                    m_log.add(QStringLiteral("refused %1: %2 is not a folder").arg(relative, dir));
                    return false;
                }
                break;
            }
            missing.prepend(dir);
        }
        for (const QString &dir : qAsConst(missing)) {
            // Files can share a missing folder. Listing it twice would make the second mkdir in
            // run fail and roll the install back.
            if (!createdFolders->contains(dir))
                createdFolders->append(dir);
        }
        planned->append(item);
    }
    return true;
}

// Replaces or adds one file. On false the target still has its old content or is still absent, but
// a backup may remain; run's rollback deals with that.
bool InstallJob::installOne(const Planned &file, int number)
{
    const QString backup = file.target + UpdatePaths::kBackupSuffix;
    if (file.hadOriginal) {
        // The backup is a second name or a copy, not a move, so the target stays in place until
        // the rename below.
        if (!InstallFiles::keepCopy(file.target, backup)) {
            m_log.add(QStringLiteral("cannot back up %1").arg(file.target));
            return false;
        }
        step(QStringLiteral("backup %1").arg(number));
    }
    // A replaced file keeps the permissions it had in the installation; a new one takes those of
    // the download.
    const QFileDevice::Permissions permissions
        = file.hadOriginal ? QFileInfo(file.target).permissions() : QFileInfo(file.source).permissions();
    // Staged beside the target, hence normally on the same file system, which the one-step rename
    // needs.
    const QString fresh = file.target + UpdatePaths::kNewSuffix;
    FileDigest copied;
    if (!InstallFiles::copy(file.source, fresh, permissions, &copied)) {
        QFile::remove(fresh);
        m_log.add(QStringLiteral("cannot replace %1").arg(file.target));
        return false;
    }
    // The bytes copied are the bytes checked: a download changed after the
    // first check is caught here.
    if (!file.listed.matches(copied)) {
        QFile::remove(fresh);
        m_log.add(QStringLiteral("refused %1: the download changed while it was installed").arg(file.path));
        return false;
    }
    if (!InstallFiles::replace(fresh, file.target)) {
        QFile::remove(fresh);
        m_log.add(QStringLiteral("cannot replace %1").arg(file.target));
        return false;
    }
    m_log.add(QStringLiteral("'%1' -> '%2'").arg(file.source, file.target));
    step(QStringLiteral("replace %1").arg(number));
    return true;
}

// Until the journal is written, a failure just returns, as nothing has changed. After that, a
// failure has to go through rollBack.
bool InstallJob::run(const QString &confirmedVersion, const QString &target)
{
    if (m_root.isEmpty()) {
        m_log.add(QStringLiteral("the installation folder does not exist"));
        return false;
    }
    if (!InstallFiles::isFolderNotLink(m_temp)) {
        m_log.add(QStringLiteral("the download folder is missing or a link; nothing changed"));
        return false;
    }
    UpdateManifest manifest;
    QString error;
    if (!UpdateManifest::read(UpdatePaths::manifestPath(m_applicationDir), &manifest, &error)) {
        m_log.add(QStringLiteral("no downloaded update to install (%1); nothing changed").arg(error));
        return false;
    }
    SignedUpdate signedUpdate;
    UpdateStatement statement;
    QList<UpdateListEntry> listed;
    // The order of the chain matters: the list is parsed only after verify has accepted the update
    // for this target and the installed version's floor. A failure at one stage skips the later
    // ones.
    if (!SignedUpdate::read(m_applicationDir, &signedUpdate, &error)
        || !signedUpdate.verify(UpdateSignature(m_signingKey), target,
                                InstalledVersion::floor(m_applicationDir), &statement, &error)
        || !UpdateList::parse(signedUpdate.list, m_applicationDir, &listed, &error)) {
        m_log.add(QStringLiteral("the downloaded update is refused (%1); nothing changed").arg(error));
        return false;
    }
    const QString version = QString::number(statement.version);
    // Three sources must agree, compared as text. With statement version 12, a confirmed "12"
    // passes if the manifest also says "12", while "012" is refused. An empty confirmation is
    // refused even if the manifest has no version either.
    if (confirmedVersion.isEmpty() || manifest.version != confirmedVersion || version != confirmedVersion) {
        m_log.add(QStringLiteral("the downloaded update %1 is not the one confirmed (%2); nothing changed")
                      .arg(version, confirmedVersion));
        return false;
    }
    QList<Planned> planned;
    InstallJournal journal;
    if (!plan(manifest, listed, &planned, &journal.createdFolders)) {
        m_log.add(QStringLiteral("update failed, nothing changed"));
        return false;
    }
    m_log.add(QStringLiteral("installing version %1: %2 files").arg(manifest.version).arg(planned.size()));

    journal.version = manifest.version;
    // Kept in install order, which rollBack walks backwards.
    for (const Planned &file : qAsConst(planned))
        journal.files.append({file.path, file.hadOriginal});
    const QString journalPath = UpdatePaths::journalPath(m_applicationDir);
    // Must succeed before the first mkdir or replacement; without it an interrupted install would
    // leave no record of what to undo.
    if (!journal.write(journalPath, &error)) {
        m_log.add(QStringLiteral("cannot write the install journal: %1; nothing changed").arg(error));
        return false;
    }
    step(QStringLiteral("journal"));

    bool ok = true;
    // Parents stand first in the list, so the single-level mkdir is enough. A folder that has
    // appeared since planning makes it fail and ends the install.
    for (const QString &dir : qAsConst(journal.createdFolders)) {
        if (!QDir().mkdir(m_root + QLatin1Char('/') + dir)) {
            m_log.add(QStringLiteral("cannot create folder %1").arg(dir));
            ok = false;
            break;
        }
    }
    // Skipped when a folder could not be made, and stopped at the first file that fails. Hook
    // numbers start at 1.
    for (int i = 0; ok && i < planned.size(); ++i)
        ok = installOne(planned.at(i), i + 1);
    if (ok) {
        // From this write on, whoever finds the journal keeps the new files. If it fails, the
        // journal on disk still says replacing, which fits the rollback that follows.
        journal.phase = InstallJournal::Phase::Committed;
        ok = journal.write(journalPath, &error);
        if (!ok)
            m_log.add(QStringLiteral("cannot write the install journal: %1").arg(error));
    }
    if (!ok) {
        // The journal goes only after a complete rollback. Otherwise it stays, so that a later run
        // can try again.
        if (journal.rollBack(m_root, m_log))
            QFile::remove(journalPath);
        m_log.add(QStringLiteral("update failed, nothing changed"));
        return false;
    }
    step(QStringLiteral("commit"));

    // An install whose version is not recorded has not happened: the
    // version it replaced could be installed over it again.
    if (!InstalledVersion::write(m_applicationDir, statement.version)) {
        m_log.add(QStringLiteral("cannot record the installed version %1").arg(statement.version));
        // Put back before the rollback starts: an interruption under a committed journal would be
        // taken for a finished install, and the backups still needed would be dropped.
        journal.phase = InstallJournal::Phase::Replacing;
        if (!journal.write(journalPath, &error))
            m_log.add(QStringLiteral("cannot write the install journal: %1").arg(error));
        if (journal.rollBack(m_root, m_log))
            QFile::remove(journalPath);
        m_log.add(QStringLiteral("update failed, nothing changed"));
        return false;
    }
    step(QStringLiteral("recorded"));
    // Backups go before the journal. If this is interrupted, the committed journal still names
    // what is left to clean up.
    journal.dropBackups(m_root);
    QFile::remove(journalPath);
    m_log.add(QStringLiteral("update installed: %1 files").arg(planned.size()));
    step(QStringLiteral("installed"));
    // The entry named by lockPath is spared, so the download folder stays for as long as that
    // entry exists.
    InstallFiles::clearFolder(m_temp, QFileInfo(UpdatePaths::lockPath(m_applicationDir)).fileName());
    return true;
}
