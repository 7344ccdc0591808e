/*
 * Sends a newly made unit, group or user to the server and gives it the id the server answers
 * with. onSerialize() builds the request from the object and its owner; onDeserialize() takes the
 * reply later, stores the id in the same object and completes with that object. The three commands
 * follow one path: check that the object still exists, read the reply, then accept an id of 1 or
 * more. A failed reply leaves the object's id as it was.
 */
#include "CreateCommands.h"

#include "CommandSupport.h"
#include "JsonReader.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"
#include "commands_logging.h"

#include <QJsonObject>

namespace command::ou {

namespace {

// The new id of a creation reply; 0 when absent or not a whole number.
template<class Result> bool readNewId(const QJsonValue &value, int *id, Result *failure)
{
    // Only a reply of the wrong type fails here. A missing id still returns true with *id at 0,
    // and the callers reject it with a message that names the object.
    if (!value.isObject()) {
        *failure = Result::fail(QStringLiteral("it is not QJsonObject"));
        return false;
    }
    *id = logic::json::id(value.toObject(), QStringLiteral("id"), 0);
    return true;
}

// A reply for an object deleted while its creation was pending (a reload):
// logged, and completed with no object.
template<class Result> Result objectGone(const QString &command)
{
    qCInfo(lcOuCommands).noquote() << "reply to" << command << "for an object deleted meanwhile";
    return Result::done(nullptr);
}

} // namespace

CreateUnit::CreateUnit(logic::ou::OrganizationalUnit *unit)
    : CommandHandler(QStringLiteral("admin.CreateOrgUnit"))
    , m_unit(unit)
{
}

QJsonValue CreateUnit::onSerialize() const
{
    return QJsonObject {{"name", m_unit->name().value()}, {"parent_ou_id", ownerId(m_unit)}};
}

CreateUnit::ParseResult CreateUnit::onDeserialize(const QJsonValue &value) const
{
    // Tested before the reply is read, so a reply for a deleted unit completes with null even when
    // it is malformed or has no id.
    if (!m_unit)
        return objectGone<ParseResult>(name());
    int id = 0;
    ParseResult failure;
    if (!readNewId(value, &id, &failure))
        return failure;
    // A reply of {"id": 12} passes and 12 is stored; {} or {"id": 0} gives 0 and fails here,
    // before setId() is reached.
    if (id < 1)
        return ParseResult::fail(QStringLiteral("error index for unit ") + m_unit->name().value());
    m_unit->setId(id);
    return ParseResult::done(m_unit);
}

bool CreateUnit::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<CreateUnit>(other);
    // The new id arrives with the reply, so a creation still pending is recognised by its class
    // and the unit's name.
    return same && sameName(same->m_unit, m_unit);
}

CreateGroup::CreateGroup(logic::ou::SecurityGroup *group)
    : CommandHandler(QStringLiteral("admin.CreateSecGroup"))
    , m_group(group)
{
}

QJsonValue CreateGroup::onSerialize() const
{
    QJsonObject json = m_group->toJson().toObject();
    // Inserted after toJson(), so this owner id replaces any ou_id the group's own JSON may hold.
    json.insert("ou_id", ownerId(m_group));
    return json;
}

CreateGroup::ParseResult CreateGroup::onDeserialize(const QJsonValue &value) const
{
    if (!m_group)
        return objectGone<ParseResult>(name());
    int id = 0;
    ParseResult failure;
    if (!readNewId(value, &id, &failure))
        return failure;
    if (id < 1)
        return ParseResult::fail(QStringLiteral("error index for group ") + m_group->name().value());
    m_group->setId(id);
    return ParseResult::done(m_group);
}

bool CreateGroup::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<CreateGroup>(other);
    return same && sameName(same->m_group, m_group);
}

CreateUser::CreateUser(logic::ou::User *user, const QString &passwordForm)
    : CommandHandler(QStringLiteral("admin.CreateUser"))
    , m_user(user)
    , m_passwordForm(passwordForm)
{
}

QJsonValue CreateUser::onSerialize() const
{
    QJsonObject json = userJson(m_user, m_passwordForm);
    json.insert("ou_id", ownerId(m_user));
    return json;
}

CreateUser::ParseResult CreateUser::onDeserialize(const QJsonValue &value) const
{
    if (!m_user)
        return objectGone<ParseResult>(name());
    int id = 0;
    ParseResult failure;
    if (!readNewId(value, &id, &failure))
        return failure;
    if (id < 1)
        return ParseResult::fail(QStringLiteral("error index for user ") + m_user->login().value());
    m_user->setId(id);
    return ParseResult::done(m_user);
}

bool CreateUser::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<CreateUser>(other);
    // Users are matched by login, where units and groups are matched by name.
    return same && sameLogin(same->m_user, m_user);
}

} // namespace command::ou
