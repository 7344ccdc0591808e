/*
 * Fills an invitation from JSON, writes it back and signals edits made through its setters.
 * Loading takes two steps: fromJson stores the unit's id, and resolve then turns that id into a
 * pointer by asking the storage. Neither step emits a signal; only the setters do. toJson takes
 * the unit's id from the pointer, so ou_id is written only after resolve or setUnit has supplied a
 * unit.
 */
#include "Invite.h"

#include "JsonReader.h"
#include "OrganizationalUnit.h"
#include "Storage.h"

#include <QJsonObject>

namespace logic {

// A new invitation starts with both times equal to one reading of the clock, in UTC; fromJson
// replaces them with local times.
Invite::Invite(QObject *parent)
    : QuorvelObject(parent)
    , m_created(QDateTime::currentDateTimeUtc())
    , m_ttl(m_created)
{
}

void Invite::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject json = value.toObject();
    // A missing id keeps the current one, while a missing ou_id gives 0.
    m_id = json::id(json, QStringLiteral("id"), m_id);
    m_unitId = json::id(json, QStringLiteral("ou_id"), 0);
    m_description = json::string(json, QStringLiteral("description"));
    m_code = json::string(json, QStringLiteral("code"));
    m_email = json::string(json, QStringLiteral("email"));
    m_state = json::string(json, QStringLiteral("state"));
    m_created = json::seconds(json, QStringLiteral("created_time"));
    m_ttl = json::seconds(json, QStringLiteral("ttl"));
}

QJsonValue Invite::toJson() const
{
    QJsonObject json {{"id", m_id}};
    if (m_unit)
        json.insert("ou_id", m_unit->id());
    json.insert("description", m_description);
    json.insert("code", m_code);
    json.insert("email", m_email.value());
    json.insert("state", m_state);
    return json;
}

void Invite::resolve(ou::Storage *storage)
{
    m_unit = storage ? storage->findUnit(m_unitId) : nullptr;
}

void Invite::setUnit(ou::OrganizationalUnit *unit)
{
    if (m_unit == unit)
        return;
    m_unit = unit;
    emit unitChanged(unit);
}

// Storing only a different value keeps two-way bindings from looping. QDateTime compares instants,
// so 12:00 UTC and 14:00 at UTC+2 count as equal and emit nothing.
#define QUORVEL_SETTER(Setter, Type, member, signal)                                                         \
    void Invite::Setter(Type value)                                                                          \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal(member);                                                                                 \
    }

QUORVEL_SETTER(setDescription, QString, m_description, descriptionChanged)
QUORVEL_SETTER(setCode, QString, m_code, codeChanged)
QUORVEL_SETTER(setEmail, EmailValue, m_email, emailChanged)
QUORVEL_SETTER(setState, QString, m_state, stateChanged)
QUORVEL_SETTER(setCreated, QDateTime, m_created, createdChanged)
QUORVEL_SETTER(setTtl, QDateTime, m_ttl, ttlChanged)

#undef QUORVEL_SETTER

} // namespace logic

#include "moc_Invite.cpp"
