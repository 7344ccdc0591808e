#pragma once

#include "ChatFilesWidget.h"
#include "ConversationSync.h"
#include "ZK_Chat.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QTemporaryFile>
#include <QWidget>

#include <functional>
#include <vector>

class BaseMessage;
class MentionPicker;
class QuietRules;
class ChatInfoWidget;
class ChatModel;
class HistoryLoadAround;
class ChatView;
class ContactList;
class ElidingLabel;
class ConversationFiles;
class HistoryOpening;
class JsonChatAdapter;
class KeyChangeRows;
class QAction;
class QMenu;
class QNetworkAccessManager;
class QVBoxLayout;
class QZKLabel;
class WSClient;
class ZKTextEdit;
class ZK_Crypt;
class ZK_User;

namespace QuorvelSettings {
class Parameters;
}

// The pane of one open group chat: header (name, member count, group call,
// conference room, settings menu), the chat's history and the message
// editor; it can swap the history for the chat's information panel or its
// file list.
//
// Every request leaves as a signal, which the conversation host relays to the
// server link; the pane talks to the link itself only to ask for the chat's
// keys when it has none and to ask whether the link is open. A sent text
// shows in the history only when the server delivers it back.
//
// The chat record is held by QPointer (a reload of the contact store may
// replace it): once it is gone the pane does nothing and deletes itself.
// Deferred work (key answers, the conference reply, questions) is tied to the
// pane and dropped with it.
class ChatWidget : public QWidget
{
    Q_OBJECT

public:
    // The most ids one read mark request carries.
    static constexpr int kReadMarkBatch = 20;

    // Null members take the process-wide instances.
    struct Services
    {
        WSClient *client = nullptr;
        ZK_Crypt *crypt = nullptr;
        ContactList *contacts = nullptr;
        QuorvelSettings::Parameters *parameters = nullptr;
        ChatFilesWidget::Services files;
        // The account's quiet rules: the information page offers the chat's mute. None: not offered.
        QuietRules *quiet = nullptr;
    };

    ChatWidget(ZK_Chat *chat, QWidget *parent = nullptr);
    ChatWidget(ZK_Chat *chat, const Services &services, QWidget *parent = nullptr);
    ~ChatWidget() override;

    ZK_Chat *chat() const { return m_chat; }
    int chatId() const { return m_chatId; }

    // A live chat message; markreaded: the host's verdict that it is seen now.
    void messageReceive(QJsonObject *event, bool markreaded, bool callbackCall = false);
    // Key-request and key-sent events of the chat.
    void requestGK(QJsonObject *event, bool markreaded);
    void GKSent(QJsonObject *event, bool markreaded);
    // The server's file message of the chat: it takes the place of the local
    // upload row of the same file key, if any.
    void fileReceive(QJsonObject *event, bool markreaded);
    // One local file to send (from the file button or a drop): checked, then
    // a local upload row.
    void sendLocalFile(const QString &path);
    // Sends the queued read marks in batches of at most kReadMarkBatch ids.
    void markUnread();
    void removeMessage(int id);

    // The server link went, or came back signed in (the host tells every
    // pane). While it is gone nothing is asked for or sent; when it is back,
    // an unanswered page is asked for again and the newest pages are merged.
    void linkLost();
    void linkRestored();
    // Own texts sent and not yet confirmed by the server (shown as such).
    int pendingOwnTexts() const { return m_sync.ownTextCount(); }
    // The message is in the pane already (live, from a page or a refresh).
    bool showsMessage(int id) const { return isShown(id); }

    // For tests and the host: what waits for a read mark, oldest first.
    QList<int> pendingReadMarks() const { return m_readQueue; }
    HistoryOpening *opening() const { return m_opening; }
    ChatView *view() const { return m_view; }
    ChatModel *model() const { return m_model; }
    // The information panel, the file list and the settings menu are built
    // when first needed (hidden); these accessors build them.
    ChatInfoWidget *infoPanel();
    ChatFilesWidget *filesPanel();
    QWidget *conversationArea() const { return m_conversationArea; }
    QMenu *settingsMenu();
    ConversationFiles *fileTransfer() const { return m_transfer; }
    // Shows the message of that id, paging the history back until it is
    // there (HistoryLoadAround), and marks it; messageNotFound when the
    // history has no such message. takeFocus: the keyboard goes to it (a
    // find bar keeps it otherwise).
    void openAtMessage(int messageId, bool takeFocus = true);
    // Shows the message the reply of that id answers (its quote's), as above;
    // says so when the history has no such message.
    void openQuoted(int replyId);
    // Sends a forwarded text here as a typed one goes, through the same
    // checks of the link and the key written under; the reason it cannot go
    // (empty when it goes). *waiting: it goes once a key is there (asked for
    // or being made); if it then cannot, the person is told here.
    QString forwardText(const QString &text, bool *waiting = nullptr);
    // A forwarded file (a copy at path, kept while it may be sent): the line
    // naming its author goes as a text, then the file, as a chosen file goes;
    // the reason when nothing goes.
    QString forwardFile(const QString &author, const QString &path, bool *waiting = nullptr);
    HistoryLoadAround *loadAround() const { return m_around; }
    ZKTextEdit *editor() const { return m_editor; }
    // "@" in the editor offers the chat's members.
    MentionPicker *mentionPicker() const { return m_mentions; }

public Q_SLOTS:
    void sendMessage(const QString &msg);
    void sendMessageEnter();
    void loadMessages(const QJsonArray &items, bool callbackCall = false);
    // Shows the information page in place of the conversation, with the
    // keyboard on its way back ("К чату"), which gives it back to returnTo
    // (a panel's row), else to the control that has it now (the menu's
    // button).
    void openChatInfo(QWidget *returnTo = nullptr);
    void closeChatInfo();
    // The keyboard to the page on show: the information page's way back,
    // else the editor.
    void takeKeyboard();
    void saveToFavorites(const QString &msg);
    void loadHistory();
    void clearHistory();
    void resetView();
    void chatMenuItemClicked(QAction *item);
    void updateChat();
    // The file button: asks for a file and sends it.
    void sendFile();
    // A local row's upload finished: the file goes to the chat.
    void fileUploadComplete(const QJsonObject &obj, int fileUploadMsgID);
    // A row's download finished: asks where to save it.
    void fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);

Q_SIGNALS:
    // The person wants the text (written by author) forwarded elsewhere.
    void forwardAsked(const QString &author, const QString &text);
    // ... a file: a decrypted copy, named as it was sent.
    void forwardFileAsked(const QString &author, const QString &name, QSharedPointer<QTemporaryFile> copy);
    void newMessage(int chatID, QString message, int keyVersion);
    void newFavoritesMessage(int toUserID, QString message, int keyVersion);
    void getHistory(int chatID, QString oldestLoadedMessageID);
    void sgRemoveMsg(int chatID, int messageID);
    void sgRequestGK(int chatID);
    void sgSendGKToUser(int chatID, int userID, QHash<int, CLDeclarations::GKData> groupKeys);
    void sgEditChatRequest(ZK_Chat *chat);
    void sgRemoveChat(int chatID);
    void sgMarkReaded(int chatID, QList<int> messagesID);
    void sgClearChat(int chatID);
    void sgNewSendFile(int chatID, QJsonObject obj, int keyVersion);
    void sgInitChatCall(int chatID);
    void newWatchedWidget(QWidget *widget);
    void messageNotFound(int chatID, int messageID);
    // The security code with a member (a key change row's "Сравнить код").
    void securityCodeAsked(int userId);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void nameControls();
    void setReadingOrder();
    void drawHeader(QVBoxLayout *layout);
    QWidget *drawChatHeader(QWidget *parent);
    void drawFooter(QVBoxLayout *layout, QWidget *parent);
    void retranslate();
    void lockFooterForKey();
    // True when a text or file may go now under a key version the client
    // may write under; otherwise go runs once one of its own is made, or
    // the user is told why nothing goes.
    bool readyToWrite(std::function<void()> go);
    static QString notVouchedText();
    // A warning of the chat's key in the conversation dialogs' look.
    static void dressKeyWarning(QWidget *box);
    void unlockFooter();
    void fillMenu();
    // Back from the files or the information page: the keyboard goes back
    // to the menu button they were opened from.
    void menuButtonTakesFocus();
    void openMenu();
    void askThen(const QString &title, const QString &text, void (ChatWidget::*signal)(int));
    void onNeedMoreMessages();
    void askPage(ConversationSync::Page page, const QString &before);
    void loadOlderPage(const QJsonArray &items);
    // Sends the ids as read marks in batches of at most kReadMarkBatch, emptying the list.
    void sendReadMarks(QList<int> &ids);
    void mergeRefreshPage(const QJsonArray &items);
    BaseMessage *convertOne(const QJsonObject &item);
    void noteShown(const BaseMessage *record);
    // Records the reader has seen: those of the others are read.
    void onRecordsSeen(const QVector<BaseMessage *> &records);
    // A live record: the echo of an own text takes the place of its row.
    void addLive(BaseMessage *record, const QJsonObject &event);
    // The message is in the pane already (live, from a page or a refresh).
    bool isShown(int id) const;
    void onReply(const QString &text);
    void sendKeysTo(int userId);
    void handOverKeys(int userId);
    void createConferenceRoom();
    void addKeyEvent(QJsonObject *event, bool markreaded);
    ZK_User *member(int userId) const;
    QString memberCountText() const;
    // The member count beside the name, and its short form.
    void setMemberCount();

    Services m_services;
    QPointer<ZK_Chat> m_chat;
    int m_myId = 0;
    int m_chatId = 0;
    ChatModel *m_model = nullptr;
    HistoryLoadAround *m_around = nullptr;
    bool m_focusFound = true;
    ChatView *m_view = nullptr;
    JsonChatAdapter *m_adapter = nullptr;
    QString m_oldestRequestedId;
    QList<int> m_readQueue;
    ConversationSync m_sync;
    // Ids of records shown live, so that a page on its way does not add them again.
    QSet<int> m_liveIds;
    int m_newestShownId = 0;
    bool m_olderWanted = false; // an older page to ask for once the link is back
    bool m_awaitingKey = false;
    std::vector<std::function<void()>> m_ownKeyWaiters;

    QWidget *m_conversationArea = nullptr;
    ChatFilesWidget *m_files = nullptr;
    ChatInfoWidget *m_info = nullptr;
    QPointer<QWidget> m_infoOpener; // had the keyboard when the information page opened
    KeyChangeRows *m_keyRows = nullptr;
    QWidget *m_header = nullptr;
    QZKLabel *m_nameLabel = nullptr;
    ElidingLabel *m_countLabel = nullptr;
    QZKLabel *m_callButton = nullptr;
    QZKLabel *m_conferenceButton = nullptr;
    QZKLabel *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QWidget *m_footer = nullptr;
    QZKLabel *m_sendFileButton = nullptr;
    ZKTextEdit *m_editor = nullptr;
    MentionPicker *m_mentions = nullptr;
    QZKLabel *m_sendButton = nullptr;
    QNetworkAccessManager *m_conferenceNetwork = nullptr; // made by the first conference request
    ConversationFiles *m_transfer = nullptr;
    // Opens the chat at its first unread message.
    HistoryOpening *m_opening = nullptr;
};
