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
    }
    m_hibernationChecker = new UnixHibernationChecker(nullptr, environment);
    connect(m_hibernationChecker, &UnixHibernationChecker::hibernationDetected, this,
            &InactivityMonitor::triggered);
}

InactivityMonitor::~InactivityMonitor()
{
    qCInfo(lcInactivity) << Q_FUNC_INFO;
    delete m_hibernationChecker;
    delete m_cursorChecker;
    delete m_collapseTimer;
}

#include "moc_InactivityMonitor.cpp"
