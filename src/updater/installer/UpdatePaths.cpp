/*
 * Decides which names may be installed and builds the updater's paths, all from the application
 * folder. installablePath() works on the text of a name alone, without looking at the disk, and
 * answers a refusal with an empty string. The other functions join fixed names to the application
 * folder or its parent, through tempFolder() and installationRoot().
 */
#include "UpdatePaths.h"

#include <QDir>
#include <QFileInfo>

namespace UpdatePaths {

const QString kBackupSuffix = QStringLiteral(".quorvel-backup");
const QString kNewSuffix = QStringLiteral(".quorvel-new");
const QString kPartSuffix = QStringLiteral(".quorvel-part");

namespace {

const QString kResourcesFolder = QStringLiteral("Resources");
const QString kTempFolder = QStringLiteral("temp");
const QString kLogName = QStringLiteral("log_upd.log");

// A line feed or another control character in a name would end up in a
// header or as a strange file name on disk.
bool hasControlCharacter(const QString &name)
{
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool isReservedName(const QString &component)
{
    return component.endsWith(kBackupSuffix) || component.endsWith(kNewSuffix)
        || component.endsWith(kPartSuffix);
}

} // namespace

QStringList applicationFolders(const QString &applicationDir)
{
    // cleanPath() drops a trailing slash, after which fileName() would be empty: "/opt/app/bin/"
    // gives "bin".
    return {QFileInfo(QDir::cleanPath(applicationDir)).fileName(), kResourcesFolder};
}

QString installablePath(const QString &name, const QString &applicationDir)
{
    // The split below knows only "/", so a backslash, which separates folders on Windows, is
    // refused beforehand.
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || hasControlCharacter(name)
        || name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return {};
    const QStringList parts = name.split(QLatin1Char('/'));
    // A folder of the application and at least one name below it.
    if (parts.size() < 2 || !applicationFolders(applicationDir).contains(parts.first()))
        return {};
    for (const QString &part : parts) {
        // Doubled or trailing slashes show up as empty parts. The leading dot also covers "..", so
        // "Resources/../x" cannot climb out of its folder.
        if (part.isEmpty() || part.startsWith(QLatin1Char('.')) || isReservedName(part))
            return {};
    }
    // Only the second part is compared: with the application folder "bin", "bin/temp/x" is refused
    // and "bin/data/temp" passes.
    if (parts.first() == applicationFolders(applicationDir).first() && parts.at(1) == kTempFolder)
        return {};
    if (parts.size() == 2 && parts.first() == kResourcesFolder && parts.at(1) == kLogName)
        return {};
    // No part was altered on the way, so this equals the name that came in.
    return parts.join(QLatin1Char('/'));
}

QString installationRoot(const QString &applicationDir)
{
    // The ".." is resolved in the text: "/opt/app/bin" gives "/opt/app".
    return QDir::cleanPath(applicationDir + QStringLiteral("/.."));
}

QString tempFolder(const QString &applicationDir)
{
    return QDir::cleanPath(applicationDir) + QLatin1Char('/') + kTempFolder;
}

QString installLogPath(const QString &applicationDir)
{
    return installationRoot(applicationDir) + QLatin1Char('/') + kResourcesFolder + QLatin1Char('/')
        + kLogName;
}

QString manifestPath(const QString &applicationDir)
{
    return tempFolder(applicationDir) + QStringLiteral("/update-manifest.json");
}

QString journalPath(const QString &applicationDir)
{
    return tempFolder(applicationDir) + QStringLiteral("/install-journal.json");
}

QString installedVersionPath(const QString &applicationDir)
{
    return installationRoot(applicationDir) + QStringLiteral("/installed-version");
}

QString lockPath(const QString &applicationDir)
{
    return tempFolder(applicationDir) + QStringLiteral("/install.lock");
}

} // namespace UpdatePaths
