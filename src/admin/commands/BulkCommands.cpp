/*
 * Turns edit sets into bulk requests: each command keeps its target and its edit set as a tuple,
 * writes the target's id with the added and removed ids as JSON, and tells whether another request
 * makes it redundant. The four commands differ in their method name, JSON keys and target types,
 * while the comparison is shared through sameTargetName.
 */
#include "BulkCommands.h"

#include "CacheList.h"
#include "CommandSupport.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

namespace command::ou {

namespace {

// A target deleted meanwhile (a reload) is the same as nothing.
template<class Command> bool sameTargetName(const Command *same, const logic::QuorvelObject *mine)
{
    // A request of another class arrives here as null, so different kinds of change to one group
    // never count as the same.
    const logic::QuorvelObject *theirs = same ? std::get<0>(same->targets()) : nullptr;
    return theirs && mine && theirs->name().value() == mine->name().value();
}

} // namespace

ChangeUserToUnitAsAdmin::ChangeUserToUnitAsAdmin(logic::ou::OrganizationalUnit *unit,
                                                 logic::ou::CacheUserList *list)
    : PassThroughCommand(QStringLiteral("admin.BulkChangeUserToOrgUnitAsAdminLink"), {unit, list})
{
}

QJsonValue ChangeUserToUnitAsAdmin::onSerialize() const
{
    const auto [unit, list] = m_targets;
    // Only differences are sent, not the whole list: with users 4 and 7 added and 2 removed,
    // link_uids is [4, 7] and unlink_uids is [2]. Both targets must still be alive at this point.
    return QJsonObject {
        {"ou_id", unit->id()}, {"link_uids", ids(list->added())}, {"unlink_uids", ids(list->removed())}};
}

bool ChangeUserToUnitAsAdmin::isTheSame(const ICommandHandler *other) const
{
    // The edit sets take no part in the comparison, only the units' names do.
    return sameTargetName(sameClass<ChangeUserToUnitAsAdmin>(other), std::get<0>(m_targets));
}

ChangeUserToGroupLink::ChangeUserToGroupLink(logic::ou::SecurityGroup *group,
                                             logic::ou::CacheLinkUserList *list)
    : PassThroughCommand(QStringLiteral("admin.BulkChangeUserToSecGroupLink"), {group, list})
{
}

QJsonValue ChangeUserToGroupLink::onSerialize() const
{
    const auto [group, list] = m_targets;
    return QJsonObject {
        {"sg_id", group->id()}, {"link_uids", ids(list->added())}, {"unlink_uids", ids(list->removed())}};
}

bool ChangeUserToGroupLink::isTheSame(const ICommandHandler *other) const
{
    return sameTargetName(sameClass<ChangeUserToGroupLink>(other), std::get<0>(m_targets));
}

ChangeUnitToGroupLink::ChangeUnitToGroupLink(logic::ou::SecurityGroup *group,
                                             logic::ou::CacheLinkUnitList *list)
    : PassThroughCommand(QStringLiteral("admin.BulkChangeOrgUnitToSecGroupLink"), {group, list})
{
}

QJsonValue ChangeUnitToGroupLink::onSerialize() const
{
    const auto [group, list] = m_targets;
    // The ids here are those of units, hence link_ouids and unlink_ouids; for a link element, id()
    // gives its effective id.
    return QJsonObject {
        {"sg_id", group->id()}, {"link_ouids", ids(list->added())}, {"unlink_ouids", ids(list->removed())}};
}

bool ChangeUnitToGroupLink::isTheSame(const ICommandHandler *other) const
{
    return sameTargetName(sameClass<ChangeUnitToGroupLink>(other), std::get<0>(m_targets));
}

ChangeGroupDiscoverable::ChangeGroupDiscoverable(logic::ou::SecurityGroup *group,
                                                 logic::ou::CacheLinkGroupList *list)
    : PassThroughCommand(QStringLiteral("admin.BulkChangeSecGroupDiscoverable"), {group, list})
{
}

QJsonValue ChangeGroupDiscoverable::onSerialize() const
{
    const auto [group, list] = m_targets;
    // This method has its own keys: to_id is the group being edited, and the other groups go into
    // set_ids or unset_ids.
    return QJsonObject {
        {"to_id", group->id()}, {"set_ids", ids(list->added())}, {"unset_ids", ids(list->removed())}};
}

bool ChangeGroupDiscoverable::isTheSame(const ICommandHandler *other) const
{
    return sameTargetName(sameClass<ChangeGroupDiscoverable>(other), std::get<0>(m_targets));
}

} // namespace command::ou
