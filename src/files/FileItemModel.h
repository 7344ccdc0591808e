#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class ContactList;
class ZKBaseChat;

namespace FileSystem {

// The list category of a stored file.
enum TypeFile { NoType = 0, Incomings = 1, Outgoings = 2, Favorites = 3 };

// The record of one file the file service stores, as the server lists it,
// with the download state of its row. Shared by the list, the row and the
// download queue through FileItemPtr. The conversation is the contact store's
// record, held guarded: a reload of the store may replace it.
class FileItemModel : public QObject
{
    Q_OBJECT

public:
    struct FileData
    {
        // contacts: the store the conversation is looked up in.
        FileData(const QJsonObject &json, ContactList *contacts);

        int fileId = 0;
        QString name;
        qint64 size = 0;
        TypeFile type = NoType;
        int accountId = 0;
        int userId = 0;
        int chatId = 0;
        bool isChat = false;
        QDateTime time;
        int keyVersion = 0;
        QString fileKey;
        QPointer<ZKBaseChat> conversation;
    };

    // contacts: null takes the process-wide store.
    FileItemModel(const QJsonObject &json, QObject *parent = nullptr);
    FileItemModel(const QJsonObject &json, ContactList *contacts, QObject *parent = nullptr);

    void checkKeys();
    bool updateKeys();
    ContactList *contacts() const { return m_contacts; }

    FileData data;
    qint64 progress = 0;
    // The last download failed; the row says so until the next one starts.
    bool failed = false;

public Q_SLOTS:
    void startDownload();
    void setLoadProgress(qint64 received, qint64 total);
    void downoadFinish();
    // The download failed (not cancelled): the row says so.
    void downloadFailed();

Q_SIGNALS:
    void sgStartDownload(int fileId);
    void sgLoadProgress(qint64 progress);
    void sgDownoadFinish();
    void sgDownloadFailed();
    void sgGetContact(int contactID, int fileID);

private:
    ContactList *m_contacts = nullptr;
};

using FileItemPtr = QSharedPointer<FileItemModel>;

// The conversation of a file: the contact of userId, replaced by the chat of
// chatId for a chat file when the store has that chat; null when neither.
ZKBaseChat *findConversation(ContactList *contacts, int userId, int chatId, bool isChat);

} // namespace FileSystem

Q_DECLARE_METATYPE(FileSystem::FileItemPtr)
