#pragma once

#include "PassThroughCommand.h"

#include <tuple>

namespace logic::ou {
class OrganizationalUnit;
class SecurityGroup;
class CacheUserList;
class CacheLinkUserList;
class CacheLinkUnitList;
class CacheLinkGroupList;
} // namespace logic::ou

namespace command::ou {

// Bulk link changes sent from an edit set: the ids of its added and removed
// elements. A pending request of the same class on a unit or group with the
// same name makes a new one redundant.

class ChangeUserToUnitAsAdmin
    : public PassThroughCommand<std::tuple<logic::ou::OrganizationalUnit *, logic::ou::CacheUserList *>>
{
public:
    ChangeUserToUnitAsAdmin(logic::ou::OrganizationalUnit *unit, logic::ou::CacheUserList *list);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class ChangeUserToGroupLink
    : public PassThroughCommand<std::tuple<logic::ou::SecurityGroup *, logic::ou::CacheLinkUserList *>>
{
public:
    ChangeUserToGroupLink(logic::ou::SecurityGroup *group, logic::ou::CacheLinkUserList *list);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class ChangeUnitToGroupLink
    : public PassThroughCommand<std::tuple<logic::ou::SecurityGroup *, logic::ou::CacheLinkUnitList *>>
{
public:
    ChangeUnitToGroupLink(logic::ou::SecurityGroup *group, logic::ou::CacheLinkUnitList *list);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class ChangeGroupDiscoverable
    : public PassThroughCommand<std::tuple<logic::ou::SecurityGroup *, logic::ou::CacheLinkGroupList *>>
{
public:
    ChangeGroupDiscoverable(logic::ou::SecurityGroup *group, logic::ou::CacheLinkGroupList *list);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

} // namespace command::ou
