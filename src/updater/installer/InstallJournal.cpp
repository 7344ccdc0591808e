/*
 * Stores what an install is about to change and uses that record to undo the changes or clear up
 * after them. write and read convert between the struct and a JSON file, staysInside compares a
 * loaded journal with the application's folders, and rollBack or dropBackups then acts on the
 * disk. The last two do not look at phase or check paths themselves, so a caller picks between
 * them by phase and calls staysInside first for a journal that came from disk.
 */
#include "InstallJournal.h"

#include "InstallFiles.h"
#include "InstallLog.h"
#include "UpdatePaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kMaxJournalSize = 16 * 1024 * 1024;

// These words are the stored form of Phase. Changing one would make read refuse a journal left
// behind by an earlier run.
const QString kPhaseReplacing = QStringLiteral("replacing");
const QString kPhaseCommitted = QStringLiteral("committed");

// Journal paths are ours, but they name files under the root: nothing that
// climbs out of it is touched.
bool isPlainRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // An empty part comes from "a//b" or a trailing slash. The dot test stops "." and "..", as
        // in "lib/../x", and also refuses names that merely begin with a dot.
        if (part.isEmpty() || part.startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace

bool InstallJournal::write(const QString &path, QString *error) const
{
    QJsonArray entries;
    for (const Entry &entry : files)
        entries.append(QJsonObject {{QStringLiteral("path"), entry.path},
                                    {QStringLiteral("hadOriginal"), entry.hadOriginal}});
    const QJsonObject root {
        {QStringLiteral("version"), version},
        {QStringLiteral("phase"), phase == Phase::Committed ? kPhaseCommitted : kPhaseReplacing},
        {QStringLiteral("files"), entries},
        {QStringLiteral("createdFolders"), QJsonArray::fromStringList(createdFolders)},
    };
    // Written through a staged file, so a rewrite cut short leaves the old phase or the new one,
    // not a broken journal.
    return InstallFiles::writeWhole(path, QJsonDocument(root).toJson(), error);
}

bool InstallJournal::read(const QString &path, InstallJournal *journal, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile in;
    if (!InstallFiles::openWithoutLinks(&in, path, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be read"));
    // Tested before readAll so that an oversized file is not loaded into memory; exactly 16 MiB,
    // 16777216 bytes, still passes.
    if (in.size() > kMaxJournalSize)
        return fail(QStringLiteral("too large"));
    // Text that is not valid JSON becomes an empty object, whose missing phase is then refused as
    // unknown.
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    // Filled apart from the caller's journal, which therefore keeps its old content when a later
    // entry turns out bad.
    InstallJournal result;
    result.version = root.value(QStringLiteral("version")).toString();
    const QString phase = root.value(QStringLiteral("phase")).toString();
    if (phase == kPhaseCommitted)
        result.phase = Phase::Committed;
    else if (phase == kPhaseReplacing)
        result.phase = Phase::Replacing;
    else
        return fail(QStringLiteral("unknown phase"));
    for (const QJsonValue &value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.path = object.value(QStringLiteral("path")).toString();
        // A missing or non-boolean value reads as false, which in a rollback means the file is
        // deleted rather than restored.
        entry.hadOriginal = object.value(QStringLiteral("hadOriginal")).toBool();
        if (!isPlainRelative(entry.path))
            return fail(QStringLiteral("bad path %1").arg(entry.path));
        result.files.append(entry);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("createdFolders")).toArray()) {
        const QString folder = value.toString();
        if (!isPlainRelative(folder))
            return fail(QStringLiteral("bad folder %1").arg(folder));
        result.createdFolders.append(folder);
    }
    *journal = result;
    return true;
}

// Stops at the first path that does not fit. Unlike in write and read, error must point to a
// string.
bool InstallJournal::staysInside(const QString &applicationDir, const QString &root, QString *error) const
{
    const QStringList topFolders = UpdatePaths::applicationFolders(applicationDir);
    for (const Entry &entry : files) {
        // The backup and staged names are walked too, because rollBack and dropBackups rename or
        // delete them as well as the file itself.
        const bool reachable = InstallFiles::reachableWithoutLinks(root, entry.path)
            && InstallFiles::reachableWithoutLinks(root, entry.path + UpdatePaths::kBackupSuffix)
            && InstallFiles::reachableWithoutLinks(root, entry.path + UpdatePaths::kNewSuffix);
        if (UpdatePaths::installablePath(entry.path, applicationDir) != entry.path || !reachable) {
            *error = QStringLiteral("a file outside the application's own tree: %1").arg(entry.path);
            return false;
        }
    }
    for (const QString &folder : createdFolders) {
        // A folder may be one of the application's top folders or lie at a path that
        // installablePath returns unchanged.
        const bool allowed
            = topFolders.contains(folder) || UpdatePaths::installablePath(folder, applicationDir) == folder;
        if (!allowed || !InstallFiles::reachableWithoutLinks(root, folder)) {
            *error = QStringLiteral("a folder outside the application's own tree: %1").arg(folder);
            return false;
        }
    }
    return true;
}

bool InstallJournal::rollBack(const QString &root, InstallLog &log, int *restored) const
{
    int count = 0;
    bool ok = true;
    // Undoes the files in reverse order. A failure is noted and the loop goes on, so one stuck
    // file does not keep the others from being restored.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const QString target = root + QLatin1Char('/') + it->path;
        const QString backup = target + UpdatePaths::kBackupSuffix;
        // Staged leftovers go first, including for files that were not reached; removing a name
        // that does not exist does no harm.
        QFile::remove(target + UpdatePaths::kNewSuffix);
        QFile::remove(backup + UpdatePaths::kPartSuffix);
        if (it->hadOriginal) {
            // No backup means the file was never touched (or is restored already).
            if (!InstallFiles::entryExists(backup))
                continue;
            // The rename puts the old content back in one step. A backup that is a link or a
            // folder is not moved over the target and counts as a failure.
            if (InstallFiles::isFileNotLink(backup) && InstallFiles::replace(backup, target)) {
                // A backup that is a second name of the untouched file stays
                // after the rename (it does nothing then): it goes now.
                QFile::remove(backup);
                log.add(QStringLiteral("restored %1").arg(target));
                ++count;
            } else {
                log.add(QStringLiteral("cannot restore %1 from %2").arg(target, backup));
                ok = false;
            }
        } else if (InstallFiles::entryExists(target)) {
            // Nothing stood here before, so what is found now is taken as the install's and
            // deleted. A file not reached yet, or removed by an earlier attempt, does not get this
            // far.
            if (QFile::remove(target)) {
                log.add(QStringLiteral("removed %1").arg(target));
                ++count;
            } else {
                log.add(QStringLiteral("cannot remove %1").arg(target));
                ok = false;
            }
        }
    }
    // Children go before parents: with "lib/a" and "lib/a/b" listed, "lib/a/b" is removed first.
    // rmdir leaves a folder that holds something else, and that does not make the rollback fail.
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
        QDir().rmdir(root + QLatin1Char('/') + *it);
    if (restored)
        *restored = count;
    return ok;
}

// For committed installs: once the backups are gone, rollBack can no longer bring the old files
// back. Names already missing are passed over, so a cleanup that was interrupted can be repeated.
void InstallJournal::dropBackups(const QString &root) const
{
    for (const Entry &entry : files) {
        const QString target = root + QLatin1Char('/') + entry.path;
        QFile::remove(target + UpdatePaths::kBackupSuffix);
        QFile::remove(target + UpdatePaths::kBackupSuffix + UpdatePaths::kPartSuffix);
        QFile::remove(target + UpdatePaths::kNewSuffix);
    }
}
