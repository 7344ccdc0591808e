#pragma once

#include <QObject>

class QTimer;

// The timer the inactivity detectors run on: a plain QTimer, replaceable in
// tests by one driven from a simulated clock.
class InactivityTimer : public QObject
{
    Q_OBJECT

public:
    explicit InactivityTimer(QObject *parent = nullptr);

    virtual void setSingleShot(bool singleShot);
    virtual void start(int msec);
    virtual void stop();
    virtual bool isActive() const;

signals:
    void timeout();

private:
    QTimer *m_timer = nullptr;
};
