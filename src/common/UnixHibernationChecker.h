#pragma once

#include <QObject>

class InactivityEnvironment;
class InactivityTimer;

// Ticks once a second and reports a gap of more than a minute between two
// ticks: the computer slept, the event loop was blocked or the clock moved
// forward.
class UnixHibernationChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickInterval = 1000;
    static constexpr qint64 kMaxGap = 60000;

    // environment: nullptr for the real clock.
    explicit UnixHibernationChecker(QObject *parent = nullptr, InactivityEnvironment *environment = nullptr);

signals:
    void hibernationDetected();

private slots:
    void checkDifference();

private:
    InactivityEnvironment *m_environment = nullptr;
    InactivityTimer *m_timer = nullptr;
    qint64 m_lastTick = 0;
};
