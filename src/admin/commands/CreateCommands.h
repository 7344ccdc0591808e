#pragma once

#include "CommandHandler.h"

#include <QPointer>

namespace logic::ou {
class OrganizationalUnit;
class SecurityGroup;
class User;
} // namespace logic::ou

namespace command::ou {

// The creation requests: the reply's id becomes the new object's id. The
// object is held through a QPointer: a reload may delete it while the request
// is pending, and the late reply is then only logged.

// "admin.CreateOrgUnit".
class CreateUnit : public CommandHandler<logic::ou::OrganizationalUnit *>
{
public:
    explicit CreateUnit(logic::ou::OrganizationalUnit *unit);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    QPointer<logic::ou::OrganizationalUnit> m_unit;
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
    QPointer<logic::ou::SecurityGroup> m_group;
};

// "admin.CreateUser": the password travels only as its Hash2.
class CreateUser : public CommandHandler<logic::ou::User *>
{
public:
    // passwordForm: what the password is sent as, when not the password
    // itself (its stretch).
    explicit CreateUser(logic::ou::User *user, const QString &passwordForm = QString());

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    QPointer<logic::ou::User> m_user;
    QString m_passwordForm;
};

} // namespace command::ou
