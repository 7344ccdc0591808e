/*
 * Checks the organisation objects without models or presenter: how JSON is read and written, how
 * relations stay in step on both sides, how edit sets track changes, and how the store joins
 * separately read objects into a tree. Most tests build objects directly and need no store. Those
 * with a store follow one order: make objects with the store as parent, read each from JSON, hand
 * the lists to setList(), then look the objects up by id. The bad input used here, such as unknown
 * ids and parent loops, must end in defaults or unresolved owners.
 */
#include "CacheList.h"
#include "Invite.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "Storage.h"
#include "TestRunner.h"
#include "User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

using namespace logic::ou;

namespace {

// Malformed text gives an empty object, which then reads as defaults, so a broken literal can look
// like a failure of the reader under test.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Keeps order and repeats, so a comparison also catches duplicated or reordered links.
QList<int> linkIds(const LinkUserList &links)
{
    QList<int> ids;
    for (const LinkUser *link : links)
        ids << link->id();
    return ids;
}

} // namespace

// Organisation objects, their JSON, links, edit sets and the store.
class TestObjects : public QObject
{
    Q_OBJECT

private slots:
    // An owner id of -1 means no owner, as distinct from 0, the organisation's top. Users are
    // editable by default, while units and groups are not.
    void emptyJsonGivesDefaults()
    {
        OrganizationalUnit unit;
        unit.fromJson(QJsonObject());
        QCOMPARE(unit.id(), 0);
        QCOMPARE(unit.isEditable(), false);
        QCOMPARE(unit.owner()->id(), -1);
        User user;
        user.fromJson(QJsonObject());
        QCOMPARE(user.isEditable(), true);
        QCOMPARE(user.owner()->id(), -1);
        QVERIFY(user.adminInUnits.isEmpty());
        SecurityGroup group;
        group.fromJson(QJsonObject());
        QCOMPARE(group.isEditable(), false);
        QVERIFY(group.linkedUsers.isEmpty());
    }

    void strictReaders_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("owner");
        QTest::newRow("numbers") << QByteArray(R"({"id":7,"editable":true,"parent_ou_id":3})") << 7 << true
                                 << 3;
        // An id is a whole number or its plain digits (Json::toId); other strings are not numbers.
        QTest::newRow("ids as their digits")
            << QByteArray(R"({"id":"7","editable":"true","parent_ou_id":"3"})") << 7 << false << 3;
        // Rejected input falls back to a different value per field: 0 for the unit's own id, -1
        // for the owner. A rejected owner therefore cannot be mistaken for the top.
        QTest::newRow("ids with a leading zero")
            << QByteArray(R"({"id":"07","parent_ou_id":"03"})") << 0 << false << -1;
        QTest::newRow("the organisation's top")
            << QByteArray(R"({"id":7,"parent_ou_id":0})") << 7 << false << 0;
        QTest::newRow("negative") << QByteArray(R"({"id":-7,"parent_ou_id":-3})") << 0 << false << -1;
        // 1e12 is a whole number but does not fit a 32-bit int, so it is refused, not cut down to
        // some other id.
        QTest::newRow("fraction") << QByteArray(R"({"id":7.5,"parent_ou_id":1e12})") << 0 << false << -1;
    }
    void strictReaders()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, id);
        QFETCH(bool, editable);
        QFETCH(int, owner);
        OrganizationalUnit unit;
        unit.fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(unit.id(), id);
        QCOMPARE(unit.isEditable(), editable);
        QCOMPARE(unit.owner()->id(), owner);
    }

    // Times from the server are seconds; one outside what a date can hold
    // (3.6e34 once reached a plain cast to a 64-bit integer) reads as 0.
    void timesFromTheServer_data()
    {
        // The number is kept as raw JSON text, because it is pasted into the documents below; the
        // text row carries its own quotes.
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("whole") << QByteArray("1700000000") << qint64(1700000000);
        QTest::newRow("fraction dropped") << QByteArray("1700000000.7") << qint64(1700000000);
        QTest::newRow("negative") << QByteArray("-60") << qint64(-60);
        QTest::newRow("huge") << QByteArray("3.6e34") << qint64(0);
        QTest::newRow("huge negative") << QByteArray("-3.6e34") << qint64(0);
        // 9.3e15 seconds fit a 64-bit integer, but QDateTime counts milliseconds, and 9.3e18 is
        // above the 64-bit limit of about 9.22e18.
        QTest::newRow("past what a date holds") << QByteArray("9.3e15") << qint64(0);
        QTest::newRow("text") << QByteArray(R"("1700000000")") << qint64(0);
    }
    void timesFromTheServer()
    {
        QFETCH(QByteArray, number);
        QFETCH(qint64, seconds);
        logic::Invite invite;
        // The same number goes into all three time fields, ttl included, which is read as a point
        // in time like the others.
        const QByteArray inviteJson
            = R"({"code":"AB","ttl":)" + number + R"(,"created_time":)" + number + "}";
        invite.fromJson(object(inviteJson.constData()));
        QCOMPARE(invite.ttl().toSecsSinceEpoch(), seconds);
        QCOMPARE(invite.created().toSecsSinceEpoch(), seconds);
        logic::ou::User user;
        const QByteArray userJson = R"({"id":4,"last_online":)" + number + "}";
        user.fromJson(object(userJson.constData()));
        QCOMPARE(user.lastOnline().toSecsSinceEpoch(), seconds);
    }

    void linkIdsAreReadOncePerId()
    {
        SecurityGroup group;
        // What is no id (organisation lists once kept 0 and below) links nothing.
        group.fromJson(object(R"({"id":1,"linked_users_ids":[5,5,7,"x",0,-4,1.5]})"));
        // Of seven entries two remain: the second 5 is a repeat, and "x", 0, -4 and 1.5 are not
        // valid ids.
        QCOMPARE(linkIds(group.linkedUsers), (QList<int> {5, 7}));
        // No user object is known yet, so the link makes up a name from its id.
        QCOMPARE(group.linkedUsers.first()->name().value(), QStringLiteral("user 5"));
    }

    void userJsonRoundTrip()
    {
        User user;
        user.fromJson(object(R"({"id":4,"login":"kim","name":"Kim","email":"KIM@Example.ORG",
                                "is_enabled":true,"is_admin":true,"last_online":0,"ou_id":9,
                                "company":"C","admin_in_ou_ids":[1,2]})"));
        QCOMPARE(user.email().value(), QStringLiteral("kim@example.org"));
        // Zero is a real time, the start of the epoch, and not a sign for "unset".
        QCOMPARE(user.lastOnline(), QDateTime::fromSecsSinceEpoch(0, Qt::LocalTime));
        const QJsonObject json = user.toJson().toObject();
        // The exact count catches any field that slips into or out of the output. The admin units
        // are read from JSON but not written back.
        QCOMPARE(json.keys().size(), 12);
        QCOMPARE(json.value("ou_id").toInt(), 9);
        QVERIFY(!json.contains("password"));
        QVERIFY(!json.contains("admin_in_ou_ids"));
        QCOMPARE(json.value("is_admin").toBool(), true);
    }

    void ownerIdFollowsTarget()
    {
        OrganizationalUnit parent;
        parent.setId(12);
        OrganizationalUnit unit;
        // Without a target the stored id is what gets written. Once a target is set its own id
        // wins: parent has 12, so storing 99 afterwards changes nothing in the output.
        unit.owner()->setStoredId(5);
        QCOMPARE(unit.toJson().toObject().value("parent_ou_id").toInt(), 5);
        unit.owner()->setTarget(&parent);
        unit.owner()->setStoredId(99);
        QCOMPARE(unit.toJson().toObject().value("parent_ou_id").toInt(), 12);
    }

    void relationsKeepBothSides()
    {
        OrganizationalUnit unit;
        unit.setId(1);
        SecurityGroup group;
        group.setId(2);
        User user;
        user.setId(3);
        // With true as the second argument the call also updates the other object. The sides
        // differ in form: the unit lists the group itself, while the group lists a link whose
        // object() is the unit.
        unit.appendLink(&group, true);
        QVERIFY(unit.linkedGroups.contains(&group));
        QCOMPARE(group.linkedUnits.size(), 1);
        QCOMPARE(group.linkedUnits.first()->object(), &unit);
        group.appendUser(&user, true);
        QVERIFY(user.groups.contains(&group));
        unit.appendAdmin(&user, true);
        QCOMPARE(user.adminInUnits.first()->object(), &unit);
        // The admin relation was made from the unit and is undone from the user; either end must
        // clear both.
        user.removeLink(&unit, true);
        QVERIFY(unit.admins.isEmpty());
        QVERIFY(user.adminInUnits.isEmpty());
        SecurityGroup other;
        other.setId(4);
        group.appendGroup(&other, true);
        QVERIFY(other.revertGroups.contains(&group));
        other.removeRevertGroup(&group, true);
        QVERIFY(group.discoverableGroups.isEmpty());
        group.removeUnit(&unit, true);
        QVERIFY(unit.linkedGroups.isEmpty());
    }

    void ownerOperations()
    {
        OrganizationalUnit parent;
        // On the heap because setOwner() makes the parent unit its QObject parent, which would
        // delete it. unsetOwner() gives ownership back, hence the delete at the end.
        auto *child = new OrganizationalUnit;
        User user;
        child->setOwner(&parent);
        QCOMPARE(child->parent(), &parent);
        QVERIFY(parent.units.contains(child));
        user.setOwner(&parent);
        QVERIFY(parent.users.contains(&user));
        // Unlike a unit, a user gets no QObject parent from its owner.
        QCOMPARE(user.parent(), nullptr);
        child->unsetOwner();
        QCOMPARE(child->owner()->id(), -1);
        QCOMPARE(child->parent(), nullptr);
        QVERIFY(parent.units.isEmpty());
        delete child;
    }

    // Fixed log texts are written exactly: no doubled or added spaces, no quotes.
    void childOutsideTheRowsLogsExactly_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("log");
        const QString signature
            = QStringLiteral("logic::ou::OrganizationalUnit *logic::ou::OrganizationalUnit::child(int) ");
        QTest::newRow("before the first") << -1 << signature + QStringLiteral("bad index -1");
        QTest::newRow("after the last") << 1 << signature + QStringLiteral("bad index 1");
    }
    void childOutsideTheRowsLogsExactly()
    {
        QFETCH(int, row);
        QFETCH(QString, log);
        OrganizationalUnit parent;
        auto *only = new OrganizationalUnit(&parent);
        only->setOwner(&parent);
        QCOMPARE(parent.child(0), only);
        // Has to be registered before the call. The test fails if the text differs in a single
        // character or never arrives.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(log));
        QCOMPARE(parent.child(row), nullptr);
    }

    void pathAndText()
    {
        Storage storage;
        UnitList units {new OrganizationalUnit(&storage), new OrganizationalUnit(&storage)};
        units[0]->fromJson(object(R"({"id":1,"name":"Accounting","parent_ou_id":0})"));
        units[1]->fromJson(object(R"({"id":2,"name":"Sales","parent_ou_id":1})"));
        GroupList groups;
        UserList users;
        storage.setList(units, groups, users);
        OrganizationalUnit *sales = storage.findUnit(2);
        QCOMPARE(sales->path(), QStringLiteral("/Accounting/Sales"));
        // Accounting does not contain "sal" itself; the match comes from its child Sales. The
        // search goes down and not up, so Sales does not find "acc".
        QVERIFY(storage.findUnit(1)->hasText(QStringLiteral("sal")));
        QVERIFY(!sales->hasText(QStringLiteral("acc")));
        // findDepth() looks below the listed units too and compares names with case, unlike
        // hasText().
        QCOMPARE(storage.rootUnit()->units.findDepth(QStringLiteral("Sales")), sales);
        QCOMPARE(storage.rootUnit()->units.findDepth(QStringLiteral("sales")), nullptr);
    }

    void editSetAlgebra()
    {
        // The users are default-built, so only their addresses tell them apart.
        User a, b, c, d;
        UserList source {&a, &b};
        CacheUserList set(source, nullptr);
        set.append(&c);
        QCOMPARE(set.added(), (UserList {&c}));
        // Undoing an edit must cancel it, in both directions: c added then removed, and a removed
        // then added, leave nothing pending.
        set.remove(&c);
        QVERIFY(!set.hasChanges());
        set.remove(&a);
        QCOMPARE(set.removed(), (UserList {&a}));
        set.append(&a);
        QVERIFY(!set.hasChanges());
        // Adding a present member or removing an absent one is ignored.
        set.append(&a);
        set.remove(&d);
        QVERIFY(!set.hasChanges());
        set.remove(&a);
        set.append(&c);
        // Kept source entries come first and additions follow, so {a, b} without a and with c
        // reads b, c. The source list itself changes only at commit().
        QCOMPARE(set.count(), 2);
        QCOMPARE(set.at(0), &b);
        QCOMPARE(set.at(1), &c);
        set.commit();
        QCOMPARE(source, (UserList {&b, &c}));
        QVERIFY(!set.hasChanges());
    }

    void linkEditSetRemovesById()
    {
        User member;
        member.setId(8);
        LinkUserList source {new LinkUser(&member)};
        CacheLinkUserList set(source, nullptr);
        // A separate link with the same id, so matching by address would find nothing. The second
        // removal must not record the entry twice.
        LinkUser other(8, nullptr);
        set.removeById(other.id());
        QCOMPARE(set.removed(), source);
        set.removeById(8);
        QCOMPARE(set.removed().size(), 1);
    }

    // The store: unresolved owners, dropped links, inherited groups, a cycle.
    void storeResolves()
    {
        Storage storage;
        UnitList units;
        GroupList groups;
        UserList users;
        // Units 1 and 2 form a proper branch. Unit 3 names a parent that does not exist, 4 and 5
        // name each other, and 6 names itself; none of these four can be reached from the root.
        const char *unitJson[] = {R"({"id":1,"name":"B","parent_ou_id":0,"editable":true})",
                                  R"({"id":2,"name":"A","parent_ou_id":1,"editable":true})",
                                  R"({"id":3,"name":"Lost","parent_ou_id":77})",
                                  R"({"id":4,"name":"Loop1","parent_ou_id":5})",
                                  R"({"id":5,"name":"Loop2","parent_ou_id":4})",
                                  R"({"id":6,"name":"Self","parent_ou_id":6})"};
        for (const char *json : unitJson) {
            auto *unit = new OrganizationalUnit(&storage);
            unit->fromJson(object(json));
            units << unit;
        }
        auto *group = new SecurityGroup(&storage);
        group->fromJson(object(R"({"id":10,"name":"G","owner_ou_id":0,"editable":true,
                                   "linked_org_units_ids":[1],"linked_users_ids":[3,99,98,4]})"));
        groups << group;
        for (const char *json :
             {R"({"id":3,"login":"u3","ou_id":2})", R"({"id":4,"login":"u4","ou_id":77})"}) {
            auto *user = new User(&storage);
            user->fromJson(object(json));
            users << user;
        }
        storage.setList(units, groups, users);
        QVERIFY(units.isEmpty());
        // The flat list keeps all six units, even though only B hangs directly under the root.
        QCOMPARE(storage.unitList().size(), 6);
        QCOMPARE(storage.rootUnit()->units.size(), 1);
        QCOMPARE(storage.findUnit(3)->row(), 0);
        // A unit outside the tree has no leading slash in its path.
        QCOMPARE(storage.findUnit(3)->path(), QStringLiteral("Lost"));
        QVERIFY(!group->owner()->object());
        // The JSON says editable, but with no owner object the group loses that right.
        QVERIFY(!group->isEditable());
        // 99 and 98 are unknown and stand side by side, so this also catches a removal loop that
        // skips the entry after a dropped one.
        QCOMPARE(linkIds(group->linkedUsers), (QList<int> {3, 4}));
        User *u3 = storage.findUser(3);
        QVERIFY(u3->groups.contains(group));
        // The group links only unit 1; unit 2 gets it from its parent.
        QVERIFY(storage.findUnit(2)->linkedGroups.contains(group));
        QVERIFY(u3->isEditable());
        // Users read as editable by default, so it is the unknown unit 77 that takes this away.
        QVERIFY(!storage.findUser(4)->isEditable());
        QCOMPARE(storage.findUnit(0), nullptr);
        // A loop of parents stays out of the tree; no walk hangs.
        QCOMPARE(storage.rootUnit()->units.findDepth(4), nullptr);
        QVERIFY(!storage.findUnit(4)->path().isEmpty());
        QVERIFY(!storage.findUnit(6)->owner()->object());
    }

    // Guards the leak of objects that never reached the tree, and stale holders.
    void reloadReleasesEverything()
    {
        Storage storage;
        UnitList units {new OrganizationalUnit(&storage), new OrganizationalUnit(&storage)};
        units[0]->fromJson(object(R"({"id":1,"name":"In","parent_ou_id":0})"));
        units[1]->fromJson(object(R"({"id":2,"name":"Out","parent_ou_id":50})"));
        GroupList groups {new SecurityGroup(&storage)};
        groups[0]->fromJson(object(R"({"id":1,"name":"G","owner_ou_id":-5})"));
        UserList users {new User(&storage)};
        users[0]->fromJson(object(R"({"id":1,"login":"x","ou_id":1})"));
        storage.setList(units, groups, users);
        // The four objects cover a unit in the tree, a unit and a group without a valid owner, and
        // a user in a unit. Each must go when empty lists are loaded.
        QPointer<OrganizationalUnit> attached = storage.findUnit(1);
        QPointer<OrganizationalUnit> detached = storage.findUnit(2);
        QPointer<SecurityGroup> lonely = storage.findGroup(1);
        QPointer<User> user = storage.findUser(1);
        UnitList none;
        GroupList noGroups;
        UserList noUsers;
        storage.setList(none, noGroups, noUsers);
        QVERIFY(!attached);
        QVERIFY(!detached);
        QVERIFY(!lonely);
        QVERIFY(!user);
        // Counting the children also catches leaked objects that none of the pointers above
        // follow.
        QCOMPARE(storage.children().size(), 1);
    }

    void addUserEmptiesPassword()
    {
        Storage storage;
        auto *user = new User;
        user->setPassword(PasswordValue(QStringLiteral("secret-123"), false));
        // The store becomes the user's parent, so the test must not delete it. The new user still
        // cannot be found by id.
        storage.addUser(user);
        QVERIFY(user->password().isEmpty());
        QCOMPARE(user->parent(), &storage);
        QCOMPARE(storage.findUser(user->id()), nullptr);
    }

    void inviteJson()
    {
        logic::Invite invite;
        invite.fromJson(object(R"({"code":"AB","email":"X@Y.Z","ttl":60})"));
        QCOMPARE(invite.email().value(), QStringLiteral("x@y.z"));
        // Without a unit the id reads as 0, but the key is left out of the output and not written
        // as 0.
        QCOMPARE(invite.unitId(), 0);
        QVERIFY(!invite.toJson().toObject().contains("ou_id"));
        OrganizationalUnit unit;
        unit.setId(5);
        invite.setUnit(&unit);
        QCOMPARE(invite.toJson().toObject().value("ou_id").toInt(), 5);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestObjects)
#include "tst_objects.moc"
