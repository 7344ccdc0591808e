/*
 * Keeps one entry per file key, with the loader that fetches the file and the paths it is to be
 * saved to. addFile() starts the loader as soon as the group key is at hand, without waiting for
 * other downloads. A completed download gives up its entry, and its temporary file is then copied
 * to the paths on a worker. A missing key, a loader error or clear() also ends an entry, so the
 * key answer and the error handler first check that the entry still holds their own loader.
 */
#include "DownloadManager.h"

#include "BackgroundCopy.h"
#include "ContactList.h"
#include "ZKBaseChat.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "files_logging.h"

#include <QFile>
#include <QPointer>

namespace FileSystem {

DownloadManager::DownloadManager(QObject *parent)
    : DownloadManager(Services {}, parent)
{
}

DownloadManager::DownloadManager(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

ContactList *DownloadManager::contacts() const
{
    return m_services.contacts ? m_services.contacts : ContactList::getInstance();
}

ZK_Crypt *DownloadManager::crypt() const
{
    return m_services.crypt ? m_services.crypt : ZK_Crypt::getInstance();
}

// Adds a path to a running download of the same file or starts a new one. The key may have to be
// asked for first, and the entry exists during that wait too, so a second call then only adds its
// path.
void DownloadManager::addFile(const QString &filePath, FileSystem::FileItemPtr file)
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    if (!file)
        return;
    const FileItemModel::FileData &data = file->data;
    FileItemModel *record = file.data();
    const auto queued = m_queue.find(data.fileKey);
    if (queued != m_queue.end() && queued->loader) {
        qCInfo(lcDownloadManager) << "the file is downloading already; one more target";
        if (!queued->paths.contains(filePath))
            queued->paths.append(filePath);
        // A record of a refreshed list shows the same download.
        connect(queued->loader, &FileLoader::sgLoadProgress, record, &FileItemModel::setLoadProgress,
                Qt::UniqueConnection);
        // Unique connections keep a record that is queued twice from hearing each signal twice.
        connect(queued->loader, &FileLoader::sgDownloadCompleted, record, &FileItemModel::downoadFinish,
                Qt::UniqueConnection);
        return;
    }
    auto *loader = new FileLoader(data.conversation, data.accountId, QString(), m_services.loader, this);
    // Inserted before any key is looked for: the continuation below gives up unless it finds this
    // loader in the queue, and it may run before addFile() returns.
    m_queue.insert(data.fileKey, Entry {{filePath}, loader});

    connect(loader, &FileLoader::sgLoadProgress, record, &FileItemModel::setLoadProgress,
            Qt::UniqueConnection);
    connect(loader, &FileLoader::sgDownloadCompleted, record, &FileItemModel::downoadFinish,
            Qt::UniqueConnection);
    connect(loader, &FileLoader::sgDownloadCompleted, this, &DownloadManager::downloadComplete);
    // A download that fails inside the loader ends its entry, so its row
    // does not stay "downloading" and the file can be deleted again; the
    // row says that it failed.
    connect(loader, &FileLoader::sgInternalError, this, [this, loader, file](FileLoader::Error error) {
        qCCritical(lcDownloadManager) << "download failed inside the loader:" << error;
        const QString key = file->data.fileKey;
        // After clear() the same file may have been queued again with another loader; that newer
        // entry must stay.
        if (m_queue.value(key).loader == loader)
            m_queue.remove(key);
        loader->deleteLater();
        file->downloadFailed();
    });

    QPointer<DownloadManager> queue(this);
    QPointer<FileLoader> guardedLoader(loader);
    // Runs at once when the key version is known, otherwise when the key request is answered. By
    // then the manager or the loader may be gone, hence the guarded pointers. A loader released by
    // clear() can still exist until the event loop deletes it, so the queue is compared as well.
    const auto continuation = [queue, guardedLoader, file] {
        qCInfo(lcDownloadManager) << "auto FileSystem::DownloadManager::addFile(const QString &, "
                                     "FileSystem::FileItemPtr)::(anonymous class)::operator()() const";
        // Released by clear() meanwhile (or queued anew since): nothing to do.
        if (!queue || !guardedLoader || queue->m_queue.value(file->data.fileKey).loader != guardedLoader)
            return;
        const FileItemModel::FileData &data = file->data;
        if (data.conversation && data.conversation->groupKeys().value(data.keyVersion).valid)
            guardedLoader->downloadFile(data.fileKey, true, data.keyVersion, data.size);
        else
            queue->errorKey(file);
    };

    if (!data.conversation) {
        errorKey(file);
        return;
    }
    // Only a version absent from the table is asked for. One that is present but not marked valid
    // goes straight to the continuation, which reports the missing key.
    if (data.conversation->groupKeys().contains(data.keyVersion)) {
        continuation();
        return;
    }
    if (data.isChat) {
        if (ZK_Chat *chat = contacts()->findChatById(data.chatId)) {
            crypt()->getChatKey(chat, continuation, loader);
            return;
        }
    } else if (ZK_User *user = contacts()->findUserById(data.userId)) {
        crypt()->getGroupKey(user, continuation, loader);
        return;
    }
    // Reached when the chat or contact is not in the store, so there is nobody to ask for the key.
    errorKey(file);
}

// Ends a download for want of its key: tells the user, ends the record's downloading state and
// drops the entry, so that a later addFile() starts afresh.
void DownloadManager::errorKey(FileSystem::FileItemPtr file)
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    emit sgErrorMsg(tr("Отсутствует ключ шифрования"),
                    tr("Для данного файла отсутствует ключ шифрования.\nBосстановите ключ у собеседника и "
                       "попробуйте еще раз."));
    file->downoadFinish();
    dropEntry(file->data.fileKey);
}

void DownloadManager::dropEntry(const QString &fileKey)
{
    const auto it = m_queue.find(fileKey);
    if (it == m_queue.end())
        return;
    if (it->loader)
        it->loader->deleteLater();
    m_queue.erase(it);
}

// Works only as a slot of a loader's signal: the file key comes from sender(), and a direct call
// finds no loader and returns.
void DownloadManager::downloadComplete(QSharedPointer<QTemporaryFile> tmpFile)
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    auto *loader = qobject_cast<FileLoader *>(sender());
    if (!loader)
        return;
    const QString key = loader->fileId();
    if (loader->hasError()) {
        loader->deleteLater();
        return;
    }
    // The entry goes before the copying starts, so contains() is already false while the targets
    // are being written. If clear() has removed it, the path list is empty and nothing is saved.
    const QStringList paths = m_queue.take(key).paths;
    // The loader is still emitting the signal that led here, so it is deleted later and not on the
    // spot.
    loader->deleteLater();
    saveCopies(paths, tmpFile);
}

// Saves a file that is already at hand, without touching the queue.
void DownloadManager::saveFile(const QString &filePath, QSharedPointer<QTemporaryFile> tmpFile)
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    saveCopies({filePath}, tmpFile);
}

void DownloadManager::saveCopies(const QStringList &paths, const QSharedPointer<QTemporaryFile> &tmpFile)
{
    if (!tmpFile || !QFile::exists(tmpFile->fileName())) {
        qCritical() << "Downloaded file doesn't exist:" << (tmpFile ? tmpFile->fileName() : QString());
        return;
    }
    QStringList targets;
    for (const QString &path : paths) {
        if (path.isEmpty())
            qCritical() << "filePath is empty";
        else
            targets.append(path);
    }
    if (targets.isEmpty())
        return;
    // Copying (and syncing) a large file takes seconds: on a worker, so the
    // window stays live. The outcome is told here, on this thread.
    copyInBackground(tmpFile, targets, this, [this, targets](const QVector<bool> &copied) {
        // Every chosen path gets the file; the newest one saved is offered to open.
        QString saved;
        // With targets A, B and C and results true, false, true, B gets an error message and only
        // C, the last one written, is offered to open.
        for (int i = 0; i < targets.size(); ++i) {
            if (copied.value(i)) {
                saved = targets.at(i);
                continue;
            }
            qCritical() << "Failed to copy file";
            emit sgErrorMsg(tr("Внимание"), tr("Не удалось сохранить файл %1.").arg(targets.at(i)));
        }
        if (!saved.isEmpty())
            emit sgOpenFile(saved);
    });
}

// Drops the downloads without telling their records. Copies already handed to the worker go on and
// still report.
void DownloadManager::clear()
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    for (const Entry &entry : qAsConst(m_queue)) {
        if (entry.loader)
            entry.loader->deleteLater();
    }
    m_queue.clear();
}

} // namespace FileSystem

#include "moc_DownloadManager.cpp"
