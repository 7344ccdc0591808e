#pragma once

#include <QString>

class InstallLog;

// Makes an installation whole again after an install was interrupted (the
// install helper killed, the machine off): from the journal the install left,
// the update is rolled back, or finished when every new file was already in
// place. The client runs this at its start, before anything else; the install
// helper runs it before it installs.
namespace InstallRecovery {

enum class Outcome {
    NothingToDo, // no interrupted install
    RolledBack, // the installation is the previous version again
    Completed, // the installation is the new version
    Failed, // the journal is unreadable or a file could not be put back; it stays
};

// The caller holds the install lock.
Outcome recover(const QString &applicationDir, InstallLog &log);

// For the client's start: does nothing (and touches no file) unless an
// install left its journal; then waits for an install still running, and
// recovers, writing what it did to "log_upd.log".
Outcome recoverInterruptedInstall(const QString &applicationDir);

// The first step of the client's main(), before any Qt object exists: the
// recovery for the running executable's folder. When it changed files the
// program starts itself again (same arguments), so that the process runs
// the executable now in place.
void recoverBeforeStart(char **argv);

} // namespace InstallRecovery
