#include "CLWv2ChatsProxyModel.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"
#include "Json.h"

CLWv2ChatsProxyModel::CLWv2ChatsProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

const QDateTime &CLWv2ChatsProxyModel::epoch()
{
    static const QDateTime kEpoch = QuorvelCommon::Json::toDateTime(QJsonValue(QStringLiteral("0")));
    return kEpoch;
}

bool CLWv2ChatsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0);
    if (row.data(ContactListWidgetV2::FavoritesRole).toBool())
        return true;
    if (row.data(ContactListWidgetV2::TypeRole).toInt() != ContactListWidgetV2::UserItem)
        return true;
    if (row.data(ContactListWidgetV2::LastMessageTimeRole).toDateTime() == epoch())
        return false;
    const int auth = row.data(ContactListWidgetV2::AuthTypeRole).toInt();
    return auth != CLDeclarations::Undefined && auth != CLDeclarations::Deleted;
}

bool CLWv2ChatsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftFavorites = left.data(ContactListWidgetV2::FavoritesRole).toBool();
    const bool rightFavorites = right.data(ContactListWidgetV2::FavoritesRole).toBool();
    // Two favourites rows compare equal (false both ways), so the order stays strict.
    if (leftFavorites || rightFavorites)
        return leftFavorites && !rightFavorites;
    const bool leftUnread = left.data(ContactListWidgetV2::UnreadRole).toInt() >= 1;
    const bool rightUnread = right.data(ContactListWidgetV2::UnreadRole).toInt() >= 1;
    if (leftUnread != rightUnread)
        return leftUnread;
    return right.data(ContactListWidgetV2::LastMessageTimeRole).toDateTime()
        < left.data(ContactListWidgetV2::LastMessageTimeRole).toDateTime();
}
