/*
 * Creates, mails, reads, edits and deletes invitations through one request each. A request is
 * built from the invitation at the time onSerialize() runs, and the reply is matched to the same
 * invitation through the held pointer. Creating and getting write the reply into the invitation;
 * sending, editing and deleting use the inherited onDeserialize(), which completes with the
 * invitation whatever the reply holds.
 */
#include "InviteCommands.h"

#include "Invite.h"
#include "JsonReader.h"
#include "OrganizationalUnit.h"
#include "commands_logging.h"

#include <QJsonObject>

namespace command::invite {

namespace {

// Completes as a success with null, not as a failure, so whoever takes the result has to allow for
// a null invitation.
template<class Result> Result invitationGone(const QString &command)
{
    qCInfo(lcOuCommands).noquote() << "reply to" << command << "for an invitation deleted meanwhile";
    return Result::done(nullptr);
}

// Compares by id, so two objects for one invitation are the same. A null on either side gives
// false, even when both are null: a deleted invitation matches nothing.
bool sameInvitation(const logic::Invite *a, const logic::Invite *b)
{
    return a && b && a->id() == b->id();
}

} // namespace

CreateInvite::CreateInvite(logic::Invite *invite)
    : CommandHandler(QStringLiteral("create_invite"))
    , m_invite(invite)
{
}

QJsonValue CreateInvite::onSerialize() const
{
    QJsonObject json;
    // An invitation without a unit is sent with no ou_id key at all, not with 0.
    if (m_invite->unit())
        json.insert("ou_id", m_invite->unit()->id());
    // The request carries 0 here; the invitation takes its time to live from the reply.
    json.insert("ttl", 0);
    return json;
}

CreateInvite::ParseResult CreateInvite::onDeserialize(const QJsonValue &value) const
{
    if (!m_invite)
        return invitationGone<ParseResult>(name());
    if (!value.isObject())
        return ParseResult::fail(QStringLiteral("it is not QJsonObject"));
    const QJsonObject json = value.toObject();
    const int id = logic::json::id(json, QStringLiteral("id"), 0);
    // Checked before any setter runs, so a reply without a usable id changes neither the code nor
    // the time to live.
    if (id < 1)
        return ParseResult::fail(QStringLiteral("error index for invate "));
    m_invite->setId(id);
    m_invite->setCode(logic::json::string(json, QStringLiteral("code")));
    m_invite->setTtl(logic::json::seconds(json, QStringLiteral("ttl")));
    return ParseResult::done(m_invite);
}

InviteRequest::InviteRequest(const QString &name, logic::Invite *invite)
    : CommandHandler(name)
    , m_invite(invite)
{
}

InviteRequest::ParseResult InviteRequest::onDeserialize(const QJsonValue &) const
{
    if (!m_invite)
        return invitationGone<ParseResult>(name());
    return ParseResult::done(m_invite);
}

SendInvite::SendInvite(logic::Invite *invite)
    : InviteRequest(QStringLiteral("send_invite"), invite)
{
}

QJsonValue SendInvite::onSerialize() const
{
    return QJsonObject {{"email", m_invite->email().value()}, {"code", m_invite->code()}};
}

GetInvite::GetInvite(logic::Invite *invite)
    : InviteRequest(QStringLiteral("get_invite"), invite)
{
}

QJsonValue GetInvite::onSerialize() const
{
    return QJsonObject {{"id", m_invite->id()}};
}

GetInvite::ParseResult GetInvite::onDeserialize(const QJsonValue &value) const
{
    // The override has to repeat this test, since it replaces the inherited one and writes into
    // the invitation below.
    if (!m_invite)
        return invitationGone<ParseResult>(name());
    if (!value.isObject())
        return ParseResult::fail(QStringLiteral("it is not QJsonObject"));
    m_invite->fromJson(value);
    return ParseResult::done(m_invite);
}

GetInviteList::GetInviteList(logic::Invite *invite)
    : InviteRequest(QStringLiteral("get_invite_list"), invite)
{
}

QJsonValue GetInviteList::onSerialize() const
{
    return QJsonValue(QJsonValue::Null);
}

GetInviteList::ParseResult GetInviteList::onDeserialize(const QJsonValue &) const
{
    // Null is the normal result here. The inherited version would log an invitation as deleted
    // whenever the command was built with the default null.
    return ParseResult::done(nullptr);
}

EditInvite::EditInvite(logic::Invite *invite)
    : InviteRequest(QStringLiteral("edit_invite"), invite)
{
}

QJsonValue EditInvite::onSerialize() const
{
    return m_invite->toJson();
}

bool EditInvite::isTheSame(const ICommandHandler *other) const
{
    // The cast gives null for a command of another class, so an edit and a deletion of one
    // invitation are not the same request.
    const auto *same = dynamic_cast<const EditInvite *>(other);
    return same && sameInvitation(same->m_invite, m_invite);
}

DeleteInvite::DeleteInvite(logic::Invite *invite)
    : InviteRequest(QStringLiteral("delete_invite"), invite)
{
}

QJsonValue DeleteInvite::onSerialize() const
{
    return QJsonObject {{"id", m_invite->id()}};
}

bool DeleteInvite::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const DeleteInvite *>(other);
    return same && sameInvitation(same->m_invite, m_invite);
}

} // namespace command::invite
