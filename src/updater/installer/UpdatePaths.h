#pragma once

#include <QString>
#include <QStringList>

// Where the updater keeps and installs files. The executable's folder (the
// application folder) lies in the installation root; downloads wait in its
// "temp" folder, the install log is <root>/Resources/log_upd.log.
//
// Names in the version list come from the server. They are installed only
// inside the application's own tree: under the executable's folder or the
// root's "Resources" folder, never through a component that starts with a
// dot, never with a control character, never into the download folder, never over the install step's own
// files (the log, backups, files being written).
namespace UpdatePaths {

// Suffixes of the install step's own files beside an installed file.
extern const QString kBackupSuffix; // the previous content while an install runs
extern const QString kNewSuffix; // the new content before it replaces the file
extern const QString kPartSuffix; // a backup being written

// The cleaned relative path when name may be installed for the application
// in applicationDir; "" otherwise.
QString installablePath(const QString &name, const QString &applicationDir);

// The top folders of the root an update may write into.
QStringList applicationFolders(const QString &applicationDir);

// The installation root: the parent of the executable's folder.
QString installationRoot(const QString &applicationDir);
QString tempFolder(const QString &applicationDir);
QString installLogPath(const QString &applicationDir);
// What the updater hands to the install step, in the download folder.
QString manifestPath(const QString &applicationDir);
// Written by the install step before it replaces the first file.
QString journalPath(const QString &applicationDir);
QString lockPath(const QString &applicationDir);
// The installed update's version number, beside the installed tree.
QString installedVersionPath(const QString &applicationDir);

} // namespace UpdatePaths
