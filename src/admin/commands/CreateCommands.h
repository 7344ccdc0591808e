#pragma once

#include "CommandHandler.h"

namespace logic::ou {
class OrganizationalUnit;
class SecurityGroup;
class User;
} // namespace logic::ou

namespace command::ou {

// "admin.CreateOrgUnit": the reply's id becomes the unit's id.
class CreateUnit : public CommandHandler<logic::ou::OrganizationalUnit *>
{
public:
    explicit CreateUnit(logic::ou::OrganizationalUnit *unit);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    logic::ou::OrganizationalUnit *m_unit;
};

// "admin.CreateSecGroup".
class CreateGroup : public CommandHandler<logic::ou::SecurityGroup *>
{
public:
    explicit CreateGroup(logic::ou::SecurityGroup *group);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    logic::ou::SecurityGroup *m_group;
};

// "admin.CreateUser": the password travels only as its Hash2.
class CreateUser : public CommandHandler<logic::ou::User *>
{
public:
    explicit CreateUser(logic::ou::User *user);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    logic::ou::User *m_user;
};

} // namespace command::ou
