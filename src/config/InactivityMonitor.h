#pragma once

#include <QObject>

class CollapseTimer;
class CursorChecker;
class InactivityEnvironment;
class UnixHibernationChecker;

namespace QuorvelSettings {
class Settings;
}

// Tells the window that the user has been away, only while auto-collapse is
// on: no key press, wheel event or cursor movement for the collapse timeout,
// or a gap of more than a minute in the clock (the computer slept). With
// auto-collapse off nothing triggers. The settings are read once; a changed
// setting needs a new monitor.
class InactivityMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCursorPollInterval = 1000;

    // environment: nullptr for the real clock, cursor and screens.
    explicit InactivityMonitor(QuorvelSettings::Settings *settings,
                               InactivityEnvironment *environment = nullptr);
    ~InactivityMonitor() override;

signals:
    void triggered();

private:
    CollapseTimer *m_collapseTimer = nullptr;
    CursorChecker *m_cursorChecker = nullptr;
    UnixHibernationChecker *m_hibernationChecker = nullptr;
};
