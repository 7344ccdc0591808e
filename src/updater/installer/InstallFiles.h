#pragma once

#include <QFileDevice>
#include <QString>

// File steps of the install, each either done whole or not at all as far as
// the target name goes.
namespace InstallFiles {

// Renames from over to, replacing to in one step.
[[nodiscard]] bool replace(const QString &from, const QString &to);
// Copies from into a new file to (replaced if present) with the given permissions.
[[nodiscard]] bool copy(const QString &from, const QString &to, QFileDevice::Permissions permissions);
// A second name for the file (a hard link), or a copy where links are not possible.
[[nodiscard]] bool keepCopy(const QString &from, const QString &to);
// True when a file system entry exists under path (a dangling link included).
bool entryExists(const QString &path);
// Removes everything in folder except the entry named keep, then the folder
// itself when that left it empty.
void clearFolder(const QString &folder, const QString &keep);

} // namespace InstallFiles
