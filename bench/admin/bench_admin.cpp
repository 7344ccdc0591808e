// Loads "admin.getAllList" payloads of growing size through the reply parser,
// the organisation store, the presenter and its sorted proxies, then changes
// the unit-tree and user-list filters once each. Prints the times.

#include "FilterProxyModels.h"
#include "GetAllList.h"
#include "Presenter.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

QJsonObject payload(int users, int units)
{
    QJsonArray unitArray;
    for (int id = 1; id <= units; ++id) {
        // A tree of fan-out 5 under one top unit.
        const int parent = id == 1 ? 0 : 1 + (id - 2) / 5;
        unitArray.append(QJsonObject {{"id", id},
                                      {"name", QStringLiteral("Unit %1").arg(id)},
                                      {"parent_ou_id", parent},
                                      {"editable", true}});
    }
    QJsonArray groupArray;
    for (int id = 1; id <= units / 2; ++id) {
        groupArray.append(QJsonObject {{"id", id},
                                       {"name", QStringLiteral("Group %1").arg(id)},
                                       {"owner_ou_id", id},
                                       {"linked_org_units_ids", QJsonArray {id, id + 1}},
                                       {"linked_users_ids", QJsonArray {id, id + 7}},
                                       {"discoverable_sec_group_ids", QJsonArray {id}}});
    }
    QJsonArray userArray;
    for (int id = 1; id <= users; ++id) {
        userArray.append(QJsonObject {{"id", id},
                                      {"login", QStringLiteral("user%1").arg(id)},
                                      {"name", QStringLiteral("Person %1").arg((id * 7919) % users)},
                                      {"email", QStringLiteral("user%1@bench.invalid").arg(id)},
                                      {"is_enabled", true},
                                      {"ou_id", 1 + id % units},
                                      {"admin_in_ou_ids", QJsonArray {1 + id % units}}});
    }
    return QJsonObject {{"users", userArray}, {"org_units", unitArray}, {"sec_groups", groupArray}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QList<QPair<int, int>> sizes {{1000, 40}, {5000, 200}, {10000, 400}};
    for (const auto &size : sizes) {
        const QJsonObject json = payload(size.first, size.second);
        logic::ou::Storage storage;
        presenter::ou::Presenter presenter(storage);
        QElapsedTimer timer;
        timer.start();
        command::ou::GetAllList request(&storage);
        request.onDone = [&storage](command::ou::AllLists &&lists) {
            auto &[units, groups, users] = lists;
            storage.setList(units, groups, users);
        };
        request.deserialize(json);
        const int rows = presenter.userProxyModel()->rowCount() + presenter.unitProxyModel()->rowCount();
        const qint64 loadMs = timer.elapsed();
        timer.restart();
        presenter.unitProxyModel()->setFilter(QStringLiteral("Unit 1"));
        const qint64 unitFilterMs = timer.elapsed();
        timer.restart();
        presenter.userProxyModel()->setFilter(QStringLiteral("son 12"));
        const qint64 userFilterMs = timer.elapsed();
        out << size.first << " users in " << size.second << " units: load " << loadMs << " ms (" << rows
            << " top rows), unit filter " << unitFilterMs << " ms, user filter " << userFilterMs << " ms ("
            << presenter.userProxyModel()->rowCount() << " users shown)\n";
        out.flush();
    }
    return 0;
}
