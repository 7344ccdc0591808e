#pragma once

#include "InactivityEnvironment.h"
#include "InactivityTimer.h"

#include <QList>
#include <QPointer>

#include <limits>

class FakeInactivityEnvironment;

// A timer that fires only when the fake environment's time is advanced.
class FakeInactivityTimer : public InactivityTimer
{
public:
    FakeInactivityTimer(const qint64 *elapsed, QObject *parent)
        : InactivityTimer(parent)
        , m_elapsed(elapsed)
    {
    }

    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    void start(int msec) override
    {
        m_interval = msec;
        m_deadline = *m_elapsed + msec;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    qint64 deadline() const { return m_deadline; }
    void fire()
    {
        if (m_singleShot)
            m_active = false;
        else
            m_deadline += m_interval;
        emit timeout();
    }

private:
    const qint64 *m_elapsed;
    qint64 m_deadline = 0;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
};

// Simulated time: timers run on a monotonic count that only advance() moves;
// the wall clock can jump on its own, as it does when the computer sleeps or
// the user sets the clock.
class FakeInactivityEnvironment : public InactivityEnvironment
{
public:
    qint64 currentMSecsSinceEpoch() const override { return m_wallStart + m_elapsed; }
    QPoint cursorPos() const override { return m_cursor; }
    QRect screenArea() const override { return m_screenArea; }
    InactivityTimer *createTimer(QObject *parent) override
    {
        auto *timer = new FakeInactivityTimer(&m_elapsed, parent);
        m_timers.append(timer);
        return timer;
    }

    // Fires every due timer in deadline order (creation order on a tie).
    void advance(qint64 msec)
    {
        const qint64 target = m_elapsed + msec;
        for (;;) {
            FakeInactivityTimer *next = nullptr;
            qint64 earliest = std::numeric_limits<qint64>::max();
            for (const QPointer<FakeInactivityTimer> &timer : qAsConst(m_timers)) {
                if (timer && timer->isActive() && timer->deadline() <= target
                    && timer->deadline() < earliest) {
                    next = timer;
                    earliest = timer->deadline();
                }
            }
            if (!next)
                break;
            m_elapsed = earliest;
            next->fire();
        }
        m_elapsed = target;
    }

    void moveWallClock(qint64 msec) { m_wallStart += msec; }
    void setCursor(const QPoint &pos) { m_cursor = pos; }
    void setScreenArea(const QRect &area) { m_screenArea = area; }

    int liveTimers() const
    {
        int count = 0;
        for (const QPointer<FakeInactivityTimer> &timer : m_timers)
            count += timer ? 1 : 0;
        return count;
    }

private:
    qint64 m_elapsed = 0;
    qint64 m_wallStart = 1700000000000;
    QPoint m_cursor {10, 10};
    QRect m_screenArea {0, 0, 1920, 1080};
    QList<QPointer<FakeInactivityTimer>> m_timers;
};
