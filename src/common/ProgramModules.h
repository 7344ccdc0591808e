#pragma once

#include <QString>
#include <QtGlobal>

// Where the program's own loadable modules (the call engine, the audio
// module) come from: the folder of the running executable, links resolved
// (/proc/self/exe), and nowhere else. The build writes the modules there, and
// an installation puts them beside the executable it starts. A module is
// loaded only when neither it nor that folder can be changed by anyone but
// its owner, and the owner is the user running the program or root: a
// regular file (not a link) and a folder, both owned so and writable by
// neither group nor others. Anything else is refused with the reason, and
// the feature that needs the module goes without it.
namespace QuorvelCommon::ProgramModules {

// The folder of the running executable, links resolved; "" when it cannot be told.
QString folder();

// The module fileName (a bare file name) in folder() as it may be loaded;
// "" with why in error when it is missing or refused.
QString pathOf(const QString &fileName, QString *error);

// The same rule for a given folder (absolute).
QString pathIn(const QString &folder, const QString &fileName, QString *error);

// Loads the module fileName from folder() (kept loaded for the rest of the
// process) and resolves its function entry; null with why in error when the
// module is missing, refused, cannot be loaded or has no such entry. path
// (when given) names the module loaded.
QFunctionPointer loadEntry(const QString &fileName, const char *entry, QString *error,
                           QString *path = nullptr);

} // namespace QuorvelCommon::ProgramModules
