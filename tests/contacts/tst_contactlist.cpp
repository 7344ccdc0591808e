/*
 * Exercises a ContactList from the outside: a test fills a fresh store from a JSON message, acts
 * on it, then compares record ids, pointers and recorded signals. Most expected numbers come from
 * contact_list.json, and reloadedFixture() derives a second message from it to imitate a
 * reconnect. Signal spies record only from their creation, so where they stand relative to a load
 * decides what is counted. Removed records are deleted later by the event loop, so tests check the
 * store first, read the old record while it still exists, and then wait with QTRY_VERIFY for the
 * QPointer to turn null.
 */
#include "CLDeclarations.h"
#include "ContactList.h"
#include "TestRunner.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace CLDeclarations;

namespace {

constexpr int kOwnId = 1;

QJsonObject fixture()
{
    // The macro has to expand to a string literal, because it is joined to the path at compile
    // time. The file is then found whatever directory the test runs in.
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/contacts/contact_list.json"));
    // qFatal() aborts the whole program, since no expected value makes sense without the fixture.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("contact_list.json missing");
    // Text that does not parse yields an empty object, so a typo in the fixture shows up as wrong
    // ids and counts, not as a parse error.
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject parseJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The message after a reconnect: contact 3 and group 10 are gone, Anna
// (2) is renamed and moved to group 20, contact 7 and group 30 are new, the
// chat-only user 99 is now a contact; chat 100 changes, 103 is gone, 104 is new.
QJsonObject reloadedFixture()
{
    QJsonObject message = fixture();
    // insert() replaces the value under an existing key, so the old group list is dropped as a
    // whole and group 10 disappears with it.
    message.insert("groups",
                   QJsonArray {parseJson(R"({"id": 20, "name": "Family+"})"),
                               parseJson(R"({"id": 30, "name": "New"})")});
    QJsonArray users;
    for (const QJsonValue &value : message.value("users").toArray()) {
        QJsonObject user = value.toObject();
        // Going through QVariant accepts an id written as a number or as text; QJsonValue::toInt()
        // alone would give 0 for text.
        const int id = user.value("id").toVariant().toInt();
        if (id == 3)
            continue;
        if (id == 2) {
            user.insert("name", "Anna K");
            user.insert("group_id", 20);
        }
        // The user object is a copy, so the edits for id 2 reach the message only through this
        // array and the insert after the loop.
        users.append(user);
    }
    // New users go to the end, which is why later tests expect 7 and 99 last in the contact list.
    users.append(parseJson(R"({"id": 7, "name": "Zoya", "auth": "authed", "group_id": 30})"));
    users.append(parseJson(R"({"id": 99, "name": "Ivan", "auth": "authed", "group_id": 20})"));
    message.insert("users", users);
    // Chat 100 carries no "info" here, which lets a test check that its picture stays. Chat 104
    // names 3, who has just been taken out of the users, so that member has to be requested.
    message.insert("chats",
                   QJsonArray {parseJson(R"({"id": 100, "name": "Team 2", "users": [1, 2, 7, 99]})"),
                               parseJson(R"({"id": 104, "name": "Fresh", "users": [96, 98, 3]})")});
    return message;
}

// Keeps the order of the list, so a comparison with the result also checks the order of the
// records.
template<class Record> QList<int> ids(const QList<Record *> &records)
{
    QList<int> result;
    for (const Record *record : records)
        result << record->id();
    return result;
}

// For member lists whose order after a reload is not part of what the test promises.
QList<int> sortedIds(const QList<ZK_User *> &records)
{
    QList<int> result = ids(records);
    std::sort(result.begin(), result.end());
    return result;
}

// Reads the id through the recorded pointer at the time of the call, so the users must still
// exist. Sorting hides the order of the signals, but a user announced twice still appears twice.
QList<int> spiedUserIds(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy)
        result << arguments.at(0).value<ZK_User *>()->id();
    std::sort(result.begin(), result.end());
    return result;
}

// Sorted with duplicates kept: totals sent as 10, 10, 7 come back as 7, 10, 10.
QList<int> spiedInts(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &arguments : spy)
        result << arguments.at(0).toInt();
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Test functions share no state, since each builds its own store.
class TestContactList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillPlacesRecords();
    void lookups_data();
    void lookups();
    void lookupsFollowIdsAndDuplicates();
    void unreadTotal();
    void forwardsRecordSignals();
    void chatsWaitingForAMember();
    void removedChatStopsWaiting();
    void reloadUpdatesRecordsInPlace();
    void reloadMatchesChatsAndChatOnlyUsers();
    void deleteUserKeepsTheRecord();
    void deleteGroup();
    void clearEmptiesTheStore();
    void recordAddedTwiceIsDeletedOnce();
};

void TestContactList::fillPlacesRecords()
{
    ContactList store;
    // Both spies must exist before the load, because the signals they count are sent while it
    // runs.
    QSignalSpy added(&store, &ContactList::sgUserAdded);
    QSignalSpy requests(&store, &ContactList::requestContactForChat);
    store.loadContactList(fixture(), kOwnId);

    // Group 0 does not depend on the message: reloadedFixture() names only groups 20 and 30, yet
    // the store then lists 0, 20 and 30.
    QCOMPARE(ids(store.groups()), (QList<int> {0, 10, 20}));
    QCOMPARE(store.groups().at(0)->name(), QStringLiteral("Без группы"));
    QCOMPARE(ids(store.contacts()), (QList<int> {1, 2, 3, 4, 5, 6}));
    QCOMPARE(added.count(), 6);
    QCOMPARE(ids(store.chats()), (QList<int> {100, 103})); // 101 and 102 have no name
    // The own record is an ordinary contact as well: id 1 is among the six listed and counted
    // above, and both ways to reach it give the same pointer.
    QVERIFY(store.isMyId(kOwnId));
    QCOMPARE(store.ownRecord(), store.findUserById(kOwnId));

    // Placement: a missing group sends an authorised contact to group 0; an
    // undefined auth type places it nowhere and keeps its group id.
    QCOMPARE(ids(store.findGroupById(10)->members()), (QList<int> {1, 2}));
    QCOMPARE(ids(store.findGroupById(20)->members()), (QList<int> {3, 6}));
    QCOMPARE(ids(store.findGroupById(0)->members()), QList<int> {4});
    QCOMPARE(store.findUserById(4)->groupId(), 0);
    // Contact 5 holds group id 20 while group 20 lists only 3 and 6, so a group id alone does not
    // prove membership.
    QCOMPARE(store.findUserById(5)->groupId(), 20);
    QCOMPARE(store.findUserById(6)->name(), QStringLiteral("Dina"));

    const ZK_Chat *team = store.findChatById(100);
    QCOMPARE(ids(team->members()), (QList<int> {1, 2, 3}));
    QCOMPARE(team->ownerName(), QStringLiteral("anna"));
    QCOMPARE(team->iconData(), QByteArray("data:image/png;base64,AAAA"));
    QCOMPARE(team->lastMessageTime(), QDateTime::fromSecsSinceEpoch(1700000100));
    QCOMPARE(ids(store.findChatById(103)->members()), (QList<int> {4, 1}));

    // Each missing member is asked for once; every chat waits for it.
    QCOMPARE(spiedInts(requests), (QList<int> {98, 99}));
    const QMultiMap<int, ZK_Chat *> awaiting = store.getAwaitingContact();
    // QMultiMap::values() returns the latest insertion first, so 103 before 100 means that chat
    // 100 began to wait first.
    QCOMPARE(ids(awaiting.values(99)), (QList<int> {103, 100}));
    QCOMPARE(ids(awaiting.values(98)), QList<int> {103});
}

void TestContactList::lookups_data()
{
    // The kind column picks the lookup to call. Kinds from 10 up carry a conversation type: 10
    // becomes type 0, 11 type 1, and 12 type 2, which matches no kind of conversation.
    QTest::addColumn<int>(
        "kind"); // 0 contact, 1 group, 2 chat, 3 chat-only, 10+ baseChatById with type kind-10
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");

    // An empty name in a row stands for a lookup that finds nothing.
    QTest::newRow("contact") << 0 << 6 << "Dina";
    QTest::newRow("group") << 1 << 20 << "Family";
    QTest::newRow("chat") << 2 << 103 << "Ops";
    QTest::newRow("chat skipped for its blank name") << 2 << 101 << "";
    QTest::newRow("missing member") << 0 << 99 << "";
    QTest::newRow("a contact is no chat-only user") << 3 << 6 << "";
    QTest::newRow("dialog") << 10 << 5 << "Gleb";
    QTest::newRow("group chat") << 11 << 100 << "Team";
    // Id 100 exists, but as a group chat. The type chooses which list is searched, so the same id
    // asked for as a dialog gives nothing.
    QTest::newRow("group chat id as dialog") << 10 << 100 << "";
    QTest::newRow("unknown conversation type") << 12 << 5 << "";
}

void TestContactList::lookups()
{
    QFETCH(int, kind);
    QFETCH(int, id);
    QFETCH(QString, name);

    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    // The common base class lets one pointer hold a user, a group or a chat, and name() and id()
    // are all the checks need.
    const ZKModelAbstract *found = nullptr;
    switch (kind) {
    case 0:
        found = store.findUserById(id);
        break;
    case 1:
        found = store.findGroupById(id);
        break;
    case 2:
        found = store.findChatById(id);
        break;
    case 3:
        found = store.findOnlyForChatUser(id);
        break;
    default:
        found = store.baseChatById(id, ContactList::TypeChat(kind - 10));
    }
    // A null result is compared as an empty string, so rows for absent records need no branch of
    // their own.
    QCOMPARE(found ? found->name() : QString(), name);
    if (found)
        QCOMPARE(found->id(), id);
}

void TestContactList::lookupsFollowIdsAndDuplicates()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    ZK_User *first = store.findUserById(2);
    // The later record with id 2 joins the list behind the first one, and a lookup returns the
    // earliest match.
    store.addUser(new ZK_User(parseJson(R"({"id": 2, "name": "Second Anna", "auth": "authed"})")));
    QCOMPARE(store.findUserById(2), first);

    ZK_Group *family = store.findGroupById(20);
    // update() changes the id of a group already in the store. The lookup has to go by the present
    // id, so 21 finds the group at once and 20 finds nothing.
    family->update(parseJson(R"({"id": 21, "name": "Renamed"})"));
    QCOMPARE(store.findGroupById(21), family);
    QCOMPARE(store.findGroupById(20), nullptr);

    // The earlier duplicate leaving the list makes the later one found.
    auto *chat = new ZK_Chat(parseJson(R"({"id": 100, "name": "Twin"})"), &store);
    store.addChat(chat);
    // While both chats have id 100 the lookup returns the fixture's one, so that is the chat
    // deleted here and the twin remains.
    store.deleteChat(store.findChatById(100));
    QCOMPARE(store.findChatById(100), chat);
}

// Shows what the total includes. It is 2 + 1 + 4 + 3 = 10: a contact, the own record, a contact
// marked as deleted and a chat. The 5 of the chat-only user is left out.
void TestContactList::unreadTotal()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    store.findUserById(2)->setUnreadCount(2);
    store.ownRecord()->setUnreadCount(1);
    store.findUserById(4)->setUnreadCount(4);
    store.deleteUser(store.findUserById(4));
    store.findChatById(100)->setUnreadCount(3);
    auto *chatOnly = new ZK_User(QJsonObject {{"id", 99}});
    chatOnly->setUnreadCount(5);
    store.addContactForChat(chatOnly);

    QSignalSpy totals(&store, &ContactList::sgUpdateUnread);
    QVERIFY(totals.isEmpty()); // the store never recounts by itself
    store.countSumUnread();
    // The second call sends 10 again, so the total is announced even when it has not changed.
    store.countSumUnread();
    // Deleting the chat takes its 3 away and announces the new total of 7 without a call to
    // countSumUnread().
    store.deleteChat(store.findChatById(100));
    QCOMPARE(spiedInts(totals), (QList<int> {7, 10, 10}));
}

void TestContactList::forwardsRecordSignals()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    // Created after the load, so the counts below reflect only the setters called in this test.
    QSignalSpy status(&store, &ContactList::sgUserStatusChanged);
    QSignalSpy auth(&store, &ContactList::sgUserAuthTypeChanged);
    QSignalSpy names(&store, &ContactList::sgItemNameChanged);
    QSignalSpy unread(&store, &ContactList::sgChatUnreadCountChanged);
    QSignalSpy times(&store, &ContactList::sgChatLastTimeMsgChanged);

    ZK_User *boris = store.findUserById(3);
    boris->setStatus(Online);
    boris->setAuthType(Ignore);
    store.findGroupById(10)->setName(QStringLiteral("Job"));
    ZK_Chat *team = store.findChatById(100);
    team->setUnreadCount(2);
    team->setLastMessageTime(QDateTime(QDate(2024, 2, 2), QTime(2, 2)));

    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).value<ZK_User *>(), boris);
    QCOMPARE(auth.count(), 1);
    // The one name change counted is the group's, so sgItemNameChanged speaks for groups and not
    // just for users.
    QCOMPARE(names.count(), 1);
    QCOMPARE(unread.count(), 1);
    // The signal carries the base class pointer because users and chats both have an unread count,
    // so the value must be read as ZKBaseChat.
    QCOMPARE(unread.at(0).at(0).value<ZKBaseChat *>(), team);
    QCOMPARE(times.count(), 1);

    // The store does not pass on the signals of chat-only users, so the two changes below leave
    // both counts at 1.
    auto *chatOnly = new ZK_User(QJsonObject {{"id", 99}});
    store.addContactForChat(chatOnly);
    chatOnly->setUnreadCount(1);
    chatOnly->setName(QStringLiteral("x"));
    QCOMPARE(unread.count(), 1);
    QCOMPARE(names.count(), 1);
}

void TestContactList::chatsWaitingForAMember()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    QSignalSpy added(&store, &ContactList::sgUserAdded);
    // Id 99 is the member that chats 100 and 103 both wait for after the load.
    auto *ivan = new ZK_User(QJsonObject {{"id", 99}, {"name", "Ivan"}});
    store.addContactForChat(ivan);

    // The arrival completes both chats, with the new member put at the end of their lists.
    QCOMPARE(ids(store.findChatById(100)->members()), (QList<int> {1, 2, 3, 99}));
    QCOMPARE(ids(store.findChatById(103)->members()), (QList<int> {4, 1, 99}));
    QCOMPARE(store.findChatById(100)->memberRole(ivan), QStringLiteral("in"));
    // Only the waits for 99 are settled; chat 103 goes on waiting for 98.
    QVERIFY(!store.getAwaitingContact().contains(99));
    QVERIFY(store.getAwaitingContact().contains(98));
    QCOMPARE(store.findOnlyForChatUser(99), ivan);
    // A chat-only user stays out of the contacts: the contact lookup misses it and sgUserAdded is
    // not sent.
    QCOMPARE(store.findUserById(99), nullptr);
    QVERIFY(added.isEmpty());

    // A chat naming the arrived user now finds it without asking again.
    QSignalSpy requests(&store, &ContactList::requestContactForChat);
    // The constructor already looks up members, so the spy has to come first. 99 is found, and 98
    // sends no request because chat 103 is still waiting for it.
    auto *other = new ZK_Chat(parseJson(R"({"id": 200, "name": "x", "users": [99, 98]})"), &store);
    store.addChat(other);
    QCOMPARE(ids(other->members()), QList<int> {99});
    QVERIFY(requests.isEmpty());
}

void TestContactList::removedChatStopsWaiting()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    QPointer<ZK_Chat> ops = store.findChatById(103);
    store.deleteChat(ops);
    QCOMPARE(ops.isNull(), false); // readable until the event loop runs
    QCOMPARE(store.findChatById(103), nullptr);
    // Chat 103 was the only one waiting for 98, so the key goes with it, while 99 keeps the wait
    // of chat 100.
    QVERIFY(!store.getAwaitingContact().contains(98));
    QCOMPARE(ids(store.getAwaitingContact().values(99)), QList<int> {100});

    QSignalSpy requests(&store, &ContactList::requestContactForChat);
    store.createRequestContactForChat(store.findChatById(100), 98);
    QCOMPARE(requests.count(), 1); // nobody waited for 98 any more

    // The removed chat still exists in memory at this point. Its members must stay 4 and 1, which
    // shows that an arriving user no longer reaches it.
    store.addContactForChat(new ZK_User(QJsonObject {{"id", 99}}));
    QCOMPARE(ids(ops->members()), (QList<int> {4, 1}));
    // Waiting runs the event loop, which carries out the deletion, so nothing may read through ops
    // after this.
    QTRY_VERIFY(ops.isNull());
}

void TestContactList::reloadUpdatesRecordsInPlace()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    // Puts 99 in the store as a chat-only user first, so the reload meets a contact whose record
    // already exists.
    store.addContactForChat(new ZK_User(parseJson(R"({"id": 99, "name": "Ivan"})")));

    QPointer<ZK_User> me = store.ownRecord();
    QPointer<ZK_User> anna = store.findUserById(2);
    QPointer<ZK_User> boris = store.findUserById(3);
    QPointer<ZK_User> ivan = store.findOnlyForChatUser(99);
    QPointer<ZK_Group> work = store.findGroupById(10);
    QPointer<ZK_Group> family = store.findGroupById(20);
    // The unread count and the group key are set locally to see which of them outlives the reload:
    // the count returns to 0, the key stays.
    anna->setUnreadCount(5);
    anna->setGroupKey(1, GKData {QDateTime::currentDateTime(), true, QByteArray(32, 'k')});

    QSignalSpy added(&store, &ContactList::sgUserAdded);
    QSignalSpy names(&store, &ContactList::sgItemNameChanged);
    store.loadContactList(reloadedFixture(), kOwnId);

    // Vanished records are out of the store at once and deleted afterwards;
    // they no longer speak through the store.
    QCOMPARE(store.findUserById(3), nullptr);
    QCOMPARE(store.findGroupById(10), nullptr);
    // No event loop has run since the reload, so the record can still be used for the silent
    // rename below.
    QVERIFY(!boris.isNull());
    // The reload itself renames survivors, so the ghost rename is measured against the count so
    // far and not against 0.
    const int namesBefore = names.count();
    boris->setName(QStringLiteral("ghost"));
    QCOMPARE(names.count(), namesBefore);
    QTRY_VERIFY(boris.isNull());
    // A plain check is enough, as the wait above has let the event loop delete this group too.
    QVERIFY(work.isNull());

    // Survivors keep their address and take the new values.
    QCOMPARE(store.findUserById(2), anna.data());
    QCOMPARE(anna->name(), QStringLiteral("Anna K"));
    QCOMPARE(anna->groupId(), 20);
    QCOMPARE(anna->unreadCount(), 0);
    QCOMPARE(anna->groupKey(1), QByteArray(32, 'k'));
    QCOMPARE(store.ownRecord(), me.data());
    QCOMPARE(store.findGroupById(20), family.data());
    QCOMPARE(family->name(), QStringLiteral("Family+"));

    // The chat-only user now listed becomes the contact, same record.
    QCOMPARE(store.findUserById(99), ivan.data());
    QCOMPARE(store.findOnlyForChatUser(99), nullptr);
    QCOMPARE(ids(store.contacts()), (QList<int> {1, 2, 4, 5, 6, 7, 99}));
    // Survivors are not announced again. User 99 is, although its record is old, because it is new
    // to the contacts.
    QCOMPARE(spiedUserIds(added), (QList<int> {7, 99}));

    // Placement follows the new groups; the own record's group 10 is gone.
    QCOMPARE(ids(store.groups()), (QList<int> {0, 20, 30}));
    // Contact 2 came from group 10, 6 stayed and 99 joined. Contact 5 is absent, as its undefined
    // auth type still keeps it out of the members.
    QCOMPARE(sortedIds(family->members()), (QList<int> {2, 6, 99}));
    QCOMPARE(ids(store.findGroupById(30)->members()), QList<int> {7});
    QCOMPARE(sortedIds(store.findGroupById(0)->members()), (QList<int> {1, 4}));
    // The record's own group id is rewritten to 0 as well, so it agrees with the member list it
    // was moved to.
    QCOMPARE(me->groupId(), 0);
}

void TestContactList::reloadMatchesChatsAndChatOnlyUsers()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    store.addContactForChat(new ZK_User(QJsonObject {{"id", 99}}));
    // User 96 is named by chat 104 in the second message and 97 by no chat there, so one must be
    // kept and the other dropped.
    store.addContactForChat(new ZK_User(QJsonObject {{"id", 96}}));
    store.addContactForChat(new ZK_User(QJsonObject {{"id", 97}}));
    QPointer<ZK_Chat> team = store.findChatById(100);
    QPointer<ZK_Chat> ops = store.findChatById(103);
    QPointer<ZK_User> kept = store.findOnlyForChatUser(96);
    QPointer<ZK_User> dropped = store.findOnlyForChatUser(97);
    team->setUnreadCount(3);

    // Created after the first load, so the earlier requests for 98 and 99 are not counted.
    QSignalSpy requests(&store, &ContactList::requestContactForChat);
    store.loadContactList(reloadedFixture(), kOwnId);

    QCOMPARE(ids(store.chats()), (QList<int> {100, 104}));
    QCOMPARE(store.findChatById(100), team.data());
    QCOMPARE(team->name(), QStringLiteral("Team 2"));
    QCOMPARE(ids(team->members()), (QList<int> {1, 2, 7, 99}));
    QCOMPARE(team->unreadCount(), 0);
    QCOMPARE(team->iconData(), QByteArray("data:image/png;base64,AAAA")); // absent "info" keeps it

    // The waits start afresh: members still missing are asked for again.
    const ZK_Chat *fresh = store.findChatById(104);
    // Chat 104 names 96, 98 and 3. Only 96 is in the store; 3 was a contact until this reload
    // removed it.
    QCOMPARE(ids(fresh->members()), QList<int> {96});
    QCOMPARE(spiedInts(requests), (QList<int> {3, 98}));
    QCOMPARE(store.getAwaitingContact().uniqueKeys(), (QList<int> {3, 98}));

    // A chat-only user stays while a chat still has it.
    QCOMPARE(store.findOnlyForChatUser(96), kept.data());
    // 96 is the only one left: 99 has moved to the contacts and 97 is gone.
    QCOMPARE(store.onlyForChatUsers(), QList<ZK_User *> {kept.data()});
    QCOMPARE(store.findOnlyForChatUser(97), nullptr);
    QTRY_VERIFY(ops.isNull());
    QVERIFY(dropped.isNull());
    QVERIFY(!kept.isNull());
}

// Deleting a contact only marks it. The record stays findable with auth type Deleted but leaves
// its group's members, so pointers to it remain usable.
void TestContactList::deleteUserKeepsTheRecord()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    ZK_User *boris = store.findUserById(3);
    ZK_Group *family = store.findGroupById(20);
    QSignalSpy auth(&store, &ContactList::sgUserAuthTypeChanged);
    QSignalSpy deleted(&store, &ContactList::sgDeleteUser);
    QSignalSpy members(family, &ZK_Group::sgMembersChanged);

    store.deleteUser(boris);
    QCOMPARE(store.findUserById(3), boris);
    QCOMPARE(boris->authType(), Deleted);
    QVERIFY(!family->members().contains(boris));
    // Deleting again changes no auth type, so that signal stays at 1. The delete signal and the
    // group's member signal are both sent a second time.
    store.deleteUser(boris);
    QCOMPARE(auth.count(), 1);
    QCOMPARE(deleted.count(), 2);
    QCOMPARE(members.count(), 2);
}

void TestContactList::deleteGroup()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    QPointer<ZK_Group> family = store.findGroupById(20);
    // Has the id of a held group but is another object, and lives on the stack. The store must go
    // by pointer here, since matching by id would remove the wrong group.
    ZK_Group foreign(20, QStringLiteral("not held"));
    store.deleteGroup(nullptr);
    store.deleteGroup(&foreign);
    QCOMPARE(store.groups().size(), 3);

    store.deleteGroup(family);
    QCOMPARE(store.findGroupById(20), nullptr);
    // The former member gets group id 0 but is not put into the member list of group 0.
    QCOMPARE(store.findUserById(6)->groupId(), 0);
    QVERIFY(!store.findGroupById(0)->members().contains(store.findUserById(6)));
    QTRY_VERIFY(family.isNull());
}

void TestContactList::clearEmptiesTheStore()
{
    ContactList store;
    store.loadContactList(fixture(), kOwnId);
    store.addContactForChat(new ZK_User(QJsonObject {{"id", 99}}));
    // Taken before clear(), because afterwards the lookups return null and the deletion could not
    // be observed.
    QPointer<ZK_User> me = store.ownRecord();
    QPointer<ZK_Chat> team = store.findChatById(100);

    store.clear(kOwnId);
    // The own id is -1 once the store is cleared, so no ownRecord() is found either.
    QVERIFY(store.isMyId(-1));
    QCOMPARE(store.ownRecord(), nullptr);
    QVERIFY(store.contacts().isEmpty());
    QVERIFY(store.groups().isEmpty());
    QVERIFY(store.chats().isEmpty());
    QVERIFY(store.onlyForChatUsers().isEmpty());
    QVERIFY(store.getAwaitingContact().isEmpty());
    QCOMPARE(store.findUserById(kOwnId), nullptr);
    QTRY_VERIFY(me.isNull());
    QVERIFY(team.isNull());
}

// Adding a record twice lists it twice; clearing and destroying the store
// must still delete it only once.
void TestContactList::recordAddedTwiceIsDeletedOnce()
{
    // Held by a QPointer outside the block, so the test can see the record vanish while the store
    // still exists.
    QPointer<ZK_User> twice = new ZK_User(QJsonObject {{"id", 5}, {"auth", "authed"}});
    {
        ContactList store;
        store.addUser(twice);
        store.addUser(twice);
        QCOMPARE(store.contacts().size(), 2);
        store.clear(kOwnId);
        // Waits inside the block, so the deletion is known to come from clear() and not from the
        // destructor.
        QTRY_VERIFY(twice.isNull());

        // This chat is not cleared, so the end of the block tests the destructor with a record
        // listed twice.
        auto *again = new ZK_Chat(parseJson(R"({"id": 3, "name": "c"})"), &store);
        store.addChat(again);
        store.addChat(again);
    }
}

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it or
// the meta-object code would not link.
QUORVEL_TEST_GUILESS_MAIN(TestContactList)
#include "tst_contactlist.moc"
