/*
 * Works on the organisation tree from both ends: a unit lists its children, and a child has an
 * owner link back. Methods with a recursive flag change their own side and, when it is true, call
 * the matching method on the other object with false, so the calls end after one round. Loading
 * stores only the parent's id; the link's target has to be set afterwards before path, row or
 * ownerUnit see a parent. The lists hold plain pointers, and destroyDepth is the one method here
 * that deletes what they point to.
 */
#include "OrganizationalUnit.h"

#include "JsonReader.h"
#include "Links.h"
#include "SecurityGroup.h"
#include "User.h"

#include <QJsonObject>
#include <QtDebug>

namespace logic::ou {

OrganizationalUnit::OrganizationalUnit(QObject *parent)
    : BaseObject(parent)
{
}

void OrganizationalUnit::setOwner(LinkUnit *unit, bool recursive)
{
    setOwnerLink(unit, recursive, true);
}

void OrganizationalUnit::setOwner(OrganizationalUnit *unit, bool recursive)
{
    setOwnerUnit(unit, recursive, true);
}

void OrganizationalUnit::unsetOwner(bool recursive)
{
    clearOwner(recursive, true);
}

// False keeps the owner from calling setOwner back on this unit.
void OrganizationalUnit::attachToOwner()
{
    m_owner->appendChild(this, false);
}

void OrganizationalUnit::detachFromOwner()
{
    m_owner->removeChild(this, false);
}

void OrganizationalUnit::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject json = value.toObject();
    m_id = json::id(json, QStringLiteral("id"), 0);
    storeName(json::string(json, QStringLiteral("name")));
    m_isEditable = json::boolean(json, QStringLiteral("editable"), false);
    m_guid = json::string(json, QStringLiteral("guid"));
    m_priority = json::integer(json, QStringLiteral("priority"), 0);
    // The old target has to be dropped as well, because id() returns the target's id for as long
    // as there is one. setTarget(nullptr) would not do here, as it resets the id to -1.
    m_owner->setStoredId(json::ownerId(json, QStringLiteral("parent_ou_id")));
    m_owner->dropTarget();
}

QJsonValue OrganizationalUnit::toJson() const
{
    // Writes the link's effective id: the parent's current id when resolved, else the stored one.
    return QJsonObject {{"id", m_id},
                        {"name", m_name.value()},
                        {"guid", m_guid.value()},
                        {"priority", m_priority},
                        {"parent_ou_id", m_owner->id()}};
}

// A shallow copy: its lists name the same units, users and groups as the original, so destroyDepth
// on the copy would delete the original's objects.
OrganizationalUnit *OrganizationalUnit::clone()
{
    auto *copy = new OrganizationalUnit(this);
    copy->m_id = m_id;
    copy->m_name = m_name;
    copy->m_isEditable = m_isEditable;
    copy->m_guid = m_guid;
    copy->m_priority = m_priority;
    copy->m_owner = m_owner;
    copy->units = units;
    copy->users = users;
    copy->groups = groups;
    copy->linkedGroups = linkedGroups;
    copy->admins = admins;
    return copy;
}

// For example, a->appendChild(b, true) adds b to a's list and calls b->setOwner(a, false). The
// contains check keeps a child from being listed twice.
void OrganizationalUnit::appendChild(OrganizationalUnit *unit, bool recursive)
{
    if (!unit || units.contains(unit))
        return;
    units.append(unit);
    if (recursive)
        unit->setOwner(this, false);
}

void OrganizationalUnit::removeChild(OrganizationalUnit *unit, bool recursive)
{
    // A unit that is not a child here is left alone, so its link to some other owner survives.
    if (!unit || !units.contains(unit))
        return;
    units.removeOne(unit);
    if (recursive)
        unit->unsetOwner(false);
}

void OrganizationalUnit::appendChild(SecurityGroup *group, bool recursive)
{
    if (!group || groups.contains(group))
        return;
    groups.append(group);
    if (recursive)
        group->setOwner(this, false);
}

void OrganizationalUnit::removeChild(SecurityGroup *group, bool recursive)
{
    if (!group || !groups.contains(group))
        return;
    groups.removeOne(group);
    if (recursive)
        group->unsetOwner(false);
}

void OrganizationalUnit::appendChild(User *user, bool recursive)
{
    if (!user || users.contains(user))
        return;
    users.append(user);
    if (recursive)
        user->setOwner(this, false);
}

void OrganizationalUnit::removeChild(User *user, bool recursive)
{
    if (!user || !users.contains(user))
        return;
    users.removeOne(user);
    if (recursive)
        user->unsetOwner(false);
}

// Linked groups are separate from the owned ones in groups: the counterpart is the group's
// linkedUnits, and the group's owner does not change.
void OrganizationalUnit::appendLink(SecurityGroup *group, bool recursive)
{
    if (!group || linkedGroups.contains(group))
        return;
    linkedGroups.append(group);
    if (recursive)
        group->appendUnit(this, false);
}

void OrganizationalUnit::removeLink(SecurityGroup *group, bool recursive)
{
    if (!group || !linkedGroups.contains(group))
        return;
    linkedGroups.removeOne(group);
    if (recursive)
        group->removeUnit(this, false);
}

void OrganizationalUnit::appendAdmin(User *user, bool recursive)
{
    if (!user || admins.contains(user))
        return;
    admins.append(user);
    if (recursive)
        user->appendLink(this, false);
}

void OrganizationalUnit::removeAdmin(User *user, bool recursive)
{
    if (!user || !admins.contains(user))
        return;
    admins.removeOne(user);
    if (recursive)
        user->removeLink(this, false);
}

OrganizationalUnit *OrganizationalUnit::child(int row) const
{
    if (row < 0 || row >= units.size()) {
        qCritical().noquote()
            << QStringLiteral("logic::ou::OrganizationalUnit *logic::ou::OrganizationalUnit::child(int) "
                              "bad index %1")
                   .arg(row);
        return nullptr;
    }
    return units.at(row);
}

// A unit without a resolved owner counts as row 0. The result is -1 when the owner does not list
// this unit, for instance after removeAt on the owner.
int OrganizationalUnit::row() const
{
    OrganizationalUnit *parentUnit = ownerUnit();
    if (!parentUnit)
        return 0;
    return parentUnit->units.indexOf(const_cast<OrganizationalUnit *>(this));
}

// Changes the list only; the removed child keeps its owner link.
void OrganizationalUnit::removeAt(int index)
{
    if (index >= 0 && index < units.size())
        units.removeAt(index);
}

void OrganizationalUnit::clear()
{
    units.clear();
    users.clear();
    groups.clear();
}

void OrganizationalUnit::destroyDepth()
{
    // Each list is emptied before its objects are deleted, so units, users and groups hold no
    // deleted pointers at any point. linkedGroups and admins are not touched.
    const UnitList children = std::exchange(units, {});
    for (OrganizationalUnit *unit : children) {
        unit->destroyDepth();
        delete unit;
    }
    qDeleteAll(std::exchange(users, {}));
    qDeleteAll(std::exchange(groups, {}));
}

// A unit also matches when a unit below it does, so filtering by this test keeps the path down to
// a hit. Users and groups are not searched.
bool OrganizationalUnit::hasText(const QString &text) const
{
    if (m_name.value().contains(text, Qt::CaseInsensitive))
        return true;
    for (const OrganizationalUnit *unit : units) {
        if (unit->hasText(text))
            return true;
    }
    return false;
}

QString OrganizationalUnit::path() const
{
    QString result = m_name.value();
    // The tree holds no cycle (the store refuses them), but a bound keeps a
    // hand-made loop from hanging the walk.
    int steps = 0;
    // Each step puts the parent's name in front: for C under B under A the result goes from C to
    // B/C to A/B/C.
    for (const OrganizationalUnit *unit = ownerUnit(); unit && steps < 10000;
         unit = unit->ownerUnit(), ++steps)
        result = unit->name().value() + QLatin1Char('/') + result;
    return result;
}

OrganizationalUnit *OrganizationalUnit::ownerUnit() const
{
    return m_owner ? m_owner->object() : nullptr;
}

// Climbs from the given unit towards the top. A null unit gives false, and so does a match that
// lies 10000 or more steps up.
bool OrganizationalUnit::isSelfOrAncestorOf(const OrganizationalUnit *unit) const
{
    int steps = 0;
    for (; unit && steps < 10000; unit = unit->ownerUnit(), ++steps) {
        if (unit == this)
            return true;
    }
    return false;
}

void OrganizationalUnit::setGuid(StringValue guid)
{
    if (m_guid == guid)
        return;
    m_guid = guid;
    emit guidChanged(m_guid);
}

void OrganizationalUnit::setPriority(int priority)
{
    if (m_priority == priority)
        return;
    m_priority = priority;
    emit priorityChanged(m_priority);
}

// Finishes a unit's whole subtree before its next sibling: with B inside A and C beside A, the
// order is A, B, C.
OrganizationalUnit *UnitList::findDepth(int id) const
{
    for (OrganizationalUnit *unit : *this) {
        if (unit->id() == id)
            return unit;
        if (OrganizationalUnit *found = unit->units.findDepth(id))
            return found;
    }
    return nullptr;
}

OrganizationalUnit *UnitList::findDepth(const QString &name) const
{
    for (OrganizationalUnit *unit : *this) {
        if (unit->name().value() == name)
            return unit;
        if (OrganizationalUnit *found = unit->units.findDepth(name))
            return found;
    }
    return nullptr;
}

} // namespace logic::ou

#include "moc_OrganizationalUnit.cpp"
