#pragma once

#include "CLDeclarations.h"
#include "ChatFilesWidget.h"
#include "ConversationSync.h"
#include "Msg_SD_Widget.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryFile>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BaseMessage;
class ChatModel;
class HistoryLoadAround;
class ChatView;
class ContactList;
class ConversationFiles;
class HistoryOpening;
class JsonAdapter;
class KeyChangeRows;
class SecurityCodePage;
class QAction;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QWidgetClick;
class QZKLabel;
class ZKTextEdit;
class QuietRules;
class ZKBaseChat;
class ZK_Crypt;
class ZK_User;

namespace QuorvelSettings {
class Parameters;
}

// The pane of one dialog: the contact's header with presence, call,
// conference and settings buttons, the dialog's history and the editor. The
// dialog of the signed-in user with himself ("Избранное") is a pane of the
// same class without presence, calls and self-destructing messages.
//
// The pane never talks to the server: every request leaves as a signal (the
// conversation host relays them to the server link), every server event about
// the dialog comes in through a public method. The contact is held by
// QPointer; the pane deletes itself when the contact goes, and every deferred
// answer (key requests, the conference reply, boxes) is dropped with the pane.
//
// Sources: UserMessageWidget.cpp (layout and controls),
// UserMessageWidgetSending.cpp, UserMessageWidgetHistory.cpp and
// UserMessageWidgetKeys.cpp (key hand-over and conference rooms).
class UserMessageWidget : public QWidget
{
    Q_OBJECT

public:
    // Menu data of the settings menu's commands.
    enum MenuCommand {
        CommandDelete = 0,
        CommandRequestAuth = 1,
        CommandClearHistory = 2,
        CommandMarkRead = 3,
        CommandChatFiles = 4
    };
    static constexpr int kMaxPieceLength = 4096;
    static constexpr int kReadMarkBatch = 20;

    // Null members take the process-wide instances.
    struct Services
    {
        ZK_Crypt *crypt = nullptr;
        ContactList *contacts = nullptr;
        QuorvelSettings::Parameters *parameters = nullptr;
        // Is the server link open? Unset: the process-wide link is asked.
        std::function<bool()> linkOpen;
        ChatFilesWidget::Services files;
        // The account's quiet rules: the menu offers the dialog's mute. None: not offered.
        QuietRules *quiet = nullptr;
    };

    explicit UserMessageWidget(ZK_User *user, QWidget *parent = nullptr);
    UserMessageWidget(ZK_User *user, const Services &services, QWidget *parent = nullptr);
    ~UserMessageWidget() override;

    ZK_User *getUser() const;
    int peerId() const { return m_peerId; }
    bool isFavorites() const { return m_isFavorites; }

    // History and live events (called by the conversation host).
    void loadMessages(const QJsonArray &history, bool isRetry);
    void messageReceive(QJsonObject *json, bool markreaded, bool isRetry);
    void showSDMessage(QJsonObject *json, bool markreaded);
    void requestGK(QJsonObject *json, bool markreaded);
    void GKSent(QJsonObject *json, bool markreaded);
    void contactDeletedMsg(QJsonObject *json, bool markreaded);
    // An authorisation request of either side, shown at once.
    void subscribeRequest(QJsonObject *json, bool markreaded);
    // The server did not confirm the user's request (true) or answer (false) in time.
    void subscriptionUnconfirmed(bool request);
    void removeMessage(int id);
    void markMessagesAsRead(const QVector<int> &ids);
    // The server could not reach the person the user just called: the row
    // of that call (the newest call row, the user's own invitation) says so.
    void callUnreachable();
    // The server's file message of the dialog: it takes the place of the
    // local upload row of the same file key, if any.
    void fileReceive(QJsonObject *json, bool markreaded);

    // The server link went, or came back signed in (the host tells every
    // pane). While it is gone nothing is asked for or sent; when it is back,
    // an unanswered page is asked for again and the newest pages are merged.
    void linkLost();
    void linkRestored();
    // Own texts sent and not yet confirmed by the server (shown as such).
    int pendingOwnTexts() const { return m_sync.ownTextCount(); }
    // The message is in the pane already (live, from a page or a refresh).
    bool showsMessage(int id) const { return isShown(id); }

    // Sending.
    void sendMessage(QString text);
    // (encrypted Base64 text, key version); (empty, -1) without text or key.

    // For tests and the screenshots. The settings menu, the lifetime chooser
    // and the files panel are built when first needed (the chooser does not
    // exist in the favourites pane): these accessors build them.
    ChatModel *model() const { return m_model; }
    ChatView *view() const { return m_view; }
    ZKTextEdit *editor() const { return m_editor; }
    QMenu *settingsMenu();
    Msg_SD_Widget *sdChooser();
    ChatFilesWidget *filesPanel();
    QWidget *contentWidget() const { return m_contentWidget; }
    // The contact's security code page (built when first shown) and the
    // key's mark in the header.
    SecurityCodePage *securityCodePage() const { return m_codePage; }
    QLabel *keyMark() const { return m_keyMark; }
    QZKLabel *securityCodeButton() const { return m_codeButton; }
    // The line that tells about an unconfirmed subscription step; hidden while there is none.
    QLabel *subscriptionNotice() const { return m_subscriptionNotice; }
    bool callAllowed() const { return m_callAllowed; }
    int sdMode() const { return m_sdMode; }
    int sdSeconds() const { return m_sdSeconds; }
    QList<int> pendingReadIds() const { return m_pendingReadIds; }
    HistoryOpening *opening() const { return m_opening; }
    ConversationFiles *fileTransfer() const { return m_transfer; }
    // The settings menu as a click on its button fills it.
    void rebuildSettingsMenu();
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

Q_SIGNALS:
    // The person wants the text (written by author) forwarded elsewhere.
    void forwardAsked(const QString &author, const QString &text);
    // ... a file: a decrypted copy, named as it was sent.
    void forwardFileAsked(const QString &author, const QString &name, QSharedPointer<QTemporaryFile> copy);
    void newMessage(int userID, QString message, int keyVersion);
    void sgNewSDMessage(int userID, QString message, int messageTTL, int keyVersion);
    void getHistory(int userID, QString oldestLoadedMessageID);
    void sgMarkReaded(int userID, QList<int> messagesID);
    void sgShowSDMessage(int userID, int messageID);
    void sgRemoveMsg(int userID, int messageID);
    void sgRequestGK(int userID);
    void sgSendGKToUser(int userID, QHash<int, CLDeclarations::GKData> groupKeys);
    void newSendFile(int userID, QJsonObject obj, int keyVersion);
    void sgSubscribeAccept(int userID);
    void sgSubscribeCancel(int userID);
    void sgUserSubscribeRequest(int userID);
    void sgContactDelete(int userID);
    void sgDeleteHistory(int userID);
    void sgMoveUserToGroup(int userID, int groupID);
    void sgRequestCall(int userID);
    void newWatchedWidget(QWidget *widget);
    void messageNotFound(int userID, int messageID);

public Q_SLOTS:
    void drawChatStatus();
    void requestCall();
    void chatMenuItemClicked(QAction *item);

    void sendMessageEnter();
    void sendMessageEv(QString msg);
    void openMenuMsgTimeLive();
    void setTypeMsgSD(Msg_SD_Widget::TYPE_SD_MSG typeMsg, int time);
    void saveToFavorites(QString msg);

    void subscribeAccepted(QJsonObject *json, bool markreaded);
    void subscribeCanceled(QJsonObject *json, bool markreaded);
    void clearHistory();
    void resetView();
    void loadHistory();
    void markUnread();
    void tryToLoadMoreMessages();

    void sendDialogKeysToPeer();
    void createConferenceRoom();
    // The contact's security code page in place of the conversation, until
    // its "К диалогу" (or Escape), which gives the keyboard to returnTo (a
    // panel's row) when given, else to the header's button.
    void showSecurityCode(QWidget *returnTo = nullptr);
    // The keyboard to the page on show: the security code page's way back,
    // else the editor.
    void takeKeyboard();

    // A local row's upload finished: the file goes to the contact.
    void fileUploadComplete(const QJsonObject &obj, int fileUploadMsgId);
    // A row's download finished: asks where to save it.
    void fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // One local file to send, from the file button or a drop: checked, then
    // a local upload row.
    virtual void sendLocalFile(const QString &path);
    virtual void sendFile();

private:
    void build();
    void connectFiles();
    QWidget *buildHeader();
    QWidget *buildFooter();
    QLabel *buildSubscriptionNotice();
    void setReadingOrder();
    void connectView();
    void applyAuthorizationLock();
    void liftAuthorizationLock();
    void quote(const QString &text);
    void showFiles(bool show);
    void showKeyMark();
    // Runs go once the user has seen a change of the contact's key (at once
    // when there is none to see); nothing when they cancel. forCall: a call,
    // which wraps nothing for the contact's key.
    void afterKeyNotice(std::function<void()> go, bool forCall = false);

    bool linkOpen() const;
    // Sends the ids as read marks in batches of at most kReadMarkBatch, emptying the list.
    void sendReadMarks(QList<int> &ids);
    // Asks for the dialog's keys once while no answer is pending.
    void requestMissingKey();
    // Makes a key version of the client's own for the conversation, then
    // runs go; says why when the server did not take it.
    void makeOwnKeyThen(ZKBaseChat *conversation, std::function<void()> go);
    // Seals the text's pieces under the key the dialog is written under
    // (signed on the crypto worker), then hands each to send (sealed, piece,
    // key version) in order.
    void sealThen(const QString &text, std::function<void(const QString &, const QString &, int)> send);
    // The lifetime chooser and its pop-up, built on the first use.
    void initWidgetMsgSD();
    void setStyleBtnSendByTimeLive();
    void encryptForFavorites(const QString &msg);
    void queueReadMark(int id);
    // The event's row is the contact's: its id waits for a read mark.
    void queuePeerReadMark(const QJsonObject *json);
    void addConverted(QJsonObject *json, const char *what);
    void watchCountdown(BaseMessage *record);
    void addLive(BaseMessage *record);
    // The message is in the pane already (live, from a page or a refresh).
    bool isShown(int id) const;
    // One page answered: an older page, or a page of a refresh.
    void applyPage(const QJsonArray &history, ConversationSync::Page page, bool isRetry);
    void mergeRefreshPage(const QJsonArray &history);
    void askPage(ConversationSync::Page page, const QString &before);
    // A sent text: shown as the user's own row until the server confirms it.
    void addOwnRow(const QString &sealed, const QString &plain);
    void noteShown(const BaseMessage *record);
    // Records the reader has seen: those of the other side are read.
    void onRecordsSeen(const QVector<BaseMessage *> &records);
    void onConferenceLink(const QString &link);

    QPointer<ZK_User> m_user;
    ZK_Crypt *m_crypt;
    ContactList *m_contacts;
    QuorvelSettings::Parameters *m_parameters;
    std::function<bool()> m_linkOpen;
    int m_myId;
    int m_peerId;
    bool m_isFavorites;
    ChatModel *m_model = nullptr;
    HistoryLoadAround *m_around = nullptr;
    bool m_focusFound = true;
    ChatView *m_view = nullptr;
    JsonAdapter *m_adapter = nullptr;
    QString m_lastHistoryRequestId;
    QZKLabel *m_sdButton = nullptr;
    QZKLabel *m_callButton = nullptr;
    QZKLabel *m_sendFileButton = nullptr;
    QZKLabel *m_settingsButton = nullptr;
    QZKLabel *m_conferenceButton = nullptr;
    QZKLabel *m_codeButton = nullptr;
    QLabel *m_keyMark = nullptr;
    SecurityCodePage *m_codePage = nullptr;
    QPointer<QWidget> m_codePageOpener;
    KeyChangeRows *m_keyRows = nullptr;
    QZKLabel *m_sendButton = nullptr;
    ZKTextEdit *m_editor = nullptr;
    QWidgetClick *m_headInfo = nullptr;
    QLabel *m_nameLabel = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_subscriptionNotice = nullptr;
    int m_sdMode = 0;
    int m_sdSeconds = 0;
    QMenu *m_sdMenu = nullptr;
    Msg_SD_Widget *m_sdChooser = nullptr;
    QMenu *m_settingsMenu = nullptr;
    bool m_callAllowed = true;
    // Made by the first conference-room request.
    std::unique_ptr<QNetworkAccessManager> m_conferenceNetwork;
    QList<int> m_pendingReadIds;
    ChatFilesWidget::Services m_filesServices;
    QuietRules *m_quiet = nullptr; // the account's, outliving the panes
    ChatFilesWidget *m_filesPanel = nullptr;
    QWidget *m_header = nullptr; // its style sheet is the settings menu's too
    QWidget *m_contentWidget = nullptr;
    bool m_keyRequestPending = false;
    std::vector<std::function<void()>> m_ownKeyWaiters;
    // Ids of records added live, so that a page on its way does not add them again.
    QSet<int> m_liveIds;
    ConversationSync m_sync;
    int m_newestShownId = 0;
    bool m_olderWanted = false; // an older page to ask for once the link is back
    ConversationFiles *m_transfer = nullptr;
    // Opens the dialog at its first unread message.
    HistoryOpening *m_opening = nullptr;
};
