/*
 * Answers the settings commands of a signed-in user and holds the state they need in memory.
 * observe() records what a connection tells about its session, handle() picks the command, and the
 * handlers read or change the user record through the server. Listing and ending sessions join
 * those recorded details with the server's session store, so a session counts only when both know
 * it. Block passwords, search codes and invites are kept in this object alone.
 */
#include "SettingsCommands.h"

#include "AccountCommands.h"
#include "AddressBookCommands.h"
#include "Connection.h"
#include "PeerCrypto.h"
#include "TestServer.h"
#include "support_logging.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace TestSupport {

namespace {

// Error codes of the settings commands.
constexpr int kNotAllowed = 1;
constexpr int kDisabled = 2;
constexpr int kBadRequest = 3;
constexpr int kUnknownSession = 4;

// Needs at least one digit, so an empty text fails; the length is not checked. The pattern is
// built once, at the first call.
bool isHexHash(const QString &text)
{
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-fA-F]+$"));
    return kHex.match(text).hasMatch();
}

} // namespace

SettingsCommands::SettingsCommands(TestServer &server)
    : m_server(server)
{
}

void SettingsCommands::observe(const Connection &connection)
{
    // The session id is the key of the record, so a connection without one leaves no trace.
    if (connection.sessionId.isEmpty())
        return;
    // operator[] creates the record at the session's first frame; later frames overwrite its
    // fields.
    SessionInfo &info = m_sessionInfo[connection.sessionId];
    // Without a TLS socket the address recorded earlier stays.
    if (connection.tls)
        info.ip = connection.tls->peerAddress().toString();
    info.os = QString::fromUtf8(connection.headers.value("os"));
    info.version = QString::fromUtf8(connection.headers.value("version"));
    info.lastChange = QDateTime::currentDateTimeUtc();
}

// False means the command is not one of these and nothing was done. True means only that it was
// recognised: the handler may still have refused it.
bool SettingsCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("saveAccountProps"))
        saveAccountProps(connection, json);
    else if (command == QLatin1String("savePublicInfo"))
        savePublicInfo(connection, json);
    else if (command == QLatin1String("changeBlockPassword"))
        changeBlockPassword(connection, json);
    else if (command == QLatin1String("get_session_list"))
        sessionList(connection);
    else if (command == QLatin1String("terminate_session"))
        terminateSessions(connection, json);
    else if (command == QLatin1String("getNewUserSearchCode"))
        searchCode(connection);
    else if (command == QLatin1String("create_admin_invite"))
        adminInvite(connection, json);
    else
        return false;
    return true;
}

// All password checks come before the first change, so a refused request alters neither the name
// nor the password.
void SettingsCommands::saveAccountProps(Connection &connection, const QJsonObject &json)
{
    UserRecord *user = m_server.organisation().editUser(connection.userId);
    if (!user)
        return;
    // The extra fields go in first, so "command" and "status" win over an equal key among them.
    const auto answer = [this, &connection](const QString &status, const QJsonObject &extra = {}) {
        QJsonObject reply = extra;
        reply.insert("command", "account_props");
        reply.insert("status", status);
        m_server.send(connection, reply);
    };
    // Any one of the three fields makes this a password change, and then all three are checked. A
    // request with "hash2" alone, for example, has its missing "oldpass" compared as an empty
    // text.
    const bool changesPassword
        = json.contains("oldpass") || json.contains("hash2") || json.contains("priv_enc");
    // Lower case here and in the other hashes matters because equalSecrets compares bytes: "AB"
    // and "ab" are the same hash but different bytes.
    const QString newHash = json.value("hash2").toString().toLower();
    const QString blob = json.value("priv_enc").toString();
    if (changesPassword) {
        const QByteArray oldHash = json.value("oldpass").toString().toLower().toLatin1();
        if (!PeerCrypto::equalSecrets(oldHash, user->passwordText.toLatin1())) {
            answer("pwd_failed");
            return;
        }
        if (newHash.isEmpty() || !isHexHash(newHash)) {
            answer("hash2_is_empty");
            return;
        }
        // The default Base64 decoding skips characters outside its alphabet, so this refuses a
        // blob that decodes to no bytes at all.
        if (blob.isEmpty() || QByteArray::fromBase64(blob.toLatin1()).isEmpty()) {
            answer("priv_enc_is_empty");
            return;
        }
        // An empty value means the user has set no block password, and there is nothing to compare
        // with. changeBlockPassword() keeps the same rule from the other side.
        const QString blockHash = m_blockPasswords.value(user->id);
        if (!blockHash.isEmpty() && PeerCrypto::equalSecrets(newHash.toLatin1(), blockHash.toLatin1())) {
            answer("pwd_failed", {{"error", "Block password can't be same as password"}});
            return;
        }
    }
    // A missing, blank or unchanged name is no rename: " Ann " for a user called "Ann" is trimmed
    // to the same name, and no change is announced.
    const QString name = json.value("name").toString().trimmed();
    const bool renamed = !name.isEmpty() && name != user->name;
    if (renamed)
        user->name = name;
    if (changesPassword) {
        // The key blob and the hash change together: the new password opens the same key.
        user->passwordText = newHash;
        user->privateKeyBlob = blob.toLatin1();
        qCInfo(lcTestServer) << "user" << user->id << "changed the password";
    }
    // The answer carries the name now in force, whether or not it changed, and goes out before the
    // contacts hear of a rename.
    answer("saved", {{"name", user->name}});
    if (renamed)
        AddressBookCommands::announceChange(m_server, connection.userId);
}

// Replaces the whole public info instead of merging it, so keys absent from the request are gone
// afterwards. No answer is sent in either case.
void SettingsCommands::savePublicInfo(Connection &connection, const QJsonObject &json)
{
    UserRecord *user = m_server.organisation().editUser(connection.userId);
    if (!user || !json.value("info").isObject())
        return;
    user->infoPublic = json.value("info").toObject();
}

// The account password must be proved first. The block password must then be hexadecimal and
// differ from it; a new one replaces the one set before.
void SettingsCommands::changeBlockPassword(Connection &connection, const QJsonObject &json)
{
    const UserRecord *user = m_server.organisation().userById(connection.userId);
    if (!user)
        return;
    QJsonObject reply {{"command", "change_block_password"}};
    const QByteArray hash = json.value("hash2").toString().toLower().toLatin1();
    const QString block = json.value("blockPass").toString().toLower();
    if (!PeerCrypto::equalSecrets(hash, user->passwordText.toLatin1())) {
        reply.insert("status", "wrong_password");
    } else if (block.isEmpty() || !isHexHash(block)
               || PeerCrypto::equalSecrets(block.toLatin1(), user->passwordText.toLatin1())) {
        reply.insert("status", "error");
        reply.insert("error_code", kBadRequest);
    } else {
        m_blockPasswords.insert(user->id, block);
        reply.insert("status", "ok");
    }
    m_server.send(connection, reply);
}

// A session signed out is bound to user 0, so asking for user 0 gives an empty list. The result is
// sorted because QHash iterates in no fixed order.
QStringList SettingsCommands::sessionsOf(int userId) const
{
    QStringList sessions;
    for (auto it = m_sessionInfo.begin(); it != m_sessionInfo.end(); ++it) {
        const SessionStore &store = m_server.sessions();
        if (userId != 0 && store.contains(it.key()) && store.userOf(it.key()) == userId)
            sessions.append(it.key());
    }
    sessions.sort();
    return sessions;
}

void SettingsCommands::sessionList(Connection &connection)
{
    QJsonArray payload;
    for (const QString &session : sessionsOf(connection.userId)) {
        const SessionInfo info = m_sessionInfo.value(session);
        payload.append(QJsonObject {{"session_id", sessionPrefix(session)},
                                    {"ip", info.ip},
                                    {"last_change", info.lastChange.toSecsSinceEpoch()},
                                    {"device_os", info.os},
                                    {"device_version", info.version}});
    }
    m_server.send(connection, {{"command", "get_session_list"}, {"status", "ok"}, {"payload", payload}});
}

// Every named session is resolved before the first one ends, so a single unknown prefix fails the
// request and leaves all sessions running.
void SettingsCommands::terminateSessions(Connection &connection, const QJsonObject &json)
{
    const auto fail = [this, &connection](int code) {
        m_server.send(connection,
                      {{"command", "terminate_session"}, {"status", "error"}, {"error_code", code}});
    };
    if (!json.value("session_list").isArray()) {
        fail(kBadRequest);
        return;
    }
    // With the caller's own session taken out here, neither a prefix nor the empty list can reach
    // it.
    QStringList others = sessionsOf(connection.userId);
    others.removeAll(connection.sessionId);
    QStringList ending;
    const QJsonArray named = json.value("session_list").toArray();
    // An empty list stands for all the other sessions.
    if (named.isEmpty()) {
        ending = others;
    } else {
        for (const QJsonValue &value : named) {
            const QString prefix = value.toString();
            QStringList matching;
            for (const QString &session : qAsConst(others)) {
                // Clients know only the eight-character prefix. If "abcdefgh1" and "abcdefgh2" are
                // both signed in, "abcdefgh" matches two and is refused below as unknown.
                if (!prefix.isEmpty() && sessionPrefix(session) == prefix)
                    matching.append(session);
            }
            // Never the caller's own session, never a guess among several.
            if (matching.size() != 1) {
                fail(kUnknownSession);
                return;
            }
            ending.append(matching.first());
        }
    }
    for (const QString &session : qAsConst(ending))
        endSession(session);
    m_server.send(connection, {{"command", "terminate_session"}, {"status", "ok"}});
}

// Signs out and closes the session's connections, then drops it from the session store and from
// the details recorded here, so sessionsOf() no longer finds it.
void SettingsCommands::endSession(const QString &sessionId)
{
    qCInfo(lcTestServer) << "ending session" << sessionPrefix(sessionId);
    for (Connection *connection : m_server.connectionsOf(sessionId)) {
        connection->userId = 0;
        m_server.send(*connection, {{"command", "logout"}});
        m_server.closeConnection(*connection);
    }
    // Its sign-in is forgotten: the next connection with that id starts afresh.
    m_server.sessions().forget(sessionId);
    m_sessionInfo.remove(sessionId);
}

// Each request adds a code with its own expiry, 86400 seconds ahead; codes handed out earlier to
// the same user stay valid until theirs.
void SettingsCommands::searchCode(Connection &connection)
{
    const QString code = AccountCommands::randomCode(kSearchCodeLength);
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(kSearchCodeLifetimeSecs);
    m_searchCodes.insert(code, qMakePair(connection.userId, expiry));
    m_server.send(connection,
                  {{"command", "getNewUserSearchCode"},
                   {"status", "ok"},
                   {"payload", QJsonObject {{"code", code}, {"expired_at", expiry.toSecsSinceEpoch()}}}});
}

int SettingsCommands::userOfSearchCode(const QString &code) const
{
    const auto it = m_searchCodes.constFind(code);
    // The lookup must come first, since the end iterator has no expiry to read. A code is still
    // good at the exact moment of its expiry.
    if (it == m_searchCodes.constEnd() || it->second < QDateTime::currentDateTimeUtc())
        return 0;
    return it->first;
}

// The first failing check decides the code: someone who is no administrator gets kNotAllowed even
// where invitations are disabled. An administrator with the feature on who sends "a@b" and "DE"
// gets kBadRequest, 3.
void SettingsCommands::adminInvite(Connection &connection, const QJsonObject &json)
{
    const UserRecord *user = m_server.organisation().userById(connection.userId);
    const QString email = json.value("email").toString().trimmed();
    const QString language = json.value("language").toString();
    int code = 0;
    if (!user || !user->admin)
        code = kNotAllowed;
    else if (!m_server.organisation().serverConfig().value("ENABLE_ADMIN_INVITE").toBool())
        code = kDisabled;
    else if (!email.contains(QLatin1Char('@'))
             || (language != QLatin1String("RU") && language != QLatin1String("EN")))
        code = kBadRequest;
    // Code 0 is success, and only then is the invite recorded; the reply has the same form either
    // way.
    if (code == 0)
        m_invites.append({user->id, email, language});
    m_server.send(connection, {{"command", "create_admin_invite"}, {"error_code", code}});
}

} // namespace TestSupport
