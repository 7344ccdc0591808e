/*
 * Fills a contact group's id and name from JSON, keeps a list of contact pointers in which
 * addMember allows each contact once, and reports additions and removals through the same signal.
 */
#include "ZK_Group.h"

#include "Json.h"

ZK_Group::ZK_Group(const QJsonObject &json, QObject *parent)
    : ZKModelAbstract(0, QString(), parent)
{
    update(json);
}

ZK_Group::ZK_Group(int id, const QString &name, QObject *parent)
    : ZKModelAbstract(id, name, parent)
{
}

void ZK_Group::update(const QJsonObject &json)
{
    setId(QuorvelCommon::Json::toIdOrZero(json.value(QStringLiteral("id"))));
    const QJsonValue name = json.value(QStringLiteral("name"));
    // An explicit null keeps the current name. An absent key reads as undefined, which is not
    // null, so it does reach setName.
    if (!name.isNull())
        setName(QuorvelCommon::Json::toString(name));
}

void ZK_Group::addMember(ZK_User *user)
{
    if (m_members.contains(user))
        return;
    m_members.append(user);
    emit sgMembersChanged(user);
}

void ZK_Group::removeMemder(ZK_User *user)
{
    m_members.removeAll(user);
    emit sgMembersChanged(user);
}

QJsonObject ZK_Group::toJson() const
{
    QJsonObject json = ZKModelAbstract::toJson();
    json.insert(QStringLiteral("type"), QStringLiteral("group"));
    return json;
}

#include "moc_ZK_Group.cpp"
