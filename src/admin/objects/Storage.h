#pragma once

#include "ObjectLists.h"

#include <QHash>
#include <QObject>

namespace logic::ou {

// The whole organisation as last loaded: a root unit (no server object), the
// flat lists of every unit, group and user, and the tree and cross links built
// from the ids they carry.
//
// Ownership: every loaded object is a QObject child of the store (units of the
// tree are re-parented to their parent unit). Each setList deletes everything
// of the previous load, attached to the tree or not; hold objects across a
// load only through QPointer.
class Storage : public QObject
{
    Q_OBJECT

public:
    explicit Storage(QObject *parent = nullptr);
    ~Storage() override;

    OrganizationalUnit *rootUnit() const { return m_root; }
    UnitList &unitList() { return m_units; }
    GroupList &groupList() { return m_groups; }
    UserList &userList() { return m_users; }

    // Takes the elements of the three lists over (they are left empty).
    void setList(UnitList &units, GroupList &groups, UserList &users);

    OrganizationalUnit *findUnit(int id) const { return m_unitIndex.value(id); }
    SecurityGroup *findGroup(int id) const { return m_groupIndex.value(id); }
    User *findUser(int id) const { return m_userIndex.value(id); }
    void resolve(LinkUnit *link) const;
    void resolve(LinkGroup *link) const;
    void resolve(LinkUser *link) const;

    void addUnit(OrganizationalUnit *unit);
    void addGroup(SecurityGroup *group);
    void addUser(User *user);

    void setAllGroupsforUsers();
    void setAllGroupsforUnits();
    static void setAllGroups(User *user, LinkUnit *link);
    static void setAllGroups(OrganizationalUnit *unit, LinkUnit *link);

    bool canAddUnit(OrganizationalUnit *) const { return true; }
    bool canAddGroup(SecurityGroup *) const { return true; }
    bool canAddUser(User *) const { return true; }
    bool canChangeUnit(OrganizationalUnit *) const { return true; }
    bool canChangeGroup(SecurityGroup *) const { return true; }
    bool canChangeUser(User *) const { return true; }
    bool canDeleteUnit(OrganizationalUnit *) const { return true; }
    bool canDeleteGroup(SecurityGroup *) const { return true; }
    bool canDeleteUser(User *) const { return true; }
    void changeUnit(OrganizationalUnit *) { }
    void changeGroup(SecurityGroup *) { }
    void changeUser(User *) { }
    void deleteUnit(OrganizationalUnit *) { }
    void deleteGroup(SecurityGroup *) { }
    void deleteUser(User *) { }

signals:
    void beginResetData();
    void endResetData();

private:
    void releasePrevious();
    void buildIndexes();
    void resolveUnits();
    void resolveGroups();
    void resolveUsers();

    OrganizationalUnit *m_root = nullptr;
    UnitList m_units;
    GroupList m_groups;
    UserList m_users;
    QHash<int, OrganizationalUnit *> m_unitIndex;
    QHash<int, SecurityGroup *> m_groupIndex;
    QHash<int, User *> m_userIndex;
};

} // namespace logic::ou
