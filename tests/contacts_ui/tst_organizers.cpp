/*
 * Checks the ordered lists a ContactList returns from getRoot(kind, 1) after loading JSON built by
 * the fixture helpers. A fresh store is made before each test function and data row, load() fills
 * it for id 1, and namesOf() turns the returned records into names to compare with an expected
 * sequence. The kinds asked for are 0 for groups, 1 and 4 for contacts, 2 for an empty list and 3
 * for chats and dialogs.
 */
#include "ContactList.h"
#include "StoreFixture.h"
#include "TestRunner.h"
#include "ZK_ByAlphabet.h"
#include "ZK_Chats.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QtTest>

using namespace StoreFixture;

namespace {

QStringList namesOf(const ZKModelList &list)
{
    QStringList names;
    for (const ZKModelAbstract *record : list)
        names << record->name();
    return names;
}

} // namespace

class TestOrganizers : public QObject
{
    Q_OBJECT

private:
    ContactList *m_store = nullptr;

    void load(const QJsonObject &json) { m_store->loadContactList(json, 1); }

private Q_SLOTS:
    void init() { m_store = new ContactList; }
    void cleanup()
    {
        delete m_store;
        // Qt carries out deleteLater() through a posted event, so the DeferredDelete events are
        // sent by hand; otherwise such objects could outlive their test and reach into the next
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void alphabeticalOrder_data()
    {
        QTest::addColumn<QJsonArray>("users");
        QTest::addColumn<QStringList>("expected");
        // By name Alice would come before anna, but she is not authed and so follows both authed
        // contacts. The user with id 1 is left out.
        QTest::newRow("unauthorised last, case ignored")
            << QJsonArray {user(1, "Me", "authed"), user(2, "bob", "authed"), user(3, "Alice", "requested"),
                           user(4, "anna", "authed")}
            << QStringList {"anna", "bob", "Alice"};
        // É lower-cases to U+00E9, above z at U+007A, so it comes last; a locale-aware comparison
        // would put Émile between Adam and zed.
        QTest::newRow("code units after lower-casing: É after z")
            << QJsonArray {user(2, QString::fromUtf8("Émile"), "authed"), user(3, "zed", "authed"),
                           user(4, "Adam", "authed")}
            << QStringList {"Adam", "zed", QString::fromUtf8("Émile")};
        // The deleted d and the stateless c are sorted by name among themselves, behind b.
        QTest::newRow("every kind of unauthorised, deleted included")
            << QJsonArray {user(1, "Me", "authed"), user(2, "d", "deleted"), user(3, "c", ""),
                           user(4, "b", "authed")}
            << QStringList {"b", "c", "d"};
    }
    void alphabeticalOrder()
    {
        QFETCH(QJsonArray, users);
        QFETCH(QStringList, expected);
        load(contactList(users));
        QCOMPARE(namesOf(m_store->getRoot(1, 1)), expected);
        QCOMPARE(namesOf(m_store->getRoot(4, 1)), expected);
    }

    void chatsNewestFirst_data()
    {
        QTest::addColumn<QJsonArray>("users");
        QTest::addColumn<QJsonArray>("chats");
        QTest::addColumn<QStringList>("expected");
        // d10 (10:00) is raised above c11 (11:00); the rest follow newest first, c11 and then d08
        // (08:00). Me and never have no message time and are not listed.
        QTest::newRow("newest dialog on top, ahead of a newer chat")
            << QJsonArray {user(1, "Me", "authed"), user(2, "d10", "authed", 0, "2024-01-05 10:00:00"),
                           user(3, "d08", "authed", 0, "2024-01-05 08:00:00"), user(4, "never", "authed")}
            << QJsonArray {chat(100, "c11", 2, {1, 2}, "2024-01-05 11:00:00")}
            << QStringList {"d10", "c11", "d08"};
        QTest::newRow("chats only, never written last")
            << QJsonArray {user(1, "Me", "authed")}
            << QJsonArray {chat(100, "old", 1, {1}, "2024-01-01 10:00:00"), chat(101, "none", 1, {1}),
                           chat(102, "new", 1, {1}, "2024-02-01 10:00:00")}
            << QStringList {"new", "old", "none"};
        QTest::newRow("own record with a last message is listed")
            << QJsonArray {user(1, "Me", "authed", 0, "2024-01-05 10:00:00")} << QJsonArray {}
            << QStringList {"Me"};
    }
    void chatsNewestFirst()
    {
        QFETCH(QJsonArray, users);
        QFETCH(QJsonArray, chats);
        QFETCH(QStringList, expected);
        load(contactList(users, {}, chats));
        QCOMPARE(namesOf(m_store->getRoot(3, 1)), expected);
    }

    void byGroupsPlacesContacts()
    {
        load(contactList({user(1, "Me", "authed", 10), user(2, "lost", "authed", 10), user(3, "x", "", 77)},
                         {QJsonObject {{"id", 10}, {"name", "Work"}}}));
        // Contact 3 (undefined) names no group: it lands in group 0 but keeps its id.
        const ZKModelList groups = m_store->getRoot(0, 1);
        QCOMPARE(namesOf(groups).size(), 2);
        auto *noGroup = qobject_cast<ZK_Group *>(groups.at(0));
        auto *work = qobject_cast<ZK_Group *>(groups.at(1));
        QVERIFY(noGroup && work);
        QVERIFY(noGroup->members().contains(m_store->findUserById(3)));
        QCOMPARE(m_store->findUserById(3)->groupId(), 77);
        // Me and lost both name group 10, so the own record counts as a member here although the
        // contact list leaves it out.
        QCOMPARE(work->members().size(), 2);
        // A second call adds no member twice.
        m_store->getRoot(0, 1);
        QCOMPARE(work->members().size(), 2);
        QCOMPARE(noGroup->members().size(), 1);
        QVERIFY(m_store->getRoot(2, 1).isEmpty());
    }

    void currentTypeServesGroups()
    {
        load(contactList({user(1, "Me", "authed"), user(2, "b", "authed")}));
        // Nothing sets the current list type; 0 serves the groups, from the
        // same cache entry as getRoot(0, id).
        QCOMPARE(m_store->getContactListType(), 0);
        QCOMPARE(m_store->getRoot(1), m_store->getRoot(0, 1));
        QCOMPARE(namesOf(m_store->getRoot(1)).size(), 1);
    }

    void reloadAndClear()
    {
        load(contactList({user(1, "Me", "authed"), user(2, "b", "authed")}));
        QCOMPARE(namesOf(m_store->getRoot(1, 1)), QStringList {"b"});
        // The check above already had the list for id 1 built, so this second load has to replace
        // it; a stale list would still read b alone.
        load(contactList({user(1, "Me", "authed"), user(2, "b", "authed"), user(3, "a", "authed")}));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // argument.
        QCOMPARE(namesOf(m_store->getRoot(1, 1)), (QStringList {"a", "b"}));
        m_store->clear(1);
        QVERIFY(m_store->getRoot(1, 1).isEmpty());
        QVERIFY(m_store->getRoot(3, 1).isEmpty());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestOrganizers)
#include "tst_organizers.moc"
