#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class InactivityTimer;

// What the inactivity detectors read from the outside world: the wall clock,
// timers, the global cursor position and the screens. The base class is the
// real thing; tests derive a simulated one.
class InactivityEnvironment : public QObject
{
    Q_OBJECT

public:
    explicit InactivityEnvironment(QObject *parent = nullptr);

    // The process-wide real environment.
    static InactivityEnvironment *system();

    virtual qint64 currentMSecsSinceEpoch() const;
    virtual QPoint cursorPos() const;
    // From (0, 0), as wide as all screens' widths summed and as high as their
    // heights summed; empty without a screen.
    virtual QRect screenArea() const;
    virtual InactivityTimer *createTimer(QObject *parent);
};
