/*
 * Implements read-only list models that each show one list of one unit or user. The base class
 * holds the object, guards against a missing one and announces a change of object as a reset; the
 * subclasses supply only the row count and the row data. Rows are read from the object on each
 * request, so nothing is cached here.
 */
#include "ObjectListModels.h"

#include "Links.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

namespace presenter::ou {

using namespace logic::ou;

namespace {

// Numbers the names in list order. For {"login", "name", "user"} they become Qt::UserRole + 1, + 2
// and + 3, so a subclass must list its names in the order of its Role enum.
QHash<int, QByteArray> withRoles(QHash<int, QByteArray> roles, const QList<QByteArray> &names)
{
    int role = Qt::UserRole + 1;
    for (const QByteArray &name : names)
        roles.insert(role++, name);
    return roles;
}

// Shared by the two group models, whose Role enums both put the name first and the group second.
QVariant groupData(SecurityGroup *group, int role)
{
    if (!group)
        return QVariant();
    if (role == Qt::UserRole + 1)
        return group->name().value();
    if (role == Qt::UserRole + 2)
        return QVariant::fromValue(group);
    return QVariant();
}

} // namespace

ObjectListModel::ObjectListModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    // The object is tested before count() runs, because the subclasses dereference it there
    // without a check.
    return parent.isValid() || !m_object ? 0 : count();
}

QVariant ObjectListModel::data(const QModelIndex &index, int role) const
{
    // rowCount() is 0 without an object, so this test also keeps rowData from running on a missing
    // one.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    return rowData(index.row(), role);
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return withRoles(QAbstractListModel::roleNames(), m_roles);
}

// The reset happens even if the object is the same, which makes the views read its list again.
// Null empties the model and is what detach() passes.
void ObjectListModel::setObject(QObject *object)
{
    beginResetModel();
    m_object = object;
    endResetModel();
}

GroupInUnitModel::GroupInUnitModel(QObject *parent)
    : ObjectListModel({"name", "group"}, parent)
{
}

void GroupInUnitModel::setUnit(OrganizationalUnit *unit)
{
    setObject(unit);
}

OrganizationalUnit *GroupInUnitModel::unit() const
{
    // The static cast is valid because setUnit is the only way a non-null object gets in here. The
    // other subclasses rely on the same rule.
    return static_cast<OrganizationalUnit *>(object());
}

int GroupInUnitModel::count() const
{
    return unit()->groups.size();
}

QVariant GroupInUnitModel::rowData(int row, int role) const
{
    return groupData(unit()->groups.at(row), role);
}

GroupInUserModel::GroupInUserModel(QObject *parent)
    : ObjectListModel({"name", "group"}, parent)
{
}

void GroupInUserModel::setUser(User *user)
{
    setObject(user);
}

User *GroupInUserModel::user() const
{
    return static_cast<User *>(object());
}

int GroupInUserModel::count() const
{
    return user()->groups.size();
}

QVariant GroupInUserModel::rowData(int row, int role) const
{
    return groupData(user()->groups.at(row), role);
}

// The order of the names differs from the group models: the login comes first, and UserProxyModel
// counts on that.
UserInUnitModel::UserInUnitModel(QObject *parent)
    : ObjectListModel({"login", "name", "user"}, parent)
{
}

void UserInUnitModel::setUnit(OrganizationalUnit *unit)
{
    setObject(unit);
}

OrganizationalUnit *UserInUnitModel::unit() const
{
    return static_cast<OrganizationalUnit *>(object());
}

int UserInUnitModel::count() const
{
    return unit()->users.size();
}

QVariant UserInUnitModel::rowData(int row, int role) const
{
    User *user = unit()->users.at(row);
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

UnitWhenAdminModel::UnitWhenAdminModel(QObject *parent)
    : ObjectListModel({"name", "unit"}, parent)
{
}

void UnitWhenAdminModel::setUser(User *user)
{
    setObject(user);
}

User *UnitWhenAdminModel::user() const
{
    return static_cast<User *>(object());
}

int UnitWhenAdminModel::count() const
{
    return user()->adminInUnits.size();
}

QVariant UnitWhenAdminModel::rowData(int row, int role) const
{
    // The list holds links, not units. An unresolved link still counts as a row: with three links
    // and one unresolved, count() is 3 and that one row returns empty data.
    OrganizationalUnit *unit = user()->adminInUnits.at(row)->object();
    if (!unit)
        return QVariant();
    if (role == NameRole)
        return unit->name().value();
    if (role == UnitRole)
        return QVariant::fromValue(unit);
    return QVariant();
}

// With no rows data() is never needed for content, but views can still look up the role "name".
SearchModel::SearchModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SearchModel::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant SearchModel::data(const QModelIndex &, int) const
{
    return QVariant();
}

QHash<int, QByteArray> SearchModel::roleNames() const
{
    return withRoles(QAbstractListModel::roleNames(), {"name"});
}

} // namespace presenter::ou

#include "moc_ObjectListModels.cpp"
