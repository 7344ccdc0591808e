/*
 * Compares the cursor's position with the last one reported each time a single-shot timer runs
 * out, and starts that timer again at the end of every check. The constructor makes the first
 * check itself, which sets the cycle going.
 */
#include "CursorChecker.h"
#include "InactivityEnvironment.h"
#include "InactivityTimer.h"
#include "inactivity_logging.h"

// The timer, position and area are fetched through m_environment, so it must stay declared before
// them.
CursorChecker::CursorChecker(int interval, QObject *parent, InactivityEnvironment *environment)
    : QObject(parent)
    , m_environment(environment ? environment : InactivityEnvironment::system())
    , m_interval(interval)
    , m_timer(m_environment->createTimer(this))
    , m_lastPos(m_environment->cursorPos())
    , m_screenArea(m_environment->screenArea())
{
    qCInfo(lcInactivityCursor) << Q_FUNC_INFO << interval;
    m_timer->setSingleShot(true);
    connect(m_timer, &InactivityTimer::timeout, this, &CursorChecker::checkCursorPos);
    checkCursorPos();
}

CursorChecker::~CursorChecker()
{
    qCInfo(lcInactivityCursor) << Q_FUNC_INFO;
}

void CursorChecker::checkCursorPos()
{
    const QPoint pos = m_environment->cursorPos();
    // Only an upper bound: screens left of or above the primary one have
    // negative coordinates and count.
    if (pos.x() <= m_screenArea.width() && pos.y() <= m_screenArea.height() && pos != m_lastPos) {
        // A position beyond the bound is not stored, so leaving and returning to the same spot
        // reports nothing.
        m_lastPos = pos;
        emit cursorPositionChanged();
    }
    m_timer->start(m_interval);
}

#include "moc_CursorChecker.cpp"
