#pragma once

#include "ContactListProxyModel.h"

// The contacts list: contacts that are neither undefined nor deleted, by name
// (code units, case-sensitive).
class CLWv2ContactsProxyModel : public ContactListProxyModel
{
    Q_OBJECT

public:
    explicit CLWv2ContactsProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
