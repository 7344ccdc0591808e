#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>

class BaseMessage;
class ChatModel;
class ChatView;
class QDateTime;
class QImage;
class QMimeData;
class QTemporaryDir;
class QWidget;
class ZKBaseChat;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The file side of a conversation pane, the same in a dialog and a group
// chat: a chosen or dropped file passes the size check and becomes a local
// upload row (the row uploads it by itself); the finished upload is announced
// with the key version that encrypted it; the server's file message takes the
// place of the local row; a downloaded file is saved where the user chooses.
// An announcement lost with the link is sent again once the link is back
// (the server keeps the first and answers with its message).
//
// Every box and file dialog goes through the prompt seam; their answers are
// dropped when the pane is gone first. The conversation is held by QPointer.
class ConversationFiles : public QObject
{
    Q_OBJECT

public:
    // The most files taken from one drop.
    static constexpr int kMaxDroppedFiles = 32;
    // Files named one by one in the question before "and N more".
    static constexpr int kListedInQuestion = 10;
    // The longest side of a pasted picture shown beside its question.
    static constexpr int kThumbnailSide = 160;

    // What differs between the panes.
    struct Texts
    {
        QString chooseCaption; // the caption of the dialog that picks a file to send
        QString no; // the "no" button of the question after a save
    };
    // The local upload row of one file of the pane's conversation.
    using RowFactory = std::function<BaseMessage *(const QString &path)>;

    // Null parameters and settings take the process-wide instances. The
    // pane owns this object and outlives nothing it hands over.
    ConversationFiles(QWidget *pane, ZKBaseChat *conversation, ChatView *view, ChatModel *model,
                      QuorvelSettings::Parameters *parameters, QuorvelSettings::Settings *settings,
                      const Texts &texts, RowFactory makeRow);
    ~ConversationFiles() override;

    // After a change of language.
    void setTexts(const Texts &texts) { m_texts = texts; }
    // Asked before a local upload row is made: false when the file cannot go
    // yet (the pane sends it again once it can, or says why it cannot).
    using WriteGate = std::function<bool(const QString &path)>;
    void setWriteGate(WriteGate gate) { m_writeGate = std::move(gate); }

    // Asks for one existing file and sends it.
    void chooseAndSend();
    // Sends one local file: nothing for an empty path or anything but a
    // regular file, the size warning above the server's limit (a file of
    // exactly the limit passes), otherwise a local upload row. True when a row
    // was added.
    bool send(const QString &path);

    static bool acceptsDrag(const QMimeData *data);
    // The first kMaxDroppedFiles URLs that are local files are offered in one
    // question (names and sizes); once confirmed each goes to sendOne (unset:
    // send()) on its own turn of the event loop, in drop order. Returns how
    // many URLs were taken.
    int sendDropped(const QMimeData *data, std::function<void(const QString &)> sendOne = {});

    // A local row's upload finished: remembers which row carries the file key
    // and emits uploadAnnounced with the file service's answer unchanged.
    void uploadCompleted(const QJsonObject &answer, int rowId);
    // The server's file message arrived: the local row of its file key, if
    // any, leaves the history. True when one did.
    bool settle(const BaseMessage *record);
    // File key -> id of the local row, for uploads the server has not yet
    // answered.
    QHash<QString, int> uploadRows() const;
    // The link is back signed in: the announcements no answer came for are
    // sent again, each once.
    void announceAgain();

    // Files pasted into the editor: a picture (a screenshot) becomes a PNG
    // file under a generated name, local files (copied in a file manager)
    // stay what they are; once the user confirms, each goes to sendOne
    // (unset: send()). Returns how many files were offered.
    int offerPasted(const QMimeData *data, std::function<void(const QString &)> sendOne = {});
    // The name a pasted picture is sent under, for a paste at that time.
    static QString pictureName(const QDateTime &time);
    // The question for sending these files: each by name and size.
    static QString filesQuestion(const QStringList &paths);

    // Asks where to save a downloaded file and copies it there on a worker;
    // the failure or the offer to open the copy comes once it has ended.
    void saveDownloaded(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);

Q_SIGNALS:
    // For "dialogFileSend" / "chatFileSend": the answer and the key version
    // whose key encrypted the file.
    void uploadAnnounced(const QJsonObject &answer, int keyVersion);
    // A file dialog of ours about to open (the pane passes it on).
    void newWatchedWidget(QWidget *widget);

private:
    void askToSendFiles(const QStringList &paths, std::function<void(const QString &)> sendOne);
    QuorvelSettings::Parameters *parameters() const;
    QuorvelSettings::Settings *settings() const;
    bool ownDialogs() const;
    // The key version the row's loader encrypted with; none when no such row.
    std::optional<int> keyVersionOfRow(int rowId) const;
    void writeSaved(const QString &target, const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);
    // Writes the picture (PNG bytes as pasted, or encoded from the image) on
    // a worker into the paste folder, then hands the file to sendOne.
    void writePicture(const QString &name, const QByteArray &png, const QImage &image,
                      std::function<void(const QString &)> sendOne);
    void offerToOpen(const QString &path);

    QPointer<QWidget> m_pane;
    QPointer<ZKBaseChat> m_conversation;
    ChatView *m_view;
    ChatModel *m_model;
    QuorvelSettings::Parameters *m_parameters;
    QuorvelSettings::Settings *m_settings;
    Texts m_texts;
    RowFactory m_makeRow;
    WriteGate m_writeGate;
    struct Announcement
    {
        int rowId = 0; // the local row that uploaded the file
        QJsonObject answer; // the file service's answer
        int keyVersion = 0;
    };
    // File key -> the announcement of its upload, until the server's file
    // message with that key arrives.
    QHash<QString, Announcement> m_announced;
    // Where pasted pictures are written (owner-only, gone with the pane; a
    // folder left by a crash goes at the next start), and the local rows
    // sending them: each file goes once its upload is done.
    std::unique_ptr<QTemporaryDir> m_pasted;
    QHash<int, QString> m_pastedRows;
};
