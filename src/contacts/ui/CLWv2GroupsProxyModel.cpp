#include "CLWv2GroupsProxyModel.h"

#include "ContactListWidgetV2.h"

CLWv2GroupsProxyModel::CLWv2GroupsProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool CLWv2GroupsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return sourceModel()->index(sourceRow, 0).data(ContactListWidgetV2::VisibleRole).toBool();
}
