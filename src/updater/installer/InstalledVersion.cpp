#include "InstalledVersion.h"

#include "UpdatePaths.h"
#include "UpdateStatement.h"

#include <QFile>
#include <QSaveFile>

namespace InstalledVersion {

namespace {

constexpr qint64 kMaxVersionFileSize = 64;

} // namespace

quint64 read(const QString &applicationDir)
{
    QFile file(UpdatePaths::installedVersionPath(applicationDir));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return UpdateStatement::parseVersion(file.read(kMaxVersionFileSize).trimmed());
}

bool write(const QString &applicationDir, quint64 version)
{
    QSaveFile out(UpdatePaths::installedVersionPath(applicationDir));
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray::number(version) + '\n') > 0
        && out.commit();
}

} // namespace InstalledVersion
