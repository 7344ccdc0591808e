/*
 * Builds the hub's working state and links the contact-list panel, the server link and the contact
 * store. Requests from the panel go out to the link, while group events from the link change the
 * store first and then redraw the panel from it. The constructor makes the panel and the host
 * before any wiring, because the set-up steps connect to both at once. Handlers that are function
 * objects are collected in one list for the destructor to cut. Ids of contacts being added wait in
 * another list, which the contact events empty one by one and a logout empties at once.
 */
#include "ContactChatFlow.h"

#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "Json.h"
#include "Parameters.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZKGroupDialog.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"
#include "conversations_logging.h"

#include <QWidget>

ContactChatFlow::ContactChatFlow(QWidget *parent)
    : ContactChatFlow(parent, Services())
{
}

// The given widget becomes the parent of the panel and the host only. The hub itself has no
// QObject parent, so the widget's destruction does not delete it and its maker has to. Each
// service is resolved once here; the link, store, parameters and crypt members hold the result,
// while m_services keeps the nulls as given.
ContactChatFlow::ContactChatFlow(QWidget *parent, const Services &services)
    : QObject(nullptr)
    , m_ownerWidget(parent)
    , m_services(services)
    , m_link(services.link ? services.link : WSClient::getInstance())
    , m_store(services.store ? services.store : ContactList::getInstance())
    , m_parameters(services.parameters ? services.parameters : QuorvelSettings::Parameters::getInstance())
    , m_crypt(services.crypt ? services.crypt : ZK_Crypt::getInstance())
    , m_listWidget(new ContactListWidgetV2(parent))
{
    // Parameters and contact keys go in before setupList, which fills the panel with its first
    // data.
    m_listWidget->setParameters(m_parameters);
    m_listWidget->setContactKeys(m_crypt->contactKeys());
    // Has to come before setupClient and setupChat: both take the host pointer as an end of their
    // connections, and a connection to a null object is not made.
    createHost();
    setupClient();
    setupList();
    setupChat();
    setupSearch();
}

ContactChatFlow::~ContactChatFlow()
{
    qCInfo(contactChatFlowLogger) << "virtual ContactChatFlow::~ContactChatFlow()";
    // Either may already have gone with a section's stack or the owner widget.
    delete m_listWidget;
    // The guarded pointer turns null when the host is destroyed elsewhere, and deleting null does
    // nothing, so there is no double delete.
    delete m_msgHistory;
    // These handlers capture the hub, but their context object is the link, the panel or the host.
    // Destroying the hub would therefore not end them, and the next server event would run on a
    // dead object. Cutting a connection whose sender has already gone does no harm.
    for (const QMetaObject::Connection &connection : qAsConst(m_lambdaConnections))
        disconnect(connection);
}

int ContactChatFlow::myId() const
{
    return m_parameters->getId();
}

void ContactChatFlow::setupClient()
{
    connectHostEvents();
    connect(m_link, &WSClient::move_user_to_group, this, &ContactChatFlow::onUserMovedToGroup);
    connect(m_link, &WSClient::getContactResult, this, &ContactChatFlow::onContactUpdated);
    connect(m_link, &WSClient::contact_delete, this, &ContactChatFlow::onContactDeleted);
    connect(m_link, &WSClient::chat_update, this, &ContactChatFlow::onChatUpdated);
    connect(m_link, &WSClient::status, this, &ContactChatFlow::onUserStatusUpdated);
    // The three group handlers run directly inside the link's emit, so the JSON pointer is read
    // before the emit returns.
    m_lambdaConnections << connect(
        m_link, &WSClient::create_group, m_link,
        [this](QJsonObject *json) {
            if (!QuorvelCommon::Json::toId(json->value("id"))) {
                qCWarning(contactChatFlowLogger) << "create_group without a valid id ignored";
                return;
            }
            // The store changes before the panel is told, since updateGroup is handed the store to
            // draw from. The same order holds for updating and deleting a group.
            m_store->addGroup(new ZK_Group(*json));
            if (m_listWidget)
                m_listWidget->updateGroup(m_store);
        },
        Qt::DirectConnection);
    m_lambdaConnections << connect(
        m_link, &WSClient::update_group, m_link,
        [this](QJsonObject *json) {
            // Group 0 is the store's own; only a valid id names one of the server's.
            const std::optional<int> id = QuorvelCommon::Json::toId(json->value("id"));
            ZK_Group *group = id ? m_store->findGroupById(*id) : nullptr;
            if (!group)
                return;
            // The group object is changed in place, so pointers to it held elsewhere stay valid.
            group->update(*json);
            if (m_listWidget)
                m_listWidget->updateGroup(m_store);
        },
        Qt::DirectConnection);
    m_lambdaConnections << connect(
        m_link, &WSClient::delete_group, m_link,
        [this](QJsonObject *json) {
            // Group 0 is the store's own; only a valid id names one of the server's.
            const std::optional<int> id = QuorvelCommon::Json::toId(json->value("id"));
            ZK_Group *group = id ? m_store->findGroupById(*id) : nullptr;
            if (!group)
                return;
            m_store->deleteGroup(group);
            if (m_listWidget)
                m_listWidget->updateGroup(m_store);
        },
        Qt::DirectConnection);
}

void ContactChatFlow::setupList()
{
    qCInfo(contactChatFlowLogger) << "void ContactChatFlow::setupList()";
    ContactListWidgetV2 *list = m_listWidget;
    connect(m_link, &WSClient::searchResult, list, &ContactListWidgetV2::setGlobalSearchResponse);
    // Each full contact list from the server refills the panel; the guard covers a panel that went
    // with a section's stack while the hub lives on.
    m_lambdaConnections << connect(
        m_link, &WSClient::contactListReceived, m_link,
        [this] {
            if (m_listWidget)
                m_listWidget->setData(m_store);
        },
        Qt::DirectConnection);
    // Fills the panel with what the store holds already, as a list received before the hub existed
    // is not announced again.
    list->setData(m_store);
    connect(list, &ContactListWidgetV2::sgGetGlobalSearch, m_link, &WSClient::search);
    connect(list, &ContactListWidgetV2::deleteContact, m_link, &WSClient::contactDelete);
    connect(list, &ContactListWidgetV2::sgDeleteHistoryUser, m_link, &WSClient::deleteHistory);
    connect(list, &ContactListWidgetV2::sgMoveUserToGroup, m_link, &WSClient::moveUserToGroup);
    connect(list, &ContactListWidgetV2::sgDeleteGroup, m_link, &WSClient::deleteGroup);
    connect(list, &ContactListWidgetV2::sgDeleteChat, m_link, &WSClient::removeChat);
    connect(list, &ContactListWidgetV2::sgReadAll, m_link, &WSClient::sendReaded);
    connect(list, &ContactListWidgetV2::sgReadAllChat, m_link, &WSClient::sendReadedChat);
    // Kept with the panes' read marks until the server confirms them.
    connect(list, &ContactListWidgetV2::sgReadAll, this, [this](int id, const QList<int> &ids) {
        // Slots run in the order they were connected, so the link's sendReaded is called before
        // the ids are entered here as sent.
        if (Wnd_MsgHistory *host = msgHistory())
            host->readMarks().sent(ReadMarkLedger::Kind::Dialog, id, ids);
    });
    connect(list, &ContactListWidgetV2::sgReadAllChat, this, [this](int id, const QList<int> &ids) {
        if (Wnd_MsgHistory *host = msgHistory())
            host->readMarks().sent(ReadMarkLedger::Kind::Chat, id, ids);
    });
    connect(list, &ContactListWidgetV2::sgClearChat, this, &ContactChatFlow::clearChat);
    connect(list, &ContactListWidgetV2::sgCreateGroupEditBox, this, &ContactChatFlow::showGroupEditBox);
    connect(list, &ContactListWidgetV2::sgUserSubscribeRequest, this, &ContactChatFlow::userSubscribeRequest);
    m_lambdaConnections << connect(
        list, &ContactListWidgetV2::sgGetGroupList, list,
        [this](int groupId, const std::function<void(int, QString)> &addGroup) {
            // Offers the groups a contact can be moved to, leaving out the one it is in: with
            // groups 1, 2 and 3 and groupId 2, addGroup is called for 1 and 3. The callback
            // belongs to the emitting panel, which has its answers when the emit returns.
            for (const ZK_Group *group : m_store->groups()) {
                if (group->id() != groupId)
                    addGroup(group->id(), group->name());
            }
        },
        Qt::DirectConnection);
    m_lambdaConnections << connect(
        list, &ContactListWidgetV2::sgGetLocalSearch, list,
        [this](const std::function<void(ContactList *)> &getLocal) { getLocal(m_store); },
        Qt::DirectConnection);
    m_lambdaConnections << connect(
        list, &ContactListWidgetV2::sgAddContact, list,
        [this](int id, bool openAfter) {
            // Pending ids have no time limit: until the contact arrives or a
            // logout, adding it again sends nothing.
            if (m_pendingSubscriptions.contains(id))
                return;
            // Noted before the request goes out, so the answering contact event finds the id.
            // Adding contact 7 twice in a row sends one request: the second call stops at the
            // check above.
            m_pendingSubscriptions.append(id);
            m_link->addContact(id, openAfter);
        },
        Qt::DirectConnection);
    m_lambdaConnections << connect(
        list, &ContactListWidgetV2::sgGroupEditBox, list,
        [this](int groupId) {
            // An unknown id must not reach the dialog as null, because null there means a new
            // group instead of a rename.
            if (ZK_Group *group = m_store->findGroupById(groupId))
                showGroupEditBox(group);
        },
        Qt::DirectConnection);
}

void ContactChatFlow::activeContactChatFlow()
{
    hostActivate();
}

void ContactChatFlow::onPressEscape()
{
    hostEscape();
    if (m_listWidget)
        m_listWidget->unselect();
}

// The ids have to go at logout: one left behind would make a contact event of the next sign-in
// send a subscription request nobody asked for, and would block adding that contact.
void ContactChatFlow::reset()
{
    m_pendingSubscriptions.clear();
    hostClearAll();
}

void ContactChatFlow::clearChat(int chatId)
{
    m_link->clearChat(chatId);
}

// The one path for a subscription request, whether it comes from the panel, from the host or from
// a contact just added. The link sends it even when the host has gone; only the host's expectation
// is then left out.
void ContactChatFlow::userSubscribeRequest(int userId)
{
    m_link->userSubscribeRequest(userId);
    if (Wnd_MsgHistory *host = msgHistory())
        host->expectSubscriptionRequest(userId);
}

void ContactChatFlow::showGroupEditBox(ZK_Group *group)
{
    auto *dialog = new ZKGroupDialog(group, m_ownerWidget);
    connect(dialog, &ZKGroupDialog::sgCreateGroup, m_link, &WSClient::createGroup);
    connect(dialog, &ZKGroupDialog::sgUpdateGroup, m_link, &WSClient::updateGroup);
    // Announced before the dialog opens, so whoever listens can prepare it while it is still
    // hidden.
    Q_EMIT widgetCreated(dialog);
    // Modal without a nested event loop; the dialog goes when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
}

#include "moc_ContactChatFlow.cpp"
