/*
 * Turns three flat lists, whose objects know each other only by id, into a connected tree with
 * cross links. A load runs in a fixed order: the old objects are deleted, the new ones indexed by
 * id, units hung into the tree, then groups and users attached and their links resolved. Last, the
 * groups of parent units are passed down to users and units. Listeners get one signal before the
 * old objects go and one when the new tree is complete.
 */
#include "Storage.h"

#include "Links.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

#include <QPointer>
#include <QSet>

namespace logic::ou {

namespace {

// Keeps the links whose id names an object of the index, resolved to it, and
// calls `attach` for each; the others leave the list (not deleted).
template<class Link, class T, class Attach>
void resolveLinks(QList<Link *> &links, const QHash<int, T *> &index, Attach attach)
{
    QList<Link *> kept;
    kept.reserve(links.size());
    for (Link *link : qAsConst(links)) {
        // An id missing from the index gives a null pointer. With links 3, 9, 4 and an index
        // holding 3 and 4, the list ends up as 3, 4, in the same order.
        T *target = index.value(link->id());
        if (!target)
            continue;
        link->setTarget(target);
        kept.append(link);
        attach(target);
    }
    links = kept;
}

} // namespace

Storage::Storage(QObject *parent)
    : QObject(parent)
    , m_root(new OrganizationalUnit(this))
{
    // The root stands for no loaded object, so it is not editable. It lives as long as the store
    // and is reused by each load.
    m_root->setIsEditable(false);
}

Storage::~Storage() = default;

void Storage::setList(UnitList &units, GroupList &groups, UserList &users)
{
    // Sent while the old objects still exist, so that listeners can let go of their pointers
    // before the deletion below.
    emit beginResetData();
    releasePrevious();
    m_units = std::exchange(units, {});
    m_groups = std::exchange(groups, {});
    m_users = std::exchange(users, {});
    // The indexes must be ready before resolving, which looks up each id in them. The group passes
    // come last because they follow the owner links and read the group lists set up by the resolve
    // steps.
    buildIndexes();
    resolveUnits();
    resolveGroups();
    resolveUsers();
    setAllGroupsforUsers();
    setAllGroupsforUnits();
    emit endResetData();
}

void Storage::releasePrevious()
{
    // Objects of the previous load that never reached the tree would otherwise
    // pile up as children of the store; everything goes, attached or not.
    QSet<QObject *> doomed;
    // The pointers are collected before anything is deleted. Later they are only compared, not
    // dereferenced, since some of them will be dangling by then.
    for (OrganizationalUnit *unit : qAsConst(m_units))
        doomed.insert(unit);
    for (SecurityGroup *group : qAsConst(m_groups))
        doomed.insert(group);
    for (User *user : qAsConst(m_users))
        doomed.insert(user);
    m_root->destroyDepth();
    m_root->linkedGroups.clear();
    m_root->admins.clear();
    // destroyDepth deleted the attached ones; delete the rest. Deleting one
    // object may delete others (its QObject children), hence the guards.
    QList<QPointer<QObject>> rest;
    // The search is recursive and returns objects that still exist, so matching it against the set
    // finds the survivors without touching a dead pointer.
    const QList<QObject *> alive = findChildren<QObject *>();
    for (QObject *object : alive) {
        if (object != m_root && doomed.contains(object))
            rest.append(object);
    }
    for (const QPointer<QObject> &object : qAsConst(rest))
        delete object.data();
    m_units.clear();
    m_groups.clear();
    m_users.clear();
    // The indexes hold raw pointers to the objects just deleted, so they must be emptied together
    // with the lists.
    m_unitIndex.clear();
    m_groupIndex.clear();
    m_userIndex.clear();
}

void Storage::buildIndexes()
{
    for (OrganizationalUnit *unit : qAsConst(m_units)) {
        // With duplicate ids the first object in the list wins. A later one stays in the flat list
        // but cannot be found by id.
        if (!m_unitIndex.contains(unit->id()))
            m_unitIndex.insert(unit->id(), unit);
    }
    for (SecurityGroup *group : qAsConst(m_groups)) {
        if (!m_groupIndex.contains(group->id()))
            m_groupIndex.insert(group->id(), group);
    }
    for (User *user : qAsConst(m_users)) {
        if (!m_userIndex.contains(user->id()))
            m_userIndex.insert(user->id(), user);
    }
}

void Storage::resolveUnits()
{
    for (OrganizationalUnit *unit : qAsConst(m_units)) {
        LinkUnit *owner = unit->owner();
        const int parentId = owner->id();
        // Parent id 0 means the top level and maps to the root, which is not in the index.
        OrganizationalUnit *parentUnit = parentId == 0 ? m_root : findUnit(parentId);
        // A parent that is the unit itself or hangs below it would close a
        // loop: the unit stays out of the tree, as with an unknown parent.
        if (!parentUnit || unit->isSelfOrAncestorOf(parentUnit)) {
            owner->dropTarget();
            continue;
        }
        // The target is set before the next unit is checked, so the loop test sees the tree built
        // so far. If 5 names 7 as parent and 7 names 5, then 5 goes below 7 and 7 is refused.
        owner->setTarget(parentUnit);
        parentUnit->appendChild(unit, false);
    }
}

void Storage::resolveGroups()
{
    for (SecurityGroup *group : qAsConst(m_groups)) {
        LinkUnit *owner = group->owner();
        // Unlike for units, an owner id of 0 gets no special case here and is looked up like any
        // other id.
        if (OrganizationalUnit *unit = findUnit(owner->id()))
            owner->setTarget(unit);
        else
            owner->dropTarget();
        owner->appendChild(group, false);
        // Editability follows the owner and replaces the value the group had before.
        group->setIsEditable(owner->isEditable());
        // False is passed because the group's own side is the link being resolved; just the unit's
        // side has to be added.
        resolveLinks(group->linkedUnits, m_unitIndex,
                     [group](OrganizationalUnit *unit) { unit->appendLink(group, false); });
        resolveLinks(group->linkedUsers, m_userIndex,
                     [group](User *user) { user->appendLink(group, false); });
        resolveLinks(group->discoverableGroups, m_groupIndex,
                     [group](SecurityGroup *other) { other->appendRevertGroup(group, false); });
    }
}

void Storage::resolveUsers()
{
    for (User *user : qAsConst(m_users)) {
        LinkUnit *owner = user->owner();
        if (OrganizationalUnit *unit = findUnit(owner->id()))
            owner->setTarget(unit);
        else
            owner->dropTarget();
        owner->appendChild(user, false);
        // This overrides the editable flag that User::fromJson read.
        user->setIsEditable(owner->isEditable());
        resolveLinks(user->adminInUnits, m_unitIndex,
                     [user](OrganizationalUnit *unit) { unit->appendAdmin(user, false); });
    }
}

template<class Link, class T> static void resolveOne(Link *link, const QHash<int, T *> &index)
{
    if (!link)
        return;
    if (T *target = index.value(link->id()))
        link->setTarget(target);
    else
        link->dropTarget();
}

void Storage::resolve(LinkUnit *link) const
{
    resolveOne(link, m_unitIndex);
}

void Storage::resolve(LinkGroup *link) const
{
    resolveOne(link, m_groupIndex);
}

void Storage::resolve(LinkUser *link) const
{
    resolveOne(link, m_userIndex);
}

void Storage::addUnit(OrganizationalUnit *unit)
{
    // A unit without an owner link is ignored.
    if (unit && unit->owner())
        unit->owner()->appendChild(unit, false);
}

void Storage::addGroup(SecurityGroup *group)
{
    if (!group)
        return;
    if (group->owner())
        group->owner()->appendChild(group, false);
    // The store is made the QObject parent after the group is attached, so it owns the group
    // whatever the attaching did to the parent.
    group->setParent(this);
}

void Storage::addUser(User *user)
{
    if (!user)
        return;
    if (user->owner())
        user->owner()->appendChild(user, false);
    user->setParent(this);
    // Replaces the password set before the call, so the user does not go on holding it once added.
    user->setPassword(PasswordValue(QString(), true));
}

void Storage::setAllGroupsforUsers()
{
    for (User *user : qAsConst(m_users))
        setAllGroups(user, user->owner());
}

void Storage::setAllGroupsforUnits()
{
    for (OrganizationalUnit *unit : qAsConst(m_units))
        setAllGroups(unit, unit->owner());
}

void Storage::setAllGroups(User *user, LinkUnit *link)
{
    // The tree has no loops (resolution refuses them), so the walk ends at the root.
    const LinkUnit *start = link;
    // Climbs from the owner to the root and stops at the first link without an object. For a user
    // in unit 5 below unit 2, the groups of 5 come first, then those of 2, then those of the root.
    while (user && link && link->object()) {
        OrganizationalUnit *unit = link->object();
        for (SecurityGroup *group : qAsConst(unit->linkedGroups)) {
            // The list is extended directly, so the group's own links do not gain this user. The
            // check keeps a group linked at two levels from appearing twice.
            if (!user->groups.contains(group))
                user->groups.append(group);
        }
        LinkUnit *next = unit->owner();
        if (next == start || next == link)
            break;
        link = next;
    }
}

void Storage::setAllGroups(OrganizationalUnit *unit, LinkUnit *link)
{
    const LinkUnit *start = link;
    while (unit && link && link->object()) {
        OrganizationalUnit *current = link->object();
        // The result does not depend on the order in which units are handled: a parent already
        // extended adds only groups from further up, which this walk reaches anyway.
        if (current != unit) {
            for (SecurityGroup *group : qAsConst(current->linkedGroups)) {
                if (!unit->linkedGroups.contains(group))
                    unit->linkedGroups.append(group);
            }
        }
        LinkUnit *next = current->owner();
        if (next == start || next == link)
            break;
        link = next;
    }
}

} // namespace logic::ou

#include "moc_Storage.cpp"
