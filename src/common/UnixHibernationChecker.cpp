/*
 * Compares the wall clock at consecutive timer ticks and emits a signal when the step between them
 * is too large.
 */
#include "UnixHibernationChecker.h"
#include "InactivityEnvironment.h"
#include "InactivityTimer.h"

UnixHibernationChecker::UnixHibernationChecker(QObject *parent, InactivityEnvironment *environment)
    : QObject(parent)
    , m_environment(environment ? environment : InactivityEnvironment::system())
    , m_timer(m_environment->createTimer(this))
{
    connect(m_timer, &InactivityTimer::timeout, this, &UnixHibernationChecker::checkDifference);
    m_timer->start(kTickInterval);
}

void UnixHibernationChecker::checkDifference()
{
    const qint64 now = m_environment->currentMSecsSinceEpoch();
    // Zero means no tick has come yet, so the first one only sets the base; a step of 60000 ms is
    // no gap, 60001 is.
    const bool gap = m_lastTick != 0 && now - m_lastTick > kMaxGap;
    m_lastTick = now;
    if (gap)
        emit hibernationDetected();
}

#include "moc_UnixHibernationChecker.cpp"
