/*
 * Stores one version number as a line of text and weighs it against the number built into the
 * program. Zero stands for "nothing recorded": read() returns it when the file cannot be opened,
 * and write() refuses to store it. floor() reads the file again on each call, so a number just
 * written counts at once. Finding and removing leftovers share one scan of the folder.
 */
#include "InstalledVersion.h"

#include "InstallFiles.h"
#include "UpdatePaths.h"
#include "UpdateStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace InstalledVersion {

namespace {

constexpr qint64 kMaxVersionFileSize = 64;

// installed-version[.PID].quorvel-new (ours), installed-version.XXXXXX (the
// temporary names of a safe save, as earlier releases wrote the file).
QStringList leftovers(const QString &applicationDir)
{
    const QFileInfo versionFile(UpdatePaths::installedVersionPath(applicationDir));
    const QString name = versionFile.fileName();
    static const QRegularExpression kSavedName(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    QStringList found;
    const QStringList entries
        = QDir(versionFile.path())
              .entryList({name + QStringLiteral(".*")},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString suffix = entry.mid(name.size());
        const QString path = versionFile.path() + QLatin1Char('/') + entry;
        // "installed-version.a1B2c3" has the suffix ".a1B2c3", a dot and six characters, and is
        // taken; "installed-version.bak" is not. Folders are passed over because QFile::remove()
        // cannot delete them, and they would be found again at every start.
        if ((suffix.endsWith(UpdatePaths::kNewSuffix) || kSavedName.match(suffix).hasMatch())
            && !InstallFiles::isFolderNotLink(path))
            found.append(path);
    }
    return found;
}

} // namespace

quint64 read(const QString &applicationDir)
{
    QFile file;
    if (!InstallFiles::openWithoutLinks(&file, UpdatePaths::installedVersionPath(applicationDir),
                                        QIODevice::ReadOnly))
        return 0;
    return UpdateStatement::parseVersion(file.read(kMaxVersionFileSize).trimmed());
}

quint64 floor(const QString &applicationDir)
{
    // With build release 5, a recorded 7 gives 7, while a recorded 3, or none, gives 5.
    return std::max(buildRelease(), read(applicationDir));
}

bool write(const QString &applicationDir, quint64 version)
{
    return version > 0
        && InstallFiles::writeWhole(UpdatePaths::installedVersionPath(applicationDir),
                                    QByteArray::number(version) + '\n');
}

bool hasLeftovers(const QString &applicationDir)
{
    return !leftovers(applicationDir).isEmpty();
}

int removeLeftovers(const QString &applicationDir)
{
    int removed = 0;
    for (const QString &path : leftovers(applicationDir)) {
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace InstalledVersion
