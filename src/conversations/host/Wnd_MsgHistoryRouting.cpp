#include "Wnd_MsgHistory.h"

#include "ArrivalSpeech.h"
#include "ContactList.h"
#include "Json.h"
#include "Mentions.h"
#include "NoticeText.h"
#include "QuietRules.h"
#include "Settings.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QApplication>
#include <QJsonArray>
#include <QSet>
#include <QTabWidget>
#include <QVariant>

namespace Json = QuorvelCommon::Json;

namespace {

// An id of the event (a user, chat or message); 0 when it names none.
int idOf(const QJsonObject *event, const char *key)
{
    return Json::toIdOrZero(event->value(QLatin1String(key)));
}

QDateTime timeOf(const QJsonObject *event)
{
    return QDateTime::fromSecsSinceEpoch(Json::toInt(event->value(QLatin1String("receivedtime"))));
}

} // namespace

bool Wnd_MsgHistory::isHistoryCmd(const QString &command)
{
    // The commands that can count as unread ("subscribe_request" is listed twice).
    static const QList<QString> historyCommands {QStringLiteral("newmsg"),
                                                 QStringLiteral("chat_file_sent"),
                                                 QStringLiteral("chat_msg"),
                                                 QStringLiteral("contact_delete"),
                                                 QStringLiteral("dialog_file_sent"),
                                                 QStringLiteral("dialog_gk_request"),
                                                 QStringLiteral("file_sent"),
                                                 QStringLiteral("gk_request"),
                                                 QStringLiteral("gk_sent"),
                                                 QStringLiteral("missing_call"),
                                                 QStringLiteral("newmsg_sd"),
                                                 QStringLiteral("subscribe_request"),
                                                 QStringLiteral("subscribe_accepted"),
                                                 QStringLiteral("subscribe_request"),
                                                 QStringLiteral("chat_gk_request"),
                                                 QStringLiteral("chat_gk_sent")};
    static const QSet<QString> lookup(historyCommands.begin(), historyCommands.end());
    const bool result = lookup.contains(command);
    qCInfo(lcConversationHost) << Q_FUNC_INFO << command << (result ? "true" : "false");
    return result;
}

bool Wnd_MsgHistory::isOnView(int index) const
{
    return index != -1 && index == m_tabs->currentIndex() && QApplication::activeWindow() && isVisible();
}

bool Wnd_MsgHistory::countUnread(ZKBaseChat *record, int messageId, bool shown)
{
    // Only a message the server names by its id is one: without a whole
    // positive id it makes no row, and it may not count either.
    if (messageId == 0) {
        qCWarning(lcConversationHost)
            << "an event of conversation" << record->id() << "without a message id does not count as unread";
        return false;
    }
    // A message the open page shows already (its page brought it first, or
    // it was pushed twice) is no new unread one; nor is one counted before.
    if (shown || !record->addUnreadMessage(messageId))
        return false;
    store()->countSumUnread();
    if (!m_blinkTimer.isActive())
        m_blinkTimer.start(kBlinkInterval);
    return true;
}

void Wnd_MsgHistory::sendToFrom(QJsonObject *event, int from, int to, const DialogAction &action)
{
    const QString command = Json::toString(event->value(QLatin1String("command")));
    const bool history = isHistoryCmd(command);
    const int messageId = idOf(event, "msg_id");
    const bool monitored = FakeUnreadMonitor::isMonitoredCommand(command);
    ContactList *contacts = store();
    if (contacts->isMyId(from)) {
        if (ZK_User *user = contacts->findUserById(to)) {
            if (Json::toInt(event->value(QLatin1String("receivedtime"))) != 0)
                user->setLastMessageTime(timeOf(event));
            sendMsgToUser(user, false, history, action, messageId, monitored);
        }
    } else if (contacts->isMyId(to)) {
        if (ZK_User *user = contacts->findUserById(from)) {
            user->setLastMessageTime(timeOf(event));
            if (sendMsgToUser(user, true, history, action, messageId, monitored))
                tellArrival(*event, user, findUserIndex(user), false, false);
        }
    }
    contacts->countSumUnread();
}

bool Wnd_MsgHistory::sendMsgToUser(ZK_User *user, bool incoming, bool history, const DialogAction &action,
                                   int messageId, bool monitored)
{
    const int index = findUserIndex(user);
    const bool onView = isOnView(index);
    UserMessageWidget *pane = index == -1 ? nullptr : dialogPane(index);
    bool counted = false;
    if (incoming && history && !onView) {
        counted = countUnread(user, messageId, pane && pane->showsMessage(messageId));
        // Only an event that raised the count can take it back when read.
        if (counted && monitored && messageId != 0)
            m_fakeUnread.add(messageId);
    }
    if (pane && action)
        action(pane, incoming, onView);
    return counted;
}

void Wnd_MsgHistory::sendChatToFrom(QJsonObject *event, int party, const ChatAction &action)
{
    const int chatId = idOf(event, "chat_id");
    const QString command = Json::toString(event->value(QLatin1String("command")));
    ContactList *contacts = store();
    const bool history = isHistoryCmd(command) && !contacts->isMyId(idOf(event, "from"));
    if (chatId != 0) {
        if (ZK_Chat *chat = contacts->findChatById(chatId)) {
            checkUserInChat(chat, *event);
            chat->setLastMessageTime(timeOf(event));
            if (sendMsgToChat(chat, !contacts->isMyId(party), history, action, idOf(event, "msg_id"))) {
                const bool mention = mentionsMe(*event, chat);
                if (mention)
                    chat->addUnreadMention(idOf(event, "msg_id"));
                tellArrival(*event, chat, findChatIndex(chat), true, mention);
            }
        }
    }
    contacts->countSumUnread();
}

bool Wnd_MsgHistory::sendMsgToChat(ZK_Chat *chat, bool direction, bool history, const ChatAction &action,
                                   int messageId)
{
    const int index = findChatIndex(chat);
    const bool onView = isOnView(index);
    ChatWidget *pane = index == -1 ? nullptr : chatPane(index);
    const bool counted
        = history && !onView && countUnread(chat, messageId, pane && pane->showsMessage(messageId));
    if (pane && action)
        action(pane, direction, onView);
    return counted;
}

bool Wnd_MsgHistory::mentionsMe(const QJsonObject &event, ZKBaseChat *record) const
{
    const ZK_User *own = store()->ownRecord();
    if (!own || Json::toString(event.value(QLatin1String("command"))) != QLatin1String("chat_msg"))
        return false;
    // Only what the conversation shows can name the user: a text that is
    // not authentic mentions nobody.
    return Mentions::names(NoticeText::of(event, record, ZKTextEdit::kMaxTextLength, store()->textVerifier()),
                           own->login());
}

void Wnd_MsgHistory::tellArrival(const QJsonObject &event, ZKBaseChat *record, int index, bool chat,
                                 bool mention)
{
    // Messages and files; key requests, subscriptions and calls are said elsewhere.
    static const QSet<QString> kSpoken {QStringLiteral("newmsg"), QStringLiteral("newmsg_sd"),
                                        QStringLiteral("dialog_file_sent"), QStringLiteral("chat_msg"),
                                        QStringLiteral("chat_file_sent")};
    const QString command = Json::toString(event.value(QLatin1String("command")));
    if (!kSpoken.contains(command))
        return;
    if (index != -1 && index == m_tabs->currentIndex() && isVisible())
        return;
    // A mention comes through a conversation's mute, not through "Не беспокоить".
    if (m_quiet && m_quiet->silences(record) && (!mention || m_quiet->silencesMentions()))
        return;
    const int from = idOf(&event, "from");
    const ZK_User *sender = store()->findUserById(from);
    if (!sender)
        sender = store()->findOnlyForChatUser(from);
    ArrivalSpeech::Arrival arrival;
    arrival.mention = mention;
    arrival.sender = sender ? sender->name().trimmed() : QString();
    if (chat)
        arrival.chat = record->name().trimmed();
    const QuorvelSettings::Settings *settings
        = m_services.settings ? m_services.settings : QuorvelSettings::Settings::getInstance();
    // A self-destructing text is never said; others only when notifications show texts.
    if ((command == QLatin1String("newmsg") || command == QLatin1String("chat_msg"))
        && settings->getNotificationContent() == QuorvelSettings::Settings::NotifySenderAndText)
        arrival.text = NoticeText::of(event, record, kSpokenTextChars, store()->textVerifier());
    m_arrivals->add(arrival);
}

void Wnd_MsgHistory::checkUserInChat(ZK_Chat *chat, const QJsonObject &event)
{
    const int sender = Json::toIdOrZero(event.value(QLatin1String("from")));
    for (ZKModelAbstract *member : chat->members()) {
        auto *user = qobject_cast<ZK_User *>(member);
        if (user && user->id() == sender)
            return;
    }
    if (ZK_User *contact = store()->findUserById(sender))
        chat->addMember(contact, CLDeclarations::statusToString(contact->status()));
}

void Wnd_MsgHistory::blinkTimerSlot()
{
    bool anyUnread = false;
    for (ZK_User *user : store()->contacts()) {
        if (user->unreadCount() == 0)
            continue;
        anyUnread = true;
        if (findUserIndex(user) != -1)
            m_blink = !m_blink;
    }
    if (!anyUnread)
        m_blinkTimer.stop();
}

// Dialog events.

void Wnd_MsgHistory::messageReceived(QJsonObject *event)
{
    sendToFrom(
        event, idOf(event, "from"), idOf(event, "to"),
        [event](UserMessageWidget *pane, bool, bool seen) { pane->messageReceive(event, seen, false); });
    reportUncountedRowRead(*event);
}

void Wnd_MsgHistory::reportUncountedRowRead(const QJsonObject &event)
{
    // The rows of a call (its invitation, answer and end) never count as
    // unread here, whoever called; the server counts those of the other
    // side like messages. They are reported read as they come, or they
    // would show as unread after the next sign-in.
    static const QSet<QString> callRows {QStringLiteral("call_invite"), QStringLiteral("call_accept"),
                                         QStringLiteral("call_reject")};
    const int id = idOf(&event, "msg_id");
    const int from = idOf(&event, "from");
    ContactList *contacts = store();
    if (id == 0 || !callRows.contains(Json::toString(event.value(QLatin1String("command"))))
        || contacts->isMyId(from) || !contacts->isMyId(idOf(&event, "to")) || !contacts->findUserById(from))
        return;
    emit sgMarkReaded(from, {id});
}

void Wnd_MsgHistory::showSDMessage(QJsonObject *event)
{
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [event](UserMessageWidget *pane, bool, bool seen) { pane->showSDMessage(event, seen); });
}

void Wnd_MsgHistory::dialogFileReceived(QJsonObject *event)
{
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [event](UserMessageWidget *pane, bool, bool seen) { pane->fileReceive(event, seen); });
}

void Wnd_MsgHistory::removeDialogMsgById(QJsonObject *event)
{
    const int id = idOf(event, "msg_id");
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [id](UserMessageWidget *pane, bool, bool) { pane->removeMessage(id); });
}

void Wnd_MsgHistory::requestDialogGK(QJsonObject *event)
{
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [event](UserMessageWidget *pane, bool, bool seen) { pane->requestGK(event, seen); });
}

void Wnd_MsgHistory::confirmSubscriptionStep(const QJsonObject &event)
{
    const QString command = Json::toString(event.value(QLatin1String("command")));
    const int from = Json::toIdOrZero(event.value(QLatin1String("from")));
    const int to = Json::toIdOrZero(event.value(QLatin1String("to")));
    ContactList *contacts = store();
    if (contacts->isMyId(from)) {
        m_subscriptions.confirm(to,
                                command == QLatin1String("subscribe_request")
                                    ? SubscriptionWatch::Step::Request
                                    : SubscriptionWatch::Step::Answer);
    } else if (contacts->isMyId(to) && command != QLatin1String("subscribe_request")) {
        // The contact answered the user's request: it was surely delivered.
        m_subscriptions.confirm(from, SubscriptionWatch::Step::Request);
    }
}

void Wnd_MsgHistory::subscribeRequest(QJsonObject *event)
{
    confirmSubscriptionStep(*event);
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [event](UserMessageWidget *pane, bool, bool seen) { pane->subscribeRequest(event, seen); });
}

void Wnd_MsgHistory::subscribeAccepted(QJsonObject *event)
{
    confirmSubscriptionStep(*event);
    ContactList *contacts = store();
    const int from = idOf(event, "from");
    const int to = idOf(event, "to");
    int other = 0;
    if (contacts->isMyId(from))
        other = to;
    else if (contacts->isMyId(to))
        other = from;
    ZK_User *user = other != 0 ? contacts->findUserById(other) : nullptr;
    if (!user)
        return;
    user->setAuthType(CLDeclarations::Authed);
    sendToFrom(event, from, to,
               [event](UserMessageWidget *pane, bool, bool seen) { pane->subscribeAccepted(event, seen); });
}

void Wnd_MsgHistory::subscribeCanceled(QJsonObject *event)
{
    confirmSubscriptionStep(*event);
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [event](UserMessageWidget *pane, bool, bool seen) { pane->subscribeCanceled(event, seen); });
}

void Wnd_MsgHistory::contactDeletedMsg(QJsonObject *event)
{
    sendToFrom(event, idOf(event, "from"), idOf(event, "to"),
               [event](UserMessageWidget *pane, bool, bool seen) { pane->contactDeletedMsg(event, seen); });
}

void Wnd_MsgHistory::historyReceived(QJsonObject *event)
{
    const int userId = idOf(event, "user_id");
    const QJsonArray history = event->value(QLatin1String("history")).toArray();
    const PendingHistoryPages::Owner owner = m_dialogPages.takePage(userId);
    emit historyPageTaken(false, userId, history, owner == PendingHistoryPages::Owner::Walk);
    if (owner != PendingHistoryPages::Owner::Pane) {
        qCInfo(lcConversationHost) << "a history page of dialog" << userId
                                   << (owner == PendingHistoryPages::Owner::Walk
                                           ? "for the history walk"
                                           : "for a pane gone since, dropped");
        return;
    }
    const int index = findUserIndex(store()->findUserById(userId));
    if (UserMessageWidget *pane = dialogPane(index))
        pane->loadMessages(history, false);
}

void Wnd_MsgHistory::historyDeleted(QJsonObject *event)
{
    ContactList *contacts = store();
    if (!contacts->isMyId(idOf(event, "from")))
        return;
    ZK_User *user = contacts->findUserById(idOf(event, "user_id"));
    if (!user)
        return;
    user->setLastMessageTime(QString());
    sendMsgToUser(
        user, false, false, [](UserMessageWidget *pane, bool, bool) { pane->clearHistory(); }, 0, false);
}

void Wnd_MsgHistory::markMessagesAsRead(QJsonObject *event)
{
    const QJsonObject payload = event->value(QLatin1String("payload")).toObject();
    const int userId = Json::toIdOrZero(payload.value(QLatin1String("user_id")));
    ZK_User *user = userId != 0 ? store()->findUserById(userId) : nullptr;
    if (!user)
        return;
    QVector<int> ids;
    for (const QJsonValue &value : payload.value(QLatin1String("msg_ids")).toArray()) {
        if (const std::optional<int> id = Json::toId(value))
            ids.append(*id);
    }
    if (ids.isEmpty())
        return;
    sendMsgToUser(
        user, true, false, [ids](UserMessageWidget *pane, bool, bool) { pane->markMessagesAsRead(ids); }, 0,
        false);
}

void Wnd_MsgHistory::callUnreachable(QJsonObject *event)
{
    ContactList *contacts = store();
    if (!event || !contacts->isMyId(idOf(event, "from")))
        return;
    ZK_User *user = contacts->findUserById(idOf(event, "to"));
    if (UserMessageWidget *pane = dialogPane(user ? findUserIndex(user) : -1))
        pane->callUnreachable();
}

// Group-chat events.

void Wnd_MsgHistory::chatMessageReceived(QJsonObject *event)
{
    event->insert(QStringLiteral("type"), QStringLiteral("newmsg"));
    sendChatToFrom(event, idOf(event, "to"),
                   [event](ChatWidget *pane, bool, bool seen) { pane->messageReceive(event, seen, false); });
}

void Wnd_MsgHistory::chatFileReceived(QJsonObject *event)
{
    sendChatToFrom(event, idOf(event, "to"),
                   [event](ChatWidget *pane, bool, bool seen) { pane->fileReceive(event, seen); });
}

void Wnd_MsgHistory::removeChatMsgById(QJsonObject *event)
{
    const int id = idOf(event, "msg_id");
    sendChatToFrom(event, idOf(event, "from"),
                   [id](ChatWidget *pane, bool, bool) { pane->removeMessage(id); });
}

void Wnd_MsgHistory::requestChatGk(QJsonObject *event)
{
    sendChatToFrom(event, idOf(event, "to"),
                   [event](ChatWidget *pane, bool, bool seen) { pane->requestGK(event, seen); });
}

void Wnd_MsgHistory::chatHistoryReceived(QJsonObject *event)
{
    const int chatId = idOf(event, "chat_id");
    const QJsonArray history = event->value(QLatin1String("history")).toArray();
    const PendingHistoryPages::Owner owner = m_chatPages.takePage(chatId);
    emit historyPageTaken(true, chatId, history, owner == PendingHistoryPages::Owner::Walk);
    if (owner != PendingHistoryPages::Owner::Pane) {
        qCInfo(lcConversationHost) << "a history page of chat" << chatId
                                   << (owner == PendingHistoryPages::Owner::Walk
                                           ? "for the history walk"
                                           : "for a pane gone since, dropped");
        return;
    }
    const int index = findChatIndex(store()->findChatById(chatId));
    if (ChatWidget *pane = chatPane(index))
        pane->loadMessages(history, false);
}

void Wnd_MsgHistory::chatRemoved(QJsonObject *event)
{
    ContactList *contacts = store();
    ZK_Chat *chat = contacts->findChatById(idOf(event, "chat_id"));
    if (!chat)
        return;
    removeGroupChat(chat);
    contacts->deleteChat(chat);
    emit redrawContactList();
}

void Wnd_MsgHistory::chatHistoryCleared(QJsonObject *event)
{
    const int index = findChatIndex(store()->findChatById(idOf(event, "chat_id")));
    if (ChatWidget *pane = chatPane(index))
        pane->clearHistory();
}
