#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class InactivityEnvironment;
class InactivityTimer;

// A single-shot timer that every key press and wheel event anywhere in the
// application restarts; it fires once when the user stays idle for the
// timeout and waits for the next activity after that. Keys are also counted
// as the window system delivers them: a screen reader keeps the keys it acts
// on (reading, moving its review) from the application's events, and
// someone listening to the client is not away.
class CollapseTimer : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // environment: nullptr for the real clock.
    explicit CollapseTimer(int timeout, InactivityEnvironment *environment = nullptr);
    ~CollapseTimer() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void triggered();

public slots:
    void toggle();
    void stop();

private:
    InactivityTimer *m_timer = nullptr;
    const int m_timeout;
};
