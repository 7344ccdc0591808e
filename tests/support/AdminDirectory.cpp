/*
 * Holds organisational units and security groups in two maps keyed by id, filled from a fixture
 * and then changed through the add, edit and remove methods. Units form a tree only through their
 * parent ids, so questions about what lies below a unit are answered by scanning the whole map.
 * The set that editableUnits builds from a user's administered units is what allList takes to mark
 * each unit, group and user as editable or not. Users are not stored here; allList reads them from
 * the Organisation it is given.
 */
#include "AdminDirectory.h"

#include "Organisation.h"

#include <QJsonArray>

namespace TestSupport {

namespace {

// A missing key or a value that is no array gives an empty list, because toArray() then returns an
// empty array. An element that is no number becomes 0.
QList<int> intList(const QJsonValue &value)
{
    QList<int> result;
    for (const QJsonValue &element : value.toArray())
        result.append(element.toInt());
    return result;
}

QJsonArray jsonArray(const QList<int> &ids)
{
    QJsonArray result;
    for (const int id : ids)
        result.append(id);
    return result;
}

} // namespace

// Replaces whatever was held before. Loading stops at the first refused record, and the maps then
// keep the records read up to that point, so a caller must not use the directory after false.
// Parent, owner and linked ids are taken as they are, without a check that they exist.
bool AdminDirectory::load(const QJsonObject &fixture, QString *error)
{
    m_units.clear();
    m_groups.clear();
    for (const QJsonValue &value : fixture.value("org_units").toArray()) {
        const QJsonObject json = value.toObject();
        UnitRecord unit;
        unit.id = json.value("id").toInt();
        unit.name = json.value("name").toString();
        unit.parentId = json.value("parent_ou_id").toInt();
        unit.guid = json.value("guid").toString();
        unit.priority = json.value("priority").toInt();
        // A missing id reads as 0 and is refused here too. Without the duplicate check, insert()
        // would silently replace the earlier unit.
        if (unit.id <= 0 || m_units.contains(unit.id)) {
            if (error)
                *error = QStringLiteral("org unit %1 needs a new positive id").arg(unit.id);
            return false;
        }
        m_units.insert(unit.id, unit);
    }
    for (const QJsonValue &value : fixture.value("sec_groups").toArray()) {
        const QJsonObject json = value.toObject();
        SecGroupRecord group;
        group.id = json.value("id").toInt();
        group.name = json.value("name").toString();
        group.ownerUnitId = json.value("owner_ou_id").toInt();
        group.guid = json.value("guid").toString();
        group.linkedUsers = intList(json.value("linked_users_ids"));
        group.linkedUnits = intList(json.value("linked_org_units_ids"));
        group.discoverable = intList(json.value("discoverable_sec_group_ids"));
        if (group.id <= 0 || m_groups.contains(group.id)) {
            if (error)
                *error = QStringLiteral("security group %1 needs a new positive id").arg(group.id);
            return false;
        }
        m_groups.insert(group.id, group);
    }
    return true;
}

// The pointer leads into the map, so it must not be kept past the unit's removal or another
// load().
const UnitRecord *AdminDirectory::unit(int id) const
{
    const auto it = m_units.constFind(id);
    return it == m_units.constEnd() ? nullptr : &it.value();
}

UnitRecord *AdminDirectory::editUnit(int id)
{
    const auto it = m_units.find(id);
    return it == m_units.end() ? nullptr : &it.value();
}

const SecGroupRecord *AdminDirectory::group(int id) const
{
    const auto it = m_groups.constFind(id);
    return it == m_groups.constEnd() ? nullptr : &it.value();
}

SecGroupRecord *AdminDirectory::editGroup(int id)
{
    const auto it = m_groups.find(id);
    return it == m_groups.end() ? nullptr : &it.value();
}

// The id in the passed record is ignored. With units 1, 2 and 7 the new one gets 8; if 8 is then
// removed, the next unit gets 8 again.
int AdminDirectory::addUnit(UnitRecord unit)
{
    unit.id = m_units.isEmpty() ? 1 : m_units.lastKey() + 1;
    m_units.insert(unit.id, unit);
    return unit.id;
}

int AdminDirectory::addGroup(SecGroupRecord group)
{
    group.id = m_groups.isEmpty() ? 1 : m_groups.lastKey() + 1;
    m_groups.insert(group.id, group);
    return group.id;
}

// Only the groups' links to the unit are cleared. Child units keep their parent id, groups keep
// their owner id and users keep their unit, so a caller has to settle those first.
void AdminDirectory::removeUnit(int id)
{
    m_units.remove(id);
    for (SecGroupRecord &group : m_groups)
        group.linkedUnits.removeAll(id);
}

void AdminDirectory::removeGroup(int id)
{
    m_groups.remove(id);
    for (SecGroupRecord &group : m_groups)
        group.discoverable.removeAll(id);
}

// Unit 0 has no record but is accepted as the root. With unit 1 under 0, 2 under 1 and 3 under 2,
// subtree(1) is {1, 2, 3} and subtree(0) is {0, 1, 2, 3}; an unknown id gives an empty set.
QSet<int> AdminDirectory::subtree(int unitId) const
{
    QSet<int> result;
    if (unitId != 0 && !m_units.contains(unitId))
        return result;
    QList<int> pending {unitId};
    while (!pending.isEmpty()) {
        const int current = pending.takeLast();
        // Parent ids may form a loop, such as 1 under 2 and 2 under 1; skipping units already seen
        // is what ends the walk.
        if (result.contains(current))
            continue;
        result.insert(current);
        for (const UnitRecord &unit : m_units) {
            if (unit.parentId == current && unit.id != current)
                pending.append(unit.id);
        }
    }
    return result;
}

bool AdminDirectory::hasChildUnits(int unitId) const
{
    for (const UnitRecord &unit : m_units) {
        if (unit.parentId == unitId)
            return true;
    }
    return false;
}

// Overlapping subtrees merge in the set. An empty list makes nothing editable, while a list with 0
// makes every unit reachable from the root editable.
QSet<int> AdminDirectory::editableUnits(const QList<int> &adminUnits) const
{
    QSet<int> result;
    for (const int unit : adminUnits)
        result.unite(subtree(unit));
    return result;
}

// A unit is editable by its own id, a group by its owner unit and a user by the unit it sits in. A
// group or user in unit 0 is therefore editable only when the set contains 0.
QJsonObject AdminDirectory::allList(const Organisation &organisation, const QSet<int> &editable) const
{
    QJsonArray units;
    for (const UnitRecord &unit : m_units) {
        units.append(QJsonObject {{"id", unit.id},
                                  {"name", unit.name},
                                  {"parent_ou_id", unit.parentId},
                                  {"guid", unit.guid},
                                  {"priority", unit.priority},
                                  {"editable", editable.contains(unit.id)}});
    }
    QJsonArray groups;
    for (const SecGroupRecord &group : m_groups) {
        groups.append(QJsonObject {{"id", group.id},
                                   {"name", group.name},
                                   {"owner_ou_id", group.ownerUnitId},
                                   {"guid", group.guid},
                                   {"editable", editable.contains(group.ownerUnitId)},
                                   {"linked_users_ids", jsonArray(group.linkedUsers)},
                                   {"linked_org_units_ids", jsonArray(group.linkedUnits)},
                                   {"discoverable_sec_group_ids", jsonArray(group.discoverable)}});
    }
    QJsonArray users;
    for (const UserRecord &user : organisation.users()) {
        users.append(QJsonObject {{"id", user.id},
                                  {"login", user.login},
                                  {"name", user.name},
                                  {"email", user.email},
                                  {"editable", editable.contains(user.unitId)},
                                  {"is_enabled", user.enabled},
                                  {"is_admin", user.admin},
                                  {"last_online", user.lastOnline},
                                  {"max_space", user.maxSpace},
                                  {"used_space", user.usedSpace},
                                  {"partner_id", 0},
                                  {"company", user.company},
                                  {"position", user.position},
                                  {"department", user.department},
                                  {"ou_id", user.unitId},
                                  {"admin_in_ou_ids", jsonArray(user.adminUnits)}});
    }
    return QJsonObject {{"users", users}, {"org_units", units}, {"sec_groups", groups}};
}

} // namespace TestSupport
