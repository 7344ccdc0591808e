#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace TestSupport {

class Organisation;

struct UnitRecord
{
    int id = 0;
    QString name;
    int parentId = 0; // 0: the organisation itself
    QString guid;
    int priority = 0;
};

struct SecGroupRecord
{
    int id = 0;
    QString name;
    int ownerUnitId = 0;
    QString guid;
    QList<int> linkedUsers;
    QList<int> linkedUnits;
    QList<int> discoverable;
};

// The organisation's structure for administration: organisational units (a
// tree) and security groups, kept apart from the users' contact groups.
// Users carry their unit and the units they administer (UserRecord).
//
// Fixture JSON: "org_units": [{"id", "name", "parent_ou_id", "guid", "priority"}],
//               "sec_groups": [{"id", "name", "owner_ou_id", "guid",
//                               "linked_users_ids", "linked_org_units_ids",
//                               "discoverable_sec_group_ids"}]
class AdminDirectory
{
public:
    [[nodiscard]] bool load(const QJsonObject &fixture, QString *error = nullptr);

    QList<UnitRecord> units() const { return m_units.values(); }
    QList<SecGroupRecord> groups() const { return m_groups.values(); }
    const UnitRecord *unit(int id) const;
    UnitRecord *editUnit(int id);
    const SecGroupRecord *group(int id) const;
    SecGroupRecord *editGroup(int id);
    int addUnit(UnitRecord unit);
    int addGroup(SecGroupRecord group);
    void removeUnit(int id);
    void removeGroup(int id);

    // The unit and every unit below it.
    QSet<int> subtree(int unitId) const;
    bool hasChildUnits(int unitId) const;
    // Units a user may edit: those it administers and everything below them.
    QSet<int> editableUnits(const QList<int> &adminUnits) const;

    // "admin.getAllList" for a caller who may edit `editable`.
    QJsonObject allList(const Organisation &organisation, const QSet<int> &editable) const;

private:
    QMap<int, UnitRecord> m_units;
    QMap<int, SecGroupRecord> m_groups;
};

} // namespace TestSupport
