/*
 * Forwards each call to a QTimer that it owns as a child.
 */
#include "InactivityTimer.h"

#include <QTimer>

InactivityTimer::InactivityTimer(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // Passes the tick on as this class's own signal, so users never connect to the inner timer.
    connect(m_timer, &QTimer::timeout, this, &InactivityTimer::timeout);
}

void InactivityTimer::setSingleShot(bool singleShot)
{
    m_timer->setSingleShot(singleShot);
}

void InactivityTimer::start(int msec)
{
    m_timer->start(msec);
}

void InactivityTimer::stop()
{
    m_timer->stop();
}

bool InactivityTimer::isActive() const
{
    return m_timer->isActive();
}

#include "moc_InactivityTimer.cpp"
