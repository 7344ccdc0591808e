// The hub's side of the conversation host: making it, wiring the server's
// conversation events into it and its requests out to the server.

#include "ContactChatFlow.h"

#include "ChatFilesWidget.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"

namespace {

// The cast has no run-time check; it holds because createHost stores a Wnd_MsgHistory in that
// pointer. Anything else put there would break each caller. Gives null once the widget has been
// destroyed.
Wnd_MsgHistory *hostOf(const QPointer<QWidget> &widget)
{
    return static_cast<Wnd_MsgHistory *>(widget.data());
}

} // namespace

// Runs in the constructor after the services are resolved, so link, store, parameters and crypt
// are passed on as the objects the hub itself uses. The settings go on as given and may be null.
void ContactChatFlow::createHost()
{
    // The panes work with the hub's services; the process-wide ones where none is given.
    Wnd_MsgHistory::Services host;
    host.contacts = m_store;
    host.crypt = m_crypt;
    host.settings = m_services.settings;
    // One set of file services for both kinds of conversation. It is copied into the dialog and
    // the chat services below, so it has to be complete before those assignments; a later change
    // here would reach neither.
    ChatFilesWidget::Services files;
    files.client = m_link;
    files.settings = m_services.settings;
    files.download = {{m_services.settings, m_parameters}, m_store, m_crypt};
    host.dialog.crypt = m_crypt;
    host.dialog.contacts = m_store;
    host.dialog.parameters = m_parameters;
    // The guarded pointer lets the panes ask at any time: after the link is destroyed the answer
    // is false instead of a call on a dead object. The hub is not captured, so the function does
    // not depend on its lifetime.
    host.dialog.linkOpen = [link = QPointer<WSClient>(m_link)] { return link && link->isLinkOpen(); };
    host.dialog.files = files;
    host.chat.client = m_link;
    host.chat.crypt = m_crypt;
    host.chat.contacts = m_store;
    host.chat.parameters = m_parameters;
    host.chat.files = files;
    // The owner widget is the parent until a section places the host in its stack, which then
    // becomes the parent. That is why the hub holds it through a guarded pointer.
    m_msgHistory = new Wnd_MsgHistory(host, m_ownerWidget);
}

// Wires events from the link into the host. The host is the receiving object, so Qt ends these
// connections with either side and they need no place in m_lambdaConnections. createHost must have
// run, as the pointer is used unchecked.
void ContactChatFlow::connectHostEvents()
{
    Wnd_MsgHistory *host = hostOf(m_msgHistory);
    // Pages asked for on an earlier connection are never answered.
    connect(m_link, &WSClient::connected, host, &Wnd_MsgHistory::forgetPendingHistory);
    // Lost, and back once signed in again: the open panes catch up.
    connect(m_link, &WSClient::connectionError, host, &Wnd_MsgHistory::linkLost);
    // Connected before setupList adds the panel's handler for the same signal, so on a received
    // contact list the open panes catch up first and the panel is refilled after them.
    connect(m_link, &WSClient::contactListReceived, host, &Wnd_MsgHistory::linkRestored);
    connect(m_link, &WSClient::historyReceived, host, &Wnd_MsgHistory::historyReceived);
    connect(m_link, &WSClient::history_chat_recv, host, &Wnd_MsgHistory::chatHistoryReceived);
    // Call events share this slot with ordinary messages, so an invitation, an acceptance, a
    // rejection or a missed call takes the same way into a conversation as a text does.
    connect(m_link, &WSClient::messageReceived, host, &Wnd_MsgHistory::messageReceived);
    connect(m_link, &WSClient::call_accept, host, &Wnd_MsgHistory::messageReceived);
    connect(m_link, &WSClient::call_reject, host, &Wnd_MsgHistory::messageReceived);
    connect(m_link, &WSClient::call_invite_id, host, &Wnd_MsgHistory::messageReceived);
    connect(m_link, &WSClient::call_invite, host, &Wnd_MsgHistory::messageReceived);
    connect(m_link, &WSClient::missing_call, host, &Wnd_MsgHistory::messageReceived);
    // Unlike the other call events this one has a slot of its own and does not pass through
    // messageReceived.
    connect(m_link, &WSClient::call_offline, host, &Wnd_MsgHistory::callUnreachable);
    connect(m_link, &WSClient::chat_message, host, &Wnd_MsgHistory::chatMessageReceived);
    connect(m_link, &WSClient::dialog_file_sent, host, &Wnd_MsgHistory::dialogFileReceived);
    connect(m_link, &WSClient::chat_file_sent, host, &Wnd_MsgHistory::chatFileReceived);
    // Two link signals end in showSDMessage, while the arrival of such a message goes through
    // messageReceived like other messages.
    connect(m_link, &WSClient::showSDtext, host, &Wnd_MsgHistory::showSDMessage);
    connect(m_link, &WSClient::messageSDStarted, host, &Wnd_MsgHistory::showSDMessage);
    connect(m_link, &WSClient::messageSDReceived, host, &Wnd_MsgHistory::messageReceived);
    connect(m_link, &WSClient::chat_removed, host, &Wnd_MsgHistory::chatRemoved);
    connect(m_link, &WSClient::chat_history_cleared, host, &Wnd_MsgHistory::chatHistoryCleared);
    connect(m_link, &WSClient::removeDialogMsgById, host, &Wnd_MsgHistory::removeDialogMsgById);
    connect(m_link, &WSClient::remove_chat_msg_by_id, host, &Wnd_MsgHistory::removeChatMsgById);
    connect(m_link, &WSClient::dialog_gk_request, host, &Wnd_MsgHistory::requestDialogGK);
    connect(m_link, &WSClient::chat_gk_request, host, &Wnd_MsgHistory::requestChatGk);
    connect(m_link, &WSClient::chat_gk_sent, host, &Wnd_MsgHistory::sendChatGKmsg);
    connect(m_link, &WSClient::subscribe_request, host, &Wnd_MsgHistory::subscribeRequest);
    connect(m_link, &WSClient::subscribe_accepted, host, &Wnd_MsgHistory::subscribeAccepted);
    connect(m_link, &WSClient::subscribe_canceled, host, &Wnd_MsgHistory::subscribeCanceled);
    connect(m_link, &WSClient::gk_sent, host, &Wnd_MsgHistory::sendGKMsg);
    connect(m_link, &WSClient::historyDeleted, host, &Wnd_MsgHistory::historyDeleted);
    connect(m_link, &WSClient::messagesRead, host, &Wnd_MsgHistory::markMessagesAsRead);
    connect(m_link, &WSClient::unreadUpdated, host, &Wnd_MsgHistory::unreadUpdated);
}

// The opposite direction to connectHostEvents: requests of the host go out. Most go straight to
// the link; those that need the hub's part, or are for whoever holds the hub, go through the hub.
void ContactChatFlow::setupChat()
{
    Wnd_MsgHistory *host = hostOf(m_msgHistory);
    // The answers come back separately, through historyReceived for dialogs and history_chat_recv
    // for chats, so each kind needs both its request and its event connected.
    connect(host, &Wnd_MsgHistory::sgGetHistory, m_link, &WSClient::loadHistory);
    connect(host, &Wnd_MsgHistory::sgGetChatHistory, m_link, &WSClient::loadChatHistory);
    connect(host, &Wnd_MsgHistory::sgNewMessage, m_link, &WSClient::sendMessage);
    connect(host, &Wnd_MsgHistory::sgNewChatMessage, m_link, &WSClient::sendChatMessage);
    connect(host, &Wnd_MsgHistory::sgNewSDMessage, m_link, &WSClient::sendSDMessage);
    connect(host, &Wnd_MsgHistory::sgShowSDMessage, m_link, &WSClient::showSDMessage);
    connect(host, &Wnd_MsgHistory::sgRemoveDialogMsg, m_link, &WSClient::removeDialogMessageById);
    connect(host, &Wnd_MsgHistory::sgRemoveChatMsg, m_link, &WSClient::removeChatMsgById);
    // Read marks made in the host go to the link alone. The hub enters in the host's ledger only
    // those the panel sends, in setupList.
    connect(host, &Wnd_MsgHistory::sgMarkReaded, m_link, &WSClient::sendReaded);
    connect(host, &Wnd_MsgHistory::sgMarkReadedChat, m_link, &WSClient::sendReadedChat);
    connect(host, &Wnd_MsgHistory::sgSendDialogFile, m_link, &WSClient::sendDialogFile);
    connect(host, &Wnd_MsgHistory::sgSendChatFile, m_link, &WSClient::sendChatFile);
    connect(host, &Wnd_MsgHistory::sgSubscribeAccept, m_link, &WSClient::userSubscribeAccept);
    connect(host, &Wnd_MsgHistory::sgSubscribeCancel, m_link, &WSClient::userSubscribeCancel);
    connect(host, &Wnd_MsgHistory::sgDeleteHistory, m_link, &WSClient::deleteHistory);
    connect(host, &Wnd_MsgHistory::sgDeleteChat, m_link, &WSClient::removeChat);
    connect(host, &Wnd_MsgHistory::sgRequestDialogGK, m_link, &WSClient::requestDialogGK);
    connect(host, &Wnd_MsgHistory::sgSendDialogGKToUser, m_link, &WSClient::sendDialogGKToUser);
    connect(host, &Wnd_MsgHistory::sgRequestChatGK, m_link, &WSClient::requestChatGK);
    connect(host, &Wnd_MsgHistory::sgSendChatGKToUser, m_link, &WSClient::sendChatGKToUser);
    connect(host, &Wnd_MsgHistory::sgMoveUserToGroup, m_link, &WSClient::moveUserToGroup);
    connect(host, &Wnd_MsgHistory::sgContactDelete, m_link, &WSClient::contactDelete);
    // Signal to signal: the hub raises its own signal with the same id and starts no call itself.
    connect(host, &Wnd_MsgHistory::sgInitChatCall, this, &ContactChatFlow::requestChatCall);
    connect(host, &Wnd_MsgHistory::sgRequestCall, this, &ContactChatFlow::requestCall);
    connect(host, &Wnd_MsgHistory::newWatchedWidget, this, &ContactChatFlow::widgetCreated);
    // Sent through the hub so that the panel's and the host's requests take one path; for a
    // subscription that path also tells the host to expect the request.
    connect(host, &Wnd_MsgHistory::sgClearChat, this, &ContactChatFlow::clearChat);
    connect(host, &Wnd_MsgHistory::sgUserSubscribeRequest, this, &ContactChatFlow::userSubscribeRequest);
    // The host is the context, so the connection ends with it, but the handler captures the hub.
    // It is therefore kept for the destructor to cut as well.
    m_lambdaConnections << connect(
        host, &Wnd_MsgHistory::redrawContactList, host,
        [this] {
            if (m_listWidget)
                m_listWidget->updateContact(m_store);
        },
        Qt::DirectConnection);
}

// Hands the rules on and keeps no copy of the pointer, so a panel or host that has gone is skipped
// and nothing is applied later.
void ContactChatFlow::setQuietRules(QuietRules *rules)
{
    if (m_listWidget)
        m_listWidget->setQuietRules(rules);
    if (Wnd_MsgHistory *host = msgHistory())
        host->setQuietRules(rules);
}

// The hub's forwarding methods ask here anew on each call instead of keeping the pointer, since a
// section's stack can take the host with it at any time.
Wnd_MsgHistory *ContactChatFlow::msgHistory() const
{
    return hostOf(m_msgHistory);
}

void ContactChatFlow::hostActivate()
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->activeChatSection();
}

// Called before the panel drops its selection, so the host has left the conversation by the time
// the row is unselected.
void ContactChatFlow::hostEscape()
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->onPressEscape();
}

// The host's half of reset; the hub clears its pending ids just before.
void ContactChatFlow::hostClearAll()
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->clearAllHistoty();
}

void ContactChatFlow::hostContactDelete(ZK_User *user)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->contactDelete(user);
}

// Reached only for a sender found in the store, after its state was lowered, so the host sees the
// contact's new state. The JSON belongs to the link's event and is passed on within the same call.
void ContactChatFlow::hostContactDeletedMessage(QJsonObject *json)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->contactDeletedMsg(json);
}

// onChatUpdated calls this before the store deletes the chat, and that order must stay: the host
// is given the object itself, not an id.
void ContactChatFlow::hostRemoveGroupChat(ZK_Chat *chat)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->removeGroupChat(chat);
}

// Without a host the request is dropped silently; the caller gets no result to check.
void ContactChatFlow::openConversation(ZKBaseChat *chat)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->openChat(chat, true);
}

void ContactChatFlow::openSecurityCode(ZK_User *user, QWidget *returnTo)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->openSecurityCode(user, returnTo);
}

// returnTo may be null and is passed on unchanged, leaving the choice of where the keyboard goes
// back to the host.
void ContactChatFlow::openChatInformation(ZK_Chat *chat, QWidget *returnTo)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->openChatInfo(chat, returnTo);
}
