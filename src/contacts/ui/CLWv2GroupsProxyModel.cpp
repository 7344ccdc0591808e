/*
 * Passes a row exactly when its keys mark it visible, and adds no ordering of its own.
 */
#include "CLWv2GroupsProxyModel.h"

#include "ContactListWidgetV2.h"

CLWv2GroupsProxyModel::CLWv2GroupsProxyModel(QObject *parent)
    : ContactListProxyModel(parent)
{
}

bool CLWv2GroupsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    ContactListRowKeys scratch;
    return keysOfRow(sourceRow, scratch).visible;
}

#include "moc_CLWv2GroupsProxyModel.cpp"
