/*
 * Fills a user from JSON, writes it back, copies it and keeps its relations to groups and units in
 * step on both sides. Reading stores just ids for the owner and the administered units; Storage
 * turns them into objects afterwards. The setters are for edits and emit a signal on change, while
 * reading and copying write the members directly and stay silent. Owner changes are handed to the
 * base class, which reaches back through the attach and detach hooks.
 */
#include "User.h"

#include "JsonReader.h"
#include "LinkListOps.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "Parameters.h"
#include "SecurityGroup.h"

#include <QJsonObject>

namespace logic::ou {

User::User(QObject *parent)
    : BaseObject(parent)
{
}

void User::setOwner(LinkUnit *unit, bool recursive)
{
    setOwnerLink(unit, recursive, false);
}

void User::setOwner(OrganizationalUnit *unit, bool recursive)
{
    setOwnerUnit(unit, recursive, false);
}

void User::unsetOwner(bool recursive)
{
    clearOwner(recursive, false);
}

void User::attachToOwner()
{
    // The false asks for the owner's side alone, as in Storage when it attaches loaded users.
    m_owner->appendChild(this, false);
}

void User::detachFromOwner()
{
    m_owner->removeChild(this, false);
}

void User::fromJson(const QJsonValue &value)
{
    // Anything but a JSON object leaves the user unchanged.
    if (!value.isObject())
        return;
    const QJsonObject json = value.toObject();
    const auto *parameters = QuorvelSettings::Parameters::getInstance();
    m_id = json::id(json, QStringLiteral("id"), 0);
    m_login = json::string(json, QStringLiteral("login"));
    // Kept apart from the login because setLogin changes only the login, and the name known to the
    // server must survive the edit.
    m_serverLogin = m_login.value();
    // Without parameters the minimum length is 0.
    storeNameWithMinimum(json::string(json, QStringLiteral("name")),
                         parameters ? parameters->getMinNameLength() : 0);
    m_isEditable = json::boolean(json, QStringLiteral("editable"), true);
    m_email = json::string(json, QStringLiteral("email"));
    // The value passed here is false, although a newly constructed user starts enabled.
    m_isEnable = json::boolean(json, QStringLiteral("is_enabled"), false);
    m_isAdmin = json::boolean(json, QStringLiteral("is_admin"), false);
    m_lastOnline = json::seconds(json, QStringLiteral("last_online"));
    m_maxSpace = json::integer(json, QStringLiteral("max_space"), 0);
    m_usedSpace = json::integer(json, QStringLiteral("used_space"), 0);
    m_partner = json::id(json, QStringLiteral("partner_id"), 0);
    m_company = json::string(json, QStringLiteral("company"));
    m_position = json::string(json, QStringLiteral("position"));
    m_department = json::string(json, QStringLiteral("department"));
    // Only the id is known at this point. The old target is dropped so that the link does not
    // point to a unit from before; Storage::resolveUsers sets the new one.
    m_owner->setStoredId(json::ownerId(json, QStringLiteral("ou_id")));
    m_owner->dropTarget();
    linklist::fill(adminInUnits, json::ids(json, QStringLiteral("admin_in_ou_ids")), this);
}

QJsonValue User::toJson() const
{
    // The password, the partner, the last online time and the administered units are not part of
    // this object, so reading it back does not restore them.
    return QJsonObject {{"id", m_id},
                        {"login", m_login.value()},
                        {"name", m_name.value()},
                        {"email", m_email.value()},
                        {"is_enabled", m_isEnable},
                        {"is_admin", m_isAdmin},
                        {"max_space", m_maxSpace},
                        {"used_space", m_usedSpace},
                        {"company", m_company.value()},
                        {"position", m_position.value()},
                        {"department", m_department.value()},
                        {"ou_id", m_owner->id()}};
}

User *User::clone()
{
    // The copy is a QObject child of this user and is deleted with it unless it gets another
    // parent.
    auto *copy = new User(this);
    copy->m_id = m_id;
    copy->m_name = m_name;
    copy->m_isEditable = m_isEditable;
    copy->m_owner = m_owner;
    copy->m_login = m_login;
    copy->m_serverLogin = m_serverLogin;
    copy->m_email = m_email;
    copy->m_isEnable = m_isEnable;
    copy->m_isAdmin = m_isAdmin;
    copy->m_lastOnline = m_lastOnline;
    copy->m_maxSpace = m_maxSpace;
    copy->m_usedSpace = m_usedSpace;
    copy->m_password = m_password;
    copy->m_partner = m_partner;
    copy->m_company = m_company;
    copy->m_position = m_position;
    copy->m_department = m_department;
    // Both lists are copied by pointer: the copy has its own lists, but the links and groups in
    // them are the same objects as here.
    copy->adminInUnits = adminInUnits;
    copy->groups = groups;
    return copy;
}

bool User::showLogin() const
{
    const auto *parameters = QuorvelSettings::Parameters::getInstance();
    // Without parameters the login is shown.
    return !(parameters && parameters->getHiddenLogin());
}

bool User::isCurrentUser() const
{
    const auto *parameters = QuorvelSettings::Parameters::getInstance();
    // Without parameters no user counts as the current one.
    return parameters && parameters->getId() == m_id;
}

void User::appendLink(SecurityGroup *group, bool recursive)
{
    // A null or already known group ends the call before the other side is touched, so a repeated
    // call changes nothing.
    if (!group || groups.contains(group))
        return;
    groups.append(group);
    // The group is told with false so that it does not call back here.
    if (recursive)
        group->appendUser(this, false);
}

void User::removeLink(SecurityGroup *group, bool recursive)
{
    if (!group || !groups.contains(group))
        return;
    groups.removeOne(group);
    if (recursive)
        group->removeUser(this, false);
}

void User::appendLink(OrganizationalUnit *unit, bool recursive)
{
    // The unit is told only if the append reports success, which also keeps the unit pointer from
    // being used otherwise.
    if (linklist::append(adminInUnits, unit) && recursive)
        unit->appendAdmin(this, false);
}

void User::removeLink(OrganizationalUnit *unit, bool recursive)
{
    if (linklist::remove(adminInUnits, unit) && recursive)
        unit->removeAdmin(this, false);
}

// Generates the setters. An equal value returns early, so setting maxSpace to 100 when it is 100
// emits nothing, and two properties bound to each other come to rest. The member is assigned
// before the signal, so a slot that reads the property sees the new value.
#define QUORVEL_SETTER(Setter, Type, member, signal)                                                         \
    void User::Setter(Type value)                                                                            \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal(member);                                                                                 \
    }

QUORVEL_SETTER(setLogin, LatinValue, m_login, loginChanged)
QUORVEL_SETTER(setEmail, EmailValue, m_email, emailChanged)
QUORVEL_SETTER(setEnable, bool, m_isEnable, enableChanged)
QUORVEL_SETTER(setAdmin, bool, m_isAdmin, adminChanged)
QUORVEL_SETTER(setMaxSpace, int, m_maxSpace, maxSpaceChanged)
QUORVEL_SETTER(setUsedSpace, int, m_usedSpace, usedSpaceChanged)
QUORVEL_SETTER(setPassword, PasswordValue, m_password, passwordChanged)
QUORVEL_SETTER(setCompany, StringValue, m_company, companyChanged)
QUORVEL_SETTER(setPosition, StringValue, m_position, positionChanged)
QUORVEL_SETTER(setDepartment, StringValue, m_department, departmentChanged)

#undef QUORVEL_SETTER

} // namespace logic::ou

#include "moc_User.cpp"
