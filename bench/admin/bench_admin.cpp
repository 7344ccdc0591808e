// Loads "admin.getAllList" payloads of growing size through the reply parser,
// the organisation store, the presenter and its sorted proxies, then changes
// the unit-tree and user-list filters once each. Each size runs several times
// on a fresh store; prints the first, minimum and median wall and processor times.

#include "../support/ProgramEnvironment.h"
#include "../support/Timing.h"
#include "FilterProxyModels.h"
#include "GetAllList.h"
#include "Presenter.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <vector>

namespace {

constexpr int kRuns = 5;

// Each figure is wall time with processor time in brackets, written as first / min / median. The
// heading line in main() announces the same order, so the two must change together.
void print(QTextStream &out, const char *what, const bench::Summary &summary)
{
    out << "  " << what << ": " << summary.first.wall << " (" << summary.first.cpu << ") / "
        << summary.min.wall << " (" << summary.min.cpu << ") / " << summary.median.wall << " ("
        << summary.median.cpu << ")\n";
}

// Builds one reply from the two counts alone, so each run of a size parses the same data. Ids
// start at 1, and units must be above zero when there are users, because the user loop takes the
// id modulo units.
QJsonObject payload(int users, int units)
{
    QJsonArray unitArray;
    for (int id = 1; id <= units; ++id) {
        // A tree of fan-out 5 under one top unit.
        const int parent = id == 1 ? 0 : 1 + (id - 2) / 5;
        // Integer division puts ids 2 to 6 under unit 1 and ids 7 to 11 under unit 2. A parent's
        // id is lower than its child's, so parents come first in the array.
        unitArray.append(QJsonObject {{"id", id},
                                      {"name", QStringLiteral("Unit %1").arg(id)},
                                      {"parent_ou_id", parent},
                                      {"editable", true}});
    }
    QJsonArray groupArray;
    // Half as many groups as units keeps the links inside the payload: with 40 units the last
    // group is 20, which links units 20 and 21 and users 20 and 27.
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
        // 7919 shares no factor with the user counts used here, so the names are a shuffled run
        // without repeats: with 1000 users, id 1 becomes "Person 919" and id 2 "Person 838". This
        // leaves the sorting real work to do.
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
    bench::setTimeZoneLikeTheProgram();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    // Each size keeps 25 users per unit, so the times show growth in the amount of data and not a
    // change in its shape.
    const QList<QPair<int, int>> sizes {{1000, 40}, {5000, 200}, {10000, 400}};
    for (const auto &size : sizes) {
        const QJsonObject json = payload(size.first, size.second);
        std::vector<bench::Sample> loads;
        std::vector<bench::Sample> unitFilters;
        std::vector<bench::Sample> userFilters;
        int rows = 0;
        int shown = 0;
        for (int run = 0; run < kRuns; ++run) {
            // The store and the presenter are built before the stopwatch, so their construction is
            // not part of the load time.
            logic::ou::Storage storage;
            presenter::ou::Presenter presenter(storage);
            bench::Stopwatch stopwatch;
            command::ou::GetAllList request(&storage);
            // Must be set before deserialize(), which is what leads to the call. The lists arrive
            // as units, groups, users, unlike the order of the keys in the payload.
            request.onDone = [&storage](command::ou::AllLists &&lists) {
                auto &[units, groups, users] = lists;
                storage.setList(units, groups, users);
            };
            request.deserialize(json);
            // Counting the rows before the stopwatch is read puts work the proxies leave until
            // they are asked into the load time. Without a parent index only top-level rows are
            // counted, so the tree adds just its top.
            rows = presenter.userProxyModel()->rowCount() + presenter.unitProxyModel()->rowCount();
            loads.push_back(stopwatch.elapsed());
            stopwatch.restart();
            presenter.unitProxyModel()->setFilter(QStringLiteral("Unit 1"));
            unitFilters.push_back(stopwatch.elapsed());
            stopwatch.restart();
            // The text lies inside "Person 12", not at its start. With 1000 users, 11 names
            // contain it: Person 12 and Person 120 to 129. The count below is taken after the
            // sample, so it costs the figure nothing.
            presenter.userProxyModel()->setFilter(QStringLiteral("son 12"));
            userFilters.push_back(stopwatch.elapsed());
            shown = presenter.userProxyModel()->rowCount();
        }
        out << size.first << " users in " << size.second << " units (" << rows << " top rows, " << shown
            << " users shown after the filter), first / min / median ms, processor time in brackets:\n";
        print(out, "load", bench::summarise(loads));
        print(out, "unit-tree filter", bench::summarise(unitFilters));
        print(out, "user-list filter", bench::summarise(userFilters));
        out.flush();
    }
    return 0;
}
