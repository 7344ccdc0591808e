#include "SafeFiles.h"

#include "Functions.h"
#include "common_logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

namespace QuorvelCommon::SafeFiles {

namespace {

// Guards the list of saves under way.
QMutex g_journalLock;

// The folder of the program's settings files.
QFileInfo settingsFile()
{
    return QFileInfo(QSettings().fileName());
}

// The saves of files the user chose, while they run: one line each,
// "<msecs since the epoch>\t<absolute path>".
QString journalPath()
{
    const QFileInfo settings = settingsFile();
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral("-saving.list"));
}

QStringList readJournal()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeJournal(const QStringList &lines)
{
    const QString path = journalPath();
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // Names of the user's files: for the user's eyes only.
    Functions::createOwnerOnly(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcCommon) << "cannot note the saves under way in" << path << file.errorString();
        return;
    }
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        qCWarning(lcCommon) << "cannot note the saves under way in" << path << file.errorString();
}

bool isLeftoverName(const QString &name, const QString &of)
{
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    return name.size() == of.size() + 7 && name.startsWith(of)
        && suffix.match(name.mid(of.size())).hasMatch();
}

} // namespace

void removeOwnerlessLock(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return;
    const QString lockPath = settingsFile + QStringLiteral(".lock");
    const QFileInfo info(lockPath);
    // A file that names its writer is Qt's to judge: it checks that process.
    if (!info.exists() || info.size() > 0)
        return;
    QLockFile lock(lockPath);
    if (lock.removeStaleLockFile())
        qCInfo(lcCommon) << "removed a lock file that no writer holds:" << lockPath;
}

void beginSave(const QString &target)
{
    QMutexLocker locker(&g_journalLock);
    QStringList lines = readJournal();
    lines.append(QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('\t')
                 + QFileInfo(target).absoluteFilePath());
    writeJournal(lines);
}

void endSave(const QString &target)
{
    QMutexLocker locker(&g_journalLock);
    const QString path = QFileInfo(target).absoluteFilePath();
    QStringList lines = readJournal();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).section(QLatin1Char('\t'), 1) == path) {
            lines.removeAt(i);
            break;
        }
    }
    writeJournal(lines);
}

void removeLeftoversOf(const QString &file, qint64 since)
{
    const QFileInfo target(file);
    const QDir folder = target.absoluteDir();
    const QString name = target.fileName();
    const QStringList candidates
        = folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &candidate : candidates) {
        if (!isLeftoverName(candidate, name))
            continue;
        const QFileInfo leftover(folder.filePath(candidate));
        // Older than the save: somebody else's file of that name.
        if (since > 0 && leftover.lastModified().toMSecsSinceEpoch() < since - 2000)
            continue;
        if (QFile::remove(leftover.filePath()))
            qCInfo(lcCommon) << "removed what an interrupted save left:" << leftover.filePath();
    }
}

void removeInterruptedSaves()
{
    const QFileInfo settings = settingsFile();
    const QDir folder = settings.dir();
    // Our settings files: "<name>.conf", "<name>-filedialog.conf", the list below.
    const QString base = settings.completeBaseName();
    const QRegularExpression ours(QStringLiteral("^%1[-_A-Za-z0-9]*\\.(conf|list)\\.[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(base)));
    for (const QString &name : folder.entryList({base + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        if (ours.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            qCInfo(lcCommon) << "removed what an interrupted save left:" << folder.filePath(name);
    }

    QMutexLocker locker(&g_journalLock);
    const QStringList lines = readJournal();
    for (const QString &line : lines) {
        bool ok = false;
        const qint64 since = line.section(QLatin1Char('\t'), 0, 0).toLongLong(&ok);
        const QString target = line.section(QLatin1Char('\t'), 1);
        if (ok && !target.isEmpty())
            removeLeftoversOf(target, since);
    }
    writeJournal({});
}

} // namespace QuorvelCommon::SafeFiles
