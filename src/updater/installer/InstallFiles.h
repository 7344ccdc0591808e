#pragma once

#include <QFileDevice>
#include <QString>

class QFile;
struct FileDigest;

// File steps of the install, each either done whole or not at all as far as
// the target name goes. No step follows a link: a link where a file or a
// folder of the update is expected could lead anywhere outside the tree.
namespace InstallFiles {

// Renames from over to, replacing to in one step.
[[nodiscard]] bool replace(const QString &from, const QString &to);
// Copies from into a new file to (replaced if present) with the given
// permissions; copied (when given) gets the size and digests of the bytes
// copied, read once, so what was checked is what was written.
[[nodiscard]] bool copy(const QString &from, const QString &to, QFileDevice::Permissions permissions,
                        FileDigest *copied = nullptr);
// A second name for the file (a hard link), or a copy where links are not possible.
[[nodiscard]] bool keepCopy(const QString &from, const QString &to);
// True when a file system entry exists under path (a dangling link included).
bool entryExists(const QString &path);
// True when path is a folder itself, not a link to one.
bool isFolderNotLink(const QString &path);
// True when path is a regular file itself, not a link to one.
bool isFileNotLink(const QString &path);
// Whether relative (a cleaned path without ".." below base, a folder that
// is no link) can be walked without meeting a link: no component that
// exists is a link, every one before the last is a folder.
[[nodiscard]] bool reachableWithoutLinks(const QString &base, const QString &relative);
// Makes the folders of relative below base that are missing; false when
// one on the way is a link or no folder.
[[nodiscard]] bool makeFoldersWithoutLinks(const QString &base, const QString &relative);
// Opens path (ReadOnly: a regular file; WriteOnly: created or emptied)
// without following a link in its last component.
[[nodiscard]] bool openWithoutLinks(QFile *file, const QString &path, QIODevice::OpenMode mode);
// Writes data as the whole content of the regular file path: first to
// path + "." + the process id + kNewSuffix (a link or file of that name goes
// first), flushed to
// disk, then renamed over path, so that path holds the old content or the
// new one, never half of it, and a link at path is replaced, never followed.
// False (and path unchanged) when any step fails, e.g. a folder at path;
// error (when given) then says why.
[[nodiscard]] bool writeWhole(const QString &path, const QByteArray &data, QString *error = nullptr);
// Removes everything in folder except the entry named keep, then the folder
// itself when that left it empty. A folder that is a link is left alone.
void clearFolder(const QString &folder, const QString &keep);

} // namespace InstallFiles
