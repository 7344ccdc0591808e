// The contact and chat events the hub applies to the contact store itself.

#include "ContactChatFlow.h"

#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "IContactChatCallback.h"
#include "Json.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "conversations_logging.h"

#include <QJsonObject>

namespace Json = QuorvelCommon::Json;

// Both branches of onContactUpdated come here with an id they found pending. The id is taken out
// first, so a further event for the same contact, even one raised during the callback, does not
// ask again. The section hears of the contact before the request is sent; without an activated
// section the request still goes out.
void ContactChatFlow::subscribeAddedContact(ZK_User *user, int id)
{
    m_pendingSubscriptions.removeAll(id);
    if (activeCallback)
        activeCallback->onContactUpdated(user);
    userSubscribeRequest(id);
}

// Applies one contact event. A contact the store knows is updated in place; an unknown one is
// created and stored either as a group-chat member or as a contact of the user. A pending id leads
// on to the subscription request.
void ContactChatFlow::onContactUpdated(QJsonObject *json)
{
    qCInfo(contactChatFlowLogger) << "void ContactChatFlow::onContactUpdated(QJsonObject *)";
    const QJsonValue value = json->value(QLatin1String("contact"));
    if (value.isUndefined() || value.isNull())
        return;
    const QJsonObject contact = value.toObject();
    // An introduction with a made-up id makes no contact.
    const std::optional<int> contactId = Json::toId(contact.value(QLatin1String("id")));
    if (!contactId) {
        qCWarning(contactChatFlowLogger) << "contact_update without a valid id ignored";
        return;
    }
    const int id = *contactId;
    ZK_User *existing = m_store->findUserById(id);
    // The signed-in user's record comes with the contact list and the own
    // account: an introduction may not rename it or give it another key.
    if (existing && m_store->isMyId(id)) {
        qCWarning(contactChatFlowLogger) << "contact_update for the signed-in user ignored";
        return;
    }
    // Read before update, which may overwrite it with the time that stands for "0".
    if (ZK_User *user = existing) {
        // "last_time_msg" 0 means no message: the time the list sorts by stays.
        const QDateTime lastTime = user->lastMessageTime();
        user->update(contact);
        // A key the contact object names passes the check of remembered keys.
        m_crypt->takePublicKey(user, user->publicKey());
        if (user->lastMessageTime() == Json::toDateTime(QJsonValue(QStringLiteral("0"))))
            user->setLastMessageTime(lastTime);
        // Only a contact still in the Temporary state is asked. A known contact in another state
        // is left alone and its id stays pending.
        if (user->authType() == CLDeclarations::Temporary && m_pendingSubscriptions.contains(id))
            subscribeAddedContact(user, id);
        if (m_listWidget)
            m_listWidget->updateContact(m_store);
        return;
    }
    auto *user = new ZK_User(contact);
    m_crypt->takePublicKey(user, user->publicKey());
    // This branch returns before the pending check and the redraw, so a chat member alone neither
    // triggers a subscription request nor changes the panel.
    if (m_store->getAwaitingContact().contains(id)) {
        // A member of a group chat, not a contact of the user.
        m_store->addContactForChat(user);
        return;
    }
    // Stored before the section and the panel are told, so that both find the contact in the
    // store.
    m_store->addUser(user);
    if (m_pendingSubscriptions.contains(id))
        subscribeAddedContact(user, id);
    if (m_listWidget)
        m_listWidget->updateContact(m_store);
}

// Handles both directions of a removal. With "from" being this user, the contact leaves the store;
// with "to" being this user, the contact stays but loses its standing. Events whose "msg" is not
// "user" are ignored.
void ContactChatFlow::onContactDeleted(QJsonObject *json)
{
    if (Json::toString(json->value(QLatin1String("msg"))) != QLatin1String("user"))
        return;
    const int to = Json::toIdOrZero(json->value(QLatin1String("to")));
    const int from = Json::toIdOrZero(json->value(QLatin1String("from")));
    // A panel in Search mode is left as it is, so the results on show are not replaced by the
    // plain contact list.
    const auto redraw = [this] {
        if (m_listWidget && m_listWidget->mode() != ContactListWidgetV2::Search)
            m_listWidget->updateContact(m_store);
    };
    if (from == myId()) {
        ZK_User *user = m_store->findUserById(to);
        if (!user) {
            redraw();
            return;
        }
        if (m_listWidget)
            m_listWidget->updateLocalSearchList(user);
        m_store->deleteUser(user);
        hostContactDelete(user);
    }
    if (to == myId()) {
        ZK_User *user = m_store->findUserById(from);
        if (!user) {
            redraw();
            return;
        }
        // A Readonly or Authed contact falls back to Temporary, the state in which a later contact
        // event may ask for a subscription again. Other states are kept.
        if (user->authType() == CLDeclarations::Readonly || user->authType() == CLDeclarations::Authed)
            user->setAuthType(CLDeclarations::Temporary);
        hostContactDeletedMessage(json);
    }
    redraw();
}

// One event covers three cases: a known chat is deleted or updated, an unknown one is created. A
// deletion of an unknown chat ends early, with nothing to redraw.
void ContactChatFlow::onChatUpdated(QJsonObject *json)
{
    const QJsonObject object = json->value(QLatin1String("chat")).toObject();
    if (object.isEmpty())
        return;
    const std::optional<int> chatId = Json::toId(object.value(QLatin1String("id")));
    if (!chatId) {
        qCWarning(contactChatFlowLogger) << "chat_update without a valid id ignored";
        return;
    }
    const int id = *chatId;
    const bool deletion = Json::toString(json->value(QLatin1String("status"))) == QLatin1String("delete");
    ZK_Chat *chat = m_store->findChatById(id);
    // Remembered now because chat is non-null after the creation branch too; further down this is
    // what tells an updated chat from a new one.
    const bool known = chat != nullptr;
    if (chat && deletion) {
        // The host lets go of the chat while the object is still in the store. After deleteChat
        // the pointer is not read again: the conditions below test deletion before they touch it.
        hostRemoveGroupChat(chat);
        m_store->deleteChat(chat);
    } else if (chat) {
        chat->update(object);
        QByteArray key;
        const std::optional<int> version = Json::toVersion(json->value(QLatin1String("key_version")));
        if (json->contains(QLatin1String("group_key")) && version)
            key = m_crypt->decodeGroupKey(Json::toString(json->value(QLatin1String("group_key"))).toUtf8());
        // A key is decoded only when the event also carries a valid version, so a non-empty key
        // guarantees that version can be dereferenced.
        if (!key.isEmpty()) {
            chat->addGroupKey(*version, key);
        } else {
            // No key in the event, or one this user cannot unwrap: ask for the chat's keys.
            m_crypt->getChatKey(
                chat, [] {}, this);
        }
    } else if (deletion) {
        return;
    } else {
        chat = new ZK_Chat(object, m_store);
        // A chat just created counts as active now, whatever time its constructor took from the
        // event.
        chat->setLastMessageTime(QDateTime::currentDateTime());
        m_store->addChat(chat);
    }
    // Only an updated chat is redrawn alone. A new or a deleted one changes which chats there are,
    // so the whole chat list is drawn again.
    if (m_listWidget && known && !deletion)
        m_listWidget->updateChat(m_store, chat);
    else if (m_listWidget)
        m_listWidget->updateChats(m_store);
    // A deleted chat is not handed to the section: it would open a chat on its way out.
    if (!deletion && chat->ownerId() == myId() && activeCallback)
        activeCallback->onChatUpdated(chat);
}

// Presence for an invalid or unknown id is dropped; it does not create a contact.
void ContactChatFlow::onUserStatusUpdated(QJsonObject *json)
{
    const std::optional<int> id = Json::toId(json->value(QLatin1String("id")));
    if (ZK_User *user = id ? m_store->findUserById(*id) : nullptr)
        user->setStatus(
            CLDeclarations::statusFromString(Json::toString(json->value(QLatin1String("status")))));
}

void ContactChatFlow::onUserMovedToGroup(QJsonObject *json)
{
    const std::optional<int> id = Json::toId(json->value(QLatin1String("user_id")));
    ZK_User *user = id ? m_store->findUserById(*id) : nullptr;
    if (!user)
        return;
    // Must be read before update, which replaces the group id. For a move from group 3 to group 5,
    // this keeps 3 for the removal, while user->groupId() gives 5 afterwards for the insertion.
    const int oldGroupId = user->groupId();
    user->update(*json);
    ZK_Group *oldGroup = m_store->findGroupById(oldGroupId);
    if (!oldGroup)
        return;
    oldGroup->removeMemder(user);
    ZK_Group *newGroup = m_store->findGroupById(user->groupId());
    if (!newGroup)
        return;
    // The panel is redrawn only after the contact has left one member list and joined the other,
    // so it is not drawn in both groups or in neither.
    newGroup->addMember(user);
    if (m_listWidget)
        m_listWidget->updateGroup(m_store);
}
