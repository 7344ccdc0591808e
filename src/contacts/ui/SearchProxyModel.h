#pragma once

#include "ContactListProxyModel.h"

// The search results: sections chats, local contacts, server results, each
// headed by its title row and then by name; local hits on users who are no
// contacts (undefined authorisation) are hidden.
class SearchProxyModel : public ContactListProxyModel
{
    Q_OBJECT

public:
    explicit SearchProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
