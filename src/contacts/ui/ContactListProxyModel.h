#pragma once

#include "ContactListItem.h"

#include <QSortFilterProxyModel>

class QStandardItemModel;

// The base of the list panel's four proxies: reads the sort and filter keys
// of a source row straight from the row (ContactListItem) and only falls back
// to its roles for rows of another kind, so sorting thousands of rows creates
// no QVariant per comparison.
class ContactListProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ContactListProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;

protected:
    // The keys of the source row at index; scratch holds them when the row
    // has to be read through its roles.
    const ContactListRowKeys &keysOf(const QModelIndex &index, ContactListRowKeys &scratch) const;
    const ContactListRowKeys &keysOfRow(int sourceRow, ContactListRowKeys &scratch) const;

private:
    const QStandardItemModel *m_items = nullptr;
};
