/*
 * Checks administration requests without sending them: a request is built over model objects, then
 * its serialize, deserialize or isSame is called directly. Payload tests compare the exact JSON
 * text. Reply tests set onDone or onFail first, feed a hand-written reply to deserialize, then
 * look at the result, the callback and the model object. The ids, names and owners set in init
 * reappear in the expected values, so changing one there means changing the data rows too. The
 * last tests cover targets deleted before the reply arrives and requests that ignore the reply's
 * content.
 */
#include "BulkCommands.h"
#include "CacheList.h"
#include "CreateCommands.h"
#include "GetAllList.h"
#include "Invite.h"
#include "InviteCommands.h"
#include "Links.h"
#include "ObjectCommands.h"
#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "TestRunner.h"
#include "User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace logic::ou;

namespace {

// Turns a payload into text that can be compared byte for byte. QJsonObject keeps its keys sorted,
// so expected strings must list them alphabetically, whatever order the request inserted them in.
// A value that is neither an object nor null, such as an array or an undefined value, becomes "?",
// which matches no expected payload.
QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return value.isNull() ? QByteArray("null") : QByteArray("?");
}

// Builds the value that deserialize receives. Arrays stay arrays, so a reply of the wrong shape
// can be tested; text that fails to parse ends up as an empty object, the same as "{}".
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

// Payloads, reply parsing and sameness of the administration requests.
class TestRequests : public QObject
{
    Q_OBJECT

    OrganizationalUnit *m_parent = nullptr;
    // Id 12, named Sales; its owner link holds the id 7 but no unit object.
    OrganizationalUnit *m_unit = nullptr;
    // Id 5, named G, owned by m_parent.
    SecurityGroup *m_group = nullptr;
    // Id 21, login kim, owned by m_parent, with no password until a test sets one.
    User *m_user = nullptr;
    // Id 22, deliberately bare: neither login nor owner is set.
    User *m_other = nullptr;

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row may
    // rename, renumber or delete these objects without affecting the next one.
    void init()
    {
        m_parent = new OrganizationalUnit(this);
        m_parent->setId(3);
        m_unit = new OrganizationalUnit(this);
        m_unit->setId(12);
        m_unit->setName(NotEmptyString(QStringLiteral("Sales")));
        // Stores an owner id with no unit behind it. The creation payload must then take
        // parent_ou_id from this id, giving 7.
        m_unit->owner()->setStoredId(7);
        m_group = new SecurityGroup(this);
        m_group->setId(5);
        m_group->setName(NotEmptyString(QStringLiteral("G")));
        m_group->setOwner(m_parent, false);
        m_user = new User(this);
        m_user->setId(21);
        m_user->setLogin(LatinValue(QStringLiteral("kim")));
        m_user->setOwner(m_parent, false);
        m_other = new User(this);
        m_other->setId(22);
    }
    // Takes direct children only, because deleting a QObject deletes its own children as well; a
    // recursive search would list those too and delete them twice. Objects a test has already
    // deleted have left the child list, and extra ones a test parents to this object are freed
    // here.
    void cleanup() { qDeleteAll(findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly)); }

    // The kind column selects the case in payloads(), so a new row needs a case with the same
    // number there.
    void payloads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("getAllList") << 0 << QByteArray("{}");
        QTest::newRow("create unit, owner id without unit")
            << 1 << QByteArray(R"({"name":"Sales","parent_ou_id":7})");
        QTest::newRow("change unit") << 2 << QByteArray(R"({"id":12,"name":"Sales"})");
        QTest::newRow("move unit") << 3 << QByteArray(R"({"id":12,"ou_id":3})");
        // A null destination is sent as ou_id 0 rather than left out.
        QTest::newRow("move unit to the top") << 4 << QByteArray(R"({"id":12,"ou_id":0})");
        QTest::newRow("delete unit") << 5 << QByteArray(R"({"id":12})");
        QTest::newRow("move group") << 6 << QByteArray(R"({"id":5,"ou_id":3})");
        QTest::newRow("move user") << 7 << QByteArray(R"({"id":21,"ou_id":3})");
        // The set starts with user 21, which is then removed, and user 22 is appended. The payload
        // carries just these differences: 22 to link, 21 to unlink.
        QTest::newRow("group users") << 8 << QByteArray(R"({"link_uids":[22],"sg_id":5,"unlink_uids":[21]})");
        // With nothing changed, both arrays are still present, as empty arrays.
        QTest::newRow("unit admins, empty")
            << 9 << QByteArray(R"({"link_uids":[],"ou_id":12,"unlink_uids":[]})");
        QTest::newRow("group units") << 10 << QByteArray(R"({"link_ouids":[3],"sg_id":5,"unlink_ouids":[]})");
        QTest::newRow("discoverable") << 11 << QByteArray(R"({"set_ids":[],"to_id":5,"unset_ids":[]})");
        QTest::newRow("create group")
            << 12 << QByteArray(R"({"guid":"","id":5,"name":"G","ou_id":3,"owner_ou_id":3})");
        // Unlike a move, an invitation with no unit omits ou_id altogether instead of sending 0.
        QTest::newRow("invite without unit") << 13 << QByteArray(R"({"ttl":0})");
        QTest::newRow("invite with unit") << 14 << QByteArray(R"({"ou_id":3,"ttl":0})");
        QTest::newRow("send invite") << 15 << QByteArray(R"({"code":"","email":"a@b.c"})");
        // An owner link that holds neither a unit nor an id: no owner, never -1.
        QTest::newRow("create unit without owner") << 16 << QByteArray(R"({"name":"New","parent_ou_id":0})");
        QTest::newRow("move user without owner") << 17 << QByteArray(R"({"id":22,"ou_id":0})");
    }
    void payloads()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, expected);
        // The sets begin with the content of the list they are given; changes made through remove
        // and append afterwards are what the link requests report.
        LinkUserList users {new LinkUser(m_user)};
        CacheLinkUserList userSet(users, nullptr);
        userSet.remove(users.first());
        userSet.append(new LinkUser(m_other));
        UserList admins;
        CacheUserList adminSet(admins, nullptr);
        LinkUnitList units;
        CacheLinkUnitList unitSet(units, nullptr);
        unitSet.append(new LinkUnit(m_parent));
        LinkGroupList groups;
        CacheLinkGroupList groupSet(groups, nullptr);
        logic::Invite invite;
        invite.setEmail(EmailValue(QStringLiteral("A@B.C")));
        // Declared after the sets and the invitation, so it is destroyed before the objects whose
        // addresses it was given.
        std::unique_ptr<ICommandHandler> request;
        // There is no default: a kind without a case would leave request null, and it is
        // dereferenced after the switch.
        switch (kind) {
        case 0:
            request = std::make_unique<command::ou::GetAllList>(nullptr);
            break;
        case 1:
            request = std::make_unique<command::ou::CreateUnit>(m_unit);
            break;
        case 2:
            request = std::make_unique<command::ou::ChangeUnit>(m_unit);
            break;
        case 3:
            request = std::make_unique<command::ou::MoveUnit>(m_unit, m_parent);
            break;
        case 4:
            request = std::make_unique<command::ou::MoveUnit>(m_unit, nullptr);
            break;
        case 5:
            request = std::make_unique<command::ou::DeleteUnit>(m_unit);
            break;
        case 6:
            request = std::make_unique<command::ou::MoveGroup>(m_group);
            break;
        case 7:
            request = std::make_unique<command::ou::MoveUser>(m_user);
            break;
        case 8:
            request = std::make_unique<command::ou::ChangeUserToGroupLink>(m_group, &userSet);
            break;
        case 9:
            request = std::make_unique<command::ou::ChangeUserToUnitAsAdmin>(m_unit, &adminSet);
            break;
        case 10:
            request = std::make_unique<command::ou::ChangeUnitToGroupLink>(m_group, &unitSet);
            break;
        case 11:
            request = std::make_unique<command::ou::ChangeGroupDiscoverable>(m_group, &groupSet);
            break;
        case 12:
            request = std::make_unique<command::ou::CreateGroup>(m_group);
            break;
        case 13:
            request = std::make_unique<command::invite::CreateInvite>(&invite);
            break;
        case 14:
            invite.setUnit(m_parent);
            request = std::make_unique<command::invite::CreateInvite>(&invite);
            break;
        case 15:
            request = std::make_unique<command::invite::SendInvite>(&invite);
            break;
        case 16: {
            // A new unit is needed here because m_unit has a stored owner id. This one has neither
            // an owner unit nor an owner id, so parent_ou_id must be 0.
            auto *fresh = new OrganizationalUnit(this);
            fresh->setName(NotEmptyString(QStringLiteral("New")));
            request = std::make_unique<command::ou::CreateUnit>(fresh);
            break;
        }
        case 17:
            request = std::make_unique<command::ou::MoveUser>(m_other);
            break;
        }
        QCOMPARE(compact(request->serialize()), expected);
    }

    // The password leaves only as its Hash2, and only when one was typed.
    void userPayloadCarriesPasswordHashOnly()
    {
        command::ou::CreateUser withoutPassword(m_user);
        QVERIFY(!withoutPassword.serialize().toObject().contains("password"));
        // Must come after the first check, which relies on m_user still having no password.
        m_user->setPassword(PasswordValue(QStringLiteral("secret-123"), false));
        command::ou::CreateUser create(m_user);
        const QJsonObject payload = create.serialize().toObject();
        const QString hash = payload.value("password").toString();
        // The typed text has 10 characters and the sent value 128, so the two cannot be equal; the
        // next check also rules out the typed word appearing inside it.
        QCOMPARE(hash.size(), 128);
        QVERIFY(!hash.contains(QStringLiteral("secret")));
        QCOMPARE(payload.value("ou_id").toInt(), 3);
        // A different request class over the same user must send the identical value, so the hash
        // may not vary from one request to the next.
        command::ou::ChangeUser change(m_user);
        QCOMPARE(change.serialize().toObject().value("password").toString(), hash);
    }

    // In refused rows the id column is 12, the id m_unit already had: a bad reply must not
    // overwrite it.
    void creationReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("id");
        QTest::newRow("new id") << QByteArray(R"({"id":44})") << true << QString() << 44;
        QTest::newRow("zero") << QByteArray(R"({"id":0})") << false
                              << QStringLiteral("error index for unit Sales") << 12;
        // An id may arrive as a string, but only in its plain form: "44" is taken as 44, while
        // "044" in the next row is refused although it denotes the same number.
        QTest::newRow("its digits") << QByteArray(R"({"id":"44"})") << true << QString() << 44;
        QTest::newRow("digits after a zero")
            << QByteArray(R"({"id":"044"})") << false << QStringLiteral("error index for unit Sales") << 12;
        // A fraction is refused, not rounded or cut to 4.
        QTest::newRow("fraction") << QByteArray(R"({"id":4.5})") << false
                                  << QStringLiteral("error index for unit Sales") << 12;
        QTest::newRow("absent") << QByteArray("{}") << false << QStringLiteral("error index for unit Sales")
                                << 12;
        // The shape of the reply is checked before the id is looked for, hence a different error
        // text that does not name the unit.
        QTest::newRow("array") << QByteArray("[44]") << false << QStringLiteral("it is not QJsonObject")
                               << 12;
    }
    void creationReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(int, id);
        command::ou::CreateUnit request(m_unit);
        // Stays -1 unless onDone runs, which lets the comparison below prove that a refused reply
        // does not call it.
        int doneId = -1;
        QString failText;
        // Reads the id at the moment of the call, so the request must store the new id in the unit
        // before it reports completion.
        request.onDone = [&doneId](OrganizationalUnit *unit) { doneId = unit->id(); };
        request.onFail = [&failText](ResponseError, const QString &text) { failText = text; };
        QCOMPARE(request.deserialize(json(reply.constData())), ok);
        QCOMPARE(m_unit->id(), id);
        QCOMPARE(doneId, ok ? id : -1);
        QCOMPARE(failText, error);
    }

    // Checks a refused and then an accepted reply on the same invitation: the refusal must leave
    // nothing behind that hinders the second request.
    void inviteReply()
    {
        logic::Invite invite;
        command::invite::CreateInvite zero(&invite);
        QString failText;
        zero.onFail = [&failText](ResponseError, const QString &text) { failText = text; };
        QVERIFY(!zero.deserialize(json(R"({"id":0,"code":"X"})")));
        QCOMPARE(failText, QStringLiteral("error index for invate "));
        // The refused reply did contain the code "X"; the id is validated before any code is
        // stored.
        QVERIFY(invite.code().isEmpty());
        command::invite::CreateInvite good(&invite);
        QVERIFY(good.deserialize(json(R"({"id":17,"code":"ABC","ttl":3600})")));
        QCOMPARE(invite.id(), 17);
        QCOMPARE(invite.code(), QStringLiteral("ABC"));
        // The reply's ttl is a point in time in seconds since the epoch, not a duration: 3600
        // means 01:00 UTC on 1 January 1970, held as local time.
        QCOMPARE(invite.ttl(), QDateTime::fromSecsSinceEpoch(3600, Qt::LocalTime));
    }

    void getAllListParsing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("users");
        QTest::newRow("empty lists") << QByteArray(R"({"users":[],"org_units":[],"sec_groups":[]})") << true
                                     << 0 << 0;
        // A missing sec_groups key refuses the whole reply, whereas a key holding the wrong type,
        // as in the next row, counts as an empty list.
        QTest::newRow("missing groups") << QByteArray(R"({"users":[],"org_units":[]})") << false << 0 << 0;
        QTest::newRow("users not an array")
            << QByteArray(R"({"users":"x","org_units":[{"id":1,"name":"A"}],"sec_groups":[]})") << true << 1
            << 0;
        // Bad elements are skipped one by one without failing the reply. Of the four units, the
        // empty object, the number 5 and the one with id -3 are dropped, leaving one.
        QTest::newRow("odd elements") << QByteArray(
            R"({"users":[{"id":2,"login":"b"}],"org_units":[{},5,{"id":1,"name":"A"},{"id":-3}],"sec_groups":[]})")
                                      << true << 1 << 1;
    }
    void getAllListParsing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(int, units);
        QFETCH(int, users);
        QObject parent;
        command::ou::GetAllList request(&parent);
        // Starting at -1 separates "onDone never ran" from a genuine count of 0.
        int unitCount = -1;
        int userCount = -1;
        // The tuple is read by position: units are at index 0 and users at index 2.
        request.onDone = [&](command::ou::AllLists &&lists) {
            unitCount = std::get<0>(lists).size();
            userCount = std::get<2>(lists).size();
        };
        QCOMPARE(request.deserialize(json(reply.constData())), ok);
        if (ok) {
            QCOMPARE(unitCount, units);
            QCOMPARE(userCount, users);
        } else {
            // A refused reply must leave no objects under the parent passed to the request.
            QVERIFY(parent.children().isEmpty());
        }
    }

    // Sameness: exact names or logins, same class only.
    void sameness()
    {
        // None of the three is given an id, so the outcome below depends on the names; "Sales" and
        // "sales" differ because the comparison respects case.
        OrganizationalUnit a, b, c;
        a.setName(NotEmptyString(QStringLiteral("Sales")));
        b.setName(NotEmptyString(QStringLiteral("Sales")));
        c.setName(NotEmptyString(QStringLiteral("sales")));
        command::ou::ChangeUnit first(&a);
        command::ou::ChangeUnit same(&b);
        command::ou::ChangeUnit otherCase(&c);
        // Uses the unit whose name matches, so the request class is the only difference from
        // first.
        command::ou::DeleteUnit otherClass(&b);
        QVERIFY(first.isSame(&same));
        QVERIFY(!first.isSame(&otherCase));
        QVERIFY(!first.isSame(&otherClass));
        // This request has no target to compare, so two of them count as the same.
        command::ou::GetAllList load1(nullptr), load2(nullptr);
        QVERIFY(load1.isSame(&load2));
        logic::Invite invite;
        // Two invitation requests differ even when they share one Invite object.
        command::invite::CreateInvite invite1(&invite), invite2(&invite);
        QVERIFY(!invite1.isSame(&invite2));
        User u1, u2;
        u1.setLogin(LatinValue(QStringLiteral("kim")));
        u2.setLogin(LatinValue(QStringLiteral("kim")));
        command::ou::ChangeUser c1(&u1), c2(&u2);
        QVERIFY(c1.isSame(&c2));
    }

    // A reload deletes the objects of pending requests: a pending request then
    // counts as the same as nothing, and its late reply completes it with no
    // object and a log line.
    void targetDeletedWhilePending_data()
    {
        // The logged column has two uses: whether the log line is expected, and whether onDone
        // must receive a null object.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("logged");
        QTest::newRow("change user") << 0 << true;
        QTest::newRow("create unit") << 1 << true;
        QTest::newRow("group users") << 2 << true;
        QTest::newRow("create invite") << 3 << true;
        // The null destination was passed on purpose and must not be mistaken for a deleted
        // object; the unit still exists, so onDone receives it and no line is expected.
        QTest::newRow("move unit to the top, unit kept") << 4 << false;
    }
    void targetDeletedWhilePending()
    {
        QFETCH(int, kind);
        QFETCH(bool, logged);
        LinkUserList users;
        // On the heap, like the invitation below, so that its lifetime is managed by hand; both
        // are deleted at the end of the test.
        auto *userSet = new CacheLinkUserList(users, nullptr);
        auto *invite = new logic::Invite;
        std::unique_ptr<ICommandHandler> pending;
        std::unique_ptr<ICommandHandler> fresh;
        QObject *doomed = nullptr;
        bool gotNothing = false;
        switch (kind) {
        case 0: {
            // onDone has a different signature in each request class, so it is set through the
            // concrete type before the request moves into the interface pointer.
            auto request = std::make_unique<command::ou::ChangeUser>(m_user);
            request->onDone = [&gotNothing](User *user) { gotNothing = !user; };
            pending = std::move(request);
            // Has the same login as m_user, so the two requests would count as the same if m_user
            // were still alive.
            User *twin = new User(this);
            twin->setLogin(LatinValue(QStringLiteral("kim")));
            fresh = std::make_unique<command::ou::ChangeUser>(twin);
            doomed = m_user;
            break;
        }
        case 1: {
            auto request = std::make_unique<command::ou::CreateUnit>(m_unit);
            request->onDone = [&gotNothing](OrganizationalUnit *unit) { gotNothing = !unit; };
            pending = std::move(request);
            // m_parent was never given a name. If a deleted unit were treated as having an empty
            // name, this comparison would wrongly succeed.
            fresh = std::make_unique<command::ou::CreateUnit>(m_parent);
            doomed = m_unit;
            break;
        }
        case 2: {
            auto request = std::make_unique<command::ou::ChangeUserToGroupLink>(m_group, userSet);
            request->onDone = [&gotNothing](auto &&targets) { gotNothing = !std::get<0>(targets); };
            pending = std::move(request);
            // Both requests point at the same group and so lose it together: two lost targets must
            // not count as equal either.
            fresh = std::make_unique<command::ou::ChangeUserToGroupLink>(m_group, userSet);
            doomed = m_group;
            break;
        }
        case 3: {
            auto request = std::make_unique<command::invite::CreateInvite>(invite);
            request->onDone = [&gotNothing](logic::Invite *done) { gotNothing = !done; };
            pending = std::move(request);
            doomed = invite;
            break;
        }
        case 4: {
            auto request = std::make_unique<command::ou::MoveUnit>(m_unit, nullptr);
            request->onDone
                = [&gotNothing](command::ou::UnitPair &&targets) { gotNothing = !std::get<0>(targets); };
            pending = std::move(request);
            break;
        }
        }
        // Clears the pointer so that the delete at the end of the test does not free the
        // invitation a second time.
        if (doomed == invite)
            invite = nullptr;
        // In kind 4 nothing is doomed and deleting null does nothing. The fixture objects detach
        // from their parent when deleted, so cleanup does not meet them again.
        delete doomed;
        if (fresh)
            QVERIFY(!pending->isSame(fresh.get()));
        // Has to be registered before the reply is handled. Besides hiding the line, it makes the
        // test fail if the exact message never appears.
        if (logged)
            QTest::ignoreMessage(QtInfoMsg,
                                 qPrintable(QStringLiteral("reply to %1 for %2 deleted meanwhile")
                                                .arg(pending->name(),
                                                     kind == 3 ? QStringLiteral("an invitation")
                                                               : QStringLiteral("an object"))));
        // One reply serves all kinds, and a lost target still counts as success: deserialize
        // returns true because there is nothing left to update.
        QVERIFY(pending->deserialize(json(R"({"id":44,"code":"ABC"})")));
        QCOMPARE(gotNothing, logged);
        delete invite;
        delete userSet;
    }

    void passThroughAcceptsAnyReply()
    {
        command::ou::DeleteUser request(m_user);
        User *done = nullptr;
        request.onDone = [&done](User *user) { done = user; };
        // A null value is no object at all, yet the request completes and hands back the user it
        // was created with.
        QVERIFY(request.deserialize(QJsonValue()));
        QCOMPARE(done, m_user);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
