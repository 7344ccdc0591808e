// Attachments: a file record's file travels through the file service,
// encrypted with the own user's group keys. Each transfer has its own loader,
// a child of the tree generation, released when the transfer ends.

#include "Director.h"
#include "Functions.h"

#include "BackgroundCopy.h"
#include "File.h"
#include "FileLoader.h"
#include "UserPrompt.h"
#include "ZKBaseChat.h"
#include "notes_logging.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace logic::note {

namespace {

// Drops what could lead a name out of its folder (separators, NUL and other
// control characters, and leading dots) or make it read as another name
// (direction controls).
QString plainPart(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : QuorvelCommon::Functions::withoutDirectionControls(text)) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(' ')
            || c.category() == QChar::Other_Control || c.isNull())
            continue;
        result.append(c);
    }
    return result;
}

} // namespace

QString Director::safeFileName(const QString &name, const QString &type)
{
    QString file = plainPart(name);
    const QString suffix = plainPart(type);
    // A name that already ends with its type (the file service's names do)
    // does not get it twice.
    if (!suffix.isEmpty() && !file.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        file += QLatin1Char('.') + suffix;
    while (file.startsWith(QLatin1Char('.')))
        file.remove(0, 1);
    if (file.isEmpty())
        file = QStringLiteral("file");
    return file;
}

FileLoader *Director::makeLoader()
{
    const ZKBaseChat *me = owner();
    FileLoader *loader = m_services.makeLoader
        ? m_services.makeLoader(me, m_generation)
        : new FileLoader(me, me ? me->id() : 0, QString(), m_generation);
    loader->setIsNote(true);
    // A failed transfer ends here; the loader's own warning has told the user.
    connect(loader, &FileLoader::sgInternalError, loader, &QObject::deleteLater);
    return loader;
}

void Director::loadFile(File *file, const QUrl &url)
{
    if (!file || !requireKey())
        return;
    FileLoader *loader = makeLoader();
    QPointer<File> target(file);
    connect(loader, &FileLoader::sgUploadComplete, this, [this, target, loader](const QJsonObject &response) {
        loader->deleteLater();
        if (!target) {
            qCWarning(noteDirectorLogger) << "uploaded file's record is gone; dropped";
            return;
        }
        target->setName(response.value(QLatin1String("name")).toString());
        target->setKeyFile(response.value(QLatin1String("key")).toString());
        createOldNode(target);
    });
    loader->sendFileByPath(url.toLocalFile());
}

void Director::saveFile(File *file, const QUrl &url)
{
    if (!file || !requireKey())
        return;
    FileLoader *loader = makeLoader();
    QPointer<File> target(file);
    const QString folder = url.toLocalFile();
    const int save = file->beginSave(url);
    // A download that fails (the service refuses, goes quiet or the link
    // breaks) is said on the file's page, unless a later save has taken its
    // place; retrySaveFile tries the last save again.
    connect(loader, &FileLoader::sgInternalError, this, [target, save] {
        if (!target)
            return;
        if (save != target->lastSave())
            qCInfo(noteDirectorLogger)
                << "a replaced save of" << target->name() << "failed; the later one stands";
        target->saveFailedFor(save);
    });
    connect(loader, &FileLoader::sgDownloadCompleted, this,
            [this, target, folder, loader](QSharedPointer<QTemporaryFile> temporary) {
                loader->deleteLater();
                if (!target || !temporary) {
                    qCWarning(noteDirectorLogger) << "downloaded file's record is gone; dropped";
                    return;
                }
                if (!QFile::exists(temporary->fileName())) {
                    qCritical() << "Downloaded file doesn't exist:" << temporary;
                    return;
                }
                const QString path = QDir(folder).filePath(safeFileName(target->name(), target->type()));
                // Copying (and syncing) a large file takes seconds: on a
                // worker, so the window stays live. The outcome is told when
                // the copy has ended; nothing when the controller is gone.
                const auto store = [this, temporary, path] {
                    FileSystem::copyInBackground(temporary, {path}, this,
                                                 [this, path](const QVector<bool> &copied) {
                                                     if (!copied.value(0)) {
                                                         qCritical() << "Failed to copy file";
                                                         emit errorMessage(tr("Не удалось сохранить файл"));
                                                         return;
                                                     }
                                                     offerToOpen(path);
                                                 });
                };
                if (!QFileInfo::exists(path)) {
                    store();
                    return;
                }
                UserPrompt::question(
                    nullptr, QMessageBox::Question, tr("Файл уже существует"),
                    tr("Заменить файл %1?").arg(QFileInfo(path).fileName()),
                    {{tr("Заменить"), QMessageBox::AcceptRole}, {tr("Отмена"), QMessageBox::RejectRole}},
                    this, [store](int button) {
                        if (button == 0)
                            store();
                    });
            });
    bool sized = false;
    const qint64 size = file->size().toLongLong(&sized);
    loader->downloadFile(file->keyFile(), true, owner()->maxKeyVersion(), sized ? size : 0);
}

void Director::retrySaveFile(File *file)
{
    if (!file || file->saveFolder().isEmpty())
        return;
    saveFile(file, file->saveFolder());
}

void Director::offerToOpen(const QString &path)
{
    // A saved attachment is opened only when the user says so, as in the chats.
    UserPrompt::question(nullptr, QMessageBox::Question, tr("Открыть файл"), tr("Открыть файл сейчас?"),
                         {{tr("Да"), QMessageBox::YesRole}, {tr("Нет"), QMessageBox::NoRole}}, this,
                         [path](int button) {
                             if (button == 0)
                                 QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                         });
}

} // namespace logic::note
