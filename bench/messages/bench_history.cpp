// The history view with 50,000 rows, offscreen. Fills the history by pages at
// the top (alternating senders, with a run of 2,000 messages of one sender in
// the middle), then measures live appends, jumps, wheel steps and read marks.
// Prints the slowest and the median times, the live widget count against what
// the window holds, and the resident memory per row.

#include "BaseUserMessage.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "Parameters.h"
#include "UserSimpleMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 50000;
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

BaseMessage *message(int id, int sender)
{
    // Older ids are further back in time: a day per 1,500 messages.
    const QDateTime time = kStart.addSecs(qint64(id) * 57);
    return new UserSimpleMessage(id, time, false, BaseUserMessage::Sent, sender,
                                 QStringLiteral("Sender %1").arg(sender),
                                 QStringLiteral("Message number %1 with a little text").arg(id), QPixmap());
}

struct Stats
{
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double median() const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Rows touching the window, counted the slow way.
int visibleRows(const ContentsWidget &contents)
{
    const SizeHintsController &hints = contents.sizeHints();
    const int first = hints.firstRowEndingAtOrBelow(contents.visibleTop());
    const int last = hints.lastRowStartingAtOrAbove(contents.visibleBottom());
    return std::max(0, last - first + 1);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    QuorvelSettings::Parameters::getInstance()->setId(1);

    ChatModel model(ChatView::GroupChat);
    ChatView view(1, ChatView::GroupChat, &model);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();

    int excess = 0;
    auto checkLive = [&] {
        excess = std::max(excess, int(view.contents()->liveWidgets().size()) - visibleRows(*view.contents()));
    };

    const long rssBefore = residentKiB();
    Stats pages;
    Stats pagesAt1k, pagesAt10k, pagesAt50k;
    int nextOld = 10 * kRows;
    int rows = 0;
    bool runDone = false;
    while (model.rowCount() < kRows) {
        QVector<BaseMessage *> page;
        const bool inRun = !runDone && model.rowCount() > kRows / 2;
        for (int i = 0; i < kPage; ++i) {
            const int id = nextOld--;
            page.prepend(message(id, inRun ? 9 : 2 + id % 2));
        }
        if (inRun && 10 * kRows - nextOld > kRunLength + kRows / 2 + 20)
            runDone = true;
        QElapsedTimer timer;
        timer.start();
        model.checkAndSetReadyToLoad();
        view.loadMoreMessages(page);
        QCoreApplication::processEvents();
        const double ms = elapsedMs(timer);
        pages.add(ms);
        rows = model.rowCount();
        if (rows <= 1000)
            pagesAt1k.add(ms);
        else if (rows > 9000 && rows <= 11000)
            pagesAt10k.add(ms);
        else if (rows > 48000)
            pagesAt50k.add(ms);
        checkLive();
    }
    const long rssAfter = residentKiB();
    std::printf("rows %d (records %d)\n", model.rowCount(), 10 * kRows - nextOld);
    std::printf(
        "page insert at the top: median %.2f ms, slowest %.2f ms (near 1k: %.2f, 10k: %.2f, 50k: %.2f)\n",
        pages.median(), pages.max(), pagesAt1k.max(), pagesAt10k.max(), pagesAt50k.max());
    std::printf("memory: %.2f KiB per message (text ~40 characters)\n",
                double(rssAfter - rssBefore) / double(10 * kRows - nextOld));

    // Jumps and wheel steps.
    Stats jumps, wheels;
    QScrollBar *bar = view.scrollBar();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(i % 2 ? 0 : bar->maximum());
        QCoreApplication::processEvents();
        jumps.add(elapsedMs(timer));
        checkLive();
    }
    bar->setValue(bar->maximum() / 3);
    for (int i = 0; i < 50; ++i) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(0, 0), QPoint(0, i % 2 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(&view, &event);
        QCoreApplication::processEvents();
        wheels.add(elapsedMs(timer));
        checkLive();
    }
    std::printf("jump top<->bottom: median %.2f ms, slowest %.2f ms\n", jumps.median(), jumps.max());
    std::printf("wheel step: median %.2f ms, slowest %.2f ms\n", wheels.median(), wheels.max());

    // Live appends at 50k rows: a new block each time, then joining it.
    Stats live;
    int nextLive = 10 * kRows + 1;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.addMessage(message(nextLive++, 2 + i % 2));
        QCoreApplication::processEvents();
        live.add(elapsedMs(timer));
        checkLive();
    }
    std::printf("live append at %d rows: median %.2f ms, slowest %.2f ms\n", model.rowCount(), live.median(),
                live.max());

    // A long live run of one sender, then appends to that 2,000-message block.
    for (int i = 0; i < kRunLength; ++i)
        view.addMessage(message(nextLive++, 1));
    QCoreApplication::processEvents();
    Stats runLive;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.addMessage(message(nextLive++, 1));
        QCoreApplication::processEvents();
        runLive.add(elapsedMs(timer));
        checkLive();
    }
    std::printf("live append to a %d-message block: median %.2f ms, slowest %.2f ms\n", kRunLength,
                runLive.median(), runLive.max());

    // 200 read marks in that block, as a pane sends them in one turn.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 200; ++i)
        model.markMessageAsRead(nextLive - 1 - i);
    QCoreApplication::processEvents();
    std::printf("200 read marks in one block: %.2f ms\n", elapsedMs(timer));
    checkLive();

    // Live appends on smaller histories, for the flat line.
    for (int size : {1000, 10000}) {
        ChatModel small(ChatView::GroupChat);
        ChatView smallView(1, ChatView::GroupChat, &small);
        smallView.resize(1000, 700);
        smallView.show();
        int id = 1;
        while (small.rowCount() < size) {
            smallView.addMessage(message(id, 2 + id % 2));
            ++id;
        }
        QCoreApplication::processEvents();
        Stats appends;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            smallView.addMessage(message(id, 2 + id % 2));
            ++id;
            QCoreApplication::processEvents();
            appends.add(elapsedMs(t));
        }
        std::printf("live append at %d rows: median %.2f ms, slowest %.2f ms\n", small.rowCount(),
                    appends.median(), appends.max());
    }
    std::printf("live widgets beyond the rows in the window: at most %d\n", excess);
    return 0;
}
