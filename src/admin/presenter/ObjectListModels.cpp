#include "ObjectListModels.h"

#include "Links.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

namespace presenter::ou {

using namespace logic::ou;

namespace {

QHash<int, QByteArray> withRoles(QHash<int, QByteArray> roles, std::initializer_list<QByteArray> names)
{
    int role = Qt::UserRole + 1;
    for (const QByteArray &name : names)
        roles.insert(role++, name);
    return roles;
}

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

GroupInUnitModel::GroupInUnitModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int GroupInUnitModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_unit ? 0 : m_unit->groups.size();
}

QVariant GroupInUnitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    return groupData(m_unit->groups.at(index.row()), role);
}

QHash<int, QByteArray> GroupInUnitModel::roleNames() const
{
    return withRoles(QAbstractListModel::roleNames(), {"name", "group"});
}

void GroupInUnitModel::setUnit(OrganizationalUnit *unit)
{
    beginResetModel();
    m_unit = unit;
    endResetModel();
}

GroupInUserModel::GroupInUserModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int GroupInUserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_user ? 0 : m_user->groups.size();
}

QVariant GroupInUserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    return groupData(m_user->groups.at(index.row()), role);
}

QHash<int, QByteArray> GroupInUserModel::roleNames() const
{
    return withRoles(QAbstractListModel::roleNames(), {"name", "group"});
}

void GroupInUserModel::setUser(User *user)
{
    beginResetModel();
    m_user = user;
    endResetModel();
}

UserInUnitModel::UserInUnitModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int UserInUnitModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_unit ? 0 : m_unit->users.size();
}

QVariant UserInUnitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    User *user = m_unit->users.at(index.row());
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

QHash<int, QByteArray> UserInUnitModel::roleNames() const
{
    return withRoles(QAbstractListModel::roleNames(), {"login", "name", "user"});
}

void UserInUnitModel::setUnit(OrganizationalUnit *unit)
{
    beginResetModel();
    m_unit = unit;
    endResetModel();
}

UnitWhenAdminModel::UnitWhenAdminModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int UnitWhenAdminModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_user ? 0 : m_user->adminInUnits.size();
}

QVariant UnitWhenAdminModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    OrganizationalUnit *unit = m_user->adminInUnits.at(index.row())->object();
    if (!unit)
        return QVariant();
    if (role == NameRole)
        return unit->name().value();
    if (role == UnitRole)
        return QVariant::fromValue(unit);
    return QVariant();
}

QHash<int, QByteArray> UnitWhenAdminModel::roleNames() const
{
    return withRoles(QAbstractListModel::roleNames(), {"name", "unit"});
}

void UnitWhenAdminModel::setUser(User *user)
{
    beginResetModel();
    m_user = user;
    endResetModel();
}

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
