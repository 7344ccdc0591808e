/*
 * Measures what an interaction costs the GUI thread by timing each outermost event delivery in
 * notify(). notePaint() marks what a delivery painted, and finishDelivery() decides from that and
 * from the processor time whether it belongs to the interaction. begin() resets the figures, the
 * caller sends its input, and waitSettled() runs the loop until deliveries go quiet and no server
 * answer is awaited. Times are nanoseconds of one clock, turned into milliseconds after begin() in
 * current(). countWakeups() uses the same path to tally an idle window.
 */
#include "InteractionMeter.h"

#include <QAbstractAnimation>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QPaintEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

// Counts only the calling thread, so it has to be called on the GUI thread to give that thread's
// time. Only the difference of two readings means anything.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

namespace {

QString eventName(QEvent::Type type)
{
    // valueToKey() gives null for types the enum does not name, such as registered user events;
    // these show as their number.
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const char *name = types.valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(int(type));
}

} // namespace

MeteredApplication::MeteredApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    m_clock.start();
    m_checker = new QTimer(this);
    m_checker->setInterval(5);
    // The checker ticks every 5 ms while a wait runs. Unless it is ignored, its own ticks and the
    // conditions run in them would enter the figures.
    ignoreObject(m_checker);
}

MeteredApplication::~MeteredApplication() = default;

void MeteredApplication::ignoreWidget(QWidget *widget)
{
    if (!widget || m_ignoredWidgets.contains(widget))
        return;
    m_ignoredWidgets.append(widget);
    // QML items belong to the view's separate QQuickWindow and not to the widget tree, so that
    // window has to be remembered too.
    if (auto *quick = qobject_cast<QQuickWidget *>(widget))
        m_ignoredWindows.append(quick->quickWindow());
}

void MeteredApplication::ignoreObject(QObject *object)
{
    m_ignoredObjects.append(object);
}

void MeteredApplication::watchSocket(QWebSocket *socket)
{
    if (socket == m_socket)
        return;
    // Drops the connections to the former socket, so that only one link's frames move the read and
    // write times. Passing null ends the watching.
    if (m_socket)
        m_socket->disconnect(this);
    m_socket = socket;
    if (!socket)
        return;
    connect(socket, &QWebSocket::bytesWritten, this, [this] { m_lastWrittenNs = m_clock.nsecsElapsed(); });
    // The comparison has to come before the read time moves. After a write at 10 ms, a frame at 30
    // ms is an answer; another at 40 ms is not, since the last read is now later than the write.
    connect(socket, &QWebSocket::textMessageReceived, this, [this] {
        if (m_lastWrittenNs > m_lastReadNs)
            m_answerRead = true;
        m_lastReadNs = m_clock.nsecsElapsed();
        ++m_framesRead;
    });
    // The link's pings are written too; their pongs answer them.
    connect(socket, &QWebSocket::pong, this, [this] { m_lastReadNs = m_clock.nsecsElapsed(); });
}

// Tries the listed objects, then the widget tree, then the QML window. The lists hold QPointers,
// so an entry whose object was deleted turns null and matches no receiver.
bool MeteredApplication::isIgnored(QObject *receiver) const
{
    for (const QPointer<QObject> &object : m_ignoredObjects) {
        if (object == receiver)
            return true;
    }
    if (receiver->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(receiver);
        for (const QPointer<QWidget> &ignored : m_ignoredWidgets) {
            if (ignored && (ignored == widget || ignored->isAncestorOf(widget)))
                return true;
        }
        return false;
    }
    if (m_ignoredWindows.isEmpty())
        return false;
    // A QML item is judged by the window it is in; other objects that are neither item nor window
    // are never ignored here.
    QQuickWindow *window = nullptr;
    if (auto *item = qobject_cast<QQuickItem *>(receiver))
        window = item->window();
    else
        window = qobject_cast<QQuickWindow *>(receiver);
    if (!window)
        return false;
    for (const QPointer<QQuickWindow> &ignored : m_ignoredWindows) {
        if (ignored == window)
            return true;
    }
    return false;
}

bool MeteredApplication::onlyUnderIgnored(QWidget *widget, const QRegion &region) const
{
    QWidget *window = widget->window();
    // The painted region and the ignored widgets are compared in the coordinates of their common
    // window.
    const QRegion inWindow = region.translated(widget->mapTo(window, QPoint()));
    QList<QPointer<QWidget>> candidates = m_ignoredWidgets;
    if (!m_ignoredName.isEmpty()) {
        // Looked up at each paint, so widgets of that name made later are found as well.
        for (QWidget *named : window->findChildren<QWidget *>(m_ignoredName, Qt::FindDirectChildrenOnly))
            candidates.append(named);
    }
    QRegion left = inWindow;
    for (const QPointer<QWidget> &ignored : candidates) {
        if (!ignored || !ignored->isVisible() || ignored->window() != window)
            continue;
        // Several ignored widgets may cover the region together. A 100 by 40 paint under one of
        // 100 by 30 leaves a strip 10 high, and counts as a paint of the window unless another
        // covers that strip.
        left -= QRect(ignored->mapTo(window, QPoint()), ignored->size());
        if (left.isEmpty())
            return true;
    }
    return false;
}

void MeteredApplication::notePaint(QObject *receiver, QEvent *event)
{
    // A widget's Paint, or a QML view rendering its scene before it paints.
    const QEvent::Type type = event->type();
    // An UpdateRequest counts only for a QML view, which renders its scene on it; for other
    // widgets the Paint events that follow tell what was drawn.
    const bool paint = type == QEvent::Paint
        || (type == QEvent::UpdateRequest && qobject_cast<QQuickWidget *>(receiver) != nullptr);
    if (!paint)
        return;
    if (isIgnored(receiver)
        || (type == QEvent::Paint && receiver->isWidgetType()
            && onlyUnderIgnored(static_cast<QWidget *>(receiver),
                                static_cast<QPaintEvent *>(event)->region()))) {
        // Remembered so that finishDelivery() does not count the processor time of drawing an
        // ignored widget as busy work. A paint of the window in the same delivery still counts.
        m_paintedIgnored = true;
        return;
    }
    m_paintedWindow = true;
    // Each receiver is added behind a space, so counting spaces limits the list to about four
    // names.
    if (m_trace && m_paintedWhat.count(QLatin1Char(' ')) < 4) {
        m_paintedWhat += QLatin1Char(' ') + QLatin1String(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            m_paintedWhat += QLatin1Char('#') + receiver->objectName();
        if (receiver->isWidgetType() && receiver->parent())
            m_paintedWhat
                += QLatin1String("<") + QLatin1String(receiver->parent()->metaObject()->className());
    }
}

// Who received a delivery, kept as class data that outlives the receiver.
struct DeliveryReceiver
{
    const QMetaObject *meta = nullptr;
    const QMetaObject *parentMeta = nullptr;
    int interval = -1; // a timer's
    bool background = false; // the tick of a repeating timer or of the animation clock

    DeliveryReceiver(QObject *object, QEvent::Type type)
        : meta(object->metaObject())
    {
        // A timer, or an object without a class of its own, is told by its parent.
        if ((meta == &QTimer::staticMetaObject || meta == &QObject::staticMetaObject) && object->parent())
            parentMeta = object->parent()->metaObject();
        // Compares the exact class, so a subclass of QTimer is not treated as a timer and keeps an
        // interval of -1, which text() leaves out.
        if (meta == &QTimer::staticMetaObject) {
            interval = static_cast<QTimer *>(object)->interval();
            background = type == QEvent::Timer && !static_cast<QTimer *>(object)->isSingleShot();
        } else if (type == QEvent::Timer) {
            // The clock of Qt's animations: what it moves shows in the paints that follow.
            background = meta->inherits(&QAnimationDriver::staticMetaObject)
                || qstrcmp(meta->className(), "QUnifiedTimer") == 0;
        }
    }
    QString text() const
    {
        // A 500 ms QTimer owned by a QLabel reads "QTimer (500 ms) of QLabel".
        QString text = QLatin1String(meta->className());
        if (interval >= 0)
            text += QStringLiteral(" (%1 ms)").arg(interval);
        if (parentMeta)
            text += QStringLiteral(" of ") + QLatin1String(parentMeta->className());
        return text;
    }
};

bool MeteredApplication::notify(QObject *receiver, QEvent *event)
{
    // The fields have no lock, so deliveries on other threads go straight through and only the GUI
    // thread touches them.
    if (!receiver || QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    const QEvent::Type type = event->type();
    // An event sent while another is handled only adds its paints; its time is already part of the
    // outermost delivery. The same holds for a nested event loop, whose whole run counts as one
    // delivery.
    if (m_depth > 0) {
        notePaint(receiver, event);
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        return result;
    }

    // One top-level delivery: the receiver may be gone when it returns.
    const DeliveryReceiver what(receiver, type);
    m_topIgnored = isIgnored(receiver);
    m_paintedWindow = false;
    m_paintedIgnored = false;
    m_paintedWhat.clear();
    // Done before the delivery, while receiver and event surely exist, and before the clocks are
    // read, so its own cost stays out of the figures.
    notePaint(receiver, event);
    const qint64 start = m_clock.nsecsElapsed();
    const double startCpu = threadCpuMs();
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    const double cpuMs = threadCpuMs() - startCpu;
    finishDelivery(start, m_clock.nsecsElapsed(), cpuMs, what, type);
    // Ignored receivers are tallied as well, since a wake-up is one whoever caused it.
    if (m_tallying) {
        auto &entry = m_tally[eventName(type) + QStringLiteral(" to ") + what.text()];
        ++entry.first;
        entry.second += cpuMs;
    }
    return result;
}

void MeteredApplication::finishDelivery(qint64 start, qint64 end, double cpuMs,
                                        const DeliveryReceiver &receiver, QEvent::Type type)
{
    const qint64 duration = end - start;
    // Leaves before the longest and heaviest figures are touched, so ignored receivers do not show
    // there either.
    if (m_topIgnored)
        return;
    if (duration > m_longestNs) {
        m_longestNs = duration;
        m_longestWhat = eventName(type) + QStringLiteral(" to ") + receiver.text();
    }
    if (cpuMs > m_heaviestCpuMs) {
        m_heaviestCpuMs = cpuMs;
        m_heaviestCpuWhat = eventName(type) + QStringLiteral(" to ") + receiver.text();
    }
    // Work that paints nothing counts when it takes processor time, unless
    // it is the tick of a repeating timer (a blink, a ping, a poll): that
    // runs whatever the person does.
    const bool significant
        = m_paintedWindow || (cpuMs >= m_busyCpuMs && !m_paintedIgnored && !receiver.background);
    // After a quiet period only the answer to a request of the interaction
    // (and what follows it) still belongs to it.
    if (significant && start - m_lastSignificantNs >= qint64(m_quietMs) * 1000000 && !m_answerRead) {
        // With 300 ms of quiet and the last significant delivery ending at 1000 ms, one starting
        // at 1250 ms counts and moves that end on, while one starting at 1300 ms is dropped here.
        // Returning early keeps the settled time where it was.
        if (m_trace)
            std::fprintf(
                stderr, "bench trace: at %.1f ms, %.2f ms (CPU %.2f ms): %s to %s (after the quiet period)\n",
                (start - m_beginNs) / 1e6, duration / 1e6, cpuMs, eventName(type).toUtf8().constData(),
                receiver.text().toUtf8().constData());
        return;
    }
    // The first significant delivery uses up the answer; those after it must again follow within
    // the quiet time.
    if (significant)
        m_answerRead = false;
    if (m_trace && !significant && (cpuMs >= 0.2 || type == QEvent::Timer))
        std::fprintf(stderr, "bench trace: at %.1f ms, %.2f ms (CPU %.2f ms): %s to %s (not counted)\n",
                     (start - m_beginNs) / 1e6, duration / 1e6, cpuMs, eventName(type).toUtf8().constData(),
                     receiver.text().toUtf8().constData());
    if (!significant)
        return;
    if (m_trace)
        std::fprintf(stderr, "bench trace: at %.1f ms, %.2f ms (CPU %.2f ms): %s to %s%s%s\n",
                     (start - m_beginNs) / 1e6, duration / 1e6, cpuMs, eventName(type).toUtf8().constData(),
                     receiver.text().toUtf8().constData(), m_paintedWindow ? ", painted:" : "",
                     m_paintedWhat.toUtf8().constData());
    m_lastSignificantNs = end;
    m_cpuAtLastSignificantMs = threadCpuMs();
    if (!m_paintedWindow)
        return;
    if (m_firstPaintNs < 0)
        m_firstPaintNs = end;
    // Asked only after deliveries that painted the window, and no more once it has held. The
    // longest delivery was updated above, so the copy includes the one that made the probe hold.
    if (m_probe && m_probeNs < 0 && m_probe()) {
        m_probeNs = end;
        m_longestUntilProbeNs = m_longestNs;
        m_longestUntilProbeWhat = m_longestWhat;
    }
}

// Clears the figures first and reads the clocks last, so the reset is not charged to the
// interaction. The socket's times stay; waitSettled() compares the last write with the new start,
// so an older request is not waited for.
void MeteredApplication::begin(std::function<bool()> probe)
{
    m_probe = std::move(probe);
    m_firstPaintNs = -1;
    m_probeNs = -1;
    m_longestNs = 0;
    m_longestUntilProbeNs = -1;
    m_longestWhat.clear();
    m_heaviestCpuMs = 0;
    m_heaviestCpuWhat.clear();
    m_framesRead = 0;
    m_answerRead = false;
    m_beginCpuMs = threadCpuMs();
    m_cpuAtLastSignificantMs = m_beginCpuMs;
    m_beginNs = m_clock.nsecsElapsed();
    m_lastSignificantNs = m_beginNs;
}

double MeteredApplication::sinceBeginMs() const
{
    return (m_clock.nsecsElapsed() - m_beginNs) / 1e6;
}

Interaction MeteredApplication::current() const
{
    Interaction figures;
    figures.settledMs = (m_lastSignificantNs - m_beginNs) / 1e6;
    // -1 means it has not happened, as distinct from 0, which would be at the very start.
    figures.firstPaintMs = m_firstPaintNs < 0 ? -1 : (m_firstPaintNs - m_beginNs) / 1e6;
    figures.probeMs = m_probeNs < 0 ? -1 : (m_probeNs - m_beginNs) / 1e6;
    figures.longestMs = m_longestNs / 1e6;
    figures.longestWhat = m_longestWhat;
    figures.heaviestCpuMs = m_heaviestCpuMs;
    figures.heaviestCpuWhat = m_heaviestCpuWhat;
    figures.longestUntilProbeMs = m_longestUntilProbeNs < 0 ? -1 : m_longestUntilProbeNs / 1e6;
    figures.longestUntilProbeWhat = m_longestUntilProbeWhat;
    figures.cpuMs = m_cpuAtLastSignificantMs - m_beginCpuMs;
    figures.framesReceived = m_framesRead;
    return figures;
}

// Call it from outside any event delivery: inside one, the loop's deliveries would be nested ones,
// which are never finished as significant, and the wait would not see them.
Interaction MeteredApplication::waitSettled(int timeoutMs)
{
    const qint64 quietNs = qint64(m_quietMs) * 1000000;
    const qint64 replyWaitNs = qint64(kReplyWaitMs) * 1000000;
    // Counted from begin(), not from this call: with 5000 ms allowed and 1000 ms already gone,
    // 4000 ms are left.
    const qint64 deadline = m_beginNs + qint64(timeoutMs) * 1000000;
    bool timedOut = false;
    QEventLoop loop;
    const QMetaObject::Connection check = connect(m_checker, &QTimer::timeout, &loop, [&] {
        const qint64 now = m_clock.nsecsElapsed();
        if (now >= deadline) {
            timedOut = true;
            loop.quit();
            return;
        }
        // Only a frame written after begin() and not yet followed by a read holds the wait, and
        // for no more than kReplyWaitMs, so a request without a reply cannot hold it until the
        // deadline.
        const bool awaitingAnswer = m_lastWrittenNs > m_beginNs && m_lastWrittenNs > m_lastReadNs
            && now - m_lastWrittenNs < replyWaitNs;
        if (now - m_lastSignificantNs >= quietNs && !awaitingAnswer)
            loop.quit();
    });
    m_checker->start();
    loop.exec();
    m_checker->stop();
    disconnect(check);
    // The probe may refer to the caller's local variables, so it must not be asked by paints after
    // this returns.
    m_probe = {};
    Interaction figures = current();
    figures.timedOut = timedOut;
    return figures;
}

bool MeteredApplication::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QElapsedTimer waited;
    waited.start();
    bool met = false;
    QEventLoop loop;
    const QMetaObject::Connection check = connect(m_checker, &QTimer::timeout, &loop, [&] {
        // The condition is asked before the time is looked at, so one that comes true on the last
        // check still gives true.
        met = condition();
        if (met || waited.elapsed() >= timeoutMs)
            loop.quit();
    });
    m_checker->start();
    loop.exec();
    m_checker->stop();
    disconnect(check);
    return met;
}

void MeteredApplication::idle(int ms)
{
    QElapsedTimer waited;
    waited.start();
    // The condition itself ends the wait; the extra second is only an upper bound that should not
    // be reached first.
    waitFor([&] { return waited.elapsed() >= ms; }, ms + 1000);
}

namespace {

// The voluntary context switches of the GUI thread (the process's first).
qint64 guiThreadContextSwitches()
{
    // On Linux the first thread's id equals the process id, which gives the path without asking
    // the GUI thread.
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(QCoreApplication::applicationPid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Matching from the start of the line keeps out the "nonvoluntary" count; 24 is the length
        // of the label with its colon.
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

// Covers all threads of the process, so set against the GUI thread's time it shows what the others
// used.
double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace

MeteredApplication::Wakeups MeteredApplication::countWakeups(int ms)
{
    // The 5 ms checker would itself wake the thread, so this runs a loop of its own with a single
    // timer to end it.
    m_tally.clear();
    m_tallying = true;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    const qint64 switches = guiThreadContextSwitches();
    const double guiCpu = threadCpuMs();
    const double processCpu = processCpuMs();
    clock.start();
    end.start(ms);
    loop.exec();
    Wakeups figures;
    figures.seconds = clock.nsecsElapsed() / 1e9;
    // Where the status file cannot be read, both readings are -1 and the difference is 0.
    figures.contextSwitches = guiThreadContextSwitches() - switches;
    figures.guiCpuMs = threadCpuMs() - guiCpu;
    figures.processCpuMs = processCpuMs() - processCpu;
    m_tallying = false;
    for (const auto &entry : m_tally)
        figures.deliveries.push_back({entry.first, entry.second.first, entry.second.second});
    // The tally is ordered by text; after sorting by count, entries with equal counts may come in
    // any order.
    std::sort(figures.deliveries.begin(), figures.deliveries.end(),
              [](const auto &a, const auto &b) { return a.count > b.count; });
    return figures;
}

} // namespace bench
