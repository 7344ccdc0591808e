/*
 * Keeps the users' address books: contacts, subscriptions between two users, and contact groups.
 * handle() picks the method by command name; each method checks the request against the
 * Organisation, changes the book there and then tells the users concerned through
 * m_server.deliver(). A book entry belongs to one owner, so two users hold separate states for
 * each other, and the subscription methods have to look at both directions. Refused requests get
 * no reply, only a warning in the log or nothing at all.
 */
#include "AddressBookCommands.h"

#include "Connection.h"
#include "SignInCommands.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

namespace TestSupport {

namespace {

// The states a book entry can hold as seen here; an empty state means there is no entry.
// "readonly" is only compared in this code, not assigned.
const QString kAuthed = QStringLiteral("authed");
const QString kRequested = QStringLiteral("requested");
const QString kTemporary = QStringLiteral("temporary");
const QString kDeleted = QStringLiteral("deleted");
const QString kReadonly = QStringLiteral("readonly");

} // namespace

AddressBookCommands::AddressBookCommands(TestServer &server)
    : m_server(server)
{
}

// True means the command was recognised, even when the method it went to refused the request.
bool AddressBookCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("contactAdd"))
        addContact(connection, json);
    else if (command == QLatin1String("subscribeRequest"))
        subscribeRequest(connection, json);
    else if (command == QLatin1String("subscribeAccept"))
        subscribeAnswer(connection, json, true);
    else if (command == QLatin1String("subscribeCancel"))
        subscribeAnswer(connection, json, false);
    else if (command == QLatin1String("contactDelete"))
        deleteContact(connection, json);
    else if (command == QLatin1String("createGroup"))
        createGroup(connection, json);
    else if (command == QLatin1String("updateGroup"))
        updateGroup(connection, json);
    else if (command == QLatin1String("deleteGroup"))
        deleteGroup(connection, json);
    else if (command == QLatin1String("moveUserToGroup"))
        moveUserToGroup(connection, json);
    else
        return false;
    return true;
}

void AddressBookCommands::addContact(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    // The contact must exist, differ from the asking user, and be sent with type "user".
    const int contactId = wireInt(json.value("contact_id"));
    const UserRecord *contact = organisation.userById(contactId);
    if (!contact || contactId == connection.userId
        || json.value("type").toString() != QLatin1String("user")) {
        qCWarning(lcTestServer) << "user" << connection.userId << "cannot add contact" << contactId;
        return;
    }
    // Someone new (or removed earlier) is a temporary contact until the
    // subscription is accepted; a contact in the book keeps its state.
    const QString auth = organisation.bookAuth(connection.userId, contactId);
    if (auth.isEmpty() || auth == kDeleted)
        organisation.setBookAuth(connection.userId, contactId, kTemporary);
    // Sent even when the state did not change, so adding a known contact again still gets an
    // answer.
    announceEntry(m_server, connection.userId, contactId);
}

// Sends the owner the contact's record with the state from the owner's own book. The state is
// inserted last, so it replaces any "auth" the record already has.
void AddressBookCommands::announceEntry(TestServer &server, int ownerId, int contactId)
{
    const UserRecord *contact = server.organisation().userById(contactId);
    if (!contact)
        return;
    QJsonObject record = SignInCommands(server).contactJson(*contact, ownerId);
    record.insert("auth", server.organisation().bookAuth(ownerId, contactId));
    server.deliver(ownerId, {{"command", "contact_update"}, {"contact", record}});
}

// The roles turn round here: each watcher is the owner of the entry, and the changed user is the
// contact in it.
void AddressBookCommands::announceChange(TestServer &server, int userId)
{
    for (const int watcher : server.organisation().watchersOf(userId))
        announceEntry(server, watcher, userId);
}

// Puts a contact into the owner's book as temporary unless a live entry is there already; a
// deleted entry counts as none. An existing state is thus not lowered, and the owner hears of it
// only when something was added.
void AddressBookCommands::introduce(TestServer &server, int ownerId, int contactId)
{
    Organisation &organisation = server.organisation();
    if (ownerId == contactId || !organisation.userById(contactId))
        return;
    const QString auth = organisation.bookAuth(ownerId, contactId);
    if (!auth.isEmpty() && auth != kDeleted)
        return;
    organisation.setBookAuth(ownerId, contactId, kTemporary);
    announceEntry(server, ownerId, contactId);
}

void AddressBookCommands::subscribeRequest(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    const int asker = connection.userId;
    const int to = wireInt(json.value("to"));
    if (to == asker || !organisation.userById(to)) {
        qCWarning(lcTestServer) << "user" << asker << "may not ask" << to << "for a subscription";
        return;
    }
    const QString mine = organisation.bookAuth(asker, to);
    const QString theirs = organisation.bookAuth(to, asker);
    // Both directions must be authorised to refuse. If 5 holds 9 as authorised but 9 holds 5 as
    // temporary, 5 may still ask.
    if (mine == kAuthed && theirs == kAuthed) {
        qCWarning(lcTestServer) << "users" << asker << "and" << to << "are authorised already";
        return;
    }
    // The request is kept whatever either book holds: the asker waits for
    // the answer, the asked user gets the asker as a contact to answer.
    organisation.addSubscriptionRequest(asker, to);
    // An authorised entry is not lowered to requested, and a repeated request does not announce
    // the entry again, though the dialog event below is still sent.
    if (mine != kAuthed && mine != kRequested) {
        organisation.setBookAuth(asker, to, kRequested);
        announceEntry(m_server, asker, to);
    }
    introduce(m_server, to, asker);
    announceInDialog(asker, to, QStringLiteral("subscribe_request"), Echo::ToSender);
}

// "to" names the user who asked. If 5 asked 9, the request is stored as (5, 9) and 9 answers with
// "to" 5. Accepting makes both entries authorised; declining turns 5's requested entry into
// temporary and removes 5 from 9's book if it was only temporary there.
void AddressBookCommands::subscribeAnswer(Connection &connection, const QJsonObject &json, bool accepted)
{
    Organisation &organisation = m_server.organisation();
    const int me = connection.userId;
    const int asker = wireInt(json.value("to"));
    // Only a request made to this user can be answered.
    if (!organisation.takeSubscriptionRequest(asker, me)) {
        qCWarning(lcTestServer) << "user" << me << "has no subscription request of" << asker;
        return;
    }
    // Acceptance sends no contact_update from here; both users learn of it from the
    // subscribe_accepted event at the end.
    if (accepted) {
        organisation.setBookAuth(me, asker, kAuthed);
        organisation.setBookAuth(asker, me, kAuthed);
        // A request the other way is answered with it.
        organisation.takeSubscriptionRequest(me, asker);
    } else {
        // The asker holds the user as before the request; the user drops an
        // asker who was only a temporary contact.
        if (organisation.bookAuth(asker, me) == kRequested) {
            organisation.setBookAuth(asker, me, kTemporary);
            announceEntry(m_server, asker, me);
        }
        if (organisation.bookAuth(me, asker) == kTemporary)
            organisation.removeFromBook(me, asker);
    }
    announceInDialog(me, asker,
                     accepted ? QStringLiteral("subscribe_accepted") : QStringLiteral("subscribe_canceled"),
                     Echo::ToSender);
}

void AddressBookCommands::deleteContact(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    const int contactId = wireInt(json.value("contact_id"));
    const QString auth = organisation.bookAuth(connection.userId, contactId);
    if (auth.isEmpty() || auth == kDeleted) {
        qCWarning(lcTestServer) << "user" << connection.userId << "has no contact" << contactId
                                << "to delete";
        return;
    }
    // The entry is marked rather than removed. addContact() and introduce() treat the mark as no
    // entry, so the contact can come back later as temporary.
    organisation.setBookAuth(connection.userId, contactId, kDeleted);
    // Group 0 means no group.
    organisation.moveToGroup(connection.userId, contactId, 0);
    // The other side keeps the user, now only as a temporary contact.
    const QString theirs = organisation.bookAuth(contactId, connection.userId);
    if (theirs == kAuthed || theirs == kReadonly)
        organisation.setBookAuth(contactId, connection.userId, kTemporary);
    announceInDialog(connection.userId, contactId, QStringLiteral("contact_delete"), Echo::ToSender,
                     {{"msg", "user"}});
}

// Stores one dialog item and delivers it to the receiver, and to the sender as well when echo asks
// for it.
void AddressBookCommands::announceInDialog(int from, int to, const QString &command, Echo echo,
                                           const QJsonObject &extra)
{
    QJsonObject raw = extra;
    // Inserted after the copy, so the command wins over a "type" in extra.
    raw.insert("type", command);
    const StoredMessage stored = m_server.messages().addRawDialogItem(from, to, raw);
    QList<int> recipients {to};
    if (echo == Echo::ToSender)
        recipients.append(from);
    for (const int userId : recipients) {
        // The item is built anew for each recipient from the one stored message; "command" is
        // added only to the delivered event, not to the stored item.
        QJsonObject event = MessageStore::item(stored, userId);
        event.insert("command", command);
        m_server.deliver(userId, event);
    }
}

// A group that does not exist and one owned by someone else are refused alike, with a warning.
// After true, the group is known to exist, which deleteGroup() relies on.
bool AddressBookCommands::ownsGroup(int ownerId, int groupId) const
{
    const ContactGroupRecord *group = m_server.organisation().group(groupId);
    if (group && group->ownerId == ownerId)
        return true;
    qCWarning(lcTestServer) << "user" << ownerId << "does not own contact group" << groupId;
    return false;
}

void AddressBookCommands::createGroup(Connection &connection, const QJsonObject &json)
{
    const QString name = json.value("name").toString().trimmed();
    if (name.isEmpty()) {
        qCWarning(lcTestServer) << "a contact group needs a name";
        return;
    }
    const int id = m_server.organisation().addGroup(connection.userId, name);
    m_server.deliver(connection.userId, {{"command", "create_group"}, {"id", id}, {"name", name}});
}

void AddressBookCommands::updateGroup(Connection &connection, const QJsonObject &json)
{
    const int groupId = wireInt(json.value("groupId"));
    const QString name = json.value("name").toString().trimmed();
    // An empty name is dropped without a warning, before ownership is looked at.
    if (name.isEmpty() || !ownsGroup(connection.userId, groupId))
        return;
    m_server.organisation().renameGroup(groupId, name);
    m_server.deliver(connection.userId, {{"command", "update_group"}, {"id", groupId}, {"name", name}});
}

void AddressBookCommands::deleteGroup(Connection &connection, const QJsonObject &json)
{
    const int groupId = wireInt(json.value("groupId"));
    if (!ownsGroup(connection.userId, groupId))
        return;
    // The name is copied before the group goes, because the event still has to carry it.
    const QString name = m_server.organisation().group(groupId)->name;
    m_server.organisation().removeGroup(groupId);
    m_server.deliver(connection.userId, {{"command", "delete_group"}, {"id", groupId}, {"name", name}});
}

void AddressBookCommands::moveUserToGroup(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    const int userId = wireInt(json.value("userId"));
    const int groupId = wireInt(json.value("groupId"));
    const QString auth = organisation.bookAuth(connection.userId, userId);
    // Moving to group 0 takes the contact out of its group, so there is no owner to check. For
    // another group ownsGroup() logs its own warning before this one.
    if (auth.isEmpty() || auth == kDeleted || (groupId != 0 && !ownsGroup(connection.userId, groupId))) {
        qCWarning(lcTestServer) << "user" << connection.userId << "cannot move" << userId << "to group"
                                << groupId;
        return;
    }
    organisation.moveToGroup(connection.userId, userId, groupId);
    m_server.deliver(connection.userId,
                     {{"command", "move_user_to_group"}, {"user_id", userId}, {"group_id", groupId}});
}

} // namespace TestSupport
