#pragma once

// The event loop of the GUI thread as a person would feel it. The program's
// QApplication is this subclass: every event the GUI thread delivers passes
// its notify(), which times each top-level delivery (one turn of work the
// loop cannot interrupt) and notes whether it painted part of the window.
//
// An interaction starts with begin(), right before its input event is sent,
// and has settled at the end of its last significant delivery (one that
// began less than quietMs after the one before, or came with the answer to a
// request of the interaction):
//   - a delivery that painted any widget of the window (a Paint event, or
//     the rendering of a QML view), or
//   - a delivery that painted nothing but took at least busyCpuMs (default
//     2 ms) of the GUI thread's processor time (not wall time: on a busy
//     machine a short timer, such as the link's ping, can take longer) and
//     was no tick of a repeating QTimer (blinks, pings, polls run whatever
//     the person does; they still count in the longest delivery) nor of the
//     animation clock (what an animation moves shows in the paints),
// once the loop has seen no significant delivery for quietMs (default
// 300 ms) and no request of the server link awaits its answer (a frame was
// written after the last one read; at most kReplyWaitMs is waited for it,
// since some requests have none).
// Deliveries of ignored objects (the navigation bar's icon animation and
// tool tip, the bench's own timers) are never significant. The caret does
// not blink during the bench (QApplication::cursorFlashTime 0).

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QQuickWindow;
class QTimer;
class QWebSocket;

namespace bench {

struct DeliveryReceiver;

// What one interaction cost, counted from its input event.
struct Interaction
{
    double settledMs = -1; // end of the last significant delivery
    double firstPaintMs = -1; // end of the first delivery that painted the window
    double probeMs = -1; // end of the first painting delivery after which the probe held
    double longestMs = 0; // the longest single delivery: how long the window could not react
    QString longestWhat; // that delivery's event and receiver
    double longestUntilProbeMs = -1; // the longest delivery until the probe held
    QString longestUntilProbeWhat;
    double cpuMs = 0; // processor time of the GUI thread until settledMs
    // The single delivery that took the most processor time of the GUI
    // thread: the longest the window cannot react on an idle machine.
    double heaviestCpuMs = 0;
    QString heaviestCpuWhat;
    int framesReceived = 0; // server frames read until the wait ended
    bool timedOut = false;
};

class MeteredApplication : public QApplication
{
public:
    static constexpr int kReplyWaitMs = 2000;

    MeteredApplication(int &argc, char **argv);
    ~MeteredApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Deliveries to this widget and its children, and its paints, do not count
    // (for a QQuickWidget: its QML window and items too).
    void ignoreWidget(QWidget *widget);
    void ignoreObject(QObject *object);
    // Paints only under visible widgets of this name (direct children of a window) do not count.
    void ignoreWidgetsNamed(const QString &name) { m_ignoredName = name; }
    void setQuietMs(int ms) { m_quietMs = ms; }
    void setBusyCpuMs(double ms) { m_busyCpuMs = ms; }
    // Writes every significant delivery (start, duration, event, receiver,
    // whether it painted) to standard error.
    void setTrace(bool trace) { m_trace = trace; }
    // The server link's socket: its frames tell when an answer is awaited.
    void watchSocket(QWebSocket *socket);

    // Starts an interaction: call right before its input event. The probe,
    // when set, is asked after every painting delivery until it holds.
    void begin(std::function<bool()> probe = {});
    // Runs the event loop until the interaction settled, at most timeoutMs.
    Interaction waitSettled(int timeoutMs);
    // Runs the event loop until condition holds; false after timeoutMs.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    // Runs the event loop for ms.
    void idle(int ms);

    // What wakes the GUI thread when nobody does anything: runs the event
    // loop for ms with no timer of the bench's own, and counts the top-level
    // deliveries by event and receiver, most frequent first.
    struct Wakeups
    {
        double seconds = 0;
        qint64 contextSwitches = 0; // the GUI thread's voluntary ones: each a sleep ended
        double guiCpuMs = 0;
        double processCpuMs = 0;
        struct Deliveries
        {
            QString what;
            int count = 0;
            double cpuMs = 0; // of the GUI thread
        };
        std::vector<Deliveries> deliveries;
    };
    Wakeups countWakeups(int ms);

    // The figures so far (the longest delivery since begin(), and so on).
    Interaction current() const;
    double sinceBeginMs() const;

private:
    bool isIgnored(QObject *receiver) const;
    void notePaint(QObject *receiver, QEvent *event);
    // A paint of a widget that only draws beneath or over an ignored widget
    // (the backing store repaints what a translucent view covers).
    bool onlyUnderIgnored(QWidget *widget, const QRegion &region) const;
    void finishDelivery(qint64 start, qint64 end, double cpuMs, const DeliveryReceiver &receiver,
                        QEvent::Type type);

    QElapsedTimer m_clock;
    QTimer *m_checker = nullptr;
    QList<QPointer<QWidget>> m_ignoredWidgets;
    QString m_ignoredName;
    QList<QPointer<QQuickWindow>> m_ignoredWindows;
    QList<QPointer<QObject>> m_ignoredObjects;
    QPointer<QWebSocket> m_socket;
    int m_quietMs = 300;
    double m_busyCpuMs = 2;
    bool m_trace = false;

    // The delivery in progress.
    int m_depth = 0;
    bool m_topIgnored = false;
    bool m_paintedWindow = false;
    bool m_paintedIgnored = false;
    QString m_paintedWhat; // the widgets painted, for the trace

    // The interaction in progress.
    qint64 m_beginNs = 0;
    double m_beginCpuMs = 0;
    qint64 m_lastSignificantNs = 0;
    double m_cpuAtLastSignificantMs = 0;
    qint64 m_firstPaintNs = -1;
    qint64 m_probeNs = -1;
    qint64 m_longestNs = 0;
    qint64 m_longestUntilProbeNs = -1;
    QString m_longestUntilProbeWhat;
    QString m_longestWhat;
    double m_heaviestCpuMs = 0;
    QString m_heaviestCpuWhat;
    std::function<bool()> m_probe;
    qint64 m_lastWrittenNs = -1;
    qint64 m_lastReadNs = -1;
    int m_framesRead = 0;
    bool m_answerRead = false; // a frame came while a request awaited its answer

    bool m_tallying = false;
    std::map<QString, std::pair<int, double>> m_tally; // count and GUI CPU ms
};

double threadCpuMs();

} // namespace bench
