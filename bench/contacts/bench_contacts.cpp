// Filling the contact store from "contact_list": 1k, 5k and 10k contacts with
// proportional chats (2 chats per 5 contacts, 50 members each). Prints the
// median wall time of a first fill and of a reload, the smallest CPU time of a
// fill (steadier on a busy machine), and the ratio between sizes; linear
// growth shows as a time ratio close to the size ratio.
//
// Then, per size: getRoot of each list type, SearchList::loadJson of a
// 2,000-hit answer, and the contact picker's init and one refiltering
// keystroke over the authorised contacts (offscreen).

#include "../support/ProgramEnvironment.h"
#include "ContactList.h"
#include "ContactSelectionWidget.h"
#include "SearchList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Counts entries, not distinct people: makeContactList draws members at random and doesn't drop
// repeats.
constexpr int kMembersPerChat = 50;
// Odd, so median() has a true middle value: with 5 runs it takes index 2 of the sorted times.
constexpr int kRuns = 5;

QJsonObject makeContactList(int contacts)
{
    // Seeded with the size, so each run of the program builds the same chats for a given size and
    // results stay comparable.
    QRandomGenerator random(contacts);
    // At least one group, because id % groups below would divide by zero for fewer than 100
    // contacts. 1000 contacts give 10 groups, with group_id from 1 to 10.
    const int groups = std::max(1, contacts / 100);
    QJsonArray groupArray;
    for (int g = 1; g <= groups; ++g)
        groupArray.append(QJsonObject {{"id", g}, {"name", QStringLiteral("Group %1").arg(g)}});
    QJsonArray users;
    for (int id = 1; id <= contacts; ++id)
        users.append(QJsonObject {{"id", id},
                                  {"name", QStringLiteral("Contact %1").arg(id)},
                                  {"login", QStringLiteral("login%1").arg(id)},
                                  {"auth", "authed"},
                                  {"group_id", 1 + id % groups},
                                  {"status", id % 3 ? "offline" : "online"},
                                  {"pub_key", "-----BEGIN PUBLIC KEY-----"},
                                  {"last_time_msg", 1700000000 + id}});
    QJsonArray chats;
    // Multiplies before dividing, to keep the integer result exact: 1000 contacts give 400 chats.
    // main() repeats this formula for its "chats" column, so change both together.
    const int chatCount = contacts * 2 / 5;
    for (int id = 1; id <= chatCount; ++id) {
        // Each chat starts with id 1, the number measure() passes to loadContactList; the other 49
        // are drawn from 1 to contacts.
        QJsonArray members {1};
        while (members.size() < kMembersPerChat)
            members.append(1 + int(random.bounded(contacts)));
        // Chat ids start at 100001, above the largest contact id used here (10000), so the two
        // ranges don't overlap.
        chats.append(QJsonObject {{"id", 100000 + id},
                                  {"name", QStringLiteral("Chat %1").arg(id)},
                                  {"owner", 1 + id % contacts},
                                  {"users", members},
                                  {"info", "{\"chat_icon\": \"\"}"},
                                  {"last_time_msg", 1700000000 + id}});
    }
    return QJsonObject {
        {"command", "contact_list"}, {"groups", groupArray}, {"users", users}, {"chats", chats}};
}

// Counts only the calling thread, so work a step hands to another thread is missing from the
// figure.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes a copy, so the caller's order survives the sort. The values must not be empty; for an even
// count it returns the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double fill;
    double reload;
    double fillCpu;
};

// Each run loads the same message twice into a new store: the first load is the fill, the second,
// over existing entries, the reload. The message is built once, outside the timed stretches.
Figures measure(int contacts)
{
    const QJsonObject message = makeContactList(contacts);
    std::vector<double> fills;
    std::vector<double> reloads;
    // Starts far above a real fill time, so the first run's figure replaces it.
    double fillCpu = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        ContactList store;
        QElapsedTimer timer;
        const double cpu = threadCpuMs();
        timer.start();
        store.loadContactList(message, 1);
        fills.push_back(timer.nsecsElapsed() / 1e6);
        fillCpu = std::min(fillCpu, threadCpuMs() - cpu);
        timer.restart();
        store.loadContactList(message, 1);
        reloads.push_back(timer.nsecsElapsed() / 1e6);
        // No event loop runs here, so objects released with deleteLater() would pile up from run
        // to run. They are deleted here, after both clocks have been read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return {median(fills), median(reloads), fillCpu};
}

// There is no warm-up: the first call counts like the others, and the median keeps one slow start
// from setting the result.
template<class Step> double medianMs(Step step, int runs = kRuns)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

QJsonObject makeSearchAnswer(int hits, int contacts)
{
    QRandomGenerator random(hits);
    QJsonArray results;
    for (int i = 0; i < hits; ++i) {
        // Half known contacts, half strangers, in no order.
        const int id = i % 2 ? 1 + int(random.bounded(contacts)) : 1000000 + i;
        results.append(
            QJsonObject {{"id", id}, {"name", QStringLiteral("Hit %1").arg(random.bounded(100000))}});
    }
    return QJsonObject {{"command", "search"}, {"search_results", results}};
}

void measureLists(int contacts)
{
    ContactList store;
    store.loadContactList(makeContactList(contacts), 1);
    // The line stays open for the getRoot figures; the newline that ends it leads the last printf
    // of this function.
    std::printf("%8d  getRoot ms:", contacts);
    for (int type : {0, 1, 2, 3, 4})
        std::printf("  type %d %.2f", type, medianMs([&] { store.getRoot(type, 1); }));
    const QJsonObject answer = makeSearchAnswer(2000, contacts);
    // A new list per run, so each load starts empty; building and destroying the list is part of
    // the time.
    const double search = medianMs([&] {
        SearchList list(&store);
        list.loadJson(answer);
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ContactSelectionWidget picker(nullptr, &store);
    picker.setOwnId(1);
    picker.resize(400, 600);
    picker.show();
    // Lets the first show and layout happen before the clock starts, so that init is timed on a
    // visible picker.
    QCoreApplication::processEvents();
    const double init = medianMs([&] { picker.init(); });
    // One keystroke that keeps a tenth of the contacts ("Contact 1..."), then back.
    const double keystroke = medianMs([&] {
                                 // The pair leaves the search line as it was, so every run starts
                                 // alike. Halving the time gives the mean of the narrowing and the
                                 // widening keystroke.
                                 QTest::keyClick(picker.searchLine(), Qt::Key_1);
                                 QTest::keyClick(picker.searchLine(), Qt::Key_Backspace);
                             })
        / 2;
    // The row count is read after the last Backspace, so it belongs to the empty search text, and
    // count() includes hidden rows.
    std::printf("\n%8s  search 2,000 hits %.2f ms; picker init %.2f ms, keystroke %.2f ms (%d rows)\n", "",
                search, init, keystroke, picker.listWidget()->count());
}

} // namespace

int main(int argc, char *argv[])
{
    bench::setTimeZoneLikeTheProgram();
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Keeps the cost of writing log lines out of the timings.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.contacts.info=false"));

    const int sizes[] = {1000, 5000, 10000};
    Figures previous {0, 0, 0};
    // Zero marks the first row, which prints "-" instead of dividing by the empty previous
    // figures. Later rows compare with the row before: 5000 after 1000 shows "size x5", 10000
    // after 5000 "size x2".
    int previousSize = 0;
    std::printf("TZ %s\n", qEnvironmentVariableIsSet("TZ") ? "set" : "unset");
    std::printf("%8s %6s %10s %10s %12s %22s\n", "contacts", "chats", "fill ms", "reload ms", "fill cpu ms",
                "ratio wall/cpu");
    for (int size : sizes) {
        const Figures figures = measure(size);
        char ratio[64] = "-";
        if (previousSize)
            std::snprintf(ratio, sizeof ratio, "%.2f/%.2f (size x%.0f)", figures.fill / previous.fill,
                          figures.fillCpu / previous.fillCpu, double(size) / previousSize);
        std::printf("%8d %6d %10.2f %10.2f %12.2f %22s\n", size, size * 2 / 5, figures.fill, figures.reload,
                    figures.fillCpu, ratio);
        previous = figures;
        previousSize = size;
    }
    // A separate pass, so these lines follow the finished table and their widgets and stores don't
    // exist while the fills are timed.
    for (int size : sizes)
        measureLists(size);
    return 0;
}
