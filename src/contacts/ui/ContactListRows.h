#pragma once

#include <QString>

struct MessageHitRow;

class QStandardItem;
class ZK_Chat;
class ZK_Group;
class ZK_User;

// The rows of the list panel's models, each filled whole before it enters a model.
namespace ContactListRows {

// A contact of the contacts model (visible) or a member row of the groups
// model (hidden until its group is expanded).
QStandardItem *contactRow(const ZK_User *user, int ownId, bool visible);
// A dialog of the conversations model; the own user's row is the favourites row.
QStandardItem *dialogRow(const ZK_User *user, int ownId, const QString &favoritesTitle);
// A group chat of the conversations model or of the search results.
QStandardItem *chatRow(const ZK_Chat *chat, int ownId, bool hiddenLogins);
// A contact group; its member rows are set by the caller.
QStandardItem *groupRow(const ZK_Group *group, int ownId);
// A contact found locally (section 1) or by the server (section 2).
QStandardItem *searchContactRow(const ZK_User *user, int ownId, int section);
// A user found by the server who is no contact.
QStandardItem *searchHitRow(int id, const QString &name, int ownId);
QStandardItem *headerRow(const QString &title, int section, int count);
// A message found by the message search (section 3).
QStandardItem *messageRow(const MessageHitRow &hit);

} // namespace ContactListRows
