#pragma once

#include "ContactListProxyModel.h"
#include <QDateTime>

// The conversations: the favourites row, every group chat and the dialogs
// with contacts who have a conversation time and are neither undefined nor
// deleted. Favourites first, then conversations with unread messages, each
// part newest first.
class CLWv2ChatsProxyModel : public ContactListProxyModel
{
    Q_OBJECT

public:
    explicit CLWv2ChatsProxyModel(QObject *parent = nullptr);

    // The time the server sends for "never": 1970-01-01 00:00:00 UTC.
    static const QDateTime &epoch();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
