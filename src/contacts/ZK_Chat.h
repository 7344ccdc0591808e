#pragma once

#include "ZKBaseChat.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>

class ContactList;
class ZK_User;

// One group chat: name, picture, owner, members, last-message time, unread
// count and group keys. Members are records of the contact store (contacts
// and chat-only users); the chat never owns them.
class ZK_Chat : public ZKBaseChat
{
    Q_OBJECT

public:
    // Looks members up in ContactList::getInstance().
    explicit ZK_Chat(const QJsonObject &json, QObject *parent = nullptr);
    // Looks members up in the given store (the store's own loader uses this).
    ZK_Chat(const QJsonObject &json, ContactList *store, QObject *parent = nullptr);
    ~ZK_Chat() override;

    // Applies the chat JSON ("id" excepted) and emits sgChatUpdate().
    void update(const QJsonObject &json);

    // The owner record's id when the store knows the owner, else the stored id.
    int ownerId() const;
    // The owner record's login, or empty.
    QString ownerName() const;
    // The owner record's name, or empty.
    QString ownerDisplayName() const;

    // The role of members that come from the server or arrive later through the store.
    static QString serverMemberRole();

    // Appends the member (again when already present) and records its role; no signal.
    void addMember(ZKModelAbstract *member, const QString &role);
    const QList<ZKModelAbstract *> &members() const { return m_members; }
    // The role text last given for a member in the list; empty for a non-member.
    QString memberRole(const ZKModelAbstract *member) const;

    // Used by the contact store when records leave it: drops them from the
    // members, the roles and the owner.
    void forgetMembers(const QSet<const ZKModelAbstract *> &gone);
    // Used by the contact store: the store this chat looks its members up in.
    void setStore(ContactList *store);

    QJsonObject toJson() const override;

Q_SIGNALS:
    void sgChatUpdate();
    // Emitted by the crypto service once the chat's newest key is usable.
    void sgUnblockPanel();

private:
    void rebuildMembers(const QJsonValue &users);

    QPointer<ContactList> m_store;
    int m_ownerId = 0;
    QPointer<ZK_User> m_owner;
    QList<ZKModelAbstract *> m_members;
    // The role given with each entry of m_members, index for index.
    QList<QString> m_roles;
};
