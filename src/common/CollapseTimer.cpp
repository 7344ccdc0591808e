#include "CollapseTimer.h"
#include "InactivityEnvironment.h"
#include "InactivityTimer.h"
#include "inactivity_logging.h"

#include <QCoreApplication>
#include <QEvent>

CollapseTimer::CollapseTimer(int timeout, InactivityEnvironment *environment)
    : m_timer((environment ? environment : InactivityEnvironment::system())->createTimer(this))
    , m_timeout(timeout)
{
    m_timer->setSingleShot(true);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    connect(m_timer, &InactivityTimer::timeout, this, &CollapseTimer::triggered);
    m_timer->start(m_timeout);
}

CollapseTimer::~CollapseTimer()
{
    qCInfo(lcInactivityTimer) << Q_FUNC_INFO;
}

bool CollapseTimer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel)
        toggle();
    return QObject::eventFilter(watched, event);
}

void CollapseTimer::toggle()
{
    m_timer->start(m_timeout);
}

void CollapseTimer::stop()
{
    m_timer->stop();
}

#include "moc_CollapseTimer.cpp"
