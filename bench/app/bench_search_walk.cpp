// The message index's first walk as a new user meets it: signs in as the
// demo administrator (alice) against quorvel-testserver --demo in its own
// process, in the client's real main window in this process with a fresh
// HOME (no index yet), and waits until the walk back through the history
// reports every conversation done. Prints
//   - the wall time from the click on "Вход" until every conversation is
//     walked (the walk starts MessageSearch::kWalkDelay after the sign-in),
//   - the messages indexed and the pages asked for,
//   - the GUI thread while walking (from the walk's first page request to
//     its end): its longest single delivery (how long the window could not
//     react), the delivery that took the most of its processor time, its
//     processor time in all, and the longest gap between ticks of a 1 ms
//     timer (a stall of the event loop outside any delivery too),
//   - the same longest and heaviest delivery from the click on, sign-in
//     included,
// beside the goals: walked in at most 30 s, no stall over 50 ms.
//
//   bench_search_walk [--server PATH] [--pause MS] [--trace]
//
// --pause MS sets the walk's pause between pages (default: the program's).
// One run per process (the index is new only once); repeat the command for
// more. The platform is the environment's (QT_QPA_PLATFORM; offscreen works).
// The server is built only in a tree with tests (see bench_interactions).

#include "../support/FreshHome.h"
#include "Application.h"
#include "DemoServer.h"
#include "DoubleWidget.h"
#include "HistoryWalk.h"
#include "InteractionMeter.h"
#include "MainWindow.h"
#include "MessageSearch.h"
#include "ProcessSetup.h"
#include "Settings.h"
#include "Wnd_Auth.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLoginWaitMs = 60000;
constexpr int kWalkWaitMs = 300000;
constexpr double kGoalWalkSeconds = 30;
constexpr double kGoalStallMs = 50;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// The longest gap between ticks of a 1 ms timer: the longest stall of the
// loop, inside deliveries or not. Beside it, the GUI thread's processor time
// in that gap and the most processor time in any gap: a long gap with little
// of it was the machine's load, not our work.
class LoopGapMeter
{
public:
    struct Figures
    {
        double longestMs = 0;
        double cpuInLongestMs = 0;
        double mostCpuMs = 0;
    };

    explicit LoopGapMeter(bench::MeteredApplication &app)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        app.ignoreObject(&m_timer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_figures = {};
        m_clock.start();
        m_lastCpuMs = bench::threadCpuMs();
        m_timer.start();
    }
    Figures stop()
    {
        tick();
        m_timer.stop();
        return m_figures;
    }

private:
    void tick()
    {
        const double gapMs = m_clock.nsecsElapsed() / 1e6;
        const double cpuMs = bench::threadCpuMs();
        const double spentMs = cpuMs - m_lastCpuMs;
        if (gapMs > m_figures.longestMs) {
            m_figures.longestMs = gapMs;
            m_figures.cpuInLongestMs = spentMs;
        }
        m_figures.mostCpuMs = std::max(m_figures.mostCpuMs, spentMs);
        m_clock.restart();
        m_lastCpuMs = cpuMs;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastCpuMs = 0;
    Figures m_figures;
};

int walk(bench::MeteredApplication &app, MainWindow *window, int pause)
{
    if (!app.waitFor([&] { return window->currentPage() == window->authPage(); }, kLoginWaitMs)) {
        say(QStringLiteral("error\tno login page"));
        return 1;
    }
    Wnd_Auth *page = window->authPage();
    auto *login = page->findChild<QLineEdit *>(QStringLiteral("loginEdit"));
    auto *password = page->findChild<QLineEdit *>(QStringLiteral("passwdEdit"));
    auto *button = page->findChild<QPushButton *>(QStringLiteral("entranceButton"));
    if (!login || !password || !button) {
        say(QStringLiteral("error\tthe login page has no login, password or entrance button"));
        return 1;
    }
    QTest::keyClicks(login, QStringLiteral("alice"));
    QTest::keyClicks(password, QStringLiteral("alice-demo"));
    app.idle(500);

    QElapsedTimer fromClick;
    app.begin();
    fromClick.start();
    QTest::mouseClick(button, Qt::LeftButton);

    QPointer<MessageSearch> search;
    if (!app.waitFor(
            [&] {
                DoubleWidget *workspace = window->workspace();
                search = workspace ? workspace->search() : nullptr;
                return search != nullptr;
            },
            kLoginWaitMs)) {
        say(QStringLiteral("error\tno workspace after signing in"));
        return 1;
    }
    if (pause >= 0)
        search->walk().setPause(pause);

    int pages = 0;
    double firstPageMs = -1;
    double signInCpuMs = 0;
    bench::Interaction sinceClick;
    LoopGapMeter gaps(app);
    QObject::connect(search, &MessageSearch::wantPage, &app, [&] {
        if (++pages > 1)
            return;
        // The walk begins: what the sign-in cost so far is its own.
        firstPageMs = fromClick.nsecsElapsed() / 1e6;
        sinceClick = app.current();
        signInCpuMs = bench::threadCpuMs();
        app.begin();
        gaps.start();
    });
    const auto walked = [&] {
        if (!search || search->state() != MessageSearch::State::Ready || pages == 0)
            return false;
        const HistoryWalk::Progress progress = search->walk().progress();
        return progress.total > 0 && progress.done == progress.total && !progress.walking;
    };
    const bool done = app.waitFor(walked, kWalkWaitMs);
    const double wallMs = fromClick.nsecsElapsed() / 1e6;
    const LoopGapMeter::Figures gap = pages > 0 ? gaps.stop() : LoopGapMeter::Figures {};
    const bench::Interaction walking = app.current();
    const double walkCpuMs = bench::threadCpuMs() - signInCpuMs;
    if (!search) {
        say(QStringLiteral("error\tthe workspace went while walking"));
        return 1;
    }
    const HistoryWalk::Progress progress = search->walk().progress();
    if (!done) {
        say(QStringLiteral("error\tthe walk did not end within %1 s: %2 of %3 conversations, %4 messages, "
                           "%5 pages")
                .arg(kWalkWaitMs / 1000)
                .arg(progress.done)
                .arg(progress.total)
                .arg(search->messageCount())
                .arg(pages));
        return 1;
    }
    // The count comes from the index thread: the last page's may still be on its way.
    app.idle(300);
    if (!search) {
        say(QStringLiteral("error\tthe workspace went after the walk"));
        return 1;
    }
    const int messages = search->messageCount();

    say(QStringLiteral("info\tplatform %1, walk pause %2 ms, page size %3")
            .arg(QGuiApplication::platformName())
            .arg(pause >= 0 ? pause : HistoryWalk::kPause)
            .arg(HistoryWalk::kPageSize));
    say(QStringLiteral("walk\tfrom the click on sign-in to every conversation walked\t%1 s\tgoal <= %2 s: %3")
            .arg(wallMs / 1000, 0, 'f', 2)
            .arg(kGoalWalkSeconds, 0, 'f', 0)
            .arg(verdict(wallMs <= kGoalWalkSeconds * 1000)));
    say(QStringLiteral("walk\tfirst page asked after\t%1 s\twalking %2 s")
            .arg(firstPageMs / 1000, 0, 'f', 2)
            .arg((wallMs - firstPageMs) / 1000, 0, 'f', 2));
    say(QStringLiteral("walk\tconversations %1, pages %2, messages indexed %3")
            .arg(progress.total)
            .arg(pages)
            .arg(messages));
    say(QStringLiteral("stall\twhile walking, longest delivery\t%1 ms\t%2")
            .arg(walking.longestMs, 0, 'f', 1)
            .arg(walking.longestWhat));
    say(QStringLiteral("stall\twhile walking, longest gap of a 1 ms timer\t%1 ms\tGUI CPU in it %2 ms")
            .arg(gap.longestMs, 0, 'f', 1)
            .arg(gap.cpuInLongestMs, 0, 'f', 1));
    say(QStringLiteral("stall\twhile walking, most GUI CPU between two ticks of that timer\t%1 ms")
            .arg(gap.mostCpuMs, 0, 'f', 1));
    say(QStringLiteral("stall\twhile walking, heaviest delivery (GUI CPU)\t%1 ms\t%2")
            .arg(walking.heaviestCpuMs, 0, 'f', 1)
            .arg(walking.heaviestCpuWhat));
    say(QStringLiteral("stall\twhile walking, no stall over %1 ms: %2 (wall); %3 (GUI CPU)")
            .arg(kGoalStallMs, 0, 'f', 0)
            .arg(verdict(std::max(walking.longestMs, gap.longestMs) <= kGoalStallMs))
            .arg(verdict(std::max(walking.heaviestCpuMs, gap.mostCpuMs) <= kGoalStallMs)));
    say(QStringLiteral("cpu\tGUI thread while walking\t%1 ms\t%2 ms per page")
            .arg(walkCpuMs, 0, 'f', 0)
            .arg(walkCpuMs / std::max(1, pages), 0, 'f', 2));
    say(QStringLiteral("stall\tsign-in until the walk's first page, longest delivery\t%1 ms\t%2")
            .arg(sinceClick.longestMs, 0, 'f', 1)
            .arg(sinceClick.longestWhat));
    say(QStringLiteral("stall\tsign-in until the walk's first page, heaviest delivery (GUI CPU)\t%1 ms\t%2")
            .arg(sinceClick.heaviestCpuMs, 0, 'f', 1)
            .arg(sinceClick.heaviestCpuWhat));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useFreshHome(home))
        return 1;
    QuorvelApp::ProcessSetup::beforeApplication();
    bench::MeteredApplication app(argc, argv);
    QuorvelApp::ProcessSetup::afterApplication();
    QApplication::setCursorFlashTime(0);

    QCommandLineParser options;
    options.addOptions({{QStringLiteral("server"), QString(), QStringLiteral("path")},
                        {QStringLiteral("pause"), QString(), QStringLiteral("ms"), QStringLiteral("-1")},
                        {QStringLiteral("trace"), QString()}});
    options.process(app);
    app.setTrace(options.isSet(QStringLiteral("trace")));
    DemoServer server;
    QString error;
    if (!server.start(options.value(QStringLiteral("server")), &error)) {
        say(QStringLiteral("error\t") + error);
        return 1;
    }
    int result = 0;
    {
        Application application;
        server.enterInto(*QuorvelSettings::Settings::getInstance());
        MainWindow *window = application.openMainWindow();
        // The program works beside its executable; the bench's files stay in its HOME.
        QDir::setCurrent(home.path());
        result = walk(app, window, options.value(QStringLiteral("pause")).toInt());
    }
    return result;
}
