/*
 * Holds the users, contact groups, chats, keys and server settings of a test organisation, filled
 * from a fixture by load() and changed by the editing methods afterwards. Users are loaded first,
 * because the later sections refer to them by id or login through resolveUser(), where 0 stands
 * for nobody. Each chat key is kept twice: wrapped per member in the chat record, and as raw bytes
 * in m_fixtureChatKeys, so that it can be wrapped again when a member gets a key pair later.
 * Lookups return pointers into the maps, null when there is no entry.
 */
#include "Organisation.h"

#include "Failure.h"
#include "PeerCrypto.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace TestSupport {

namespace {

// Starting values that load() lays under the fixture's "server_info", so a fixture names only the
// settings it wants to differ.
QJsonObject defaultConfig()
{
    return QJsonObject {{"CALL_HTML_URL", ""},
                        {"FILES_URL", ""},
                        {"LANDING_PAGE", ""},
                        {"HIDDEN_LOGINS", false},
                        {"SEARCH_LENGTH", 3},
                        {"LOGIN_LENGTH", 3},
                        {"USERNAME_LENGTH", 2},
                        {"MAX_FILE_SIZE", 104857600},
                        {"SERVER_VERSION", "v1.0.0"},
                        {"HIDDEN_CALLS", false},
                        {"ALLOW_DISABLING_PASSWORD_REQUEST_ON_MINIMIZING", false},
                        {"ENABLE_ADMIN_INVITE", false},
                        {"BBB_URL", ""},
                        {"CLIENT_REMOTE_CONTROL_URL", ""},
                        {"iceServers", QJsonArray()}};
}

} // namespace

// An empty object comes back on failure but also for a file holding just {}, so the result alone
// does not tell the two apart.
QJsonObject Organisation::readFixtureFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Catches broken JSON, which gives a null document, and also valid JSON with an array at the
    // top, for which the parser has no error to report.
    if (!document.isObject()) {
        fail(error, QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString()));
        return {};
    }
    return document.object();
}

// Everything from an earlier load is dropped first. A failure stops at the first bad entry and
// leaves what was loaded up to then, so the object should not be used after false.
bool Organisation::load(const QJsonObject &fixture, QString *error)
{
    m_users.clear();
    m_groups.clear();
    m_chats.clear();
    m_dialogKeys.clear();
    m_fixtureChatKeys.clear();
    m_books.clear();
    m_subscriptionRequests.clear();
    m_config = defaultConfig();
    const QJsonObject overrides = fixture.value("server_info").toObject();
    // An override replaces the whole value, and a name without a default is added.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        m_config.insert(it.key(), it.value());
    // The && chain fixes the order and stops at the first failure. Users must come first, since
    // owners and members are resolved against them.
    return loadUsers(fixture.value("users").toArray(), error)
        && loadGroups(fixture.value("groups").toArray(), error)
        && loadChats(fixture.value("chats").toArray(), error)
        && loadBooks(fixture.value("books").toArray(), error);
}

bool Organisation::loadUsers(const QJsonArray &users, QString *error)
{
    for (const QJsonValue &value : users) {
        const QJsonObject json = value.toObject();
        UserRecord user;
        user.id = json.value("id").toInt();
        user.login = json.value("login").toString();
        user.name = json.value("name").toString(user.login);
        user.email = json.value("email").toString();
        user.admin = json.value("admin").toBool();
        user.unitId = json.value("ou_id").toInt();
        for (const QJsonValue &unit : json.value("admin_in_ou_ids").toArray())
            user.adminUnits.append(unit.toInt());
        user.enabled = json.value("is_enabled").toBool(true);
        user.company = json.value("company").toString();
        user.position = json.value("position").toString();
        user.department = json.value("department").toString();
        user.maxSpace = json.value("max_space").toInt();
        user.usedSpace = json.value("used_space").toInt();
        // Ids start at 1 because 0 means "no such user" in resolveUser().
        if (user.id <= 0 || user.login.isEmpty())
            return fail(error, QStringLiteral("a user needs a positive id and a login"));
        // Logins are compared without regard to case, so "Anna" and "anna" count as the same user.
        if (m_users.contains(user.id) || userByLogin(user.login))
            return fail(error, QStringLiteral("user %1 (%2) is given twice").arg(user.id).arg(user.login));
        const QString password = json.value("password").toString();
        // A fixture gives either the plain password, converted here, or the finished text in
        // "password_hash2". The latter is lower-cased, as addUser() and resetPassword() do with
        // theirs.
        user.passwordText = json.contains("password") ? PeerCrypto::passwordText(password)
                                                      : json.value("password_hash2").toString().toLower();
        if (user.passwordText.isEmpty())
            return fail(error, QStringLiteral("user %1 has no password").arg(user.login));
        user.publicKey = json.value("public_key").toString().toUtf8();
        if (json.contains("private_key")) {
            // The private key is encrypted under a hash of the plain password, which cannot be had
            // from "password_hash2" alone.
            if (!json.contains("password"))
                return fail(error,
                            QStringLiteral("user %1: a private key needs the password").arg(user.login));
            const QByteArray hash1 = PeerCrypto::hash1(password.toLocal8Bit());
            user.privateKeyBlob
                = PeerCrypto::encryptBlob(json.value("private_key").toString().toUtf8(), hash1).toBase64();
        } else {
            // Without a plain private key, "priv_key" is taken as an already encrypted blob and
            // stored unchanged.
            user.privateKeyBlob = json.value("priv_key").toString().toUtf8();
        }
        // True when exactly one half is missing. A user with neither key is accepted and can get a
        // pair later through setUserKeys().
        if (user.publicKey.isEmpty() != user.privateKeyBlob.isEmpty())
            return fail(error, QStringLiteral("user %1 has half a key pair").arg(user.login));
        m_users.insert(user.id, user);
    }
    return true;
}

bool Organisation::loadGroups(const QJsonArray &groups, QString *error)
{
    for (const QJsonValue &value : groups) {
        const QJsonObject json = value.toObject();
        ContactGroupRecord group;
        group.id = json.value("id").toInt();
        group.ownerId = resolveUser(json.value("owner"));
        group.name = json.value("name").toString();
        // An owner of 0 means the fixture named nobody known; group ids must be positive and new.
        if (group.id <= 0 || group.ownerId == 0 || m_groups.contains(group.id))
            return fail(
                error, QStringLiteral("contact group %1 needs a new positive id and an owner").arg(group.id));
        for (const QJsonValue &member : json.value("members").toArray()) {
            const int id = resolveUser(member);
            if (id == 0)
                return fail(error, QStringLiteral("contact group %1 names an unknown user").arg(group.id));
            group.members.append(id);
        }
        m_groups.insert(group.id, group);
    }
    return true;
}

bool Organisation::loadChats(const QJsonArray &chats, QString *error)
{
    for (const QJsonValue &value : chats) {
        const QJsonObject json = value.toObject();
        ChatRecord chat;
        chat.id = json.value("id").toInt();
        chat.name = json.value("name").toString();
        chat.ownerId = resolveUser(json.value("owner"));
        chat.icon = json.value("icon").toString();
        if (chat.id <= 0 || chat.ownerId == 0 || m_chats.contains(chat.id))
            return fail(error, QStringLiteral("chat %1 needs a new positive id and an owner").arg(chat.id));
        for (const QJsonValue &member : json.value("members").toArray()) {
            const int id = resolveUser(member);
            if (id == 0)
                return fail(error, QStringLiteral("chat %1 names an unknown member").arg(chat.id));
            // The same person may be listed by id and by login: if Anna has id 3, [3, "anna"]
            // gives one member.
            if (!chat.members.contains(id))
                chat.members.append(id);
        }
        // The owner is always a member, and goes first when the list leaves them out.
        if (!chat.members.contains(chat.ownerId))
            chat.members.prepend(chat.ownerId);
        // Read only after the member list is complete, because each key is wrapped for the members
        // known at this point.
        const QJsonObject keys = json.value("keys").toObject();
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            bool isNumber = false;
            // The member names of "keys" are the version numbers written as text: "2" becomes
            // version 2, while "two" or "-1" is refused below.
            const int version = it.key().toInt(&isNumber);
            const QByteArray key = QByteArray::fromBase64(it.value().toString().toLatin1());
            if (!isNumber || version < 0 || key.size() != 32)
                return fail(
                    error,
                    QStringLiteral("chat %1: key %2 is not 32 bytes in Base64").arg(chat.id).arg(it.key()));
            KeyVersion entry;
            entry.date = QDateTime::currentDateTimeUtc();
            for (const int member : qAsConst(chat.members)) {
                const UserRecord *user = userById(member);
                // A member without a public key gets no copy yet; setUserKeys() adds it once the
                // key arrives.
                if (user && !user->publicKey.isEmpty())
                    entry.copies.insert(member, PeerCrypto::wrapKey(key, user->publicKey));
            }
            chat.keys.insert(version, entry);
            // The raw key stays available for members who get a key pair later.
            m_fixtureChatKeys[chat.id].insert(version, key);
        }
        m_chats.insert(chat.id, chat);
    }
    return true;
}

// A JSON number is taken as an id, anything else as a login. A missing value or one of another
// type turns into an empty login, which matches nobody and gives 0.
int Organisation::resolveUser(const QJsonValue &value) const
{
    if (value.isDouble())
        return m_users.contains(value.toInt()) ? value.toInt() : 0;
    const UserRecord *user = userByLogin(value.toString());
    return user ? user->id : 0;
}

const UserRecord *Organisation::userById(int id) const
{
    const auto it = m_users.constFind(id);
    return it == m_users.constEnd() ? nullptr : &it.value();
}

const UserRecord *Organisation::userByLogin(const QString &login) const
{
    for (const UserRecord &user : m_users) {
        // An empty login never matches, even if a user record has an empty one.
        if (!login.isEmpty() && user.login.compare(login, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

// The pointer allows changes in place, without the checks loadUsers() makes, so the caller has to
// keep logins unique and key pairs whole.
UserRecord *Organisation::editUser(int id)
{
    const auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it.value();
}

int Organisation::addUser(UserRecord user)
{
    // Any id in the record passed in is overwritten. The new one follows the highest in use: with
    // users 1, 2 and 7 it is 8, and the gaps stay.
    user.id = m_users.isEmpty() ? 1 : m_users.lastKey() + 1;
    m_users.insert(user.id, user);
    return user.id;
}

bool Organisation::removeUser(int id)
{
    return m_users.remove(id) > 0;
}

bool Organisation::setUserKeys(int userId, const QByteArray &publicKey, const QByteArray &privateKeyBlob)
{
    const auto it = m_users.find(userId);
    // Keys can be set only while the user has none, and only as a full pair. To replace a pair,
    // resetPassword() must clear the old one first.
    if (it == m_users.end() || !it->publicKey.isEmpty() || publicKey.isEmpty() || privateKeyBlob.isEmpty())
        return false;
    it->publicKey = publicKey;
    it->privateKeyBlob = privateKeyBlob;
    for (ChatRecord &chat : m_chats) {
        if (!chat.members.contains(userId))
            continue;
        const QMap<int, QByteArray> keys = m_fixtureChatKeys.value(chat.id);
        // Wraps every version of the raw key for the new public key, so the member can read older
        // messages too. insert() replaces a copy left from a former key pair.
        for (auto key = keys.begin(); key != keys.end(); ++key)
            chat.keys[key.key()].copies.insert(userId, PeerCrypto::wrapKey(key.value(), publicKey));
    }
    return true;
}

int Organisation::addUser(const QString &login, const QString &name, const QString &passwordText)
{
    UserRecord user;
    user.id = m_users.isEmpty() ? 1 : m_users.lastKey() + 1;
    user.login = login;
    user.name = name;
    // Lower-cased like the fixture's hashes, so stored texts agree in case.
    user.passwordText = passwordText.toLower();
    m_users.insert(user.id, user);
    return user.id;
}

const UserRecord *Organisation::userByEmail(const QString &email) const
{
    for (const UserRecord &user : m_users) {
        // Users without an email are skipped, so searching for an empty address finds nobody.
        if (!user.email.isEmpty() && user.email.compare(email, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

bool Organisation::resetPassword(int userId, const QString &passwordText)
{
    const auto it = m_users.find(userId);
    if (it == m_users.end())
        return false;
    it->passwordText = passwordText.toLower();
    // Both halves go together, which keeps the rule that a user has a whole pair or none, and lets
    // setUserKeys() accept a new one.
    it->publicKey.clear();
    it->privateKeyBlob.clear();
    return true;
}

// The real key stays in publicKey, which chat keys are still wrapped for; only publicKeyFor()
// hands out the swapped one. An empty key ends the swap.
bool Organisation::swapPublicKey(int userId, const QByteArray &publicKey)
{
    const auto it = m_users.find(userId);
    if (it == m_users.end())
        return false;
    it->swappedPublicKey = publicKey;
    return true;
}

QByteArray Organisation::publicKeyFor(const UserRecord &user, int viewer) const
{
    // Users always see their own real key. Everyone else sees the swapped one while it is set.
    return viewer != user.id && !user.swappedPublicKey.isEmpty() ? user.swappedPublicKey : user.publicKey;
}

QList<ContactGroupRecord> Organisation::groupsOf(int ownerId) const
{
    QList<ContactGroupRecord> result;
    for (const ContactGroupRecord &group : m_groups) {
        if (group.ownerId == ownerId)
            result.append(group);
    }
    return result;
}

// Gives 0 when the contact is in none of the owner's groups; group ids are positive, so the two
// cannot be confused.
int Organisation::groupOf(int ownerId, int contactId) const
{
    for (const ContactGroupRecord &group : m_groups) {
        if (group.ownerId == ownerId && group.members.contains(contactId))
            return group.id;
    }
    return 0;
}

const ChatRecord *Organisation::chat(int id) const
{
    const auto it = m_chats.constFind(id);
    return it == m_chats.constEnd() ? nullptr : &it.value();
}

QList<ChatRecord> Organisation::chatsOf(int userId) const
{
    QList<ChatRecord> result;
    for (const ChatRecord &chat : m_chats) {
        if (chat.members.contains(userId))
            result.append(chat);
    }
    return result;
}

// An unknown chat counts as one without members, so callers need not check that it exists.
bool Organisation::isChatMember(int chatId, int userId) const
{
    const ChatRecord *record = chat(chatId);
    return record && record->members.contains(userId);
}

ChatRecord *Organisation::editChat(int id)
{
    const auto it = m_chats.find(id);
    return it == m_chats.end() ? nullptr : &it.value();
}

int Organisation::addChat(ChatRecord chat)
{
    // Continues from the highest id in use, so the id of a removed last chat is given out again.
    chat.id = m_chats.isEmpty() ? 1 : m_chats.lastKey() + 1;
    m_chats.insert(chat.id, chat);
    return chat.id;
}

bool Organisation::removeChat(int id)
{
    // The raw keys must go too. If chat 2 was the last and is removed, the next chat becomes 2,
    // and setUserKeys() would otherwise add the old chat's keys to it.
    m_fixtureChatKeys.remove(id);
    return m_chats.remove(id) > 0;
}

// Returns the new version, or -1 for an unknown chat. Earlier versions stay, so messages sealed
// under them remain readable.
int Organisation::addChatKey(int chatId, const QByteArray &key)
{
    const auto chat = m_chats.find(chatId);
    if (chat == m_chats.end())
        return -1;
    // Versions count on from the highest one: keys 0 and 3 are followed by 4, and a chat without
    // keys starts at 1.
    const int version = chat->keys.isEmpty() ? 1 : chat->keys.lastKey() + 1;
    KeyVersion entry;
    entry.date = QDateTime::currentDateTimeUtc();
    for (const int member : qAsConst(chat->members)) {
        const UserRecord *user = userById(member);
        // The user can be null, because removeUser() does not take the id out of member lists.
        if (user && !user->publicKey.isEmpty())
            entry.copies.insert(member, PeerCrypto::wrapKey(key, user->publicKey));
    }
    chat->keys.insert(version, entry);
    m_fixtureChatKeys[chatId].insert(version, key);
    return version;
}

QMap<int, KeyVersion> Organisation::dialogKeys(int userA, int userB) const
{
    return m_dialogKeys.value(dialogId(userA, userB));
}

int Organisation::addDialogKey(int from, int to, const QByteArray &fromCopy, const QByteArray &toCopy,
                               const QDateTime &date)
{
    QMap<int, KeyVersion> &versions = m_dialogKeys[dialogId(from, to)];
    // Dialog versions start at 0, unlike the 1 that addChatKey() starts with.
    const int version = versions.isEmpty() ? 0 : versions.lastKey() + 1;
    KeyVersion entry;
    entry.date = date;
    entry.copies.insert(from, fromCopy);
    // In a dialog with oneself there is one holder, and a second insert would replace fromCopy
    // with toCopy.
    if (to != from)
        entry.copies.insert(to, toCopy);
    versions.insert(version, entry);
    return version;
}

// Sets one holder's copy in a version that already exists; it creates neither a dialog nor a
// version, and returns false instead.
bool Organisation::setDialogKeyCopy(int userA, int userB, int version, int holder, const QByteArray &copy)
{
    auto dialog = m_dialogKeys.find(dialogId(userA, userB));
    if (dialog == m_dialogKeys.end() || !dialog->contains(version))
        return false;
    (*dialog)[version].copies.insert(holder, copy);
    return true;
}

} // namespace TestSupport
