#pragma once

#include <QFileDevice>
#include <QString>

class QSettings;

// What a process killed in the middle of writing one of our files leaves
// behind, cleared away.
namespace QuorvelCommon::SafeFiles {

// Every write of a settings file holds "<file>.lock" for its duration. A
// program killed between creating that file and writing its process id into
// it leaves an empty one, which Qt takes for stale only once it is 30 s old,
// and until then every write waits. A live writer holds an advisory lock on
// the file from before it writes its id: an empty lock file that nobody
// holds is left over, and goes at once. Run before each write of the file.
void removeOwnerlessLock(const QString &settingsFile);

// A safe save (QSaveFile: the settings, a file the user saves) writes
// "<file>.XXXXXX" beside the file and renames it over the file at the end;
// a kill in between leaves it there. The saves of files the user chose are
// noted while they run (beginSave, endSave), so that the next start knows
// where to look.
void beginSave(const QString &target);
void endSave(const QString &target);

// At start, once per user (after the single-instance guard): removes what
// interrupted saves left of our settings files in the settings folder, and
// of the saves noted and never ended.
void removeInterruptedSaves();

// The leftovers of interrupted safe saves of file: "<file>.XXXXXX" beside it
// (six letters or digits), made no earlier than since (msecs since the
// epoch; 0: whenever).
void removeLeftoversOf(const QString &file, qint64 since = 0);

// Replaces path with bytes as a whole: they are written to a new file beside
// it (created with permissions), flushed, synced and their size checked
// before the new file takes the old one's place. On any failure the file is
// left as it was; false, and error (when given) says why. No empty file ever
// stands at path, and a link at path is replaced, not written through.
[[nodiscard]] bool writeWhole(const QString &path, const QByteArray &bytes,
                              QFileDevice::Permissions permissions
                              = QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                              QString *error = nullptr);

// Writes settings' pending changes and checks what landed in the file: every
// key on a line of its own, the last one ended. Qt's settings store renames
// its new file over the old one even when the last part of it never reached
// the disk (a full disk takes it empty); the old file is kept aside ("<file>
// .kept", a second name of it) for the length of the write and put back when
// the check fails, and the changes wait in settings for the next write. True
// when the file holds them all.
[[nodiscard]] bool syncWhole(QSettings &settings);

// A settings file whose write was never checked (the process ended in the
// middle of it) is put back as it was before. Before the file is read.
void restoreUncheckedWrite(const QString &settingsFile);

// Room enough on the disk to start a write of a settings file: without it
// Qt's store waits for room in a loop (its lock file cannot be written).
// Checked before a settings object with changes is made for the file.
bool roomToWrite(const QString &settingsFile);

// A file of ours that held plain text or pictures goes: overwritten with
// zeros and synced first, so that what it held is not left in the blocks it
// frees. Links are not followed (a link goes, what it names stays); only a
// regular file is overwritten.
bool shred(const QString &path);
// The same for every file in folder and below, and then the folder.
bool shredFolder(const QString &folder);

// Too little room left on the disk of path for a write of about bytes.
bool lowOnSpace(const QString &path, qint64 bytes = 0);

} // namespace QuorvelCommon::SafeFiles
