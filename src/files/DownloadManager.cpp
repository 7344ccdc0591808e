#include "DownloadManager.h"

#include "ContactList.h"
#include "Functions.h"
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

void DownloadManager::addFile(const QString &filePath, FileSystem::FileItemPtr file)
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    if (!file)
        return;
    const FileItemModel::FileData &data = file->data;
    auto *loader = new FileLoader(data.conversation, data.accountId, QString(), m_services.loader, this);
    if (FileLoader *replaced = m_queue.value(data.fileKey).second)
        qCInfo(lcDownloadManager) << "the file is queued again; the newest target wins" << replaced;
    m_queue.insert(data.fileKey, qMakePair(filePath, loader));

    FileItemModel *record = file.data();
    connect(loader, &FileLoader::sgLoadProgress, record, &FileItemModel::setLoadProgress);
    connect(loader, &FileLoader::sgDownloadCompleted, record, &FileItemModel::downoadFinish);
    connect(loader, &FileLoader::sgDownloadCompleted, this, &DownloadManager::downloadComplete);
    // A download that fails inside the loader ends its entry, so its row
    // does not stay "downloading" and the file can be deleted again; the
    // row says that it failed.
    connect(loader, &FileLoader::sgInternalError, this, [this, loader, file](FileLoader::Error error) {
        qCCritical(lcDownloadManager) << "download failed inside the loader:" << error;
        const QString key = file->data.fileKey;
        if (m_queue.value(key).second == loader)
            m_queue.remove(key);
        loader->deleteLater();
        file->downloadFailed();
    });

    QPointer<DownloadManager> queue(this);
    QPointer<FileLoader> guardedLoader(loader);
    const auto continuation = [queue, guardedLoader, file] {
        qCInfo(lcDownloadManager) << "auto FileSystem::DownloadManager::addFile(const QString &, "
                                     "FileSystem::FileItemPtr)::(anonymous class)::operator()() const";
        // Released by clear() or replaced meanwhile: nothing to do.
        if (!queue || !guardedLoader || queue->m_queue.value(file->data.fileKey).second != guardedLoader)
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
    errorKey(file);
}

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
    if (it->second)
        it->second->deleteLater();
    m_queue.erase(it);
}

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
    const QString path = m_queue.value(key).first;
    m_queue.remove(key);
    loader->deleteLater();
    saveFile(path, tmpFile);
}

void DownloadManager::saveFile(const QString &filePath, QSharedPointer<QTemporaryFile> tmpFile)
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    if (filePath.isEmpty()) {
        qCritical() << "filePath is empty";
        return;
    }
    if (!tmpFile || !QFile::exists(tmpFile->fileName())) {
        qCritical() << "Downloaded file doesn't exist:" << (tmpFile ? tmpFile->fileName() : QString());
        return;
    }
    if (!QuorvelCommon::Functions::copyReplacing(tmpFile->fileName(), filePath)) {
        qCritical() << "Failed to copy file";
        emit sgErrorMsg(tr("Внимание"), tr("Не удалось сохранить файл %1.").arg(filePath));
        return;
    }
    emit sgOpenFile(filePath);
}

void DownloadManager::clear()
{
    qCInfo(lcDownloadManager) << Q_FUNC_INFO;
    for (const auto &entry : qAsConst(m_queue)) {
        if (entry.second)
            entry.second->deleteLater();
    }
    m_queue.clear();
}

} // namespace FileSystem

#include "moc_DownloadManager.cpp"
