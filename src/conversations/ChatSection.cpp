/*
 * Runs one section of the application, in chats or contacts mode, on top of a ContactChatFlow
 * whose list and conversation widget it borrows while active. onActivated() moves both into the
 * section's own stacks and onDeactivated() takes them out again. The list's signals arrive whether
 * or not this section shows it, so their handlers first check isActive(). Opening a conversation,
 * a message, chat information or a security code goes to the flow first and then to
 * showChatWidget(), which brings the conversation widget forward.
 */
#include "ChatSection.h"

#include "AppSectionInfo.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "QPaintedWidgetClick.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QListView>
#include <QStackedWidget>

ChatSection::ChatSection(ContactChatFlow &flow, ContactListWidgetV2::Mode mode)
    : m_flow(flow)
    , m_mode(mode)
    , m_leftStack(new QStackedWidget)
    , m_rightStack(new QStackedWidget)
    , m_emptyPage(new QPaintedWidgetClick)
{
    // The first widget added to a QStackedWidget becomes its current one, and pages added later do
    // not displace it.
    m_rightStack->addWidget(m_emptyPage);
    setupClient();
    setupList();
    setupChat();
}

ChatSection::~ChatSection()
{
    // The lambdas capture this, but their context object is the sender, so Qt would not drop them
    // with the section. Left connected, they would call into a destroyed object.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    // Stacks that no controller took over go with the section.
    for (QWidget *stack : {static_cast<QWidget *>(m_leftStack), static_cast<QWidget *>(m_rightStack)}) {
        // A stack with a parent is left for that parent to delete.
        if (stack && !stack->parent())
            delete stack;
    }
}

void ChatSection::setupClient()
{
    // Only the chats section carries the unread badge, so in another mode none of these
    // connections are made.
    if (m_mode != ContactListWidgetV2::Chats)
        return;
    WSClient *link = m_flow.link();
    // The client and the store both report a total, and both end in setUnreadCount(), so the
    // latest report is the one shown.
    m_connections << QObject::connect(
        link, &WSClient::setUnreadCount, link, [this](int count) { setUnreadCount(count); },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        link, &WSClient::logout, link, [this](QJsonObject *) { info()->setIndicatorText(QString()); },
        Qt::DirectConnection);
    ContactList *store = m_flow.store();
    m_connections << QObject::connect(
        store, &ContactList::sgUpdateUnread, store, [this](int count) { setUnreadCount(count); },
        Qt::DirectConnection);
    // The workspace is built once the contact list and its unread counts are
    // in: the badge starts from the store's total, not from the next change.
    store->countSumUnread();
}

void ChatSection::setUnreadCount(int count)
{
    // Zero or less clears the badge, just as logging out does; 3 shows "3".
    info()->setIndicatorText(count > 0 ? QString::number(count) : QString());
}

void ChatSection::setupList()
{
    // The list has to exist when the section is constructed for its signals to be connected.
    ContactListWidgetV2 *list = m_flow.listWidget();
    if (!list)
        return;
    m_connections << QObject::connect(
        list, &ContactListWidgetV2::sgOpenChat, list,
        [this](ZKBaseChat *chat) {
            if (isActive())
                openChat(chat);
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        list, &ContactListWidgetV2::sgOpenMessage, list,
        [this](bool chat, int conversationId, int messageId) {
            if (isActive())
                openMessage(chat, conversationId, messageId);
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        list, &ContactListWidgetV2::sgEditChatRequest, list,
        [this](int chatId) {
            if (isActive())
                showEditor(true, m_flow.store()->findChatById(chatId));
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        list, &ContactListWidgetV2::sgOpenChatInfo, list,
        [this](int chatId) {
            if (!isActive())
                return;
            // The signal brings only an id, looked up at this moment; one the store does not know
            // is ignored.
            if (ZK_Chat *chat = m_flow.store()->findChatById(chatId))
                openChatInfo(chat);
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        list, &ContactListWidgetV2::sgOpenSecurityCode, list,
        [this](int userId) {
            if (!isActive())
                return;
            if (ZK_User *user = m_flow.store()->findUserById(userId)) {
                // Asked from a row's menu: the page's way back gives the
                // keyboard back to the panel's list, as chat information does.
                ContactListWidgetV2 *panel = m_flow.listWidget();
                m_flow.openSecurityCode(user, panel ? panel->listView() : nullptr);
                showChatWidget();
            }
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        list, &ContactListWidgetV2::sgAddChat, list,
        [this] {
            // No setChat: the editor keeps the chat it was last given.
            if (isActive())
                showEditor(false, nullptr);
        },
        Qt::DirectConnection);
}

void ChatSection::onLoaded(IAppSectionHandler::Data *data) const
{
    if (m_mode == ContactListWidgetV2::Chats) {
        data->info->setIcon(QStringLiteral("image://icons/style/newStyle/pics/panel/chats_new_active.png"));
        data->info->setTitle(tr("Чаты"));
    } else if (m_mode == ContactListWidgetV2::Contacts) {
        data->info->setIcon(
            QStringLiteral("image://icons/style/newStyle/pics/panel/contacts_new_active.png"));
        data->info->setTitle(tr("Контакты"));
    }
    // The stacks leave without a parent. Whoever gives them one takes over their deletion, which
    // the destructor checks for.
    data->leftWidget = m_leftStack;
    data->rightWidget = m_rightStack;
}

void ChatSection::onActivated()
{
    m_flow.activeCallback = this;
    if (ContactListWidgetV2 *list = m_flow.listWidget()) {
        // Set on each activation, because another section using the same flow may have left the
        // list in its own mode.
        list->setMode(m_mode);
        // addWidget() reparents the list to this stack, wherever it was before.
        m_leftStack->addWidget(list);
        m_leftStack->setCurrentWidget(list);
    }
    if (QWidget *host = m_flow.hostWidget()) {
        m_rightStack->addWidget(host);
        // The host is added in any case but comes forward only once something has been opened. The
        // flag lives in the flow, so it outlasts a change of section.
        if (m_flow.chatShown)
            m_rightStack->setCurrentWidget(host);
    }
}

// removeWidget() deletes nothing and leaves the stack as the widget's parent until another
// addWidget() moves it.
void ChatSection::onDeactivated()
{
    if (ContactListWidgetV2 *list = m_flow.listWidget())
        m_leftStack->removeWidget(list);
    if (QWidget *host = m_flow.hostWidget())
        m_rightStack->removeWidget(host);
}

void ChatSection::onReseted()
{
    initEditor();
    m_flow.reset();
}

void ChatSection::openChat(ZKBaseChat *chat)
{
    if (!isActive() || !chat)
        return;
    // In chats mode the list's selection follows the opened conversation; in contacts mode it is
    // left as it is.
    if (m_mode == ContactListWidgetV2::Chats) {
        if (ContactListWidgetV2 *list = m_flow.listWidget())
            list->selectItem(chat);
    }
    m_flow.openConversation(chat);
    showChatWidget();
}

void ChatSection::openMessage(bool chat, int conversationId, int messageId)
{
    ContactList *store = m_flow.store();
    // The flag tells which kind of id this is, since a chat and a user may share a number: 7 is
    // looked up among chats when it is true, among users when it is false. The casts give both
    // branches the common base type, and a null result stays null.
    ZKBaseChat *record = chat ? static_cast<ZKBaseChat *>(store->findChatById(conversationId))
                              : static_cast<ZKBaseChat *>(store->findUserById(conversationId));
    if (!isActive() || !record)
        return;
    m_flow.openConversationAt(record, messageId);
    showChatWidget();
}

void ChatSection::onContactUpdated(ZKBaseChat *chat)
{
    openChat(chat);
}

// Acts only while the editor is the page on show, so an update arriving at another time does not
// pull the user away from an open conversation.
void ChatSection::onChatUpdated(ZKBaseChat *chat)
{
    if (!m_chatEditor || m_rightStack->currentWidget() != m_chatEditor)
        return;
    // Selected here as well, because openChat() does so in chats mode only.
    if (ContactListWidgetV2 *list = m_flow.listWidget())
        list->selectItem(chat);
    openChat(chat);
}

void ChatSection::showChatWidget()
{
    QWidget *host = m_flow.hostWidget();
    // While the section is inactive the host is not in this stack and indexOf() gives -1, so there
    // is no page to switch to. The flag is set all the same, and the next onActivated() brings the
    // host forward.
    if (host && m_rightStack->indexOf(host) >= 0)
        m_rightStack->setCurrentWidget(host);
    m_flow.chatShown = true;
}

void ChatSection::editChat(ZK_Chat *chat)
{
    if (isActive())
        showEditor(true, chat);
}

void ChatSection::openChatInfo(ZK_Chat *chat)
{
    if (!isActive())
        return;
    // Asked from a row's menu, the page gives the keyboard back to the
    // panel's list. Not to whatever has it now: a right click opens the
    // row's conversation too, whose editor takes the keyboard before the menu
    // shows where the chat's key is known, else when the server's answer for
    // it comes, which may be before the entry is chosen.
    ContactListWidgetV2 *list = m_flow.listWidget();
    // Without a list, null is passed as the widget to give the keyboard back to.
    m_flow.openChatInformation(chat, list ? list->listView() : nullptr);
    showChatWidget();
}
