/*
 * Feeds search answers, built as JSON, to a SearchList and checks which entries become hits and in
 * what order. Before each test a new ContactList is loaded with user 1 signed in, and most tests
 * put their list over that store. An answer goes in through loadJson(); users then holds records
 * of the store, while items holds objects made for the answer. Lists are locals of the tests, so
 * they are gone before cleanup() deletes the store.
 */
#include "ContactList.h"
#include "SearchList.h"
#include "TestRunner.h"
#include "ZK_SearchItem.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// An empty auth leaves the member out instead of sending an empty text; that is how user 3 of the
// store gets its undefined authorisation.
QJsonObject user(int id, const QString &name, const QString &auth)
{
    QJsonObject object {{"id", id}, {"name", name}, {"login", name.toLower()}};
    if (!auth.isEmpty())
        object.insert("auth", auth);
    return object;
}

QJsonObject answer(const QJsonArray &results)
{
    return QJsonObject {{"command", "search"}, {"search_results", results}};
}

} // namespace

class TestSearchList : public QObject
{
    Q_OBJECT

private:
    ContactList *m_store = nullptr;

private Q_SLOTS:
    void init()
    {
        m_store = new ContactList;
        const QJsonObject contactList {{"command", "contact_list"},
                                       {"users",
                                        QJsonArray {user(1, "Me", "authed"), user(2, "Known", "authed"),
                                                    user(3, "Undefined", QString())}}};
        m_store->loadContactList(contactList, 1);
    }
    void cleanup()
    {
        delete m_store;
        // Objects given to deleteLater() wait for the event loop; sending their events here keeps
        // them from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ownUserIsSkipped()
    {
        SearchList list(m_store);
        list.loadJson(answer({QJsonObject {{"id", 1}, {"name", "Me"}}}));
        QVERIFY(list.isEmpty());
    }

    void knownContactsComeBackAsStoreRecords()
    {
        SearchList list(m_store);
        // The text id "9" must be read as the number 9, and "ignored" must not matter, as user 2
        // is compared by pointer with the store's record.
        list.loadJson(answer({QJsonObject {{"id", 2}, {"name", "ignored"}},
                              QJsonObject {{"id", 3}, {"name", "Undefined"}},
                              QJsonObject {{"id", "9"}, {"name", "Stranger"}}}));
        QCOMPARE(list.users.size(), 1);
        QCOMPARE(list.users.first(), m_store->findUserById(2));
        // A contact whose authorisation is undefined is a fresh hit, like a stranger.
        QCOMPARE(list.items.size(), 2);
        // Sorted by name, "Stranger" comes before "Undefined", although the answer has them the
        // other way round.
        QCOMPARE(list.items.at(0)->id(), 9);
        QCOMPARE(list.items.at(1)->id(), 3);
        QVERIFY(list.items.at(1) != static_cast<QObject *>(m_store->findUserById(3)));
    }

    void orderIsByCodeUnit()
    {
        SearchList list(m_store);
        list.loadJson(answer(
            {QJsonObject {{"id", 10}, {"name", "b"}}, QJsonObject {{"id", 11}, {"name", "Z"}},
             QJsonObject {{"id", 12}, {"name", QString::fromUtf8("Анна")}},
             QJsonObject {{"id", 13}, {"name", QString::fromUtf8("Ёлка")}}, QJsonObject {{"name", "a"}}}));
        QStringList names;
        for (const ZK_SearchItem *item : qAsConst(list.items))
            names << item->name();
        // By code unit "Z" (U+005A) precedes "a" (U+0061), and "Ё" (U+0401) precedes "А" (U+0410);
        // a locale-aware comparison would give another order.
        QCOMPARE(names, (QStringList {"Z", "a", "b", QString::fromUtf8("Ёлка"), QString::fromUtf8("Анна")}));
        // The entry without an id is still a hit, with id 0.
        QCOMPARE(list.items.at(1)->id(), 0);
    }

    void reloadDeletesPreviousHits()
    {
        SearchList list(m_store);
        const QJsonObject data = answer({QJsonObject {{"id", 10}, {"name", "x"}}});
        list.loadJson(data);
        QPointer<ZK_SearchItem> first = list.items.first();
        list.loadJson(data);
        QCOMPARE(list.items.size(), 1);
        // The replaced item may still await its deferred deletion, so the events are sent before
        // the QPointer is expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
    }

    // Guards the own-id mend: a contact list without the own record must not
    // let the signed-in user come back as a hit.
    void ownIdIsSkippedWithoutOwnRecord()
    {
        ContactList store;
        store.loadContactList(QJsonObject {{"users", QJsonArray {user(2, "Known", "authed")}}}, 1);
        QVERIFY(!store.ownRecord());
        SearchList list(&store);
        list.loadJson(
            answer({QJsonObject {{"id", 1}, {"name", "Me"}}, QJsonObject {{"id", 5}, {"name", "Other"}}}));
        QCOMPARE(list.items.size(), 1);
        QCOMPARE(list.items.first()->id(), 5);
    }

    // One sort per answer gives the order of inserting the hits one by one.
    void largeAnswerMatchesOneByOneInsertion()
    {
        // 500 entries share 97 names, so ties are plentiful: i = 0 and i = 97 both give "n0", with
        // ids 1000 and 1097. Comparing ids therefore checks the order among equal names too.
        QJsonArray results;
        for (int i = 0; i < 500; ++i)
            results.append(
                QJsonObject {{"id", 1000 + i}, {"name", QStringLiteral("n%1").arg((i * 7919) % 97)}});
        SearchList bulk(m_store);
        bulk.loadJson(answer(results));
        SearchList single(m_store);
        for (const QJsonValue &value : results)
            single.appendItem(new ZK_SearchItem(value.toObject()));
        QCOMPARE(bulk.items.size(), single.items.size());
        for (int i = 0; i < bulk.items.size(); ++i)
            QCOMPARE(bulk.items.at(i)->id(), single.items.at(i)->id());
        // Equal neighbours are allowed, hence "not less" and no strict comparison.
        for (int i = 1; i < bulk.items.size(); ++i)
            QVERIFY(!(bulk.items.at(i)->name() < bulk.items.at(i - 1)->name()));
    }

    void malformedAnswerIsEmpty()
    {
        SearchList list(m_store);
        list.loadJson(QJsonObject {{"search_results", "nope"}});
        QVERIFY(list.isEmpty());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestSearchList)
#include "tst_searchlist.moc"
