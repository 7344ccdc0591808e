/*
 * Changes, moves and deletes single units, groups and users that the server already knows by id.
 * Each class adds only the request body and the test for an equal pending request; holding the
 * targets and completing on the reply is left to PassThroughCommand. The targets are read when
 * onSerialize() runs, not when the command is built, so the body shows their state at that moment.
 * They must still exist then, since their ids are read through the held pointers.
 */
#include "ObjectCommands.h"

#include "CommandSupport.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

#include <QJsonObject>

namespace command::ou {

ChangeUnit::ChangeUnit(logic::ou::OrganizationalUnit *unit)
    : PassThroughCommand(QStringLiteral("admin.ChangeOrgUnit"), unit)
{
}

QJsonValue ChangeUnit::onSerialize() const
{
    // Only the id and the name go out; a new parent is sent by MoveUnit.
    return QJsonObject {{"id", m_targets->id()}, {"name", m_targets->name().value()}};
}

bool ChangeUnit::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<ChangeUnit>(other);
    // The class is tested first, so a pending move or deletion of the same unit does not count as
    // this change.
    return same && sameName(same->m_targets, m_targets);
}

ChangeGroup::ChangeGroup(logic::ou::SecurityGroup *group)
    : PassThroughCommand(QStringLiteral("admin.ChangeSecGroup"), group)
{
}

QJsonValue ChangeGroup::onSerialize() const
{
    // Unlike a unit, a group is sent with its whole JSON.
    return m_targets->toJson();
}

bool ChangeGroup::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<ChangeGroup>(other);
    return same && sameName(same->m_targets, m_targets);
}

ChangeUser::ChangeUser(logic::ou::User *user, const QString &passwordForm)
    : PassThroughCommand(QStringLiteral("admin.ChangeUser"), user)
    , m_passwordForm(passwordForm)
{
}

QJsonValue ChangeUser::onSerialize() const
{
    // The same body as in CreateUser, but without the ou_id that CreateUser adds: the owner is
    // sent by MoveUser.
    return userJson(m_targets, m_passwordForm);
}

bool ChangeUser::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<ChangeUser>(other);
    return same && sameLogin(same->m_targets, m_targets);
}

MoveUnit::MoveUnit(logic::ou::OrganizationalUnit *unit, logic::ou::OrganizationalUnit *parentUnit)
    : PassThroughCommand(QStringLiteral("admin.MoveOrgUnit"), UnitPair(unit, parentUnit))
{
}

QJsonValue MoveUnit::onSerialize() const
{
    // The second target is the new parent and may be null, so it is tested before use, while the
    // first is required.
    const logic::ou::OrganizationalUnit *parentUnit = std::get<1>(m_targets);
    // Unit 7 moved under unit 3 gives id 7 and ou_id 3; with a null parent ou_id is 0.
    return QJsonObject {{"id", std::get<0>(m_targets)->id()}, {"ou_id", parentUnit ? parentUnit->id() : 0}};
}

bool MoveUnit::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<MoveUnit>(other);
    // Compares the moved units by name; the parent takes no part in it.
    return same && sameName(std::get<0>(same->m_targets), std::get<0>(m_targets));
}

MoveGroup::MoveGroup(logic::ou::SecurityGroup *group)
    : PassThroughCommand(QStringLiteral("admin.MoveSecGroup"), group)
{
}

QJsonValue MoveGroup::onSerialize() const
{
    // The destination is the group's current owner, so the owner has to be set before the request
    // is serialized. MoveUnit is given its destination as an argument instead.
    return QJsonObject {{"id", m_targets->id()}, {"ou_id", ownerId(m_targets)}};
}

bool MoveGroup::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<MoveGroup>(other);
    return same && sameName(same->m_targets, m_targets);
}

MoveUser::MoveUser(logic::ou::User *user)
    : PassThroughCommand(QStringLiteral("admin.MoveUser"), user)
{
}

QJsonValue MoveUser::onSerialize() const
{
    // As with a group, the new owner must already be set on the user.
    return QJsonObject {{"id", m_targets->id()}, {"ou_id", ownerId(m_targets)}};
}

bool MoveUser::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<MoveUser>(other);
    return same && sameLogin(same->m_targets, m_targets);
}

DeleteUnit::DeleteUnit(logic::ou::OrganizationalUnit *unit)
    : PassThroughCommand(QStringLiteral("admin.DeleteOrgUnit"), unit)
{
}

QJsonValue DeleteUnit::onSerialize() const
{
    // The id alone names the object to delete, so the unit has to stay alive until the request is
    // serialized.
    return QJsonObject {{"id", m_targets->id()}};
}

bool DeleteUnit::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<DeleteUnit>(other);
    return same && sameName(same->m_targets, m_targets);
}

DeleteGroup::DeleteGroup(logic::ou::SecurityGroup *group)
    : PassThroughCommand(QStringLiteral("admin.DeleteSecGroup"), group)
{
}

QJsonValue DeleteGroup::onSerialize() const
{
    return QJsonObject {{"id", m_targets->id()}};
}

bool DeleteGroup::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<DeleteGroup>(other);
    return same && sameName(same->m_targets, m_targets);
}

DeleteUser::DeleteUser(logic::ou::User *user)
    : PassThroughCommand(QStringLiteral("admin.DeleteUser"), user)
{
}

QJsonValue DeleteUser::onSerialize() const
{
    return QJsonObject {{"id", m_targets->id()}};
}

bool DeleteUser::isTheSame(const ICommandHandler *other) const
{
    const auto *same = sameClass<DeleteUser>(other);
    // Pending deletions of users are matched by login, not by the id that is sent.
    return same && sameLogin(same->m_targets, m_targets);
}

} // namespace command::ou
