#pragma once

#include "InstallJob.h"

#include <QStringList>

// quorvel-update-installer: started by the client, with an argument list,
// after the user confirmed an update and the client is quitting:
//   --pid P        the client's process; the install waits for it to end
//   --app-dir D    the client's executable folder (downloads in D/temp)
//   --version V    the version the user confirmed
//   --target T     the client's update target (the signed statement names it)
//   --relaunch X   the program to start when done
//   --timeout MS   how long to wait for the client (30 s)
// Installs the downloads once it has checked them against the signed version
// list itself, writes "log_upd.log" and starts the
// client again. An earlier install that was interrupted is made whole first.
namespace InstallerProgram {

// The exit code: 0 installed, 1 install failed (nothing changed), 2 bad
// arguments, 3 the client did not end, 4 another install holds the lock.
int run(const QStringList &arguments, const InstallJob::StepHook &hook = {});

} // namespace InstallerProgram
