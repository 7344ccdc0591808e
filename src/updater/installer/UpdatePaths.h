#pragma once

#include <QString>

// Where the updater keeps and installs files, relative to the executable's
// folder. Names in the version list come from the server: they are accepted
// only as relative paths that stay inside the installation.
namespace UpdatePaths {

// "" for a name that would leave its folder (absolute, "..", empty, or a
// backslash); otherwise the cleaned relative path.
QString safeRelativePath(const QString &name);

// The installation root: the executable's folder + "/..".
QString installationRoot(const QString &applicationDir);
QString tempFolder(const QString &applicationDir);
QString installLogPath(const QString &applicationDir);

} // namespace UpdatePaths
