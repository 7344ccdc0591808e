/*
 * Gives the sorting and filtering proxies one way to reach a source row's keys: a reference into
 * the row itself when it is a ContactListItem, or a scratch copy assembled from its roles.
 */
#include "ContactListProxyModel.h"

#include "ContactListWidgetV2.h"

#include <QStandardItemModel>

ContactListProxyModel::ContactListProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void ContactListProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Null for a source of another model class; every row is then read through its roles.
    m_items = qobject_cast<const QStandardItemModel *>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

const ContactListRowKeys &ContactListProxyModel::keysOf(const QModelIndex &index,
                                                        ContactListRowKeys &scratch) const
{
    if (const ContactListItem *item = ContactListItem::at(m_items, index))
        return item->keys();
    using Panel = ContactListWidgetV2;
    scratch = ContactListRowKeys();
    for (const int role : {int(Qt::DisplayRole), int(Panel::TypeRole), int(Panel::SectionRole),
                           int(Panel::UnreadRole), int(Panel::AuthTypeRole), int(Panel::FavoritesRole),
                           int(Panel::VisibleRole), int(Panel::LastMessageTimeRole)})
        scratch.take(role, index.data(role));
    // This reference is to the caller's scratch, so comparing two rows needs two scratch objects.
    return scratch;
}

const ContactListRowKeys &ContactListProxyModel::keysOfRow(int sourceRow, ContactListRowKeys &scratch) const
{
    return keysOf(sourceModel()->index(sourceRow, 0), scratch);
}

#include "moc_ContactListProxyModel.cpp"
