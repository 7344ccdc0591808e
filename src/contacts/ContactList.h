#pragma once

// The one store of the signed-in user's address book: contacts (each also the
// dialog with that contact), contact groups, group chats and chat-only users
// (members of chats who are not contacts).
//
// Record lifetime, one rule for the whole store:
// - The store owns every record it holds.
// - A record leaves the store only through clear(), deleteGroup(), deleteChat()
//   or a reload (loadContactList) whose message no longer lists it. It is then
//   unlinked at once (out of the lists and the id index, out of the store's
//   groups and chats, no longer forwarded) and deleted when control returns to
//   the event loop, so a caller may still read it until then.
// - A reload matches records by kind and id: every record still listed keeps
//   its address and is updated in place with the new values (its unread count
//   returns to 0 until the server's unread counts arrive; its group keys stay).
//   Only added records are new, only vanished ones are deleted.
// - Anything that holds a record past the current event-loop turn holds a
//   QPointer (or the id) and treats null as "removed".
// - deleteUser() does not delete: the contact stays, marked deleted.
//
// Lookups by id go through hashes kept beside the ordered lists; when a list
// holds two records with the same id, the earlier one is found.

#include "CLDeclarations.h"
#include "ContactListOrganizer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class TextVerifier;
class ZKBaseChat;
class ZKModelAbstract;
class ZK_Chat;
class ZK_Group;
class ZK_User;

class ContactList : public QObject
{
    Q_OBJECT

public:
    // The kind of conversation baseChatById looks for.
    enum TypeChat { Dialog = 0, GroupChat = 1 };
    Q_ENUM(TypeChat)

    // The process-wide store, created on first use and never deleted.
    static ContactList *getInstance();
    // The own record of the process-wide store; null until a contact list names it.
    static ZK_User *myUser();

    // A separate store (tests); the process uses getInstance().
    explicit ContactList(QObject *parent = nullptr);
    ~ContactList() override;

    // Fills the store from the server's "contact_list" message for the
    // signed-in user ownId: group 0 "Без группы", the "groups", the "users"
    // (the first with ownId becomes the own record) and the "chats" with a
    // non-empty name. A second load updates the records in place (see above).
    void loadContactList(const QJsonObject &message, int ownId);

    void setMyId(int id) { m_myId = id; }
    int myId() const { return m_myId; }
    bool isMyId(int id) const { return id == m_myId; }
    // What checks the signed block of a text (set by the crypto service of
    // this store); null where none is set.
    TextVerifier *textVerifier() const { return m_textVerifier; }
    void setTextVerifier(TextVerifier *verifier) { m_textVerifier = verifier; }
    // Remembers the own record; it is not added to the contacts by this.
    void setMyUser(ZK_User *user);
    // The own record of this store; null when none is named.
    ZK_User *ownRecord() const;

    const CLDeclarations::Users &contacts() const { return m_contacts; }
    const QList<ZK_Group *> &groups() const { return m_groups; }
    const CLDeclarations::Chats &chats() const { return m_chats; }
    const QList<ZK_User *> &onlyForChatUsers() const { return m_chatOnlyUsers; }

    ZK_User *findUserById(int id) const;
    ZK_Group *findGroupById(int id) const;
    ZK_Chat *findChatById(int id) const;
    ZK_User *findOnlyForChatUser(int id) const;
    // The contact (Dialog) or group chat (GroupChat) with that id; null otherwise.
    ZKBaseChat *baseChatById(int id, ContactList::TypeChat type) const;

    // A copy of the chats waiting for a member, by the member's id.
    QMultiMap<int, ZK_Chat *> getAwaitingContact() const;

    // The list type getRoot(userId) serves (3: the conversations).
    int getContactListType() const { return m_contactListType; }
    void setContactListType(int type) { m_contactListType = type; }

    // The organizer list of the type for the user (0 by groups, 1 alphabetical,
    // 2 empty after placing contacts in their groups, 4 the picker's
    // alphabetical list, any other type the conversations newest first),
    // rebuilt now. The organizer is made on first use and kept per (user id,
    // type) until clear(userId); whichever getRoot makes it chooses its class.
    ZKModelList getRoot(int type, int userId);
    // The same for the current list type (type 4 here gives the conversations).
    ZKModelList getRoot(int userId);

    void addUser(ZK_User *user);
    // Marks the contact deleted and takes it out of its group; it stays in the store.
    void deleteUser(ZK_User *user);
    void addGroup(ZK_Group *group);
    // Members move to group id 0; the group leaves the store. A null or
    // foreign group changes nothing.
    void deleteGroup(ZK_Group *group);
    void addChat(ZK_Chat *chat);
    // The chat and its waits leave the store, then the total is recounted. A
    // null or foreign chat changes nothing but the recount.
    void deleteChat(ZK_Chat *chat);

    // Registers the chat as waiting for the contact; asks for the contact by
    // requestContactForChat only when nobody waits for it yet.
    void createRequestContactForChat(ZK_Chat *chat, int contactId);
    // Hands an awaited contact to the chats waiting for it and keeps it as a
    // chat-only user.
    void addContactForChat(ZK_User *user);

    // Removes every record and every wait and drops the organizers of userId;
    // the own id becomes -1.
    void clear(int userId);
    // Every dialog and chat forgets its group keys: they belonged to a
    // session that is over (the next one may be another account or server,
    // whose answers could never replace a key held for a version).
    void forgetGroupKeys();

public Q_SLOTS:
    // Adds up the unread counts of every contact and chat and emits sgUpdateUnread.
    void countSumUnread();

Q_SIGNALS:
    void sgUpdateUnread(int sum);
    void sgUserAdded(ZK_User *model);
    void sgDeleteUser(ZK_User *model);
    void sgGroupAdded(ZK_Group *model);
    void sgItemNameChanged(ZKModelAbstract *model, const QString &name);
    void sgChatLastTimeMsgChanged(ZKBaseChat *chat, const QDateTime &time);
    // A conversation's record gained a readable key version.
    void sgChatKeysGained(ZKBaseChat *chat);
    void sgChatUnreadCountChanged(ZKBaseChat *chat, int count);
    void sgChatUnreadMentionsChanged(ZKBaseChat *chat, int count);
    void sgUserStatusChanged(ZK_User *user, CLDeclarations::Status status);
    void sgUserAuthTypeChanged(ZK_User *user, CLDeclarations::AuthType authType);
    void requestContactForChat(int contactId);

private:
    void connectUser(ZK_User *user);
    void connectGroup(ZK_Group *group);
    void connectChat(ZK_Chat *chat);
    // The group a contact belongs in (group 0 when its own group is missing,
    // resetting its group id); null for a contact with an undefined auth type.
    ZK_Group *placementFor(ZK_User *user);
    void onIdChanged(ZKModelAbstract *model, int oldId);
    void rebuildIndexes();
    void dropWaitsOf(const ZK_Chat *chat);
    // Unlinks records that left the store and deletes them on the next event-loop turn.
    template<class Record> void retire(const QList<Record *> &records);
    ZKModelList rootOf(int type, int userId, bool byNumber);

    int m_myId = -1;
    TextVerifier *m_textVerifier = nullptr;
    QPointer<ZK_User> m_myUser;
    CLDeclarations::Users m_contacts;
    QList<ZK_Group *> m_groups;
    CLDeclarations::Chats m_chats;
    QList<ZK_User *> m_chatOnlyUsers;
    QHash<int, ZK_User *> m_contactById;
    QHash<int, ZK_Group *> m_groupById;
    QHash<int, ZK_Chat *> m_chatById;
    QHash<int, ZK_User *> m_chatOnlyById;
    QMultiMap<int, ZK_Chat *> m_awaiting;
    int m_contactListType = 0;
    std::map<int, std::map<int, std::unique_ptr<ContactListOrganizer>>> m_organizers;
};
