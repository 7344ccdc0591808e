/*
 * Decides which rows the conversation list shows and in what order. Both overrides work on row
 * keys looked up through the base class, and the scratch objects they pass stay in scope for as
 * long as the returned references are used.
 */
#include "CLWv2ChatsProxyModel.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"
#include "Json.h"

CLWv2ChatsProxyModel::CLWv2ChatsProxyModel(QObject *parent)
    : ContactListProxyModel(parent)
{
}

const QDateTime &CLWv2ChatsProxyModel::epoch()
{
    static const QDateTime kEpoch = QuorvelCommon::Json::toDateTime(QJsonValue(QStringLiteral("0")));
    return kEpoch;
}

bool CLWv2ChatsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    ContactListRowKeys scratch;
    const ContactListRowKeys &row = keysOfRow(sourceRow, scratch);
    if (row.favorites)
        return true;
    // Only contact rows face the tests below, so a group chat stays listed even without a message.
    if (row.type != ContactListWidgetV2::UserItem)
        return true;
    static const qint64 kEpochKey = epoch().toMSecsSinceEpoch();
    if (row.time == kEpochKey)
        return false;
    return row.authType != CLDeclarations::Undefined && row.authType != CLDeclarations::Deleted;
}

bool CLWv2ChatsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    ContactListRowKeys leftScratch;
    ContactListRowKeys rightScratch;
    const ContactListRowKeys &l = keysOf(left, leftScratch);
    const ContactListRowKeys &r = keysOf(right, rightScratch);
    // Two favourites rows compare equal (false both ways), so the order stays strict.
    if (l.favorites || r.favorites)
        return l.favorites && !r.favorites;
    // Whether anything is unread counts, not how much: a newer row with 1 unread message goes
    // before an older one with 50.
    const bool leftUnread = l.unread >= 1;
    const bool rightUnread = r.unread >= 1;
    if (leftUnread != rightUnread)
        return leftUnread;
    // Newest first; rows without a time (kNoTime) last.
    return r.time < l.time;
}

#include "moc_CLWv2ChatsProxyModel.cpp"
