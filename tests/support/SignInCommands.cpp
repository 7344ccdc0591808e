/*
 * Signs connections in and out and gives a client its first view of the organisation: server
 * settings, keys, contacts, groups, chats and unread counts. handle() picks the command, and both
 * forms of login end in signIn(), which ties the user to the connection and to its session. The
 * later commands rely on the connection's user id set there. The session binding outlives the
 * connection and lets a reconnect sign in without a password.
 */
#include "SignInCommands.h"

#include "Connection.h"
#include "FileService.h"
#include "PeerCrypto.h"
#include "TestServer.h"
#include "support_logging.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace TestSupport {

SignInCommands::SignInCommands(TestServer &server)
    : m_server(server)
{
}

bool SignInCommands::isOpen(const QString &command)
{
    return command == QLatin1String("getServerInfo") || command == QLatin1String("login")
        || command == QLatin1String("logout");
}

// False means the command belongs to someone else and nothing was sent. True means it was
// recognised, even if the handler refused it or stayed silent.
bool SignInCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("getServerInfo"))
        serverInfo(connection);
    else if (command == QLatin1String("login"))
        login(connection, json);
    else if (command == QLatin1String("saveUserKeys"))
        saveUserKeys(connection, json);
    else if (command == QLatin1String("getContactList"))
        contactList(connection);
    else if (command == QLatin1String("getUnread"))
        unread(connection);
    else if (command == QLatin1String("logout"))
        logout(connection);
    else
        return false;
    return true;
}

void SignInCommands::serverInfo(Connection &connection)
{
    // This is a copy, so the file service's address filled in below reaches the client without
    // being written back to the organisation's settings.
    QJsonObject config = m_server.organisation().serverConfig();
    if (config.value("FILES_URL").toString().isEmpty())
        config.insert("FILES_URL", m_server.files().baseUrl());
    m_server.send(connection, {{"command", "server_info"}, {"config", config}});
}

void SignInCommands::login(Connection &connection, const QJsonObject &json)
{
    const Organisation &organisation = m_server.organisation();
    // The stored text is lower-case hexadecimal and the comparison is bytewise, hence the
    // lower-casing. A missing "pass" becomes an empty array, which is why both branches also ask
    // whether the field is there.
    const QByteArray pass = json.value("pass").toString().toLower().toLatin1();
    if (json.contains("login")) {
        // The login page: a wrong login or password is "auth_failed".
        const UserRecord *user = organisation.userByLogin(json.value("login").toString());
        // The null check must stay first, as the later terms read the user. Unknown login, missing
        // password, disabled account and wrong password all get the same answer.
        if (!user || !json.contains("pass") || !user->enabled
            || !PeerCrypto::equalSecrets(pass, user->passwordText.toLatin1())) {
            m_server.send(connection, {{"command", "auth_failed"}});
            return;
        }
        signIn(connection, *user);
        return;
    }
    // The PIN page ("pass" alone) and a reconnect (nothing) sign in again as
    // the session's user; without one, or with a wrong password, the session
    // is not authorised.
    const UserRecord *user = organisation.userById(m_server.sessions().userOf(connection.sessionId));
    // With "pass" the password must match, without it the session's binding is enough. A session
    // signed out or unknown is bound to user 0.
    if (!user || (json.contains("pass") && !PeerCrypto::equalSecrets(pass, user->passwordText.toLatin1()))) {
        m_server.send(connection, {{"command", "not_authorized"}});
        return;
    }
    signIn(connection, *user);
}

void SignInCommands::signIn(Connection &connection, const UserRecord &user)
{
    // A connection signing in (not one unlocking a session it already
    // carries) asks for its contact list next: pushes wait for it.
    const bool startsSession = connection.userId == 0;
    connection.userId = user.id;
    // Later logins on this session without "login" look the user up through this binding.
    m_server.sessions().bind(connection.sessionId, user.id);
    if (UserRecord *record = m_server.organisation().editUser(user.id))
        record->lastOnline = QDateTime::currentSecsSinceEpoch();
    m_server.send(connection,
                  {{"command", "login"},
                   {"status", "ok"},
                   {"id", user.id},
                   {"admin", user.admin},
                   {"name", user.name},
                   {"login", user.login},
                   {"priv_key", QString::fromLatin1(user.privateKeyBlob)}});
    if (startsSession)
        m_server.holdPushes(connection);
}

// Stores the key pair if the organisation accepts it, and answers with the pair that is stored
// afterwards. A client whose keys were refused thus learns which pair is in force.
void SignInCommands::saveUserKeys(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    const QByteArray publicKey = json.value("public_key").toString().toUtf8();
    const QByteArray blob = json.value("private_key_aes_hash1").toString().toLatin1();
    if (!organisation.setUserKeys(connection.userId, publicKey, blob))
        qCInfo(lcTestServer) << "user" << connection.userId << "keeps the key pair it has";
    // Read back after the attempt, not taken from the request, because the two may differ. Without
    // a stored private key there is nothing to send.
    const UserRecord *user = organisation.userById(connection.userId);
    if (!user || user->privateKeyBlob.isEmpty())
        return;
    m_server.send(connection,
                  {{"command", "save_user_keys"},
                   {"public_key", QString::fromUtf8(user->publicKey)},
                   {"private_key_aes_hash1", QString::fromLatin1(user->privateKeyBlob)}});
}

// The result depends on the viewer: the group, the public key and the time of the last dialog
// message are looked up for this pair of users, so an object built for one viewer does not suit
// another.
QJsonObject SignInCommands::contactJson(const UserRecord &user, int viewer) const
{
    QJsonObject json {{"id", user.id},
                      {"name", user.name},
                      {"login", user.login},
                      {"email", user.email},
                      {"auth", "authed"},
                      {"status", m_server.isOnline(user.id) ? "online" : "offline"},
                      {"group_id", m_server.organisation().groupOf(viewer, user.id)},
                      {"pub_key", QString::fromUtf8(m_server.organisation().publicKeyFor(user, viewer))},
                      {"info_public", user.infoPublic},
                      {"info_private", QJsonObject()}};
    // A time of 0 leaves the field out instead of sending a zero.
    if (const qint64 last = m_server.messages().lastDialogTime(viewer, user.id))
        json.insert("last_time_msg", last);
    return json;
}

QJsonObject SignInCommands::chatJson(const ChatRecord &chat) const
{
    QJsonArray members;
    for (const int member : chat.members)
        members.append(member);
    QJsonObject json {{"id", chat.id}, {"name", chat.name}, {"owner", chat.ownerId}, {"users", members}};
    // "info" travels as a string holding compact JSON, not as a nested object: an icon "x" gives
    // the text {"chat_icon":"x"}. A chat without an icon has no "info".
    if (!chat.icon.isEmpty()) {
        const QJsonObject info {{"chat_icon", chat.icon}};
        json.insert("info", QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
    }
    if (const qint64 last = m_server.messages().lastChatTime(chat.id))
        json.insert("last_time_msg", last);
    return json;
}

void SignInCommands::contactList(Connection &connection)
{
    const Organisation &organisation = m_server.organisation();
    QJsonArray users;
    // A user with a contact book sees only that book; without one the list holds every user of the
    // organisation.
    if (organisation.hasBook(connection.userId)) {
        // The viewer's own record, then its contacts with their authorisation.
        if (const UserRecord *own = organisation.userById(connection.userId))
            users.append(contactJson(*own, connection.userId));
        for (const BookEntry &entry : organisation.bookOf(connection.userId)) {
            // An entry whose user no longer resolves is left out.
            if (const UserRecord *contact = organisation.userById(entry.contactId)) {
                QJsonObject json = contactJson(*contact, connection.userId);
                // Overwrites the "authed" that contactJson() puts in by default.
                json.insert("auth", entry.auth);
                users.append(json);
            }
        }
    } else {
        for (const UserRecord &user : organisation.users())
            users.append(contactJson(user, connection.userId));
    }
    QJsonArray groups;
    for (const ContactGroupRecord &group : organisation.groupsOf(connection.userId))
        groups.append(QJsonObject {{"id", group.id}, {"name", group.name}});
    QJsonArray chats;
    for (const ChatRecord &chat : organisation.chatsOf(connection.userId))
        chats.append(chatJson(chat));
    // Extra entries set on the server are appended after the real ones, unchanged and without a
    // check for duplicates. The pointers make the loop add to the three local arrays, not to
    // copies of them.
    const QJsonObject &extras = m_server.contactListExtras();
    for (const auto &[key, list] :
         {std::pair {"users", &users}, std::pair {"groups", &groups}, std::pair {"chats", &chats}}) {
        for (const QJsonValue &entry : extras.value(QLatin1String(key)).toArray())
            list->append(entry);
    }
    m_server.send(connection,
                  {{"command", "contact_list"}, {"users", users}, {"groups", groups}, {"chats", chats}});
}

void SignInCommands::unread(Connection &connection)
{
    QJsonObject users;
    const QHash<int, int> dialogs = m_server.messages().unreadDialogs(connection.userId);
    // JSON object keys are strings, so three unread messages under id 7 become "7": 3.
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it)
        users.insert(QString::number(it.key()), it.value());
    QJsonObject chats;
    for (const ChatRecord &chat : m_server.organisation().chatsOf(connection.userId)) {
        // A chat with nothing unread is left out.
        if (const int count = m_server.messages().unreadChat(connection.userId, chat.id))
            chats.insert(QString::number(chat.id), count);
    }
    m_server.send(connection,
                  {{"command", "unreaded"}, {"info", QJsonObject {{"user", users}, {"chat", chats}}}});
}

// Binding the session to user 0 keeps its record in the store, and with it the expected one-time
// code. The session can still connect, but needs a login with name and password to sign in again.
void SignInCommands::logout(Connection &connection)
{
    connection.userId = 0;
    m_server.sessions().bind(connection.sessionId, 0);
    m_server.send(connection, {{"command", "logout"}});
}

} // namespace TestSupport
