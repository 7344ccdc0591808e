/*
 * Provides the list models behind the editing of a unit's administrators and of a group's visible
 * groups, units and users. Choosing a unit or group builds a cache list from its relations, and
 * the append and remove calls work on that cache list. Each change is wrapped in a full model
 * reset, so views reload instead of following single rows. Without a chosen object the models are
 * empty and ignore changes.
 */
#include "EditSetModels.h"

#include "CacheList.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

namespace presenter::ou {

using namespace logic::ou;

namespace {

template<class T> T *entry(const QVariant &value)
{
    // Goes through QObject so that a variant holding another type yields null, which the callers
    // below skip.
    return qobject_cast<T *>(value.value<QObject *>());
}

} // namespace

AdminUserModel::AdminUserModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int AdminUserModel::rowCount(const QModelIndex &parent) const
{
    // A list has no child rows, so a valid parent gives 0.
    return parent.isValid() || !m_list || !m_unit ? 0 : m_list->count();
}

QVariant AdminUserModel::data(const QModelIndex &index, int role) const
{
    // Also protects the list access below: rowCount is 0 without a list, so no row passes this
    // check.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    User *user = m_list->at(index.row());
    if (!user)
        return QVariant();
    switch (role) {
    case LoginRole:
        return user->login().value();
    case NameRole:
        return user->name().value();
    case UserRole:
        return QVariant::fromValue(user);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> AdminUserModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(LoginRole, "login");
    roles.insert(NameRole, "name");
    roles.insert(UserRole, "user");
    return roles;
}

void AdminUserModel::setUnit(OrganizationalUnit *unit)
{
    // The list is deleted inside the reset, so views do not ask for rows while it is being
    // replaced.
    beginResetModel();
    delete m_list;
    m_list = nullptr;
    m_unit = unit;
    // The new list is a child of the model and is deleted with it at the latest.
    if (unit)
        m_list = new CacheUserList(unit->admins, this);
    endResetModel();
}

void AdminUserModel::detach()
{
    setUnit(nullptr);
}

void AdminUserModel::append(User *user)
{
    if (!m_list || !user)
        return;
    // The reset also makes views drop selection and scroll state tied to the old rows.
    beginResetModel();
    m_list->append(user);
    endResetModel();
}

void AdminUserModel::remove(User *user)
{
    if (!m_list || !user)
        return;
    beginResetModel();
    m_list->remove(user);
    endResetModel();
}

void AdminUserModel::append(const QVariantList &links)
{
    if (!m_list)
        return;
    beginResetModel();
    for (const QVariant &value : links) {
        // Takes links, while the matching remove takes users. A link whose user is not resolved is
        // skipped.
        if (auto *link = entry<LinkUser>(value); link && link->object())
            m_list->append(link->object());
    }
    endResetModel();
}

void AdminUserModel::remove(const QVariantList &users)
{
    if (!m_list)
        return;
    beginResetModel();
    for (const QVariant &value : users) {
        if (auto *user = entry<User>(value))
            m_list->remove(user);
    }
    endResetModel();
}

DiscoverableGroupModel::DiscoverableGroupModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int DiscoverableGroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_list || !m_group ? 0 : m_list->count();
}

QVariant DiscoverableGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    LinkGroup *link = m_list->at(index.row());
    if (!link)
        return QVariant();
    switch (role) {
    case NameRole:
        return link->name().value();
    case GroupRole:
    // Both roles return the link, not the group it points to.
    case LinkGroupRole:
        return QVariant::fromValue(link);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> DiscoverableGroupModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(NameRole, "name");
    roles.insert(GroupRole, "group");
    roles.insert(LinkGroupRole, "linkgroup");
    return roles;
}

void DiscoverableGroupModel::setGroup(SecurityGroup *group)
{
    beginResetModel();
    // Any earlier list goes first, so switching from one group to another leaves nothing of the
    // old one behind.
    delete m_list;
    m_list = nullptr;
    m_group = group;
    if (group)
        m_list = new CacheLinkGroupList(group->discoverableGroups, this);
    endResetModel();
}

void DiscoverableGroupModel::detach()
{
    setGroup(nullptr);
}

void DiscoverableGroupModel::append(LinkGroup *link)
{
    // A null link is skipped by the cast in appendGroups, though the model is still reset if a
    // group is set.
    appendGroups({QVariant::fromValue(link)});
}

void DiscoverableGroupModel::remove(LinkGroup *link)
{
    removeGroups({QVariant::fromValue(link)});
}

void DiscoverableGroupModel::appendGroups(const QVariantList &links)
{
    if (!m_list)
        return;
    // One reset covers the whole batch, however many links it holds.
    beginResetModel();
    for (const QVariant &value : links) {
        if (auto *link = entry<LinkGroup>(value))
            m_list->append(link);
    }
    endResetModel();
}

void DiscoverableGroupModel::removeGroups(const QVariantList &links)
{
    if (!m_list)
        return;
    beginResetModel();
    for (const QVariant &value : links) {
        if (auto *link = entry<LinkGroup>(value))
            m_list->remove(link);
    }
    endResetModel();
}

LinkItemModel::LinkItemModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int LinkItemModel::rowCount(const QModelIndex &parent) const
{
    // Both lists must exist, since the rows run through one and then the other.
    if (parent.isValid() || !m_group || !m_units || !m_users)
        return 0;
    return m_units->count() + m_users->count();
}

QVariant LinkItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int unitRows = m_units->count();
    // Units come first and users follow. With 3 units and 2 users there are 5 rows: row 2 is the
    // last unit and row 3 is user 0.
    if (index.row() < unitRows) {
        LinkUnit *link = m_units->at(index.row());
        switch (role) {
        case NameRole:
            return link->name().value();
        case TypeRole:
            // Passed as a plain int, so a view can compare it without knowing the enum type.
            return int(UnitType);
        case UnitRole:
            return QVariant::fromValue(link);
        // A unit row has no value for the user role, just as a user row has none for the unit
        // role, so check the type first.
        default:
            return QVariant();
        }
    }
    // The row check above keeps this difference below the number of users.
    LinkUser *link = m_users->at(index.row() - unitRows);
    switch (role) {
    case NameRole:
        // Users appear under their login here, not their name.
        return link->login().value();
    case TypeRole:
        return int(UserType);
    case UserRole:
        return QVariant::fromValue(link);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> LinkItemModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(NameRole, "name");
    roles.insert(TypeRole, "type");
    roles.insert(UserRole, "user");
    roles.insert(UnitRole, "unit");
    return roles;
}

void LinkItemModel::setGroup(SecurityGroup *group)
{
    // Both lists change within one reset, so views do not see the units of one group beside the
    // users of another.
    beginResetModel();
    delete m_users;
    delete m_units;
    m_users = nullptr;
    m_units = nullptr;
    m_group = group;
    if (group) {
        m_units = new CacheLinkUnitList(group->linkedUnits, this);
        m_users = new CacheLinkUserList(group->linkedUsers, this);
    }
    endResetModel();
}

void LinkItemModel::detach()
{
    setGroup(nullptr);
}

void LinkItemModel::append(LinkUser *link)
{
    // Goes through the batch version, so the single and the batch append treat links alike.
    appendUsers({QVariant::fromValue(link)});
}

void LinkItemModel::append(LinkUnit *link)
{
    appendUnits({QVariant::fromValue(link)});
}

void LinkItemModel::remove(LinkUser *link)
{
    if (!m_users || !link)
        return;
    beginResetModel();
    // Hands over the link itself, unlike the batch removal below, which goes by id.
    m_users->remove(link);
    endResetModel();
}

void LinkItemModel::remove(LinkUnit *link)
{
    if (!m_units || !link)
        return;
    beginResetModel();
    m_units->remove(link);
    endResetModel();
}

void LinkItemModel::appendUsers(const QVariantList &links)
{
    if (!m_users)
        return;
    beginResetModel();
    for (const QVariant &value : links) {
        if (auto *link = entry<LinkUser>(value))
            m_users->append(link);
    }
    endResetModel();
}

void LinkItemModel::appendUnits(const QVariantList &links)
{
    if (!m_units)
        return;
    beginResetModel();
    for (const QVariant &value : links) {
        if (auto *link = entry<LinkUnit>(value))
            m_units->append(link);
    }
    endResetModel();
}

void LinkItemModel::removeUsers(const QVariantList &links)
{
    if (!m_users)
        return;
    beginResetModel();
    for (const QVariant &value : links) {
        // Only the id is passed on, so the given link need not be the object in the list: another
        // link with id 7 also removes the entry for user 7.
        if (auto *link = entry<LinkUser>(value))
            m_users->removeById(link->id());
    }
    endResetModel();
}

void LinkItemModel::removeUnits(const QVariantList &links)
{
    if (!m_units)
        return;
    beginResetModel();
    for (const QVariant &value : links) {
        // Unit ids are looked up in the unit list alone, so a user with the same id is not
        // affected.
        if (auto *link = entry<LinkUnit>(value))
            m_units->removeById(link->id());
    }
    endResetModel();
}

} // namespace presenter::ou

#include "moc_EditSetModels.cpp"
