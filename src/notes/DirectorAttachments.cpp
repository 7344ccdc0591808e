// Attachments: a file record's file travels through the file service,
// encrypted with the own user's group keys. Each transfer has its own loader,
// released when the transfer ends: an upload's is a child of the tree
// generation (a new one drops it), a save's of the controller (a save the
// user asked for ends in the file or in its failure said on the record).

#include "Director.h"
#include "Functions.h"

#include "BackgroundCopy.h"
#include "File.h"
#include "FileLoader.h"
#include "Folder.h"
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

// The record of the file with the service key key: the one a save began
// with, or, once its folder was read again (which makes its records anew),
// the folder's record of the same file now; null when there is none.
File *recordNow(const QPointer<File> &first, const QPointer<Folder> &folder, const QString &key)
{
    if (first)
        return first;
    if (!folder || key.isEmpty())
        return nullptr;
    for (Node *child : folder->children()) {
        auto *file = qobject_cast<File *>(child);
        if (file && file->keyFile() == key)
            return file;
    }
    return nullptr;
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

FileLoader *Director::makeLoader(QObject *parent)
{
    const ZKBaseChat *me = owner();
    FileLoader *loader = m_services.makeLoader ? m_services.makeLoader(me, parent)
                                               : new FileLoader(me, me ? me->id() : 0, QString(), parent);
    loader->setIsNote(true);
    // A failed transfer ends here; the loader's own warning has told the user.
    connect(loader, &FileLoader::sgInternalError, loader, &QObject::deleteLater);
    return loader;
}

void Director::loadFile(File *file, const QUrl &url)
{
    if (!file || !requireKey())
        return;
    FileLoader *loader = makeLoader(m_generation);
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
    // The download is the user's, not the tree's: it outlives a new
    // generation (the vault opened again), which makes the records anew.
    FileLoader *loader = makeLoader(this);
    QPointer<File> target(file);
    // What the save needs of the record is taken now.
    const QPointer<Folder> home(qobject_cast<Folder *>(file->parent()));
    const QString key = file->keyFile();
    const QString fileName = safeFileName(file->name(), file->type());
    const QString folder = url.toLocalFile();
    const int save = file->beginSave(url);
    // A download that fails (the service refuses, goes quiet or the link
    // breaks) is said on the file's page, unless a later save has taken its
    // place; retrySaveFile tries the last save again. A record made anew
    // meanwhile says it, with this save's folder for the retry.
    const auto failed = [target, home, key, url, save] {
        File *now = recordNow(target, home, key);
        if (!now) {
            qCWarning(noteDirectorLogger) << "a save failed whose file the vault no longer holds";
            return;
        }
        if (now != target && now->lastSave() == 0) {
            now->saveFailedFor(now->beginSave(url));
            return;
        }
        if (now != target || save != now->lastSave()) {
            qCInfo(noteDirectorLogger)
                << "a replaced save of" << now->name() << "failed; the later one stands";
            return;
        }
        now->saveFailedFor(save);
    };
    connect(loader, &FileLoader::sgInternalError, this, failed);
    connect(loader, &FileLoader::sgDownloadCompleted, this,
            [this, failed, folder, fileName, loader](QSharedPointer<QTemporaryFile> temporary) {
                loader->deleteLater();
                if (!temporary || !QFile::exists(temporary->fileName())) {
                    qCritical() << "Downloaded file doesn't exist:" << temporary;
                    failed();
                    return;
                }
                const QString path = QDir(folder).filePath(fileName);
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
