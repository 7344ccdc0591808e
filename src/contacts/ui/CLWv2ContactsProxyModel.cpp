/*
 * Filters contact rows by auth type and sorts the remaining ones by name.
 */
#include "CLWv2ContactsProxyModel.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"

CLWv2ContactsProxyModel::CLWv2ContactsProxyModel(QObject *parent)
    : ContactListProxyModel(parent)
{
}

bool CLWv2ContactsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    ContactListRowKeys scratch;
    const int auth = keysOfRow(sourceRow, scratch).authType;
    // Only these two types are dropped, so requested, ignored and read-only contacts stay listed.
    return auth != CLDeclarations::Undefined && auth != CLDeclarations::Deleted;
}

bool CLWv2ContactsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    ContactListRowKeys leftScratch;
    ContactListRowKeys rightScratch;
    // Upper case sorts before lower case: "Zoe" comes before "adam", as Z is 90 and a is 97.
    return keysOf(left, leftScratch).name < keysOf(right, rightScratch).name;
}

#include "moc_CLWv2ContactsProxyModel.cpp"
