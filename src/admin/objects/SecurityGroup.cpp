/*
 * Ties a group to its owner unit, to linked units and users, and to other groups. Units, users and
 * discoverable groups are held through link objects compared by id, while revertGroups holds plain
 * pointers to groups that list this one as discoverable. A change is made on this side first and,
 * when recursive is true, on the other object, either by a call with the flag false or by editing
 * its list directly. fromJson fills the link lists with ids alone, without targets.
 */
#include "SecurityGroup.h"

#include "JsonReader.h"
#include "LinkListOps.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "User.h"

#include <QJsonObject>

namespace logic::ou {

SecurityGroup::SecurityGroup(QObject *parent)
    : BaseObject(parent)
{
}

void SecurityGroup::setOwner(LinkUnit *unit, bool recursive)
{
    setOwnerLink(unit, recursive, false);
}

void SecurityGroup::setOwner(OrganizationalUnit *unit, bool recursive)
{
    setOwnerUnit(unit, recursive, false);
}

void SecurityGroup::unsetOwner(bool recursive)
{
    clearOwner(recursive, false);
}

void SecurityGroup::attachToOwner()
{
    m_owner->appendChild(this, false);
}

void SecurityGroup::detachFromOwner()
{
    m_owner->removeChild(this, false);
}

// The lists are copied as pointers, so the original and the copy share the same link objects.
SecurityGroup *SecurityGroup::clone()
{
    auto *copy = new SecurityGroup(this);
    copy->m_id = m_id;
    copy->m_name = m_name;
    copy->m_isEditable = m_isEditable;
    copy->m_guid = m_guid;
    copy->m_owner = m_owner;
    copy->linkedUnits = linkedUnits;
    copy->linkedUsers = linkedUsers;
    copy->discoverableGroups = discoverableGroups;
    copy->revertGroups = revertGroups;
    return copy;
}

void SecurityGroup::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject json = value.toObject();
    m_id = json::id(json, QStringLiteral("id"), 0);
    storeName(json::string(json, QStringLiteral("name")));
    m_isEditable = json::boolean(json, QStringLiteral("editable"), false);
    m_guid = json::string(json, QStringLiteral("guid"));
    m_owner->setStoredId(json::ownerId(json, QStringLiteral("owner_ou_id")));
    m_owner->dropTarget();
    // The new links are children of this group. Repeated ids give one link: 3, 5, 3 makes two.
    // revertGroups is not filled, as it mirrors the lists of other groups.
    linklist::fill(linkedUsers, json::ids(json, QStringLiteral("linked_users_ids")), this);
    linklist::fill(linkedUnits, json::ids(json, QStringLiteral("linked_org_units_ids")), this);
    linklist::fill(discoverableGroups, json::ids(json, QStringLiteral("discoverable_sec_group_ids")), this);
}

QJsonValue SecurityGroup::toJson() const
{
    return QJsonObject {
        {"id", m_id}, {"name", m_name.value()}, {"guid", m_guid.value()}, {"owner_ou_id", m_owner->id()}};
}

void SecurityGroup::appendUnit(OrganizationalUnit *unit, bool recursive)
{
    // append returns false for null, so unit can be used after it. A link with the same id counts
    // as present even without a target; then the unit is not told.
    if (linklist::append(linkedUnits, unit) && recursive)
        unit->appendLink(this, false);
}

void SecurityGroup::removeUnit(OrganizationalUnit *unit, bool recursive)
{
    // The link leaves the list but is not deleted; its QObject parent still owns it.
    if (linklist::remove(linkedUnits, unit) && recursive)
        unit->removeLink(this, false);
}

void SecurityGroup::appendUser(User *user, bool recursive)
{
    if (linklist::append(linkedUsers, user) && recursive)
        user->appendLink(this, false);
}

void SecurityGroup::removeUser(User *user, bool recursive)
{
    if (linklist::remove(linkedUsers, user) && recursive)
        user->removeLink(this, false);
}

void SecurityGroup::appendGroup(SecurityGroup *group, bool recursive)
{
    // The reverse entry has its own check, because it may already be there when the forward link
    // is new.
    if (linklist::append(discoverableGroups, group) && recursive && !group->revertGroups.contains(this))
        group->revertGroups.append(this);
}

void SecurityGroup::removeGroup(SecurityGroup *group, bool recursive)
{
    if (linklist::remove(discoverableGroups, group) && recursive)
        group->revertGroups.removeOne(this);
}

// Makes the same pair from the other end: a->appendRevertGroup(b, true) also makes b list a as
// discoverable.
void SecurityGroup::appendRevertGroup(SecurityGroup *group, bool recursive)
{
    if (!group || revertGroups.contains(group))
        return;
    revertGroups.append(group);
    if (recursive)
        group->appendGroup(this, false);
}

void SecurityGroup::removeRevertGroup(SecurityGroup *group, bool recursive)
{
    if (!group || !revertGroups.contains(group))
        return;
    revertGroups.removeOne(group);
    // Nothing happens when the other group holds no link with this group's id.
    if (recursive)
        linklist::remove(group->discoverableGroups, this);
}

void SecurityGroup::setGuid(StringValue guid)
{
    if (m_guid == guid)
        return;
    m_guid = guid;
    emit guidChanged(m_guid);
}

void SecurityGroup::setPriority(int priority)
{
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit priorityChanged(m_priority);
}

} // namespace logic::ou

#include "moc_SecurityGroup.cpp"
