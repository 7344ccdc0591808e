#pragma once

#include <QString>

// The version an update must be newer than. Each build carries its own
// release number (CMake's QUORVEL_RELEASE_NUMBER, the statement's version=
// of the release it is); the install step records the version it installed
// in "installed-version" beside the installed tree (the root's own folder,
// where no update list may write). The floor is the larger of the two: a
// missing, unreadable or mangled file, or a link in its place, never lowers
// it below the running build.
namespace InstalledVersion {

// The release number this program was built as (from 1).
quint64 buildRelease();
// The number recorded in installed-version; 0 when there is none, when it is
// not a regular file (a link, a folder) or holds anything but a number.
quint64 read(const QString &applicationDir);
// The larger of buildRelease() and read(): only a newer version installs.
quint64 floor(const QString &applicationDir);
// Records version, replacing the file whole and never through a link; false
// when it could not be recorded.
[[nodiscard]] bool write(const QString &applicationDir, quint64 version);

// What a write cut off by a kill may leave beside installed-version (the
// file being written, under our name or a temporary name an earlier release
// used); removeLeftovers() removes them and returns how many went.
[[nodiscard]] bool hasLeftovers(const QString &applicationDir);
int removeLeftovers(const QString &applicationDir);

} // namespace InstalledVersion
