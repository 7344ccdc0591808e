#pragma once

#include <QString>
#include <QtGlobal>

// Where the program's own loadable modules (the call engine, the audio
// module, the search index) come from: the folder of the running executable,
// and nowhere else. The build writes the modules there, and an installation
// puts them beside the executable it starts.
//
// The folder is taken once, at the start (holdInstallation): a descriptor of
// it and of every module in it ("*.so") is opened then and held for the rest
// of the run, and a module is later loaded through its descriptor
// (/proc/self/fd/N), never again by path. What is checked is what is loaded,
// and a package upgrade that replaces the files under a running client
// changes nothing for it: it keeps loading the modules of its own version,
// which match it, until it starts again.
//
// A module is loaded only when neither it nor its folder, nor any folder
// above up to the first one owned by root, can be changed by anyone but its
// owner, and the owner is the user running the program or root: a regular
// file (not a link) and folders, owned so and writable by neither group nor
// others. Anything else is refused with the reason, and the feature that
// needs the module goes without it.
namespace QuorvelCommon::ProgramModules {

// Takes the folder of the running executable and the modules in it; once,
// first thing in main (later calls do nothing). Without it the first use
// takes them.
void holdInstallation();

// The folder of the running executable as it was at the start; "" when it
// cannot be told.
QString folder();

// The executable's path as it was at the start (where the installed one is now).
QString installedExecutable();

// The installed executable at folder() is no longer the one running (a
// package upgrade replaced it).
bool installationChanged();

// The module fileName (a bare file name) as it may be loaded: a path naming
// the held descriptor of the module checked; "" with why in error when it is
// missing or refused.
QString pathOf(const QString &fileName, QString *error);

// The same rule for a given folder (absolute), by path: for tools that look
// at an installation other than their own.
QString pathIn(const QString &folder, const QString &fileName, QString *error);

// Loads the module fileName through pathOf() (kept loaded for the rest of the
// process) and resolves its function entry; null with why in error when the
// module is missing, refused, cannot be loaded or has no such entry. path
// (when given) names the module loaded (its installed path).
QFunctionPointer loadEntry(const QString &fileName, const char *entry, QString *error,
                           QString *path = nullptr);

} // namespace QuorvelCommon::ProgramModules
