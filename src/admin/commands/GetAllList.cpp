/*
 * Asks for the whole organisation in one request and turns the reply into objects. onDeserialize()
 * first requires the three keys, so nothing is created for an incomplete reply; readList() then
 * builds one list per key, creating the objects under the given parent. An object that does not
 * pass the checks is deleted at once, so it does not stay behind as a child of the parent.
 */
#include "GetAllList.h"

#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

#include <QJsonArray>
#include <QJsonObject>

namespace command::ou {

namespace {

template<class T, class List> void readList(const QJsonValue &member, QObject *parent, List &list)
{
    // A member that is present but not an array leaves its list empty; it does not fail the whole
    // reply.
    if (!member.isArray())
        return;
    for (const QJsonValue &element : member.toArray()) {
        const QJsonObject json = element.toObject();
        // toObject() gives an empty object for an element of another type, so such elements are
        // skipped here too.
        if (json.isEmpty())
            continue;
        auto *object = new T(parent);
        object->fromJson(json);
        // An object the server names by no id could not be found or changed again.
        if (object->isValid() && object->id() > 0)
            list.append(object);
        else
            delete object;
    }
}

} // namespace

GetAllList::GetAllList(QObject *parent)
    : CommandHandler(QStringLiteral("admin.getAllList"))
    , m_parent(parent)
{
}

QJsonValue GetAllList::onSerialize() const
{
    return QJsonObject();
}

GetAllList::ParseResult GetAllList::onDeserialize(const QJsonValue &value) const
{
    const QJsonObject payload = value.toObject();
    if (!value.isObject() || !payload.contains("users") || !payload.contains("org_units")
        || !payload.contains("sec_groups"))
        return ParseResult::fail(QString());
    logic::ou::UnitList units;
    logic::ou::GroupList groups;
    logic::ou::UserList users;
    readList<logic::ou::User>(payload.value("users"), m_parent, users);
    readList<logic::ou::OrganizationalUnit>(payload.value("org_units"), m_parent, units);
    readList<logic::ou::SecurityGroup>(payload.value("sec_groups"), m_parent, groups);
    return ParseResult::done(AllLists(units, groups, users));
}

bool GetAllList::isTheSame(const ICommandHandler *) const
{
    // The request carries no parameters that could differ.
    return true;
}

} // namespace command::ou
