#include "ContactList.h"
#include "SearchList.h"
#include "ZK_SearchItem.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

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
        list.loadJson(answer({QJsonObject {{"id", 2}, {"name", "ignored"}},
                              QJsonObject {{"id", 3}, {"name", "Undefined"}},
                              QJsonObject {{"id", "9"}, {"name", "Stranger"}}}));
        QCOMPARE(list.users.size(), 1);
        QCOMPARE(list.users.first(), m_store->findUserById(2));
        // A contact whose authorisation is undefined is a fresh hit, like a stranger.
        QCOMPARE(list.items.size(), 2);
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
        QCOMPARE(names, (QStringList {"Z", "a", "b", QString::fromUtf8("Ёлка"), QString::fromUtf8("Анна")}));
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
    }

    void malformedAnswerIsEmpty()
    {
        SearchList list(m_store);
        list.loadJson(QJsonObject {{"search_results", "nope"}});
        QVERIFY(list.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSearchList)
#include "tst_searchlist.moc"
