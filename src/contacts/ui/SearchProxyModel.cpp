/*
 * Filters and orders the rows of the search results by the keys the base class reads for each row.
 * Rows are ordered by section number, then the header before the rest, then by time between two
 * messages and by name otherwise.
 */
#include "SearchProxyModel.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"

SearchProxyModel::SearchProxyModel(QObject *parent)
    : ContactListProxyModel(parent)
{
}

bool SearchProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    ContactListRowKeys scratch;
    const ContactListRowKeys &row = keysOfRow(sourceRow, scratch);
    if (row.type == ContactListWidgetV2::ChatItem || row.type == ContactListWidgetV2::HeaderItem)
        return true;
    // A row of section 1 with undefined authorisation is dropped, while the same row in another
    // section stays.
    return !(row.section == 1 && row.authType == CLDeclarations::Undefined);
}

bool SearchProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Each side gets a scratch of its own, so that reading the right keys cannot overwrite the
    // left ones.
    ContactListRowKeys leftScratch;
    ContactListRowKeys rightScratch;
    const ContactListRowKeys &l = keysOf(left, leftScratch);
    const ContactListRowKeys &r = keysOf(right, rightScratch);
    if (l.section != r.section)
        return l.section < r.section;
    const bool leftHeader = l.type == ContactListWidgetV2::HeaderItem;
    const bool rightHeader = r.type == ContactListWidgetV2::HeaderItem;
    // Two headers of one section (two server answers) compare equal, keeping the order strict.
    if (leftHeader || rightHeader)
        return leftHeader && !rightHeader;
    // Found messages: the newest first.
    if (l.type == ContactListWidgetV2::MessageItem && r.type == ContactListWidgetV2::MessageItem)
        return l.time > r.time;
    return l.name < r.name;
}

#include "moc_SearchProxyModel.cpp"
