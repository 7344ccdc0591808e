#pragma once

#include "ContactListProxyModel.h"

// The groups list in store order: group rows always, member rows while their
// group is expanded (their VisibleRole).
class CLWv2GroupsProxyModel : public ContactListProxyModel
{
    Q_OBJECT

public:
    explicit CLWv2GroupsProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
