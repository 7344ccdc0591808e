/*
 * Applies contact JSON to a record that doubles as a dialog, and serves searching and serialising
 * from the same fields. The constructor takes the id and leaves the rest to update, which can run
 * again with a partial object because each key is looked up separately. Status and auth type go
 * through setters that signal only a real change, so applying the same values twice emits nothing
 * the second time.
 */
#include "ZK_User.h"

#include "Json.h"
#include "Parameters.h"

#include <QJsonValue>

using namespace CLDeclarations;
namespace Json = QuorvelCommon::Json;

ZK_User::ZK_User(const QJsonObject &json, QObject *parent)
    : ZKBaseChat(Json::toIdOrZero(json.value(QStringLiteral("id"))), QString(), parent)
{
    update(json);
}

void ZK_User::update(const QJsonObject &json)
{
    auto it = json.constFind(QStringLiteral("name"));
    if (it != json.constEnd())
        setName(Json::toString(*it));
    it = json.constFind(QStringLiteral("auth"));
    // A word that matches no listed type sets Undefined; it does not keep the old type.
    if (it != json.constEnd())
        setAuthType(authTypeFromString(it->toString()));
    it = json.constFind(QStringLiteral("info_public"));
    if (it != json.constEnd())
        m_infoPublic = it->toObject();
    it = json.constFind(QStringLiteral("info_private"));
    if (it != json.constEnd())
        m_infoPrivate = it->toObject();
    it = json.constFind(QStringLiteral("email"));
    if (it != json.constEnd())
        m_email = Json::toString(*it);
    it = json.constFind(QStringLiteral("group_id"));
    if (it != json.constEnd())
        m_groupId = Json::toIdOrZero(*it); // 0: in no group of the user's
    it = json.constFind(QStringLiteral("status"));
    if (it != json.constEnd())
        setStatus(statusFromString(Json::toString(*it)));
    it = json.constFind(QStringLiteral("pub_key"));
    if (it != json.constEnd()) {
        // The same text keeps the buffer it had: that one is shared with the
        // remembered key, so each reload's key check finds it equal at once.
        const QByteArray key = Json::toString(*it).toLocal8Bit();
        if (key != m_publicKey)
            m_publicKey = key;
    }
    it = json.constFind(QStringLiteral("last_time_msg"));
    if (it != json.constEnd())
        setLastMessageTime(Json::toDateTime(*it));
    it = json.constFind(QStringLiteral("login"));
    if (it != json.constEnd())
        m_login = Json::toString(*it);
}

void ZK_User::setStatus(Status status)
{
    if (status == m_status)
        return;
    // Stored before the signal, so a slot that calls status() already sees the new value.
    m_status = status;
    emit sgStatusChanged(this, m_status);
}

void ZK_User::setAuthType(AuthType type)
{
    if (type == m_authType)
        return;
    m_authType = type;
    emit sgAuthTypeChanged(this, m_authType);
}

AuthType ZK_User::authTypeFromString(const QString &text)
{
    // Comparing with authTypeToString keeps both directions in step. A new type must be added to
    // this list as well, or its word reads as Undefined.
    for (AuthType type : {Authed, Requested, Temporary, Ignore, Deleted, Readonly})
        if (text == authTypeToString(type))
            return type;
    return Undefined;
}

bool ZK_User::isMe() const
{
    return id() == QuorvelSettings::Parameters::getInstance()->getId();
}

bool ZK_User::matchesSearch(const QString &lowerText, bool loginsHidden) const
{
    if (name().toLower().contains(lowerText))
        return true;
    const QString login = m_login.toLower();
    // With logins hidden only the whole login matches: for the login "anna7", the text "anna"
    // matches only while logins are shown, "anna7" in both cases.
    return login == lowerText || (!loginsHidden && login.contains(lowerText));
}

QJsonObject ZK_User::toJson() const
{
    // Calls the ZKModelAbstract version by name, so an override in ZKBaseChat would not take part.
    QJsonObject json = ZKModelAbstract::toJson();
    json.insert(QStringLiteral("info_public"), m_infoPublic);
    json.insert(QStringLiteral("info_private"), m_infoPrivate);
    json.insert(QStringLiteral("type"), QStringLiteral("user"));
    json.insert(QStringLiteral("authed"), authTypeToString(m_authType));
    json.insert(QStringLiteral("unread_num"), unreadCount());
    json.insert(QStringLiteral("login"), m_login);
    return json;
}

#include "moc_ZK_User.cpp"
