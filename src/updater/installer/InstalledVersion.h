#pragma once

#include <QString>

// The version number of the installed update, kept in "installed-version"
// beside the installed tree (the root's own folder, where no update list
// may write). The install step writes it; a missing file is version 0, an
// unreadable one too.
namespace InstalledVersion {

quint64 read(const QString &applicationDir);
[[nodiscard]] bool write(const QString &applicationDir, quint64 version);

} // namespace InstalledVersion
