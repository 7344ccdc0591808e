#include "InactivityMonitor.h"
#include "CollapseTimer.h"
#include "CursorChecker.h"
#include "Settings.h"
#include "UnixHibernationChecker.h"
#include "inactivity_logging.h"

InactivityMonitor::InactivityMonitor(QuorvelSettings::Settings *settings, InactivityEnvironment *environment)
{
    qCInfo(lcInactivity) << Q_FUNC_INFO;
    if (settings->getAutoCollapse()) {
        m_collapseTimer = new CollapseTimer(settings->getCollapseTimeout(), environment);
        m_cursorChecker = new CursorChecker(kCursorPollInterval, nullptr, environment);
        connect(m_collapseTimer, &CollapseTimer::triggered, this, &InactivityMonitor::triggered);
        connect(m_cursorChecker, &CursorChecker::cursorPositionChanged, m_collapseTimer,
                &CollapseTimer::toggle);
        // A sleep is time away too, and the collapse timer does not count it
        // (its clock stands still while the computer sleeps). Without
        // auto-collapse the user asked for no lock: a sleep changes nothing,
        // and the link signs in again by itself when it comes back.
        m_hibernationChecker = new UnixHibernationChecker(nullptr, environment);
        connect(m_hibernationChecker, &UnixHibernationChecker::hibernationDetected, this,
                &InactivityMonitor::triggered);
    }
}

InactivityMonitor::~InactivityMonitor()
{
    qCInfo(lcInactivity) << Q_FUNC_INFO;
    delete m_hibernationChecker;
    delete m_cursorChecker;
    delete m_collapseTimer;
}

#include "moc_InactivityMonitor.cpp"
