#pragma once

#include "CLDeclarations.h"
#include "ChatWidget.h"
#include "FakeUnreadMonitor.h"
#include "ForwardDialog.h"
#include "PendingHistoryPages.h"
#include "QuietRules.h"
#include "ReadMarkLedger.h"
#include "SearchTypes.h"
#include "SubscriptionWatch.h"
#include "UserMessageWidget.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class ArrivalSpeech;
class ContactList;
class HandedOverKeys;
class MessageSearch;
class QPaintedWidgetClick;
class QTabWidget;
class ZKBaseChat;
class ZK_Chat;
class ZK_Crypt;
class ZK_User;
namespace QuorvelSettings {
class Settings;
}

// The conversation area: one page per open dialog (UserMessageWidget) or group
// chat (ChatWidget) and a placeholder page while none is chosen. It opens a
// conversation once its keys are known, relays every request of every pane
// under its own signals (the hub connects those to the server link once),
// routes the server's conversation events to their page and counts unread
// messages, and applies group keys that other members hand over: an open
// page is rebuilt as soon as keys make more of its history readable.
//
// History pages name no request; the server answers requests in order. The
// host counts the pages each conversation waits for, and drops the pages that
// a pane removed or started over still waited for, so a pane takes only the
// pages it asked for itself.
//
// It never talks to the server itself. Records are held only for one call;
// an open waiting for keys holds the host and the record by QPointer. A page
// removed or rebuilt leaves the tab widget at once, is cut off from the
// host's relays and is deleted on the next turn of the event loop.
//
// Sources: Wnd_MsgHistory.cpp (pages and relays), Wnd_MsgHistoryRouting.cpp
// (events and unread counting), Wnd_MsgHistoryKeys.cpp (handed-over keys).
class Wnd_MsgHistory : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBlinkInterval = 300;
    // The longest text an announcement of an arrival says; a longer one is cut.
    static constexpr int kSpokenTextChars = 200;

    // Null members take the process-wide instances; the pane services go to every pane made.
    struct Services
    {
        ContactList *contacts = nullptr;
        ZK_Crypt *crypt = nullptr;
        // Whether announcements of arrivals say the text (the notification setting).
        QuorvelSettings::Settings *settings = nullptr;
        UserMessageWidget::Services dialog;
        ChatWidget::Services chat;
    };

    explicit Wnd_MsgHistory(QWidget *parent = nullptr);
    Wnd_MsgHistory(const Services &services, QWidget *parent = nullptr);
    ~Wnd_MsgHistory() override;

    // The page of the contact (by id), of the chat (by object); -1 when none is open.
    int findUserIndex(ZK_User *user) const;
    int findChatIndex(ZK_Chat *chat) const;
    // Create a pane, wire it and append its page; the new page is not made current.
    int addUser(ZK_User *user);
    int addChat(ZK_Chat *chat);

    // The chat's page goes; when it was current, the placeholder is shown first.
    void removeGroupChat(ZK_Chat *chat);
    // The main window became active: the current pane sends its pending read marks.
    void activeChatSection();
    void onPressEscape();

    QTabWidget *tabs() const { return m_tabs; }
    QWidget *placeholder() const;
    UserMessageWidget *dialogPane(int index) const;
    ChatWidget *chatPane(int index) const;
    FakeUnreadMonitor &fakeUnreadMonitor() { return m_fakeUnread; }
    // The subscription steps sent and not yet confirmed by the server.
    SubscriptionWatch &subscriptionWatch() { return m_subscriptions; }
    // A subscription request went to the contact: its dialog says so if the server does not confirm it.
    void expectSubscriptionRequest(int userId);
    bool isBlinking() const { return m_blinkTimer.isActive(); }
    // Keys handed over to the user, unwrapped off the GUI thread; made on first use.
    HandedOverKeys *handedOverKeys();
    // What tells a screen reader of messages in conversations not shown.
    ArrivalSpeech *arrivalSpeech() const { return m_arrivals; }
    // A muted conversation, or any under "Не беспокоить", is not announced.
    // The panes made after this offer their mute (menu, information page).
    void setQuietRules(QuietRules *rules)
    {
        m_quiet = rules;
        m_services.chat.quiet = rules;
        m_services.dialog.quiet = rules;
    }

    static bool isHistoryCmd(const QString &command);

    // The plain texts the open conversations have loaded (in scope).
    QVector<IndexedMessage> loadedTexts(const SearchScope &scope) const;
    // What the find bars of the conversations ask (Ctrl+F).
    void setMessageSearch(MessageSearch *search);
    // Ctrl+F with the keyboard in the open conversation (focus inside its
    // pane): its find bar opens; false (nothing done) otherwise.
    bool openFindBar(QWidget *focus);
    // A page for the history walk of message search: marked as the walk's,
    // so that no pane takes it, and asked for with sgGetWalkPage.
    void askWalkPage(bool chat, int conversationId, int beforeId, int count);

public Q_SLOTS:
    void openChat(ZKBaseChat *chat, bool reset = false);
    // Opens the conversation (keeping what it has loaded) at that message:
    // the pane pages back until it holds it, then shows and marks it.
    void openChatAt(ZKBaseChat *chat, int messageId);
    // The chat's conversation with its information page, whose way back
    // gives the keyboard to returnTo (else to the control that has it now).
    void openChatInfo(ZK_Chat *chat, QWidget *returnTo = nullptr);
    // Asks where the text written by author goes (a ForwardDialog, a child
    // of this host), then forwards it there, marked as forwarded.
    void openForward(const QString &author, const QString &text);
    // The same for a file: copy is its decrypted copy, name its name.
    void openForwardFile(const QString &author, const QString &name, QSharedPointer<QTemporaryFile> copy);
    // Opens (or switches to) the dialog with the contact and shows its
    // security code page, whose way back gives the keyboard to returnTo
    // (else to the pane's security code button).
    void openSecurityCode(ZK_User *user, QWidget *returnTo = nullptr);
    void activateTab(int index);
    void contactDelete(ZK_User *user);
    void clearAllHistoty();
    // The server link started a new connection: no page asked for on the old one comes.
    void forgetPendingHistory();
    // The server link failed: every pane stops asking and sending, and what
    // it waited for is forgotten. linkRestored (the link signed in again
    // after a loss) lets the panes ask again and catch up.
    void linkLost();
    void linkRestored();
    bool isLinkLost() const { return m_linkLost; }
    // The server's new unread count of a conversation ("unread_updated";
    // type "user" or "chat"): it confirms read marks sent before it.
    void unreadUpdated(const QString &type, int id, int count);
    // Read marks sent by the panes, the host or the list, and not confirmed yet.
    ReadMarkLedger &readMarks() { return m_readMarks; }

    // Dialog events.
    void messageReceived(QJsonObject *event);
    void showSDMessage(QJsonObject *event);
    void dialogFileReceived(QJsonObject *event);
    void removeDialogMsgById(QJsonObject *event);
    void requestDialogGK(QJsonObject *event);
    void sendGKMsg(QJsonObject *event);
    void subscribeRequest(QJsonObject *event);
    void subscribeAccepted(QJsonObject *event);
    void subscribeCanceled(QJsonObject *event);
    void contactDeletedMsg(QJsonObject *event);
    void historyReceived(QJsonObject *event);
    void historyDeleted(QJsonObject *event);
    void markMessagesAsRead(QJsonObject *event);
    // "call_offline": the person the user called is not reachable; the
    // call's row in the dialog says so.
    void callUnreachable(QJsonObject *event);

    // Group-chat events.
    void chatMessageReceived(QJsonObject *event);
    void chatFileReceived(QJsonObject *event);
    void removeChatMsgById(QJsonObject *event);
    void requestChatGk(QJsonObject *event);
    void sendChatGKmsg(QJsonObject *event);
    void chatHistoryReceived(QJsonObject *event);
    void chatRemoved(QJsonObject *event);
    void chatHistoryCleared(QJsonObject *event);

    void blinkTimerSlot();

Q_SIGNALS:
    // Relays of the dialog panes.
    void sgGetHistory(int userID, QString oldestLoadedMessageID);
    void sgNewMessage(int userID, QString message, int keyVersion);
    void sgRemoveDialogMsg(int userID, int messageID);
    void sgNewSDMessage(int userID, QString message, int messageTTL, int keyVersion);
    void sgMarkReaded(int userID, QList<int> messagesID);
    void sgShowSDMessage(int userID, int messageID);
    void sgRequestCall(int userID);
    void sgSendDialogFile(int userID, QJsonObject obj, int keyVersion);
    void sgSubscribeAccept(int userID);
    void sgSubscribeCancel(int userID);
    void sgDeleteHistory(int userID);
    void sgMoveUserToGroup(int userID, int groupID);
    void sgUserSubscribeRequest(int userID);
    void sgContactDelete(int userID);
    void sgRequestDialogGK(int userID);
    void sgSendDialogGKToUser(int userID, QHash<int, CLDeclarations::GKData> groupKeys);

    // Relays of the group-chat panes.
    void sgGetChatHistory(int chatID, QString oldestLoadedMessageID);
    void sgNewChatMessage(int chatID, QString message, int keyVersion);
    void sgRemoveChatMsg(int chatID, int messageID);
    void sgDeleteChat(int chatID);
    void sgEditChatRequest(ZK_Chat *chat);
    void sgClearChat(int chatID);
    void sgSendChatFile(int chatID, QJsonObject obj, int keyVersion);
    void sgRequestChatGK(int chatID);
    void sgSendChatGKToUser(int chatID, int userID, QHash<int, CLDeclarations::GKData> groupKeys);
    void sgMarkReadedChat(int chatID, QList<int> messagesID);
    void sgInitChatCall(int chatID);

    // The history walk's requests (beforeId 0: the newest page).
    void sgGetWalkPage(bool chat, int conversationId, int beforeId, int count);
    // Every history page that came, whoever asked for it; forWalk: the walk did.
    void historyPageTaken(bool chat, int conversationId, const QJsonArray &items, bool forWalk);

    // A pane was asked to show a message its history does not have (removed).
    void sgMessageNotFound(bool chat, int conversationId, int messageId);

    // Every pane made, and the file dialogs the panes announce.
    void newWatchedWidget(QWidget *widget);
    // A chat was removed by the server.
    void redrawContactList();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Each conversation gets the text through its pane (made when not open);
    // what could not go is told with its reason.
    // path: a file's copy (forwarded as a file after its line), else the text goes.
    void forwardTo(const QList<ForwardDialog::Target> &targets, const QString &author, const QString &text,
                   const QString &path);
    void openForwardOf(const QString &author, const QString &text, const QString &path);

    using DialogAction = std::function<void(UserMessageWidget *pane, bool incoming, bool seen)>;
    using ChatAction = std::function<void(ChatWidget *pane, bool direction, bool seen)>;

    ContactList *store() const;
    ZK_Crypt *crypt() const;

    void openDialog(ZK_User *user, bool reset);
    // The conversation at index, once opened, has the keyboard.
    void paneTakesKeyboard(int index);
    // Makes the page at index current and, when that changes which
    // conversation shows, says with whom it is.
    void showPane(int index);
    // "Диалог с …", "Групповой чат …" or "Избранное" for the page at index.
    QString spokenTitle(int index) const;
    // showInfo: with its information page, whose way back gives the
    // keyboard to returnTo (the control that had it when asked).
    void openGroupChat(ZK_Chat *chat, bool reset, bool showInfo, QWidget *returnTo = nullptr);
    void relayDialogPane(UserMessageWidget *pane);
    void relayChatPane(ChatWidget *pane);
    // Takes the page out of the tab widget, cuts its relays and deletes it later.
    void removePage(QWidget *page);
    void showPlaceholder();
    // The page is current, the application has an active window and the host is visible.
    bool isOnView(int index) const;

    void sendToFrom(QJsonObject *event, int from, int to, const DialogAction &action);
    // messageId: the event's message (0: none); monitored: a fake-unread event.
    // True when the message counted as unread.
    bool sendMsgToUser(ZK_User *user, bool incoming, bool history, const DialogAction &action, int messageId,
                       bool monitored);
    void sendChatToFrom(QJsonObject *event, int party, const ChatAction &action);
    bool sendMsgToChat(ZK_Chat *chat, bool direction, bool history, const ChatAction &action, int messageId);
    // A message of others arrived in the conversation at index (-1: not
    // open) and counted as unread: a screen reader hears of it unless its
    // page is the one shown, which says it itself.
    void tellArrival(const QJsonObject &event, ZKBaseChat *record, int index, bool chat, bool mention);
    // A group chat's text that mentions the signed-in user ("@login").
    bool mentionsMe(const QJsonObject &event, ZKBaseChat *record) const;
    void checkUserInChat(ZK_Chat *chat, const QJsonObject &event);
    // Each message of others counts once; shown: the open page shows it already.
    // True when the count rose.
    bool countUnread(ZKBaseChat *record, int messageId, bool shown);

    // Rebuilds the page of the record after its keys changed; a current page stays current.
    void rebuildPage(QWidget *pane, ZKBaseChat *record);
    // The same for the open page of the record, if any.
    void rebuildPageOf(ZKBaseChat *record);
    // The seek openChatAt asked for goes to the pane of its conversation, once open.
    void seekInOpenPane();
    // The pages the pane still waits for will be dropped when they come.
    void abandonPendingPages(QWidget *pane);
    // A call's row of the other side came: the server hears it is read (it never counts here).
    void reportUncountedRowRead(const QJsonObject &event);
    // The server's own event of a subscription step: the wait for it ends.
    void confirmSubscriptionStep(const QJsonObject &event);
    void onSubscriptionUnconfirmed(int peerId, SubscriptionWatch::Step step);

    Services m_services;
    QTimer m_blinkTimer;
    FakeUnreadMonitor m_fakeUnread;
    SubscriptionWatch m_subscriptions;
    ReadMarkLedger m_readMarks;
    PendingHistoryPages m_dialogPages; // by peer id
    PendingHistoryPages m_chatPages; // by chat id
    QTabWidget *m_tabs = nullptr;
    // Copies of forwarded files (made when first needed).
    std::unique_ptr<QTemporaryDir> m_forwardFiles;
    int m_forwardCount = 0;
    QPaintedWidgetClick *m_placeholder = nullptr;
    HandedOverKeys *m_handedOverKeys = nullptr;
    ArrivalSpeech *m_arrivals = nullptr;
    QPointer<QuietRules> m_quiet;
    bool m_blink = false;
    bool m_linkLost = false;
    // The message openChatAt waits to show, and in which conversation.
    QPointer<ZKBaseChat> m_seekIn;
    int m_seekMessage = 0;
    QPointer<MessageSearch> m_search;
};
