#pragma once

#include "FileItemModel.h"
#include "FileLoader.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QTemporaryFile>

class ContactList;
class ZK_Crypt;

namespace FileSystem {

// Saves stored files where the user chose: makes sure the group key of the
// file's version is at hand (asking the server for the conversation's keys
// when it is not), downloads and decrypts with a loader of its own, replaces
// the target atomically (on a worker) and asks the list to open it. A file queued again
// while it downloads is not fetched twice: the one download is saved to
// every path chosen for it.
//
// Owns its loaders (children, released with deleteLater when their download
// ends or is dropped); records are shared, never owned. One queue per page.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // Where the queue and its loaders reach the session, the contact store
    // and the crypto service; null members take the process-wide ones.
    struct Services
    {
        FileLoader::Services loader;
        ContactList *contacts = nullptr;
        ZK_Crypt *crypt = nullptr;
    };

    explicit DownloadManager(QObject *parent = nullptr);
    DownloadManager(const Services &services, QObject *parent = nullptr);

    // True while a download of the file with that key is queued.
    bool contains(const QString &fileKey) const { return m_queue.contains(fileKey); }

public Q_SLOTS:
    void addFile(const QString &filePath, FileSystem::FileItemPtr file);
    void clear();
    void downloadComplete(QSharedPointer<QTemporaryFile> tmpFile);
    void saveFile(const QString &filePath, QSharedPointer<QTemporaryFile> tmpFile);

Q_SIGNALS:
    void sgOpenFile(const QString &filePath);
    void sgErrorMsg(const QString &title, const QString &message);

private:
    // One download of a file, and every path the user chose for it meanwhile.
    struct Entry
    {
        QStringList paths;
        FileLoader *loader = nullptr;
    };

    void errorKey(FileSystem::FileItemPtr file);
    void dropEntry(const QString &fileKey);
    // Replaces each of paths with a copy of the decrypted file, on a worker;
    // then says which could not be saved and offers the newest saved to open.
    void saveCopies(const QStringList &paths, const QSharedPointer<QTemporaryFile> &tmpFile);
    ContactList *contacts() const;
    ZK_Crypt *crypt() const;

    Services m_services;
    QMap<QString, Entry> m_queue;
};

} // namespace FileSystem
