#include "SearchProxyModel.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"

SearchProxyModel::SearchProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool SearchProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0);
    const int type = row.data(ContactListWidgetV2::TypeRole).toInt();
    if (type == ContactListWidgetV2::ChatItem || type == ContactListWidgetV2::HeaderItem)
        return true;
    return !(row.data(ContactListWidgetV2::SectionRole).toInt() == 1
             && row.data(ContactListWidgetV2::AuthTypeRole).toInt() == CLDeclarations::Undefined);
}

bool SearchProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int leftSection = left.data(ContactListWidgetV2::SectionRole).toInt();
    const int rightSection = right.data(ContactListWidgetV2::SectionRole).toInt();
    if (leftSection != rightSection)
        return leftSection < rightSection;
    const bool leftHeader
        = left.data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::HeaderItem;
    const bool rightHeader
        = right.data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::HeaderItem;
    // Two headers of one section (two server answers) compare equal, keeping the order strict.
    if (leftHeader || rightHeader)
        return leftHeader && !rightHeader;
    return left.data(Qt::DisplayRole).toString() < right.data(Qt::DisplayRole).toString();
}
