#pragma once

#include "BaseUserMessage.h"

#include <QSharedPointer>

#include <functional>
#include <memory>

class QObject;
class QTemporaryFile;

class FileLoader;
class ZKBaseChat;

// A file sent in a conversation. The record owns the loader that uploads the
// file (an outgoing file) or downloads it (a double-click on the row), and
// keeps the transfer state, so a row built again shows the running transfer
// and a transfer ending while no row shows the record still reaches the pane
// through the record's relay.
class UserFileMessage : public BaseUserMessage
{
public:
    struct FileInfo
    {
        QString name;
        int size = 0;
        QString key;
        int keyVersion = 0;
    };

    // Downloads a copy of the file (of the conversation chat) for something
    // else than saving it (a forward): done(the decrypted file) once it is
    // there, done(null) when it cannot be had; nothing when context is gone.
    static void fetchCopy(const ZKBaseChat *chat, const FileInfo &file, QObject *context,
                          std::function<void(QSharedPointer<QTemporaryFile>)> done);

    // The next temporary id of an outgoing file: -1, -2, … for the whole run,
    // shared by every conversation.
    static int m_userFileMsgId;

    // A received file.
    UserFileMessage(const ZKBaseChat *chat, const QDateTime &time, bool favorites, int senderId,
                    const QString &senderName, const FileInfo &file, int id, const QPixmap &avatar);
    // An outgoing file: its upload starts at once.
    UserFileMessage(const ZKBaseChat *chat, const QDateTime &time, bool favorites, int senderId,
                    const QString &senderName, const QString &localPath, const QPixmap &avatar);
    ~UserFileMessage() override;

    QWidget *createWidget() override;
    RecordRelay *relay() override;

    FileInfo fileInfo() const;
    bool isLoading() const { return m_isLoading; }
    // The last transfer failed (the row says so until the next one starts).
    bool hasFailed() const { return m_failed; }
    // What the row says of a failed transfer; empty while none failed.
    QString failureText() const;
    int progress() const { return m_progress; }
    FileLoader *loader() const { return m_loader.get(); }

    // What a double-click asks for: downloads the file unless a transfer
    // runs; after a failed upload, sends the file again.
    void startDownload();

private:
    void connectLoader();
    void onProgress(qint64 done, qint64 total);

    std::unique_ptr<RecordRelay> m_relay;
    std::unique_ptr<FileLoader> m_loader;
    QString m_localPath; // an outgoing file's, for a retry
    bool m_isLoading = false;
    bool m_failed = false;
    bool m_uploading = false;
    int m_progress = 0;
};

Q_DECLARE_METATYPE(UserFileMessage::FileInfo)
