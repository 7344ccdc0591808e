// The history view offscreen, in a group chat. Fills 50,000 rows by pages at
// the top (alternating senders, with a run of 2,000 messages of one sender in
// the middle), then measures jumps, wheel steps, live appends (also on 1k and
// 10k histories and after a long live run of one sender) and 200 read marks.
// Prints the median and slowest times against the goals, the live widgets
// against the rows in the window, and the resident memory per message.
//
// Each figure is taken twice, in a process of its own: without a screen
// reader, and with one (accessibility on, an update handler reading every
// event's interface as the platform's bridge does, the history's keyboard
// cursor holding the focus, and after every step the list's count, its
// current item and the ten items around it read, so that item interfaces
// exist and follow every change).
//
// With --screen-reader bus the reader is a real one: the platform's bridge on
// the accessibility bus of the session (an X display and the bus's registry
// needed; bench/messages/run-history-atspi.sh starts them with a listener
// that reads every event's source back over the bus), the history cursor
// focused as above, nothing read in this process.
//
// Usage: bench_history [rows] [--screen-reader off|on|both|bus]   (default 50000, both)
//        bench_history --grab DIR   pictures of small histories, no timing

#include "../support/ProgramEnvironment.h"
#include "AtSpiBridgeStart.h"
#include "BaseUserMessage.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "Parameters.h"
#include "SystemCallMessage.h"
#include "SystemGkRequestMessage.h"
#include "UserSimpleMessage.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QScrollBar>
#include <QWheelEvent>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <time.h>
#include <vector>

namespace {

constexpr int kRunLength = 2000;
constexpr int kPage = 10;
const QDateTime kStart(QDate(2026, 12, 1), QTime(12, 0));

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

double processorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// About 40 characters of text, as most chat messages.
QString messageText(int id)
{
    return QStringLiteral("Message number %1 with a little text").arg(id);
}

BaseMessage *message(int id, int sender)
{
    // Older ids are further back in time: a day per 1,500 messages.
    const QDateTime time = kStart.addSecs(qint64(id) * 57);
    return new UserSimpleMessage(id, time, false, BaseUserMessage::Sent, sender,
                                 QStringLiteral("Sender %1").arg(sender), messageText(id), QPixmap());
}

struct Stats
{
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    int slowest() const { return int(std::max_element(ms.begin(), ms.end()) - ms.begin()); }
    double quantile(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(q * sorted.size()))];
    }
    double median() const { return quantile(0.5); }
};

// What one return to the event loop does: posted events, then the widgets
// deleted later (a bare processEvents outside exec() never deletes them).
void finishTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Processor time of this thread: what an operation costs, whatever else the
// machine is running.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Time this thread spent runnable but waiting for a core (the kernel's
// schedstat), in ms; -1 where the kernel does not keep it.
double threadQueuedMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    bool ok = false;
    const double queued = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) / 1e6 : 0;
    return ok ? queued : -1;
}

// Queued calls delivered on this thread: among them the accessibility
// bridge's answers to what a screen reader asks over the bus.
class QueuedCallCount : public QObject
{
public:
    QueuedCallCount() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// Rows touching the window.
int visibleRows(const ContentsWidget &contents)
{
    const SizeHintsController &hints = contents.sizeHints();
    const int first = hints.firstRowEndingAtOrBelow(contents.visibleTop());
    const int last = hints.lastRowStartingAtOrAbove(contents.visibleBottom());
    return std::max(0, last - first + 1);
}

// What a screen reader does to the process, as far as the history sees it.
namespace ScreenReader {

bool g_on = false;
// The platform's bridge on the accessibility bus reads, not this process.
bool g_bus = false;
// Items read so far, and text read (so that nothing is optimised away).
long g_itemsRead = 0;
long g_characters = 0;
int g_reads = 0;
int g_readsWithFocus = 0;

// What the platform's bridge does with an event: it looks at the
// interface's role, name and state.
void hear(QAccessibleEvent *event)
{
    if (QAccessibleInterface *iface = event->accessibleInterface()) {
        g_characters += iface->text(QAccessible::Name).size();
        (void)iface->role();
        (void)iface->state();
    }
}

void attach()
{
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(true);
    QAccessible::installUpdateHandler(hear);
    g_on = QAccessible::isActive();
}

// After a step: the list's size, its current item and the ten around it,
// each item's name, state and place on screen.
void read(ChatView &view)
{
    if (!g_on && !g_bus)
        return;
    HistoryCursor *cursor = view.cursor();
    // The reader's window is the active one, with the keyboard in the history.
    if (QApplication::activeWindow() != view.window())
        QApplication::setActiveWindow(view.window());
    if (!cursor->hasFocus())
        cursor->setFocus(Qt::OtherFocusReason);
    ++g_reads;
    g_readsWithFocus += cursor->hasFocus() ? 1 : 0;
    if (g_bus)
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(cursor);
    const int count = list->childCount();
    QAccessibleInterface *current = list->focusChild();
    const int at = current ? list->indexOfChild(current) : count - 1;
    for (int i = std::max(0, at - 5); i <= std::min(count - 1, at + 5); ++i) {
        QAccessibleInterface *item = list->child(i);
        if (!item)
            continue;
        ++g_itemsRead;
        g_characters += item->text(QAccessible::Name).size();
        (void)item->state();
        (void)item->rect();
    }
}

} // namespace ScreenReader

// A history of one view, filled by pages at the top like a pane does.
class History
{
public:
    explicit History(int liveSender)
        : view(liveSender, ChatView::GroupChat, &model)
    {
        view.resize(1000, 700);
        view.show();
        finishTurn();
        ScreenReader::read(view);
    }

    // One page of ten older messages; `run` gives them all one sender.
    double addPage(bool run)
    {
        QVector<BaseMessage *> page;
        for (int i = 0; i < kPage; ++i) {
            const int id = nextOld--;
            page.prepend(message(id, run ? 9 : 2 + id % 2));
        }
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadMs();
        model.checkAndSetReadyToLoad();
        view.loadMoreMessages(page);
        finishTurn();
        ScreenReader::read(view);
        lastCpuMs = threadMs() - cpu;
        return elapsedMs(timer);
    }

    double addLive(int sender)
    {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadMs();
        view.addMessage(message(nextLive++, sender));
        finishTurn();
        ScreenReader::read(view);
        lastCpuMs = threadMs() - cpu;
        return elapsedMs(timer);
    }

    int records() const { return 10000000 - nextOld + nextLive - 10000001; }

    ChatModel model {ChatView::GroupChat};
    ChatView view;
    double lastCpuMs = 0;
    int nextOld = 10000000;
    int nextLive = 10000001;
};

// A few days of a conversation with short and long texts, a call, a key
// request and runs of one sender, grabbed at two widths and scrolled to the
// bottom: what the bubbles, dividers and blocks look like.
void grabHistories(const QString &folder)
{
    const struct
    {
        ChatView::ChatType type;
        int width;
        const char *name;
    } shots[] = {{ChatView::Dialog, 700, "dialog-narrow"},
                 {ChatView::Dialog, 1000, "dialog-wide"},
                 {ChatView::GroupChat, 700, "group-narrow"},
                 {ChatView::Favorites, 700, "favorites"}};
    for (const auto &shot : shots) {
        ChatModel model(shot.type);
        ChatView view(1, shot.type, &model);
        view.resize(shot.width, 640);
        view.show();
        const int other = shot.type == ChatView::Favorites ? 1 : 2;
        int id = 1;
        const QDateTime day(QDate(2026, 12, 1), QTime(9, 0));
        auto text = [&](int sender, const QString &body, int minutes) {
            view.addMessage(new UserSimpleMessage(
                id++, day.addSecs(minutes * 60), false,
                sender == 1 ? BaseUserMessage::Read : BaseUserMessage::Sent, sender,
                sender == 1 ? QStringLiteral("Anna Maria") : QStringLiteral("Boris Petrov"), body,
                QPixmap()));
        };
        text(other, QStringLiteral("Good morning! Did the build finish?"), 0);
        text(1, QStringLiteral("Yes, all green."), 2);
        text(1, QStringLiteral("The figures are in the table, see https://example.org/report?a=1&b=2"), 3);
        view.addMessage(new SystemCallMessage(SystemCallMessage::Missing, id++, day.addSecs(600), false));
        text(other,
             QStringLiteral("A longer message that wraps over a few lines, so that the bubble shows how "
                            "it grows downwards while keeping its corners and its time at the bottom."),
             60 * 24);
        text(other, QStringLiteral("Line one\nLine two\nLine three"), 60 * 24 + 1);
        view.addMessage(new SystemGkRequestMessage(id++, day.addSecs(60 * 60 * 25), false, true, other,
                                                   QStringLiteral("Boris Petrov")));
        for (int i = 0; i < 4; ++i)
            text(1, QStringLiteral("Own message %1 of a run").arg(i + 1), 60 * 25 + 2 + i);
        finishTurn();
        view.grab().save(folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png"));
    }
}

// One whole run in this process, with or without a screen reader.
int run(int rows, bool screenReader)
{
    if (screenReader && !ScreenReader::g_bus)
        ScreenReader::attach();
    std::printf("--- %s (accessibility %s, history cursor %s) ---\n",
                ScreenReader::g_bus ? "with a screen reader on the accessibility bus"
                    : screenReader  ? "with a screen reader"
                                    : "without a screen reader",
                QAccessible::isActive() ? "on" : "off", screenReader ? "focused" : "as the window leaves it");

    History big(1);
    int excess = 0;
    auto checkLive = [&] {
        const ContentsWidget &contents = *big.view.contents();
        excess = std::max(excess, int(contents.liveWidgets().size()) - visibleRows(contents));
    };

    // Fill by pages; the run of one sender starts half-way.
    const long rssBefore = residentKiB();
    const double cpuBefore = processorSeconds();
    QElapsedTimer fillTimer;
    fillTimer.start();
    Stats pages, pagesAt1k, pagesAt10k, pagesAt50k, pageCpu;
    int runRecords = 0;
    while (big.model.rowCount() < rows) {
        const bool run = big.model.rowCount() > rows / 2 && runRecords < kRunLength;
        if (run)
            runRecords += kPage;
        const double ms = big.addPage(run);
        const int count = big.model.rowCount();
        pages.add(ms);
        pageCpu.add(big.lastCpuMs);
        if (count <= 1000)
            pagesAt1k.add(ms);
        else if (count > 9000 && count <= 11000)
            pagesAt10k.add(ms);
        else if (count > rows - 2000)
            pagesAt50k.add(ms);
        checkLive();
    }
    const double fillSeconds = fillTimer.elapsed() / 1000.0;
    const double fillCpu = processorSeconds() - cpuBefore;
    const long rssAfterFill = residentKiB();
    const int filled = big.records();
    std::printf("filled %d rows (%d messages) by pages in %.1f s (%.1f s of processor time)\n",
                big.model.rowCount(), filled, fillSeconds, fillCpu);
    std::printf("page insert at the top: median %.2f ms, 95%% %.2f ms, slowest %.2f ms; slowest near 1k rows "
                "%.2f, 10k %.2f, %dk %.2f  [goal <= 30 ms: %s]\n",
                pages.median(), pages.quantile(0.95), pages.max(), pagesAt1k.max(), pagesAt10k.max(),
                rows / 1000, pagesAt50k.max(), verdict(pages.max() <= 30));
    // The view's share of a page; the client's whole cost of a page (frame,
    // decryption, records, view) is measured by bench/app/bench_interactions.
    std::printf(
        "page insert, processor time: median %.2f ms, 95%% %.2f ms, slowest %.2f ms  [the view's share "
        "of the goal of <= 15 ms of CPU per page in the client: %s]\n",
        pageCpu.median(), pageCpu.quantile(0.95), pageCpu.max(), verdict(pageCpu.median() <= 15));
    const double perMessage = double(rssAfterFill - rssBefore) / filled;
    const double textKiB = messageText(1234567).size() * 2 / 1024.0;
    std::printf("memory: RSS +%ld MiB, %.2f KiB per message, %.2f KiB beyond its text  [goal <= 2 KiB: %s]\n",
                (rssAfterFill - rssBefore) / 1024, perMessage, perMessage - textKiB,
                verdict(perMessage - textKiB <= 2));

    // Jumps between the two ends and wheel steps in the middle.
    Stats jumps, wheels, jumpCpu, wheelCpu;
    QScrollBar *bar = big.view.scrollBar();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadMs();
        bar->setValue(i % 2 ? bar->maximum() : 0);
        finishTurn();
        ScreenReader::read(big.view);
        jumpCpu.add(threadMs() - cpu);
        jumps.add(elapsedMs(timer));
        checkLive();
    }
    bar->setValue(bar->maximum() / 3);
    finishTurn();
    Stats wheelQueued;
    Stats wheelCalls;
    QueuedCallCount calls;
    for (int i = 0; i < 200; ++i) {
        // Mostly downwards, now and then back up.
        const int delta = i % 4 == 3 ? 120 : -120;
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(0, 0), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const double queued = threadQueuedMs();
        const int callsBefore = calls.count;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadMs();
        QCoreApplication::sendEvent(&big.view, &event);
        finishTurn();
        ScreenReader::read(big.view);
        wheelCpu.add(threadMs() - cpu);
        wheels.add(elapsedMs(timer));
        wheelQueued.add(queued < 0 ? -1 : threadQueuedMs() - queued);
        wheelCalls.add(calls.count - callsBefore);
        checkLive();
    }
    std::printf("jump top<->bottom: median %.2f ms, slowest %.2f ms (processor: median %.2f, slowest %.2f)  "
                "[goal <= 20 ms: %s]\n",
                jumps.median(), jumps.max(), jumpCpu.median(), jumpCpu.max(), verdict(jumps.max() <= 20));
    // Which step was slowest tells whether it is one place in the history
    // (the same step in every run) or the machine (a different one each time).
    std::printf("wheel step: median %.2f ms, slowest %.2f ms at step %d of %d (processor: median %.2f, "
                "slowest %.2f at step %d)  [goal <= 5 ms: %s]\n",
                wheels.median(), wheels.max(), wheels.slowest() + 1, int(wheels.ms.size()), wheelCpu.median(),
                wheelCpu.max(), wheelCpu.slowest() + 1, verdict(wheels.max() <= 5));
    // The slowest step's wall time in parts: working, runnable but waiting
    // for a core (other programs on the same cores), and the rest (asleep:
    // waiting for an answer, a lock, the disk).
    const size_t slowestWheel = size_t(wheels.slowest());
    if (wheelQueued.ms.at(slowestWheel) >= 0)
        std::printf("wheel step's slowest in parts: %.2f ms = processor %.2f + waiting for a core %.2f + "
                    "asleep %.2f; queued calls in it %d (median step %d, most %d at step %d)\n",
                    wheels.ms.at(slowestWheel), wheelCpu.ms.at(slowestWheel), wheelQueued.ms.at(slowestWheel),
                    wheels.ms.at(slowestWheel) - wheelCpu.ms.at(slowestWheel)
                        - wheelQueued.ms.at(slowestWheel),
                    int(wheelCalls.ms.at(slowestWheel)), int(wheelCalls.median()), int(wheelCalls.max()),
                    wheelCalls.slowest() + 1);

    // Live appends at the full history: a new block each time.
    bar->setValue(bar->maximum());
    finishTurn();
    Stats live, liveCpu;
    for (int i = 0; i < 20; ++i) {
        live.add(big.addLive(2 + i % 2));
        liveCpu.add(big.lastCpuMs);
        checkLive();
    }

    // Live appends on smaller histories, for the flat line.
    Stats liveAt[2];
    const int smallSizes[2] = {1000, 10000};
    for (int s = 0; s < 2; ++s) {
        History small(1);
        while (small.model.rowCount() < smallSizes[s])
            small.addPage(false);
        small.view.scrollBar()->setValue(small.view.scrollBar()->maximum());
        finishTurn();
        for (int i = 0; i < 20; ++i)
            liveAt[s].add(small.addLive(2 + i % 2));
    }
    for (int s = 0; s < 2; ++s)
        std::printf("live append at %d rows: median %.2f ms, slowest %.2f ms  [goal <= 10 ms: %s]\n",
                    smallSizes[s], liveAt[s].median(), liveAt[s].max(), verdict(liveAt[s].max() <= 10));
    std::printf(
        "live append at %d rows: median %.2f ms, slowest %.2f ms (processor: median %.2f, slowest %.2f)  "
        "[goal <= 10 ms: %s]\n",
        big.model.rowCount(), live.median(), live.max(), liveCpu.median(), liveCpu.max(),
        verdict(live.max() <= 10));

    // A long live run of the user's own messages, each in its own turn, then
    // appends to that block.
    const long rssBeforeRun = residentKiB();
    Stats runAppends;
    for (int i = 0; i < kRunLength; ++i)
        runAppends.add(big.addLive(1));
    checkLive();
    Stats afterRun;
    for (int i = 0; i < 20; ++i) {
        afterRun.add(big.addLive(1));
        checkLive();
    }
    std::printf("live run of %d own messages: median %.2f ms, slowest %.2f ms; RSS +%ld KiB\n", kRunLength,
                runAppends.median(), runAppends.max(), residentKiB() - rssBeforeRun);
    std::printf("live append to the %d-message block: median %.2f ms, slowest %.2f ms  [goal <= 10 ms: %s]\n",
                kRunLength + 20, afterRun.median(), afterRun.max(), verdict(afterRun.max() <= 10));

    // 200 read marks in that block, as a pane applies them in one turn.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 200; ++i)
        big.model.markMessageAsRead(big.nextLive - 1 - i);
    finishTurn();
    ScreenReader::read(big.view);
    const double marks = elapsedMs(timer);
    checkLive();
    std::printf("200 read marks in one block: %.2f ms  [goal <= 100 ms: %s]\n", marks, verdict(marks <= 100));
    std::printf("live widgets beyond the rows touching the window: at most %d  [goal <= 2: %s]\n", excess,
                verdict(excess <= 2));
    if (ScreenReader::g_bus)
        std::printf("screen reader on the bus: the history cursor had the focus in %d of %d steps\n",
                    ScreenReader::g_readsWithFocus, ScreenReader::g_reads);
    else if (screenReader)
        std::printf(
            "screen reader: %ld items read, %ld characters; the history cursor had the focus in %d of "
            "%d reads\n",
            ScreenReader::g_itemsRead, ScreenReader::g_characters, ScreenReader::g_readsWithFocus,
            ScreenReader::g_reads);
    else
        std::printf("history cursor %s the focus at the end\n",
                    big.view.cursor()->hasFocus() ? "had" : "did not have");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::setTimeZoneLikeTheProgram();
    // The bus's reader needs the platform's bridge, which the X platform has.
    bool bus = false;
    for (int i = 1; i + 1 < argc; ++i)
        bus |= QByteArray(argv[i]) == "--screen-reader" && QByteArray(argv[i + 1]) == "bus";
    if (!bus)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--grab") {
        QuorvelSettings::Parameters::getInstance()->setId(1);
        grabHistories(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    int rows = 50000;
    QByteArray screenReader = "both";
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--screen-reader" && i + 1 < argc)
            screenReader = argv[++i];
        else
            rows = std::max(100, std::atoi(argv[i]));
    }
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    QuorvelSettings::Parameters::getInstance()->setId(1);
    if (screenReader == "bus") {
        ScreenReader::g_bus = true;
        // As the program starts its bridge: before any event is processed,
        // so that it shows on the accessibility bus; it turns accessibility
        // on when the bus says a screen reader is on.
        QuorvelApp::AtSpiBridgeStart::settle();
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return run(rows, true);
    }
    if (screenReader == "off" || screenReader == "on")
        return run(rows, screenReader == "on");
    // Each in a process of its own, so that memory and caches start alike.
    int failed = 0;
    for (const char *mode : {"off", "on"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::number(rows), QStringLiteral("--screen-reader"), QString::fromLatin1(mode)});
        child.waitForFinished(-1);
        failed |= child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
    }
    return failed;
}
