#pragma once

#include "BaseUserMessage.h"

#include <QImage>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <functional>
#include <memory>

class QObject;
class QTemporaryFile;
class QWidget;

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
    // What activating the row (a click on its picture, a double-click,
    // Enter) asks for: a row showing its picture downloads the file again to
    // show it whole (the relay's pictureDownloaded), any other does what a
    // double-click does.
    void activate();
    // The row shows a picture, and activating it opens the picture.
    bool opensAsPicture() const { return m_thumbnailState == Thumbnail::Shown; }

    // The thumbnail of a picture file of the history (PictureThumbnail):
    // fetched once its row is first built, decoded off the GUI thread, shown
    // only from a download that ended and passed its check.
    enum class Thumbnail { None, Fetching, Shown, Refused };
    Thumbnail thumbnailState() const { return m_thumbnailState; }
    QImage thumbnail() const { return m_thumbnail; }
    // The loader of the thumbnail's download; null until it starts.
    FileLoader *thumbnailLoader() const { return m_thumbnailLoader.get(); }
    // Whether rows built from now on fetch their thumbnails (on unless a
    // test of other transfers keeps the file service to its own requests).
    static void setThumbnailsFetched(bool fetched);

private:
    void connectLoader();
    void fetchThumbnail();
    void downloadThumbnail();
    // The thumbnail's download gave its place to the next one waiting.
    void releaseThumbnailPlace();
    // Starts waiting thumbnail downloads while fewer than the bound run,
    // those of rows in sight first.
    static void startWaitingThumbnails();
    bool rowInSight() const;
    void onProgress(qint64 done, qint64 total);

    std::unique_ptr<RecordRelay> m_relay;
    std::unique_ptr<FileLoader> m_loader;
    const ZKBaseChat *m_chat;
    std::unique_ptr<FileLoader> m_thumbnailLoader;
    QImage m_thumbnail;
    Thumbnail m_thumbnailState = Thumbnail::None;
    // The thumbnail's download holds one of the places of those run at once.
    bool m_thumbnailPlace = false;
    // The rows built for the record and not yet gone (a row dropped and
    // built again lives on until its deletion comes).
    QVector<QPointer<QWidget>> m_rows;
    QString m_localPath; // an outgoing file's, for a retry
    bool m_isLoading = false;
    bool m_failed = false;
    bool m_uploading = false;
    // The running download is for looking at the picture, not saving it.
    bool m_opening = false;
    int m_progress = 0;
};

Q_DECLARE_METATYPE(UserFileMessage::FileInfo)
