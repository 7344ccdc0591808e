#include "CLWv2ContactsProxyModel.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"

CLWv2ContactsProxyModel::CLWv2ContactsProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool CLWv2ContactsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const int auth = sourceModel()->index(sourceRow, 0).data(ContactListWidgetV2::AuthTypeRole).toInt();
    return auth != CLDeclarations::Undefined && auth != CLDeclarations::Deleted;
}

bool CLWv2ContactsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return left.data(Qt::DisplayRole).toString() < right.data(Qt::DisplayRole).toString();
}
