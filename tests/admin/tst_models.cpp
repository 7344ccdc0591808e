/*
 * Drives the presenter's item models and filter proxies with a small organisation read from JSON.
 * Before each test a new store and presenter are made and Qt's model testers attached; only then
 * does load() fill the store, so the first fill is checked too. Tests then edit through the
 * models, or call load() again, and compare rows, roles and signals with the stored objects.
 * Expected values lean on the fixture's ids and load order, so a change in load() can reach
 * several tests.
 */
#include "Links.h"
#include "OrganizationalUnit.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "Storage.h"
#include "TestRunner.h"
#include "User.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace logic::ou;
using namespace presenter::ou;

namespace {

// Invalid JSON yields an empty object, so a typo in the fixture shows up as default values, not as
// a parse error.
QJsonObject object(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Top (1) with Dev (2) and Sales (3); Mobile (4) under Dev. Groups per unit;
// users bob (Dev), carol and dave (Sales).
void load(Storage &storage)
{
    UnitList units;
    const QStringList unitJson {R"({"id":1,"name":"Top","parent_ou_id":0,"editable":true})",
                                R"({"id":2,"name":"Dev","parent_ou_id":1,"editable":true})",
                                R"({"id":3,"name":"Sales","parent_ou_id":1,"editable":true})",
                                R"({"id":4,"name":"Mobile","parent_ou_id":2,"editable":false})"};
    for (const QString &json : unitJson) {
        auto *unit = new OrganizationalUnit(&storage);
        unit->fromJson(object(json));
        units << unit;
    }
    GroupList groups;
    for (const QString &json :
         {QStringLiteral(R"({"id":1,"name":"Zeta","owner_ou_id":2,"linked_users_ids":[2]})"),
          QStringLiteral(R"({"id":2,"name":"alpha","owner_ou_id":3,"linked_org_units_ids":[2,3]})")}) {
        auto *group = new SecurityGroup(&storage);
        group->fromJson(object(json));
        groups << group;
    }
    UserList users;
    for (const QString &json :
         {QStringLiteral(R"({"id":2,"login":"bob","name":"Борис","ou_id":2,"admin_in_ou_ids":[2]})"),
          QStringLiteral(R"({"id":3,"login":"carol","name":"Карина","ou_id":3})"),
          QStringLiteral(R"({"id":4,"login":"dave","name":"Дмитрий","ou_id":3})")}) {
        auto *user = new User(&storage);
        user->fromJson(object(json));
        users << user;
    }
    // Only here are units, groups and users all at hand, so ids such as bob's ou_id 2 can become
    // links between objects. Calling load() again on the same store replaces the earlier objects,
    // which the reload checks depend on.
    storage.setList(units, groups, users);
}

// Reads the first custom role of the rows directly under parent, without descending. For units and
// groups that is the name, for a user among a group's members the login, so a test that wants a
// user's own name asks for NameRole.
QStringList names(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList result;
    for (int row = 0; row < model->rowCount(parent); ++row)
        result << model->index(row, 0, parent).data(Qt::UserRole + 1).toString();
    return result;
}

} // namespace

// The organisation item models and their proxies, under a model tester each.
class TestModels : public QObject
{
    Q_OBJECT

    std::unique_ptr<Storage> m_storage;
    // Works on the store by reference, so it is declared after it and destroyed first.
    std::unique_ptr<Presenter> m_presenter;
    QList<QAbstractItemModelTester *> m_testers;

    // The search covers the whole object tree below the presenter. The exact number makes a newly
    // added model fail here until it is counted in. A failed QCOMPARE leaves only this helper, so
    // init() still goes on to load().
    void watchAll()
    {
        const QList<QAbstractItemModel *> models = m_presenter->findChildren<QAbstractItemModel *>();
        QCOMPARE(models.size(), 21);
        for (QAbstractItemModel *model : models)
            m_testers << new QAbstractItemModelTester(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_presenter.get());
    }

private slots:
    void init()
    {
        m_storage = std::make_unique<Storage>();
        m_presenter = std::make_unique<Presenter>(*m_storage);
        watchAll();
        load(*m_storage);
    }
    void cleanup()
    {
        // The testers are children of the presenter and die with it, which leaves m_testers
        // holding dangling pointers until it is cleared.
        m_presenter.reset();
        m_storage.reset();
        m_testers.clear();
    }

    void storeModelsFollowTheStore()
    {
        UnitModel *units = m_presenter->unitModel();
        QCOMPARE(names(units), QStringList {"Top"});
        const QModelIndex top = units->index(0, 0);
        QCOMPARE(names(units, top), (QStringList {"Dev", "Sales"}));
        QCOMPARE(m_presenter->userModel()->rowCount(), 3);
        QCOMPARE(m_presenter->unitCount(), 4);
        // Sales has users, Dev a child unit: neither is removable; Mobile is not editable.
        QCOMPARE(units->index(1, 0, top).data(UnitModel::IsRemovableRole).toBool(), false);
        const QModelIndex dev = units->index(0, 0, top);
        QCOMPARE(units->index(0, 0, dev).data(UnitModel::IsRemovableRole).toBool(), false);
        // The reload replaces the units behind top and dev, so both indexes are stale from here on
        // and the next check fetches a new one.
        load(*m_storage);
        QCOMPARE(names(units, units->index(0, 0)), (QStringList {"Dev", "Sales"}));
    }

    // Guards against a new link object per data() call.
    void linkRolesAreStable()
    {
        UserModel *users = m_presenter->userModel();
        const QModelIndex row = users->index(0);
        auto *first = row.data(UserModel::LinkUserRole).value<LinkUser *>();
        auto *second = row.data(UserModel::LinkUserRole).value<LinkUser *>();
        QVERIFY(first);
        QCOMPARE(first, second);
        QCOMPARE(first->object(), row.data(UserModel::UserRole).value<User *>());
    }

    void unitMovesAndRemovals()
    {
        UnitModel *units = m_presenter->unitModel();
        OrganizationalUnit *mobile = m_storage->findUnit(4);
        OrganizationalUnit *sales = m_storage->findUnit(3);
        QSignalSpy moved(units, &QAbstractItemModel::rowsMoved);
        units->move(mobile, sales);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(mobile->ownerUnit(), sales);
        QCOMPARE(mobile->path(), QStringLiteral("/Top/Sales/Mobile"));
        // A null target means the top level: the store's root unit becomes the owner and Mobile
        // lands after Top.
        units->move(mobile, nullptr);
        QCOMPARE(mobile->ownerUnit(), m_storage->rootUnit());
        QCOMPARE(names(units), (QStringList {"Top", "Mobile"}));
        // A unit never moves below itself.
        OrganizationalUnit *top = m_storage->findUnit(1);
        units->move(top, m_storage->findUnit(2));
        QCOMPARE(top->ownerUnit(), m_storage->rootUnit());
        units->remove(mobile);
        QCOMPARE(names(units), QStringList {"Top"});
        // The removed unit is still alive, as the second call reads its name for the log. The
        // message must be announced before that call, and the test fails if it never comes.
        QTest::ignoreMessage(QtCriticalMsg, "can't find unit Mobile");
        units->remove(mobile);
        auto *fresh = new OrganizationalUnit(m_storage.get());
        fresh->setName(NotEmptyString(QStringLiteral("New")));
        // append() takes no parent, so the owner set here decides where the row goes.
        fresh->setOwner(sales, false);
        units->append(fresh);
        QCOMPARE(names(units, units->index(sales)), QStringList {"New"});
    }

    void perObjectModelsLetGoBeforeAReload()
    {
        OrganizationalUnit *dev = m_storage->findUnit(2);
        AdminUserModel *admins = m_presenter->adminUserModel();
        admins->setUnit(dev);
        QCOMPARE(admins->rowCount(), 1);
        // A QPointer turns null when its object is destroyed, so it shows after the reload whether
        // the edit set was freed.
        QPointer<CacheUserList> set = admins->list();
        m_presenter->groupInUserModel()->setUser(m_storage->findUser(2));
        m_presenter->linkItemModel()->setGroup(m_storage->findGroup(2));
        QCOMPARE(m_presenter->linkItemModel()->rowCount(), 2);
        load(*m_storage);
        QVERIFY(!set);
        // The reloaded data has the same ids, yet the models must not pick up the new objects by
        // themselves.
        QCOMPARE(admins->rowCount(), 0);
        QCOMPARE(m_presenter->linkItemModel()->rowCount(), 0);
        QCOMPARE(m_presenter->groupInUserModel()->rowCount(), 0);
    }

    void editSetModels()
    {
        OrganizationalUnit *sales = m_storage->findUnit(3);
        AdminUserModel *admins = m_presenter->adminUserModel();
        // Sales starts without admins, so carol counts as added, and taking her out again leaves
        // no change at all. The model accepts a link in append() and the user itself in remove().
        admins->setUnit(sales);
        User *carol = m_storage->findUser(3);
        auto *link = m_presenter->userModel()->index(1).data(UserModel::LinkUserRole).value<LinkUser *>();
        QCOMPARE(link->object(), carol);
        admins->append(QVariantList {QVariant::fromValue(link)});
        QCOMPARE(admins->rowCount(), 1);
        QCOMPARE(admins->list()->added(), UserList {carol});
        admins->remove(QVariantList {QVariant::fromValue(carol)});
        QVERIFY(!admins->list()->hasChanges());

        LinkItemModel *items = m_presenter->linkItemModel();
        SecurityGroup *alpha = m_storage->findGroup(2);
        // Units come before users: the two linked units take rows 0 and 1, so carol is appended as
        // row 2.
        items->setGroup(alpha);
        QCOMPARE(items->index(0).data(LinkItemModel::TypeRole).toInt(), int(LinkItemModel::UnitType));
        // Built from carol's id alone and not the link that was appended, so only the id can
        // match.
        LinkUser other(3, nullptr);
        items->appendUsers({QVariant::fromValue(new LinkUser(carol))});
        QCOMPARE(items->rowCount(), 3);
        QCOMPARE(items->index(2).data(LinkItemModel::NameRole).toString(), QStringLiteral("carol"));
        items->removeUsers({QVariant::fromValue(&other)});
        QCOMPARE(items->rowCount(), 2);
        // Dev came with the loaded group, so dropping it leaves a pending entry in removed().
        LinkUnit devLink(2, nullptr);
        items->removeUnits({QVariant::fromValue(&devLink)});
        QCOMPARE(items->rowCount(), 1);
        QCOMPARE(items->units()->removed().size(), 1);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("groups");
        // The proxy sorts by name; load order would put Карина before Дмитрий.
        QTest::newRow("empty") << QString() << QStringList {"Борис", "Дмитрий", "Карина"}
                               << QStringList {"Zeta", "alpha"};
        QTest::newRow("by login only") << QStringLiteral("CAR") << QStringList {"Карина"} << QStringList {};
        QTest::newRow("by name, any case")
            << QStringLiteral("борис") << QStringList {"Борис"} << QStringList {};
        // Taken literally, b?b and [z] would match nothing, so these two rows show that the filter
        // is read as a pattern. It may match just a part, as [z] does in Zeta.
        QTest::newRow("question mark") << QStringLiteral("b?b") << QStringList {"Борис"} << QStringList {};
        QTest::newRow("character set") << QStringLiteral("[z]") << QStringList {} << QStringList {"Zeta"};
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, users);
        QFETCH(QStringList, groups);
        UserProxyModel *userProxy = m_presenter->userProxyModel();
        QSignalSpy count(userProxy, &UserProxyModel::countChanged);
        userProxy->setFilter(filter);
        QCOMPARE(names(userProxy).size(), users.size());
        QStringList shown;
        for (int row = 0; row < userProxy->rowCount(); ++row)
            shown << userProxy->index(row, 0).data(UserModel::NameRole).toString();
        QCOMPARE(shown, users);
        m_presenter->groupProxyModel()->setFilter(filter);
        QCOMPARE(names(m_presenter->groupProxyModel()), groups);
        // Clears what the first setFilter() may have emitted, so that only the repeated, unchanged
        // filter is counted.
        count.clear();
        userProxy->setFilter(filter);
        QCOMPARE(count.count(), 0);
    }

    // A group's members are found by what their rows show (a unit's name, a
    // user's login) and by a user's name too.
    void groupMembersFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("login") << QStringLiteral("car") << QStringList {"carol"};
        QTest::newRow("name") << QStringLiteral("карина") << QStringList {"carol"};
        QTest::newRow("part of the name, any case") << QStringLiteral("РИН") << QStringList {"carol"};
        QTest::newRow("unit") << QStringLiteral("dev") << QStringList {"Dev"};
        // bob belongs to Dev, which is linked to the group, but he is not a member himself, so his
        // name finds nothing.
        QTest::newRow("nobody of the group") << QStringLiteral("борис") << QStringList {};
    }
    void groupMembersFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, members);
        LinkItemModel *items = m_presenter->linkItemModel();
        // As loaded, this group links only units. Adding carol as an unsaved edit gives the filter
        // a user to find and makes 3 rows before filtering.
        items->setGroup(m_storage->findGroup(2));
        auto *carol = m_presenter->userModel()->index(1).data(UserModel::LinkUserRole).value<LinkUser *>();
        QCOMPARE(carol->login().value(), QStringLiteral("carol"));
        items->appendUsers({QVariant::fromValue(carol)});
        LinkItemProxyModel *proxy = m_presenter->linkItemProxyModel();
        QCOMPARE(proxy->count(), 3);
        proxy->setFilter(filter);
        QCOMPARE(names(proxy), members);
    }

    void unitTreeFilterKeepsAncestors()
    {
        UnitProxyModel *proxy = m_presenter->unitProxyModel();
        // Only Mobile contains this text; Top and Dev stay as the path to it, and Sales goes.
        proxy->setFilter(QStringLiteral("mob"));
        QCOMPARE(names(proxy), QStringList {"Top"});
        const QModelIndex top = proxy->index(0, 0);
        QCOMPARE(names(proxy, top), QStringList {"Dev"});
        QCOMPARE(names(proxy, proxy->index(0, 0, top)), QStringList {"Mobile"});
        // A match does not bring its children along: Dev stays, Mobile below it is hidden.
        proxy->setFilter(QStringLiteral("dev"));
        QCOMPARE(names(proxy, proxy->index(0, 0, proxy->index(0, 0))).size(), 0);
    }

    void proxyBase()
    {
        UserProxyModel proxy;
        QCOMPARE(proxy.roleNames().size(), 0);
        QCOMPARE(proxy.count(), 0);
        proxy.setSourceModel(m_presenter->userModel());
        // Sort roles are given by name here; the qualified call below reads Qt's numeric role, -1
        // for an unknown name.
        proxy.setSortRole("nosuchrole");
        QCOMPARE(proxy.QSortFilterProxyModel::sortRole(), -1);
        QCOMPARE(proxy.sourceRow(99), -1);
        QSignalSpy count(&proxy, &UserProxyModel::countChanged);
        // reset() reports the count even though it is still 3, unlike setting an unchanged filter.
        proxy.reset();
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.first().first().toInt(), 3);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
