#pragma once

#include "PassThroughCommand.h"

#include <tuple>

namespace logic::ou {
class OrganizationalUnit;
class SecurityGroup;
class User;
} // namespace logic::ou

namespace command::ou {

using UnitPair = std::tuple<logic::ou::OrganizationalUnit *, logic::ou::OrganizationalUnit *>;

// Changes, moves and deletions of one unit, group or user. A pending request
// of the same class on a unit or group with the same name, or on a user with
// the same login, makes a new one redundant.

class ChangeUnit : public PassThroughCommand<logic::ou::OrganizationalUnit *>
{
public:
    explicit ChangeUnit(logic::ou::OrganizationalUnit *unit);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class ChangeGroup : public PassThroughCommand<logic::ou::SecurityGroup *>
{
public:
    explicit ChangeGroup(logic::ou::SecurityGroup *group);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class ChangeUser : public PassThroughCommand<logic::ou::User *>
{
public:
    // passwordForm: what a typed password is sent as, when not the password
    // itself (its stretch).
    explicit ChangeUser(logic::ou::User *user, const QString &passwordForm = QString());

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    QString m_passwordForm;
};

class MoveUnit : public PassThroughCommand<UnitPair>
{
public:
    MoveUnit(logic::ou::OrganizationalUnit *unit, logic::ou::OrganizationalUnit *parentUnit);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class MoveGroup : public PassThroughCommand<logic::ou::SecurityGroup *>
{
public:
    explicit MoveGroup(logic::ou::SecurityGroup *group);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class MoveUser : public PassThroughCommand<logic::ou::User *>
{
public:
    explicit MoveUser(logic::ou::User *user);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class DeleteUnit : public PassThroughCommand<logic::ou::OrganizationalUnit *>
{
public:
    explicit DeleteUnit(logic::ou::OrganizationalUnit *unit);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class DeleteGroup : public PassThroughCommand<logic::ou::SecurityGroup *>
{
public:
    explicit DeleteGroup(logic::ou::SecurityGroup *group);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

class DeleteUser : public PassThroughCommand<logic::ou::User *>
{
public:
    explicit DeleteUser(logic::ou::User *user);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

} // namespace command::ou
