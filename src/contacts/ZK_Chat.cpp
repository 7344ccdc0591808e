#include "ZK_Chat.h"

#include "ContactList.h"
#include "Json.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Json = QuorvelCommon::Json;

ZK_Chat::ZK_Chat(const QJsonObject &json, QObject *parent)
    : ZK_Chat(json, ContactList::getInstance(), parent)
{
}

ZK_Chat::ZK_Chat(const QJsonObject &json, ContactList *store, QObject *parent)
    : ZKBaseChat(Json::toIdOrZero(json.value(QStringLiteral("id"))), QString(), parent)
    , m_store(store)
{
    update(json);
}

ZK_Chat::~ZK_Chat() = default;

void ZK_Chat::setStore(ContactList *store)
{
    m_store = store;
}

void ZK_Chat::update(const QJsonObject &json)
{
    auto it = json.constFind(QStringLiteral("owner"));
    if (it != json.constEnd()) {
        m_ownerId = Json::toIdOrZero(*it);
        m_owner = m_store ? m_store->findUserById(m_ownerId) : nullptr;
    }
    it = json.constFind(QStringLiteral("name"));
    if (it != json.constEnd())
        setName(Json::toString(*it));
    it = json.constFind(QStringLiteral("users"));
    if (it != json.constEnd())
        rebuildMembers(*it);
    it = json.constFind(QStringLiteral("info"));
    if (it != json.constEnd()) {
        const QJsonDocument info = QJsonDocument::fromJson(it->toString().toUtf8());
        const QJsonObject object = info.object();
        if (info.isObject() && object.contains(QStringLiteral("chat_icon")))
            setIconData(Json::toString(object.value(QStringLiteral("chat_icon"))).toUtf8());
    }
    it = json.constFind(QStringLiteral("last_time_msg"));
    if (it != json.constEnd())
        setLastMessageTime(Json::toDateTime(*it));
    emit sgChatUpdate();
}

void ZK_Chat::rebuildMembers(const QJsonValue &users)
{
    m_members.clear();
    m_roles.clear();
    const QJsonArray ids = users.toArray();
    m_members.reserve(ids.size());
    m_roles.reserve(ids.size());
    if (!m_store)
        return;
    for (const QJsonValue &value : ids) {
        // A member without a valid id is nobody the store could hold or ask for.
        const std::optional<int> memberId = Json::toId(value);
        if (!memberId)
            continue;
        const int id = *memberId;
        if (ZK_User *contact = m_store->findUserById(id))
            addMember(contact, serverMemberRole());
        else if (ZK_User *chatOnly = m_store->findOnlyForChatUser(id))
            addMember(chatOnly, serverMemberRole());
        else
            m_store->createRequestContactForChat(this, id);
    }
}

QString ZK_Chat::serverMemberRole()
{
    static const QString role = QStringLiteral("in");
    return role;
}

int ZK_Chat::ownerId() const
{
    return m_owner ? m_owner->id() : m_ownerId;
}

QString ZK_Chat::ownerName() const
{
    return m_owner ? m_owner->login() : QString();
}

QString ZK_Chat::ownerDisplayName() const
{
    return m_owner ? m_owner->name() : QString();
}

void ZK_Chat::addMember(ZKModelAbstract *member, const QString &role)
{
    m_members.append(member);
    m_roles.append(role);
}

QString ZK_Chat::memberRole(const ZKModelAbstract *member) const
{
    const int index = m_members.lastIndexOf(const_cast<ZKModelAbstract *>(member));
    return index < 0 ? QString() : m_roles.at(index);
}

void ZK_Chat::forgetMembers(const QSet<const ZKModelAbstract *> &gone)
{
    for (int i = m_members.size() - 1; i >= 0; --i)
        if (gone.contains(m_members.at(i))) {
            m_members.removeAt(i);
            m_roles.removeAt(i);
        }
    if (m_owner && gone.contains(m_owner.data()))
        m_owner = nullptr;
}

QJsonObject ZK_Chat::toJson() const
{
    QJsonObject json = ZKIconListItem::toJson();
    json.insert(QStringLiteral("type"), QStringLiteral("chat"));
    json.insert(QStringLiteral("chat_name"), name());
    json.insert(QStringLiteral("unread_num"), unreadCount());
    return json;
}

#include "moc_ZK_Chat.cpp"
