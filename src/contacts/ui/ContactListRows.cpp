/*
 * Turns user, chat, group and message records into row items, with one builder per kind of row.
 * Each builder allocates a ContactListItem, writes its roles and returns it outside any model, so
 * the caller owns it until a model takes it. The rows copy values: a later change of a record
 * shows only once the role is set again or the row is rebuilt.
 */
#include "ContactListRows.h"

#include "ContactListItem.h"
#include "ContactListWidgetV2.h"
#include "MessageHitRow.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QPoint>

namespace ContactListRows {

namespace {

using Panel = ContactListWidgetV2;

// Holds what contact and dialog rows have in common. Visibility, time and the favourites flag stay
// with the callers, because they differ between the two.
void setContactRoles(QStandardItem *item, const ZK_User *user, int ownId)
{
    item->setData(Panel::UserItem, Panel::TypeRole);
    item->setData(int(user->status()), Panel::StatusRole);
    item->setData(user->login(), Panel::SubtitleRole);
    item->setData(ownId, Panel::OwnIdRole);
    item->setData(user->id(), Panel::IdRole);
    item->setData(user->unreadCount(), Panel::UnreadRole);
    item->setData(int(user->authType()), Panel::AuthTypeRole);
    item->setData(user->groupId(), Panel::GroupIdRole);
}

QString ownerText(const ZK_Chat *chat, bool hiddenLogins)
{
    // The choice is fixed when the row is built; a change of the setting reaches the stored text
    // only with a new or updated row.
    return hiddenLogins ? chat->ownerDisplayName() : chat->ownerName();
}

} // namespace

QStandardItem *contactRow(const ZK_User *user, int ownId, bool visible)
{
    auto *item = new ContactListItem(user->name());
    setContactRoles(item, user, ownId);
    item->setData(visible, Panel::VisibleRole);
    return item;
}

QStandardItem *dialogRow(const ZK_User *user, int ownId, const QString &favoritesTitle)
{
    // With ownId 7, the user whose id is 7 becomes the favourites row and carries favoritesTitle
    // instead of a name.
    const bool favorites = user->id() == ownId;
    auto *item = new ContactListItem(favorites ? favoritesTitle : user->name());
    setContactRoles(item, user, ownId);
    item->setData(true, Panel::VisibleRole);
    item->setData(user->lastMessageTime(), Panel::LastMessageTimeRole);
    item->setData(favorites, Panel::FavoritesRole);
    // The invalid value empties the slot that setContactRoles filled with the login, so this row
    // has no second line.
    if (favorites)
        item->setData(QVariant(), Panel::SubtitleRole);
    return item;
}

QStandardItem *chatRow(const ZK_Chat *chat, int ownId, bool hiddenLogins)
{
    auto *item = new ContactListItem(chat->name());
    item->setData(Panel::ChatItem, Panel::TypeRole);
    item->setData(true, Panel::VisibleRole);
    item->setData(ownerText(chat, hiddenLogins), Panel::SubtitleRole);
    item->setData(ownId, Panel::OwnIdRole);
    item->setData(chat->id(), Panel::IdRole);
    item->setData(chat->lastMessageTime(), Panel::LastMessageTimeRole);
    item->setData(chat->unreadCount(), Panel::UnreadRole);
    item->setData(chat->ownerId(), Panel::OwnerIdRole);
    return item;
}

QStandardItem *groupRow(const ZK_Group *group, int ownId)
{
    auto *item = new ContactListItem(group->name());
    // Leaves out the editable, drag and drop flags that a plain item has by default.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(true, Panel::VisibleRole);
    item->setData(Panel::GroupItem, Panel::TypeRole);
    // Starts collapsed, which matches member rows built with visible false; the two states have to
    // change together.
    item->setData(false, Panel::ExpandedRole);
    item->setData(ownId, Panel::OwnIdRole);
    item->setData(group->id(), Panel::IdRole);
    return item;
}

QStandardItem *searchContactRow(const ZK_User *user, int ownId, int section)
{
    auto *item = new ContactListItem(user->name());
    item->setData(Panel::UserItem, Panel::TypeRole);
    item->setData(true, Panel::VisibleRole);
    item->setData(user->login(), Panel::SubtitleRole);
    item->setData(ownId, Panel::OwnIdRole);
    item->setData(user->id(), Panel::IdRole);
    // The click handler reads this role to choose between opening the dialog and offering to add
    // the contact.
    item->setData(int(user->authType()), Panel::AuthTypeRole);
    item->setData(int(user->status()), Panel::StatusRole);
    item->setData(section, Panel::SectionRole);
    return item;
}

QStandardItem *searchHitRow(int id, const QString &name, int ownId)
{
    auto *item = new ContactListItem(name);
    item->setData(Panel::SearchItem, Panel::TypeRole);
    item->setData(true, Panel::VisibleRole);
    item->setData(ownId, Panel::OwnIdRole);
    item->setData(id, Panel::IdRole);
    // The same section number as server results that have a user record, so both kinds fall into
    // one section.
    item->setData(2, Panel::SectionRole);
    return item;
}

QStandardItem *headerRow(const QString &title, int section, int count)
{
    auto *item = new ContactListItem(title);
    item->setData(Panel::HeaderItem, Panel::TypeRole);
    item->setData(true, Panel::VisibleRole);
    item->setData(count, Panel::SectionCountRole);
    item->setData(section, Panel::SectionRole);
    return item;
}

QStandardItem *messageRow(const MessageHitRow &hit)
{
    auto *item = new ContactListItem(hit.author);
    item->setData(Panel::MessageItem, Panel::TypeRole);
    item->setData(true, Panel::VisibleRole);
    item->setData(3, Panel::SectionRole);
    item->setData(hit.snippet, Panel::SubtitleRole);
    item->setData(hit.time, Panel::LastMessageTimeRole);
    // The message id is stored under both IdRole and MessageIdRole; the conversation is identified
    // by its own id together with the chat flag.
    item->setData(hit.messageId, Panel::IdRole);
    item->setData(hit.chat, Panel::ConversationIsChatRole);
    item->setData(hit.conversationId, Panel::ConversationIdRole);
    item->setData(hit.messageId, Panel::MessageIdRole);
    item->setData(hit.conversation, Panel::ConversationNameRole);
    // Each pair travels as a QPoint, which QVariant holds natively: first becomes x and second y,
    // so (4, 3) is stored as QPoint(4, 3).
    QVariantList marks;
    for (const auto &mark : hit.marks)
        marks.append(QPoint(mark.first, mark.second));
    item->setData(marks, Panel::MarksRole);
    return item;
}

} // namespace ContactListRows
