/*
 * Turns input events into a delayed job on the global thread pool. Each poke restarts the quiet
 * timer, whose timeout calls handBack; a poke during a running job is remembered and starts the
 * timer when the job finishes.
 */
#include "HeapHandBack.h"

#include "AllocatorTuning.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtConcurrent>

namespace QuorvelCommon {

HeapHandBack::HeapHandBack(QObject *parent, Work handBack, int quietMs, int leastGapMs)
    : QObject(parent)
    , m_work(handBack ? std::move(handBack) : Work(&giveFreeHeapBack))
    , m_quietMs(quietMs)
    , m_leastGapMs(leastGapMs)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &HeapHandBack::handBack);
    connect(&m_running, &QFutureWatcher<void>::finished, this, [this] {
        Q_EMIT handedBack();
        if (m_pokedWhileRunning) {
            m_pokedWhileRunning = false;
            m_quiet.start(m_quietMs);
        }
    });
}

HeapHandBack::~HeapHandBack()
{
    m_running.waitForFinished();
}

void HeapHandBack::install()
{
    static HeapHandBack *watcher = nullptr;
    if (watcher || !qApp)
        return;
    // The application object is the parent and so owns the watcher.
    watcher = new HeapHandBack(qApp);
    qApp->installEventFilter(watcher);
}

void HeapHandBack::poke()
{
    if (m_running.isRunning())
        m_pokedWhileRunning = true;
    else
        m_quiet.start(m_quietMs);
}

bool HeapHandBack::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchEnd:
        poke();
        break;
    default:
        break;
    }
    // Events are only observed, so they go on to their receivers.
    return QObject::eventFilter(watched, event);
}

void HeapHandBack::handBack()
{
    if (m_sinceLast.isValid() && !m_sinceLast.hasExpired(m_leastGapMs)) {
        // With a gap of 300000 ms and a start 120000 ms ago, the timer waits another 180000 ms.
        // Input in that time shortens the wait to m_quietMs, and this check then runs again.
        m_quiet.start(int(m_leastGapMs - m_sinceLast.elapsed()));
        return;
    }
    m_sinceLast.start();
    m_running.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), m_work));
}

} // namespace QuorvelCommon

#include "moc_HeapHandBack.cpp"
