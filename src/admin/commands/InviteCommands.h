#pragma once

#include "CommandHandler.h"

#include <QPointer>

namespace logic {
class Invite;
}

namespace command::invite {

// The invitation is held through a QPointer: a reply that comes after it was
// deleted is only logged.

// "create_invite": the reply's id, code and time to live go into the invitation.
class CreateInvite : public CommandHandler<logic::Invite *>
{
public:
    explicit CreateInvite(logic::Invite *invite);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<logic::Invite> m_invite;
};

// The invitation requests whose reply is not read.
class InviteRequest : public CommandHandler<logic::Invite *>
{
public:
    InviteRequest(const QString &name, logic::Invite *invite);

protected:
    ParseResult onDeserialize(const QJsonValue &value) const override;

    QPointer<logic::Invite> m_invite;
};

// "send_invite": the server mails the code to the address.
class SendInvite : public InviteRequest
{
public:
    explicit SendInvite(logic::Invite *invite);

protected:
    QJsonValue onSerialize() const override;
};

// "get_invite".
class GetInvite : public InviteRequest
{
public:
    explicit GetInvite(logic::Invite *invite);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
};

// "get_invite_list": completes with no invitation.
class GetInviteList : public InviteRequest
{
public:
    explicit GetInviteList(logic::Invite *invite = nullptr);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *) const override { return true; }
};

// "edit_invite".
class EditInvite : public InviteRequest
{
public:
    explicit EditInvite(logic::Invite *invite);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

// "delete_invite".
class DeleteInvite : public InviteRequest
{
public:
    explicit DeleteInvite(logic::Invite *invite);

protected:
    QJsonValue onSerialize() const override;
    bool isTheSame(const ICommandHandler *other) const override;
};

} // namespace command::invite
