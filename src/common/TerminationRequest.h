#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (the end of a desktop session, a service manager's stop)
// into a signal of the event loop, so that the program ends as a quit from
// its menu does: pending writes saved, its files removed. The system's
// handler only writes a byte into a socket pair; the event loop reads it.
// One per process; the default action returns when it goes.
class TerminationRequest : public QObject
{
    Q_OBJECT

public:
    explicit TerminationRequest(QObject *parent = nullptr);
    ~TerminationRequest() override;

    // The handler is in place.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void requested();

private:
    void readRequest();

    QSocketNotifier *m_notifier = nullptr;
};
