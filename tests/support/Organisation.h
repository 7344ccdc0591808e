#pragma once

#include "OrganisationRecords.h"

#include <QJsonObject>
#include <QPair>
#include <QSet>

namespace TestSupport {

// The people of one organisation as the server keeps them: users with their
// password hashes and key pairs, the users' contact groups, group chats with
// their keys by version, and the dialog keys of every pair of users.
//
// Fixture JSON:
//   {"server_info": {config overrides},
//    "users": [{"id", "login", "name", "email", "admin",
//               "password" (plain; only its Hash2 is kept) or "password_hash2",
//               optional "ou_id", "admin_in_ou_ids", "is_enabled", "company",
//               "position", "department", "max_space", "used_space",
//               optional "public_key" and "private_key" PEM (the private key is
//               stored as the blob under Hash1 of "password") or "priv_key" (blob, Base64)}],
//    "groups": [{"id", "owner", "name", "members": [user]}],
//    "chats": [{"id", "name", "owner", "members": [user], "icon",
//               "keys": {"<version>": Base64 of the 32 key bytes}}],
//    "books": [{"owner": user, "contacts": [{"user": user, "auth": word}]}]}
// A user with a book sees only its own record and the book's contacts in
// "contact_list"; a user without one sees every user as authorised.
// A user is named by id or login.
class Organisation
{
public:
    [[nodiscard]] bool load(const QJsonObject &fixture, QString *error = nullptr);
    static QJsonObject readFixtureFile(const QString &path, QString *error = nullptr);

    QList<UserRecord> users() const { return m_users.values(); }
    const UserRecord *userById(int id) const;
    const UserRecord *userByLogin(const QString &login) const;
    // Administration: a user changed in place, a new user (id assigned), a removal.
    UserRecord *editUser(int id);
    int addUser(UserRecord user);
    bool removeUser(int id);
    // Keeps the first key pair a user uploads; false when the user has one.
    // The user then gets copies of the fixture's chat keys.
    bool setUserKeys(int userId, const QByteArray &publicKey, const QByteArray &privateKeyBlob);
    // A new user without a key pair (registration); returns the new id.
    int addUser(const QString &login, const QString &name, const QString &passwordText);
    const UserRecord *userByEmail(const QString &email) const;
    // A new password: the key pair protected by the old one cannot be opened
    // any more and goes; the user makes a new one at the next sign-in.
    bool resetPassword(int userId, const QString &passwordText);

    // A hostile server: from now on every other user is told that publicKey
    // (PEM) is this user's key (contact lists, "public_key" answers, a
    // "group_key" answer's "user_pub_key"); an empty key ends the swap.
    // False for an unknown user.
    bool swapPublicKey(int userId, const QByteArray &publicKey);
    // The public key the server names for user to viewer.
    QByteArray publicKeyFor(const UserRecord &user, int viewer) const;

    QList<ContactGroupRecord> groupsOf(int ownerId) const;
    int groupOf(int ownerId, int contactId) const;

    const ChatRecord *chat(int id) const;
    QList<ChatRecord> chatsOf(int userId) const;
    bool isChatMember(int chatId, int userId) const;
    // A chat changed in place (members, key copies); null for an unknown id.
    ChatRecord *editChat(int id);
    // A new chat whose id is assigned here (returned).
    int addChat(ChatRecord chat);
    // A new key version of a chat, one above the newest, from the key in clear
    // (tests: another member changed the chat's key). Returns the version or -1.
    int addChatKey(int chatId, const QByteArray &key);
    // Drops a chat and its fixture keys; false for an unknown id.
    bool removeChat(int id);

    QMap<int, KeyVersion> dialogKeys(int userA, int userB) const;
    // Stores a new dialog key version: one above the newest, 0 for the first.
    int addDialogKey(int from, int to, const QByteArray &fromCopy, const QByteArray &toCopy,
                     const QDateTime &date);
    // Stores a user's copy of an existing dialog key version; false when the
    // dialog has no such version.
    bool setDialogKeyCopy(int userA, int userB, int version, int holder, const QByteArray &copy);

    QJsonObject serverConfig() const { return m_config; }

    bool hasBook(int ownerId) const { return m_books.contains(ownerId); }
    QList<BookEntry> bookOf(int ownerId) const { return m_books.value(ownerId); }
    // The authorisation word of the contact in the owner's book; empty when it
    // is not there (a user without a book holds every other user as "authed").
    QString bookAuth(int ownerId, int contactId) const;
    // Address-book changes; a user without a book first gets one that holds
    // every other user as "authed", so what it sees stays the same.
    void setBookAuth(int ownerId, int contactId, const QString &auth);
    void removeFromBook(int ownerId, int contactId);
    // The users who see this user in their contact list (not deleted there).
    QList<int> watchersOf(int userId) const;
    // Subscription requests waiting for their answer, by asker and asked
    // user, kept apart from the book entries either side holds.
    void addSubscriptionRequest(int asker, int asked);
    // Removes the request; false when there was none.
    bool takeSubscriptionRequest(int asker, int asked);

    // Contact groups of an owner: a new one (its id is returned), renamed or
    // removed by id, and a contact moved out of the owner's groups into one (0: none).
    int addGroup(int ownerId, const QString &name);
    const ContactGroupRecord *group(int id) const;
    bool renameGroup(int groupId, const QString &name);
    bool removeGroup(int groupId);
    void moveToGroup(int ownerId, int contactId, int groupId);
    // Users whose name or login contains the text, in any letter case.
    QList<UserRecord> searchUsers(const QString &text) const;

private:
    static QPair<int, int> dialogId(int a, int b) { return a < b ? qMakePair(a, b) : qMakePair(b, a); }
    int resolveUser(const QJsonValue &value) const;
    bool loadUsers(const QJsonArray &users, QString *error);
    bool loadGroups(const QJsonArray &groups, QString *error);
    bool loadChats(const QJsonArray &chats, QString *error);
    bool loadBooks(const QJsonArray &books, QString *error);
    QList<BookEntry> &ownBook(int ownerId);

    QMap<int, UserRecord> m_users;
    QMap<int, ContactGroupRecord> m_groups;
    QMap<int, ChatRecord> m_chats;
    QHash<QPair<int, int>, QMap<int, KeyVersion>> m_dialogKeys;
    QJsonObject m_config;
    QHash<int, QList<BookEntry>> m_books;
    QSet<QPair<int, int>> m_subscriptionRequests; // (asker, asked)
    // Chat keys of the fixture in clear, kept only so that members who upload
    // their first key pair later still get copies.
    QHash<int, QMap<int, QByteArray>> m_fixtureChatKeys;
};

} // namespace TestSupport
