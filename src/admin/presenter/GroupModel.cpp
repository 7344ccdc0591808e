/*
 * Shows the store's group list as editable rows, where row n is entry n of that list. The model
 * keeps no copy: append and remove change the store's list itself and announce it to the views. A
 * reload of the store has to be bracketed by beginReset and endReset.
 */
#include "GroupModel.h"

#include "Links.h"
#include "SecurityGroup.h"

namespace presenter::ou {

using logic::ou::SecurityGroup;

GroupModel::GroupModel(logic::ou::GroupList &groups, QObject *parent)
    : QAbstractListModel(parent)
    , m_groups(groups)
{
}

int GroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_groups.size();
}

QVariant GroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_groups.size())
        return QVariant();
    SecurityGroup *group = m_groups.at(index.row());
    if (!group)
        return QVariant();
    switch (role) {
    case NameRole:
        return group->name().value();
    case GroupRole:
        return QVariant::fromValue(group);
    case LinkGroupRole:
        // The link is created on the first request for this group and reused by later ones.
        return QVariant::fromValue(m_links.linkTo(group));
    case IsEditableRole:
        return group->isEditable();
    default:
        return QVariant();
    }
}

bool GroupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_groups.size() || role != NameRole)
        return false;
    SecurityGroup *group = m_groups.at(index.row());
    // The new name takes over the minimum length of the current one, so a rename keeps that limit.
    group->setName(NotEmptyString(value.toString(), group->name().minLength()));
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags GroupModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? QAbstractListModel::flags(index) | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QHash<int, QByteArray> GroupModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(NameRole, "name");
    roles.insert(GroupRole, "group");
    roles.insert(LinkGroupRole, "linkgroup");
    roles.insert(IsEditableRole, "isEditable");
    return roles;
}

// A null or already listed group is ignored. With three groups in the list, the new one is
// announced as row 3 before the list grows.
void GroupModel::append(SecurityGroup *group)
{
    if (!group || m_groups.contains(group))
        return;
    beginInsertRows(QModelIndex(), m_groups.size(), m_groups.size());
    m_groups.append(group);
    endInsertRows();
}

// Without a role list dataChanged covers every role. A group that is not in the list has row -1
// and is ignored.
void GroupModel::change(SecurityGroup *group)
{
    const int row = m_groups.indexOf(group);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void GroupModel::remove(SecurityGroup *group)
{
    const int row = m_groups.indexOf(group);
    if (row < 0)
        return;
    // Qt requires this call before the list shrinks, so that views and proxies can still map the
    // old rows.
    beginRemoveRows(QModelIndex(), row, row);
    m_groups.removeAt(row);
    endRemoveRows();
}

void GroupModel::beginReset()
{
    beginResetModel();
    // The cache is keyed by group address, so its entries must not outlive the groups that the
    // reset replaces.
    m_links.clear();
}

void GroupModel::endReset()
{
    endResetModel();
}

} // namespace presenter::ou

#include "moc_GroupModel.cpp"
