#pragma once

#include <QObject>

class InactivityEnvironment;
class InactivityTimer;

// A single-shot timer that every key press and wheel event anywhere in the
// application restarts; it fires once when the user stays idle for the
// timeout and waits for the next activity after that.
class CollapseTimer : public QObject
{
    Q_OBJECT

public:
    // environment: nullptr for the real clock.
    explicit CollapseTimer(int timeout, InactivityEnvironment *environment = nullptr);
    ~CollapseTimer() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void triggered();

public slots:
    void toggle();
    void stop();

private:
    InactivityTimer *m_timer = nullptr;
    const int m_timeout;
};
