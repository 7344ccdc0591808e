// The contact-list panel offscreen over 1k, 2k, 5k and 10k contacts (chats a
// fifth of that, 50 groups): a full reload (setData), a search keystroke
// that matches up to 1,000 rows and one that matches every contact, and one
// store change of each kind (unread count, last-message time, presence).
// Prints medians of wall time with, in brackets, the medians of the main
// thread's processor time (steadier on a busy machine), and the ratio of the
// reload between sizes; then the reload's phases at each size.

#include "../support/ProgramEnvironment.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "ZKBaseChat.h"
#include "ZKSearchLineEdit.h"
#include "ZK_User.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kGroups = 50;

QJsonObject makeContactList(int contacts)
{
    QJsonArray groups;
    for (int g = 1; g <= kGroups; ++g)
        groups.append(QJsonObject {{"id", g}, {"name", QStringLiteral("Group %1").arg(g)}});
    QJsonArray users;
    for (int id = 1; id <= contacts; ++id)
        users.append(
            QJsonObject {{"id", id},
                         // "x" in about a tenth of the names, "e" in every one.
                         {"name", QStringLiteral("%1 Person %2").arg(id % 10 ? "Anne" : "Xena").arg(id)},
                         {"login", QStringLiteral("user%1").arg(id)},
                         {"auth", "authed"},
                         {"group_id", 1 + id % kGroups},
                         {"status", id % 3 ? "offline" : "online"},
                         {"last_time_msg", 1700000000 + id}});
    QJsonArray chats;
    for (int id = 1; id <= contacts / 5; ++id)
        chats.append(QJsonObject {{"id", 100000 + id},
                                  {"name", QStringLiteral("Chat %1").arg(id)},
                                  {"owner", 1},
                                  {"users", QJsonArray {1, 2, 3}},
                                  {"last_time_msg", 1700000000 + id}});
    return QJsonObject {{"command", "contact_list"}, {"groups", groups}, {"users", users}, {"chats", chats}};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing
{
    double wall;
    double cpu;
    Timing operator/(double divisor) const { return {wall / divisor, cpu / divisor}; }
};

template<class Step> Timing medianMs(Step step, int runs = kRuns)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        const double cpu = threadCpuMs();
        timer.start();
        step(run);
        walls.push_back(timer.nsecsElapsed() / 1e6);
        cpus.push_back(threadCpuMs() - cpu);
    }
    return {median(walls), median(cpus)};
}

struct Phases
{
    Timing contacts;
    Timing groups;
    Timing chats;
    Timing view;
};

struct Figures
{
    Phases phases;
    Timing reload;
    Timing searchSome;
    Timing searchAll;
    Timing unread;
    Timing time;
    Timing presence;
};

Figures measure(int contacts)
{
    ContactList store;
    store.loadContactList(makeContactList(contacts), 1);
    ContactListWidgetV2 panel;
    QObject::connect(&panel, &ContactListWidgetV2::sgGetLocalSearch, &panel,
                     [&store](const std::function<void(ContactList *)> &getLocal) { getLocal(&store); });
    panel.resize(360, 800);
    panel.show();
    panel.setMode(ContactListWidgetV2::Chats);
    QCoreApplication::processEvents();

    Figures figures {};
    figures.reload = medianMs([&](int) {
        panel.setData(&store);
        QCoreApplication::processEvents();
    });
    // The reload's parts: the three models (each with its proxy) and what the
    // view does with the reset chats model (layout and paint).
    figures.phases.contacts = medianMs([&](int) { panel.initContacts(store.contacts()); });
    figures.phases.groups = medianMs([&](int) { panel.initGroup(store.groups().toVector()); });
    figures.phases.chats = medianMs([&](int) { panel.initChats(store.contacts(), store.chats()); });
    figures.phases.view = medianMs([&](int) {
        panel.initChats(store.contacts(), store.chats());
        QCoreApplication::processEvents();
    });
    figures.phases.view.wall -= figures.phases.chats.wall;
    figures.phases.view.cpu -= figures.phases.chats.cpu;
    const auto keystroke = [&](const QString &text) {
        return medianMs([&](int) {
            panel.searchLine()->setText(text);
            QCoreApplication::processEvents();
            panel.searchLine()->clear();
        });
    };
    // "xena 1" matches at most 1,000 contacts whatever the size; "e" matches all.
    figures.searchSome = keystroke(QStringLiteral("xena 1"));
    figures.searchAll = keystroke(QStringLiteral("e"));
    const int changes = 200;
    const auto perChange = [&](auto change) {
        return medianMs([&](int run) {
                   for (int i = 0; i < changes; ++i)
                       change(store.contacts().at(1 + (run * changes + i) % (contacts - 1)),
                              run * changes + i);
               })
            / changes;
    };
    figures.unread = perChange([](ZK_User *user, int i) { user->setUnreadCount(1 + i % 5); });
    figures.time = perChange([](ZK_User *user, int i) {
        user->setLastMessageTime(QDateTime::fromSecsSinceEpoch(1800000000 + i));
    });
    figures.presence = perChange([](ZK_User *user, int) {
        user->setStatus(user->status() == CLDeclarations::Online ? CLDeclarations::Offline
                                                                 : CLDeclarations::Online);
    });
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::setTimeZoneLikeTheProgram();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("quorvel.contacts.info=false\nquorvel.conatcListWidget.info=false"));

    std::printf("%8s %16s %16s %16s %16s %16s %16s %8s\n", "contacts", "reload ms", "search<=1k ms",
                "search all ms", "unread ms", "time ms", "presence ms", "ratio");
    const auto cell = [](const Timing &t, int decimals) {
        return QStringLiteral("%1 (%2)").arg(t.wall, 0, 'f', decimals).arg(t.cpu, 0, 'f', decimals);
    };
    double previous = 0;
    int previousSize = 0;
    std::vector<std::pair<int, Phases>> phases;
    // Sizes may be given (e.g. one size to profile); the default is the table's.
    std::vector<int> sizes;
    for (const QString &arg : app.arguments().mid(1))
        if (arg.toInt() > 1)
            sizes.push_back(arg.toInt());
    if (sizes.empty())
        sizes = {1000, 2000, 5000, 10000};
    for (int size : sizes) {
        const Figures f = measure(size);
        phases.emplace_back(size, f.phases);
        char ratio[32] = "-";
        if (previousSize)
            std::snprintf(ratio, sizeof ratio, "%.2f (x%.1f)", f.reload.cpu / previous,
                          double(size) / previousSize);
        std::printf("%8d %16s %16s %16s %16s %16s %16s %8s\n", size, qPrintable(cell(f.reload, 1)),
                    qPrintable(cell(f.searchSome, 1)), qPrintable(cell(f.searchAll, 1)),
                    qPrintable(cell(f.unread, 4)), qPrintable(cell(f.time, 4)),
                    qPrintable(cell(f.presence, 4)), ratio);
        previous = f.reload.cpu;
        previousSize = size;
    }
    // The parts at every size, so that the one growing faster than the rest shows.
    for (const auto &[size, parts] : phases)
        std::printf("reload of %d in parts, ms: contacts %s, groups %s, chats %s, view %s\n", size,
                    qPrintable(cell(parts.contacts, 2)), qPrintable(cell(parts.groups, 2)),
                    qPrintable(cell(parts.chats, 2)), qPrintable(cell(parts.view, 2)));
    return 0;
}
