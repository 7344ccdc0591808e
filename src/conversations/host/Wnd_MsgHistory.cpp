/*
 * Hosts the open conversations as tabs: one pane per dialog or group chat, beside a placeholder
 * page shown when none is chosen. Opening goes through openChat and its siblings, which get the
 * conversation's key first if none is held, then find or add the pane and show it. The relay
 * methods pass the panes' signals on as the host's own, and on the way record asked history pages,
 * read marks and subscription steps. These records outlive a single pane, so removal, link loss
 * and logout each have to settle them.
 */
#include "Wnd_MsgHistory.h"

#include "Announcer.h"
#include "ArrivalSpeech.h"
#include "ContactList.h"
#include "ConversationTabs.h"
#include "KitStyle.h"
#include "QPaintedWidgetClick.h"
#include "SharedDefaults.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The tab widget's own page stack. A pane made there from the start stays
// where it is when its tab is added; made on the tab widget, addTab would
// move it into the stack and carry the font, palette and style sheet down its
// whole tree a second time.
QWidget *pageStack(QTabWidget *tabs)
{
    // Found by the object name Qt gives the stack. Searching direct children only keeps a tab
    // widget nested inside some pane from being matched.
    auto *stack = tabs->findChild<QStackedWidget *>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                                    Qt::FindDirectChildrenOnly);
    // If the name is not found, the pane is made on the tab widget; addTab still works then, at
    // the cost described above.
    return stack ? static_cast<QWidget *>(stack) : tabs;
}

} // namespace

Wnd_MsgHistory::Wnd_MsgHistory(QWidget *parent)
    : Wnd_MsgHistory(Services(), parent)
{
}

Wnd_MsgHistory::Wnd_MsgHistory(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new ConversationTabs(this);
    m_tabs->setTabsClosable(true);
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget::pane {border: 0px;}"));
    layout->addWidget(m_tabs);
    // The placeholder is an ordinary tab, so loops over the tabs meet it too. dialogPane and
    // chatPane return null for it, and that is how those loops pass over it.
    m_placeholder = new QPaintedWidgetClick(this);
    m_tabs->addTab(m_placeholder, QStringLiteral("default"));
    setLayout(layout);
    connect(&m_blinkTimer, &QTimer::timeout, this, &Wnd_MsgHistory::blinkTimerSlot);
    m_arrivals = new ArrivalSpeech(this);
    connect(&m_subscriptions, &SubscriptionWatch::unconfirmed, this,
            &Wnd_MsgHistory::onSubscriptionUnconfirmed);
    // Every read mark that leaves is kept until the server confirms it.
    connect(this, &Wnd_MsgHistory::sgMarkReaded, this, [this](int userId, const QList<int> &ids) {
        m_readMarks.sent(ReadMarkLedger::Kind::Dialog, userId, ids);
    });
    connect(this, &Wnd_MsgHistory::sgMarkReadedChat, this, [this](int chatId, const QList<int> &ids) {
        m_readMarks.sent(ReadMarkLedger::Kind::Chat, chatId, ids);
    });
    // The first pane opened would otherwise draw its buttons' pictures.
    KitStyle::drawPicturesAhead({SharedDefaults::styleSheetPath(QStringLiteral("message_header.qss")),
                                 SharedDefaults::styleSheetPath(QStringLiteral("message_footer.qss"))});
}

Wnd_MsgHistory::~Wnd_MsgHistory() = default;

// A store given in the services wins, else the process-wide one. Code here should go through this
// method and not getInstance, or a host with its own store would mix the two.
ContactList *Wnd_MsgHistory::store() const
{
    return m_services.contacts ? m_services.contacts : ContactList::getInstance();
}

ZK_Crypt *Wnd_MsgHistory::crypt() const
{
    return m_services.crypt ? m_services.crypt : ZK_Crypt::getInstance();
}

QWidget *Wnd_MsgHistory::placeholder() const
{
    return m_placeholder;
}

// Null for an index outside the tabs, such as the -1 of findUserIndex, and for a tab of another
// kind. Callers rely on this and pass a search result straight in.
UserMessageWidget *Wnd_MsgHistory::dialogPane(int index) const
{
    return qobject_cast<UserMessageWidget *>(m_tabs->widget(index));
}

ChatWidget *Wnd_MsgHistory::chatPane(int index) const
{
    return qobject_cast<ChatWidget *>(m_tabs->widget(index));
}

// A QWidget subclass does not draw a style sheet's background and border unless its paintEvent
// asks the style to, as here.
void Wnd_MsgHistory::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Matches by contact id, so another record object with the same id finds the same tab.
// findChatIndex differs: it compares the record pointers.
int Wnd_MsgHistory::findUserIndex(ZK_User *user) const
{
    if (!user)
        return -1;
    for (int index = 0; index < m_tabs->count(); ++index) {
        const UserMessageWidget *pane = dialogPane(index);
        if (pane && pane->peerId() == user->id())
            return index;
    }
    return -1;
}

int Wnd_MsgHistory::findChatIndex(ZK_Chat *chat) const
{
    if (!chat)
        return -1;
    for (int index = 0; index < m_tabs->count(); ++index) {
        const ChatWidget *pane = chatPane(index);
        if (pane && pane->chat() == chat)
            return index;
    }
    return -1;
}

// With a key held, the pane opens within this call; otherwise it opens from the key's callback,
// after this method has returned. So a caller can't count on the pane being there. A null chat
// matches neither cast and does nothing.
void Wnd_MsgHistory::openChat(ZKBaseChat *chat, bool reset)
{
    // The callback may come after the host or the record is gone, so both are captured as guarded
    // pointers.
    QPointer<Wnd_MsgHistory> host(this);
    if (auto *user = qobject_cast<ZK_User *>(chat)) {
        if (!user->groupKeys().isEmpty()) {
            openDialog(user, reset);
            paneTakesKeyboard(findUserIndex(user));
            return;
        }
        QPointer<ZK_User> record(user);
        // The key's answer spends its turn on opening the key; the pane is
        // built in a turn of its own.
        crypt()->getGroupKey(
            user,
            [host, record, reset] {
                if (!host)
                    return;
                QMetaObject::invokeMethod(
                    host,
                    [host, record, reset] {
                        // The host needs no check here: it is the receiver of the queued call, and
                        // Qt drops such a call when its receiver is destroyed. The record has no
                        // such cover.
                        if (!record)
                            return;
                        host->openDialog(record, reset);
                        host->paneTakesKeyboard(host->findUserIndex(record));
                    },
                    Qt::QueuedConnection);
            },
            this);
    } else if (auto *groupChat = qobject_cast<ZK_Chat *>(chat)) {
        // Same two paths as for a dialog, with the chat's own key request; showInfo is false, so a
        // pane left on its information page goes back to the messages.
        if (!groupChat->groupKeys().isEmpty()) {
            openGroupChat(groupChat, reset, false);
            paneTakesKeyboard(findChatIndex(groupChat));
            return;
        }
        QPointer<ZK_Chat> record(groupChat);
        crypt()->getChatKey(
            groupChat,
            [host, record, reset] {
                if (!host)
                    return;
                QMetaObject::invokeMethod(
                    host,
                    [host, record, reset] {
                        if (!record)
                            return;
                        host->openGroupChat(record, reset, false);
                        host->paneTakesKeyboard(host->findChatIndex(record));
                    },
                    Qt::QueuedConnection);
            },
            this);
    }
}

// An index of -1 does nothing, so the result of a search can be passed unchecked.
void Wnd_MsgHistory::paneTakesKeyboard(int index)
{
    // A pane coming on show takes the keyboard itself; one on show already
    // (its row activated again, the keyboard back on the row from a side
    // page) is given it here, or the keyboard would stay on the row.
    if (UserMessageWidget *pane = dialogPane(index)) {
        if (pane->isVisible())
            pane->takeKeyboard();
    } else if (ChatWidget *pane = chatPane(index)) {
        if (pane->isVisible())
            pane->takeKeyboard();
    }
}

// The target is stored before openChat because openDialog and openGroupChat look for it as their
// last step. If the key has to be fetched first, it waits in the fields until then; a second call
// before that replaces it.
void Wnd_MsgHistory::openChatAt(ZKBaseChat *chat, int messageId)
{
    if (!chat)
        return;
    m_seekIn = chat;
    m_seekMessage = messageId;
    openChat(chat, false);
    // Reaches a pane that already has a tab while openChat is still waiting for a key. If the
    // target was used during openChat, the message id is 0 by now and this returns at once.
    seekInOpenPane();
}

// Looks for the pane of the stored record, not the current tab, and leaves the target in place
// while that pane does not exist. Opening some other conversation meanwhile therefore doesn't use
// it up.
void Wnd_MsgHistory::seekInOpenPane()
{
    if (!m_seekIn || m_seekMessage <= 0)
        return;
    if (auto *user = qobject_cast<ZK_User *>(m_seekIn.data())) {
        if (UserMessageWidget *pane = dialogPane(findUserIndex(user))) {
            // The id is cleared before the pane gets it: with 42 stored, openAtMessage receives 42
            // while the field already holds 0, so a nested call can't seek twice.
            pane->openAtMessage(std::exchange(m_seekMessage, 0));
            m_seekIn = nullptr;
        }
    } else if (auto *chat = qobject_cast<ZK_Chat *>(m_seekIn.data())) {
        if (ChatWidget *pane = chatPane(findChatIndex(chat))) {
            pane->openAtMessage(std::exchange(m_seekMessage, 0));
            m_seekIn = nullptr;
        }
    }
}

void Wnd_MsgHistory::openChatInfo(ZK_Chat *chat, QWidget *returnTo)
{
    if (!chat)
        return;
    // The page's way back returns the keyboard to the control the page was
    // asked from, else to where it is now.
    QPointer<QWidget> opener(returnTo ? returnTo : QApplication::focusWidget());
    if (!chat->groupKeys().isEmpty()) {
        openGroupChat(chat, false, true, opener);
        return;
    }
    QPointer<Wnd_MsgHistory> host(this);
    QPointer<ZK_Chat> record(chat);
    crypt()->getChatKey(
        chat,
        [host, record, opener] {
            // The opener is a guarded pointer as well: if that control was destroyed during the
            // wait, null is passed on instead of a dangling address.
            if (host && record)
                host->openGroupChat(record, false, true, opener);
        },
        this);
}

void Wnd_MsgHistory::openSecurityCode(ZK_User *user, QWidget *returnTo)
{
    if (!user)
        return;
    QPointer<Wnd_MsgHistory> host(this);
    QPointer<ZK_User> record(user);
    QPointer<QWidget> opener(returnTo);
    // One lambda serves both paths below. Its checks matter for the delayed one, where the host or
    // the contact may have gone while the key was fetched.
    const auto open = [host, record, opener] {
        if (!host || !record)
            return;
        host->openDialog(record, false);
        if (UserMessageWidget *pane = host->dialogPane(host->findUserIndex(record)))
            pane->showSecurityCode(opener);
    };
    if (!user->groupKeys().isEmpty()) {
        open();
        return;
    }
    crypt()->getGroupKey(user, open, this);
}

// reset empties and reloads a pane that is already open; for a contact without a tab it makes no
// difference, since the pane is new anyway.
void Wnd_MsgHistory::openDialog(ZK_User *user, bool reset)
{
    int index = findUserIndex(user);
    if (index >= 0 && reset) {
        UserMessageWidget *pane = dialogPane(index);
        // Pages asked for the old view are given up before loadHistory, so a request it makes is
        // recorded afterwards and isn't dropped along with them.
        abandonPendingPages(pane);
        pane->clearHistory();
        pane->resetView();
        pane->loadHistory();
    }
    if (index < 0)
        index = addUser(user);
    showPane(index);
    seekInOpenPane();
}

// The chat counterpart of openDialog, plus the choice of page. returnTo matters only with
// showInfo; without it the information page is closed, even if the user had left it open.
void Wnd_MsgHistory::openGroupChat(ZK_Chat *chat, bool reset, bool showInfo, QWidget *returnTo)
{
    int index = findChatIndex(chat);
    if (index >= 0 && reset) {
        ChatWidget *pane = chatPane(index);
        abandonPendingPages(pane);
        pane->clearHistory();
        pane->resetView();
        pane->loadHistory();
    }
    if (index < 0)
        index = addChat(chat);
    // The page wanted is set before the pane shows: the pane gives the
    // keyboard to the page it shows, and the information page keeps the
    // control the user came from (a panel's row) to give it back to.
    if (ChatWidget *pane = chatPane(index)) {
        if (showInfo)
            pane->openChatInfo(returnTo);
        else
            pane->closeChatInfo();
    }
    showPane(index);
    seekInOpenPane();
}

void Wnd_MsgHistory::showPane(int index)
{
    // Noted before the switch, because the title is spoken only when the shown tab changes.
    // Opening the conversation already on show stays silent.
    const QWidget *before = m_tabs->currentWidget();
    m_tabs->setCurrentIndex(index);
    // Runs even if the index didn't change, so opening the current conversation again still marks
    // its messages read.
    activateTab(index);
    // A sighted user sees with whom at once, in the pane's header; a screen
    // reader user, whose keyboard lands in the editor, hears it. The section
    // may put the host on show only after this (when the keys were known, the
    // pane opens at once): the window is what has to be on show.
    if (m_tabs->currentWidget() != before && window()->isVisible())
        Announcer::announce(this, spokenTitle(index));
}

// Empty for the placeholder and for a pane that has lost its record.
QString Wnd_MsgHistory::spokenTitle(int index) const
{
    if (UserMessageWidget *pane = dialogPane(index)) {
        if (pane->isFavorites())
            return tr("Избранное");
        const ZK_User *user = pane->getUser();
        return user ? tr("Диалог с %1").arg(user->name()) : QString();
    }
    if (ChatWidget *pane = chatPane(index)) {
        const ZK_Chat *chat = pane->chat();
        return chat ? tr("Групповой чат %1").arg(chat->name()) : QString();
    }
    return QString();
}

// A tab can be current while the host itself is hidden. Nothing is marked read in that case, since
// the user hasn't seen it; activeChatSection does it later for the current tab.
void Wnd_MsgHistory::activateTab(int index)
{
    if (UserMessageWidget *pane = dialogPane(index)) {
        pane->drawChatStatus();
        if (pane->isVisible()) {
            pane->markUnread();
            ZK_User *user = pane->getUser();
            if (user && user->unreadCount() != 0)
                store()->countSumUnread();
        }
    } else if (ChatWidget *pane = chatPane(index)) {
        if (pane->isVisible()) {
            pane->markUnread();
            ZK_Chat *chat = pane->chat();
            if (chat && chat->unreadCount() != 0)
                store()->countSumUnread();
        }
    }
}

// Unlike activateTab, this marks the current pane without asking whether it is visible, so the
// caller must be sure the section is coming on show.
void Wnd_MsgHistory::activeChatSection()
{
    const int index = m_tabs->currentIndex();
    ZKBaseChat *record = nullptr;
    if (UserMessageWidget *pane = dialogPane(index)) {
        pane->markUnread();
        record = pane->getUser();
    } else if (ChatWidget *pane = chatPane(index)) {
        pane->markUnread();
        record = pane->chat();
    }
    if (record && record->unreadCount() != 0)
        store()->countSumUnread();
}

// Adds the tab but doesn't select it; showPane does that. The relays are connected before then, so
// a history request the pane makes on coming on show is passed on. Signals sent from the pane's
// constructor would reach nobody.
int Wnd_MsgHistory::addUser(ZK_User *user)
{
    auto *pane = new UserMessageWidget(user, m_services.dialog, pageStack(m_tabs));
    connect(pane, &UserMessageWidget::newWatchedWidget, this, &Wnd_MsgHistory::newWatchedWidget);
    emit newWatchedWidget(pane);
    const int index = m_tabs->addTab(pane, user->name());
    // Has to come before the linkLost call below, so that anything the pane emits in response
    // finds its relay.
    relayDialogPane(pane);
    // Opened while the link is gone: it asks once the link is back.
    if (m_linkLost)
        pane->linkLost();
    // The status line follows the contact's presence from now on.
    connect(user, &ZK_User::sgStatusChanged, pane, &UserMessageWidget::drawChatStatus);
    return index;
}

// Same steps and order as addUser, without a presence connection, as a group chat has no single
// contact to follow.
int Wnd_MsgHistory::addChat(ZK_Chat *chat)
{
    auto *pane = new ChatWidget(chat, m_services.chat, pageStack(m_tabs));
    connect(pane, &ChatWidget::newWatchedWidget, this, &Wnd_MsgHistory::newWatchedWidget);
    emit newWatchedWidget(pane);
    const int index = m_tabs->addTab(pane, chat->name());
    relayChatPane(pane);
    if (m_linkLost)
        pane->linkLost();
    return index;
}

void Wnd_MsgHistory::relayDialogPane(UserMessageWidget *pane)
{
    connect(pane, &UserMessageWidget::getHistory, this, [this](int userId, const QString &oldestId) {
        // Recorded before the request goes out, so the answer can't arrive ahead of its entry.
        m_dialogPages.asked(userId);
        emit sgGetHistory(userId, oldestId);
    });
    connect(pane, &UserMessageWidget::newMessage, this, &Wnd_MsgHistory::sgNewMessage);
    connect(pane, &UserMessageWidget::sgRemoveMsg, this, &Wnd_MsgHistory::sgRemoveDialogMsg);
    connect(pane, &UserMessageWidget::sgNewSDMessage, this, &Wnd_MsgHistory::sgNewSDMessage);
    // Passing through the host's signal also puts the ids into m_readMarks, by way of the
    // constructor's connection.
    connect(pane, &UserMessageWidget::sgMarkReaded, this, &Wnd_MsgHistory::sgMarkReaded);
    connect(pane, &UserMessageWidget::sgShowSDMessage, this, &Wnd_MsgHistory::sgShowSDMessage);
    connect(pane, &UserMessageWidget::sgRequestCall, this, &Wnd_MsgHistory::sgRequestCall);
    connect(pane, &UserMessageWidget::newSendFile, this, &Wnd_MsgHistory::sgSendDialogFile);
    connect(pane, &UserMessageWidget::sgSubscribeAccept, this, &Wnd_MsgHistory::sgSubscribeAccept);
    connect(pane, &UserMessageWidget::sgSubscribeCancel, this, &Wnd_MsgHistory::sgSubscribeCancel);
    // The answer signals are connected twice below. Slots run in the order of connection, so the
    // answer is relayed first and the wait for its confirmation starts after it.
    const auto expectAnswer
        = [this](int userId) { m_subscriptions.expect(userId, SubscriptionWatch::Step::Answer); };
    connect(pane, &UserMessageWidget::sgSubscribeAccept, this, expectAnswer);
    connect(pane, &UserMessageWidget::sgSubscribeCancel, this, expectAnswer);
    connect(pane, &UserMessageWidget::sgDeleteHistory, this, &Wnd_MsgHistory::sgDeleteHistory);
    connect(pane, &UserMessageWidget::sgMoveUserToGroup, this, &Wnd_MsgHistory::sgMoveUserToGroup);
    connect(pane, &UserMessageWidget::sgUserSubscribeRequest, this, &Wnd_MsgHistory::sgUserSubscribeRequest);
    connect(pane, &UserMessageWidget::sgContactDelete, this, &Wnd_MsgHistory::sgContactDelete);
    connect(pane, &UserMessageWidget::sgRequestGK, this, &Wnd_MsgHistory::sgRequestDialogGK);
    connect(pane, &UserMessageWidget::sgSendGKToUser, this, &Wnd_MsgHistory::sgSendDialogGKToUser);
    connect(pane, &UserMessageWidget::forwardAsked, this, &Wnd_MsgHistory::openForward);
    connect(pane, &UserMessageWidget::forwardFileAsked, this, &Wnd_MsgHistory::openForwardFile);
    connect(pane, &UserMessageWidget::messageNotFound, this,
            [this](int userId, int messageId) { emit sgMessageNotFound(false, userId, messageId); });
    // After the relay: read marks of counted system events take their count back.
    connect(pane, &UserMessageWidget::sgMarkReaded, this, [this](int userId, const QList<int> &ids) {
        m_fakeUnread.dropFakeUnread(*store(), userId, ids);
    });
}

// Mirrors relayDialogPane with the chat signals and the separate m_chatPages record. Chat and
// contact ids must not be mixed, which is why the two kinds of pages are counted apart.
void Wnd_MsgHistory::relayChatPane(ChatWidget *pane)
{
    connect(pane, &ChatWidget::getHistory, this, [this](int chatId, const QString &oldestId) {
        m_chatPages.asked(chatId);
        emit sgGetChatHistory(chatId, oldestId);
    });
    connect(pane, &ChatWidget::newMessage, this, &Wnd_MsgHistory::sgNewChatMessage);
    // Leaves through the same signal as a dialog's message, not through sgNewChatMessage.
    connect(pane, &ChatWidget::newFavoritesMessage, this, &Wnd_MsgHistory::sgNewMessage);
    connect(pane, &ChatWidget::sgRemoveMsg, this, &Wnd_MsgHistory::sgRemoveChatMsg);
    connect(pane, &ChatWidget::sgRemoveChat, this, &Wnd_MsgHistory::sgDeleteChat);
    connect(pane, &ChatWidget::sgEditChatRequest, this, &Wnd_MsgHistory::sgEditChatRequest);
    connect(pane, &ChatWidget::sgClearChat, this, &Wnd_MsgHistory::sgClearChat);
    connect(pane, &ChatWidget::sgNewSendFile, this, &Wnd_MsgHistory::sgSendChatFile);
    connect(pane, &ChatWidget::sgRequestGK, this, &Wnd_MsgHistory::sgRequestChatGK);
    // The pane knows just an id; if the store has no such contact, openSecurityCode returns on the
    // null record.
    connect(pane, &ChatWidget::securityCodeAsked, this,
            [this](int userId) { openSecurityCode(store()->findUserById(userId)); });
    connect(pane, &ChatWidget::sgSendGKToUser, this, &Wnd_MsgHistory::sgSendChatGKToUser);
    connect(pane, &ChatWidget::sgMarkReaded, this, &Wnd_MsgHistory::sgMarkReadedChat);
    connect(pane, &ChatWidget::sgInitChatCall, this, &Wnd_MsgHistory::sgInitChatCall);
    connect(pane, &ChatWidget::forwardAsked, this, &Wnd_MsgHistory::openForward);
    connect(pane, &ChatWidget::forwardFileAsked, this, &Wnd_MsgHistory::openForwardFile);
    connect(pane, &ChatWidget::messageNotFound, this,
            [this](int chatId, int messageId) { emit sgMessageNotFound(true, chatId, messageId); });
}

void Wnd_MsgHistory::showPlaceholder()
{
    // A mere switch of tabs: the open panes keep their place and their history.
    m_tabs->setCurrentWidget(m_placeholder);
}

void Wnd_MsgHistory::onPressEscape()
{
    showPlaceholder();
}

// Ignores a widget that has no tab, and the placeholder, so clearAllHistoty can hand over every
// tab without sorting them first.
void Wnd_MsgHistory::removePage(QWidget *page)
{
    const int index = m_tabs->indexOf(page);
    if (index < 0 || page == m_placeholder)
        return;
    abandonPendingPages(page);
    // removeTab takes the page out of the tabs but doesn't delete it, so the page is hidden and
    // deleted below.
    m_tabs->removeTab(index);
    // No relay, upload or timer of the page reaches anyone any more.
    page->disconnect(this);
    page->hide();
    // Deferred because the removal may have been set off by a signal of this very page, whose code
    // is then still running.
    page->deleteLater();
}

void Wnd_MsgHistory::abandonPendingPages(QWidget *pane)
{
    if (auto *dialog = qobject_cast<UserMessageWidget *>(pane))
        m_dialogPages.paneGone(dialog->peerId());
    else if (auto *chat = qobject_cast<ChatWidget *>(pane))
        m_chatPages.paneGone(chat->chatId());
}

// The page is entered in the same record as the panes' own requests, but as one asked for a walk,
// and again before the signal goes out.
void Wnd_MsgHistory::askWalkPage(bool chat, int conversationId, int beforeId, int count)
{
    (chat ? m_chatPages : m_dialogPages).askedForWalk(conversationId);
    emit sgGetWalkPage(chat, conversationId, beforeId, count);
}

void Wnd_MsgHistory::forgetPendingHistory()
{
    m_dialogPages.clear();
    m_chatPages.clear();
}

void Wnd_MsgHistory::linkLost()
{
    // Besides telling the open panes, the flag lets addUser and addChat tell panes made while the
    // link is down. The read marks are left alone, as linkRestored sends them again.
    m_linkLost = true;
    forgetPendingHistory();
    for (int index = 0; index < m_tabs->count(); ++index) {
        if (UserMessageWidget *pane = dialogPane(index))
            pane->linkLost();
        else if (ChatWidget *pane = chatPane(index))
            pane->linkLost();
    }
}

// The type picks the ledger's kind, because a contact and a chat may share an id. Other types are
// ignored.
void Wnd_MsgHistory::unreadUpdated(const QString &type, int id, int count)
{
    if (type == QLatin1String("user"))
        m_readMarks.confirmed(ReadMarkLedger::Kind::Dialog, id, count);
    else if (type == QLatin1String("chat"))
        m_readMarks.confirmed(ReadMarkLedger::Kind::Chat, id, count);
}

void Wnd_MsgHistory::linkRestored()
{
    // Without a loss before it there is nothing to send again, so the first connection passes
    // through without effect.
    if (!m_linkLost)
        return;
    m_linkLost = false;
    // Read marks the lost link may have taken away go again (each is kept
    // again until confirmed on the new link).
    for (const ReadMarkLedger::Batch &batch : m_readMarks.takeUnconfirmed()) {
        // Emitted by the host and not by a pane, so the dropFakeUnread slot, which hangs on the
        // pane's signal, doesn't run a second time for these ids.
        if (batch.kind == ReadMarkLedger::Kind::Dialog)
            emit sgMarkReaded(batch.conversationId, batch.ids);
        else
            emit sgMarkReadedChat(batch.conversationId, batch.ids);
    }
    for (int index = 0; index < m_tabs->count(); ++index) {
        if (UserMessageWidget *pane = dialogPane(index))
            pane->linkRestored();
        else if (ChatWidget *pane = chatPane(index))
            pane->linkRestored();
    }
}

void Wnd_MsgHistory::removeGroupChat(ZK_Chat *chat)
{
    const int index = findChatIndex(chat);
    if (index < 0)
        return;
    // The placeholder comes first because removing the current tab makes QTabWidget select a
    // neighbour, which would put another conversation on show unasked. Switching moves no tabs, so
    // the index still holds below.
    if (index == m_tabs->currentIndex())
        showPlaceholder();
    removePage(m_tabs->widget(index));
}

void Wnd_MsgHistory::contactDelete(ZK_User *user)
{
    const int index = findUserIndex(user);
    if (index < 0)
        return;
    if (index == m_tabs->currentIndex())
        showPlaceholder();
    removePage(m_tabs->widget(index));
}

// Starts the wait for a request; the waits for answers start in relayDialogPane.
void Wnd_MsgHistory::expectSubscriptionRequest(int userId)
{
    m_subscriptions.expect(userId, SubscriptionWatch::Step::Request);
}

void Wnd_MsgHistory::onSubscriptionUnconfirmed(int peerId, SubscriptionWatch::Step step)
{
    ZK_User *user = store()->findUserById(peerId);
    // A contact no longer in the store gives -1 and thus no pane. Without an open dialog the
    // report ends here.
    if (UserMessageWidget *pane = dialogPane(user ? findUserIndex(user) : -1))
        pane->subscriptionUnconfirmed(step == SubscriptionWatch::Step::Request);
}

void Wnd_MsgHistory::clearAllHistoty()
{
    // The waits and unconfirmed marks are dropped first, so none of them is reported or sent again
    // after the logout.
    m_subscriptions.clear();
    m_readMarks.clear();
    showPlaceholder();
    // Runs backwards because a removal shifts the later tabs down. With the placeholder at 0 and
    // panes at 1 and 2, it removes 2, then 1, and removePage refuses 0; counting up would skip a
    // pane after each removal.
    for (int index = m_tabs->count() - 1; index >= 0; --index)
        removePage(m_tabs->widget(index));
    if (m_tabs->indexOf(m_placeholder) < 0)
        m_tabs->insertTab(0, m_placeholder, QStringLiteral("default"));
    showPlaceholder();
}

#include "moc_Wnd_MsgHistory.cpp"
