#include "UpdatePaths.h"

#include <QDir>

namespace UpdatePaths {

QString safeRelativePath(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\0')))
        return {};
    if (name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return {};
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return {};
    const QString cleaned = QDir::cleanPath(name);
    if (cleaned.isEmpty() || cleaned == QLatin1String("."))
        return {};
    return cleaned;
}

QString installationRoot(const QString &applicationDir)
{
    return QDir::cleanPath(applicationDir + QStringLiteral("/.."));
}

QString tempFolder(const QString &applicationDir)
{
    return applicationDir + QStringLiteral("/temp");
}

QString installLogPath(const QString &applicationDir)
{
    return installationRoot(applicationDir) + QStringLiteral("/Resources/log_upd.log");
}

} // namespace UpdatePaths
