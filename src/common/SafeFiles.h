#pragma once

#include <QString>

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

} // namespace QuorvelCommon::SafeFiles
