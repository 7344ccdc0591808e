/*
 * Builds the version text from the application's own version and the release floor, which is read
 * anew on each call.
 */
#include "ShownVersion.h"

#include "InstalledVersion.h"

#include <QCoreApplication>

namespace ShownVersion {

quint64 release(const QString &applicationDir)
{
    return InstalledVersion::floor(applicationDir);
}

QString text(const QString &applicationDir)
{
    QString version = QCoreApplication::applicationVersion();
    if (version.startsWith(QLatin1Char('v')))
        version.remove(0, 1);
    if (version.isEmpty())
        return QCoreApplication::translate("ShownVersion", "выпуск %1").arg(release(applicationDir));
    // The two-argument arg() fills both places in one pass, so a "%2" inside the version text
    // would stay as it is.
    return QCoreApplication::translate("ShownVersion", "%1, выпуск %2")
        .arg(version, QString::number(release(applicationDir)));
}

} // namespace ShownVersion
