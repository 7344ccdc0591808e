#pragma once

#include <QString>

class InstallLog;

// Makes an installation whole again after an install was interrupted (the
// install helper killed, the machine off): from the journal the install left,
// the update is rolled back, or finished when every new file was already in
// place. The client runs this at its start, before anything else; the install
// helper runs it before it installs.
//
// Finishing records the installed version, and takes it only from the
// signed statement kept in the download folder, checked again (the build's
// key, the installation's target, the list's digest) and only when the
// files the list names are the files in place; never from the journal's
// text. When the version cannot be recorded, the update is rolled back.
namespace InstallRecovery {

enum class Outcome {
    NothingToDo, // no interrupted install
    RolledBack, // the installation is the previous version again
    Completed, // the installation is the new version
    Failed, // the journal is unreadable or a file could not be put back; it stays
};

// The caller holds the install lock. target: the installation's update target.
Outcome recover(const QString &applicationDir, const QString &target, InstallLog &log);

// For the client's start: does nothing (and touches no file) unless an
// install left its journal or a cut-off write of the installed version;
// then waits for an install still running, and recovers, writing what it
// did to "log_upd.log".
Outcome recoverInterruptedInstall(const QString &applicationDir, const QString &target);

// The first step of the client's main(), before any Qt object exists: the
// recovery for the running executable's folder and its update target (from
// the "update" file beside it). When it changed files the program starts
// itself again (same arguments), so that the process runs the executable
// now in place.
void recoverBeforeStart(char **argv);

} // namespace InstallRecovery
