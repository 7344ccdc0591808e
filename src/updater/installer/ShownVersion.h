#pragma once

#include <QString>

// The version a person reads in the client: the program's version and the
// release it runs as, the same number an update offers and the installer
// records. After an update the release shown is the one installed.
namespace ShownVersion {

// The release the program in applicationDir runs as (InstalledVersion::floor).
quint64 release(const QString &applicationDir);
// "3.8.7, выпуск 2": the application version without its "v", and the release.
QString text(const QString &applicationDir);

} // namespace ShownVersion
