#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class InactivityEnvironment;
class InactivityTimer;

// Polls the global cursor position and reports every movement inside the
// area spanned by the screens known at construction.
class CursorChecker : public QObject
{
    Q_OBJECT

public:
    // environment: nullptr for the real cursor, screens and clock.
    CursorChecker(int interval, QObject *parent, InactivityEnvironment *environment = nullptr);
    ~CursorChecker() override;

signals:
    void cursorPositionChanged();

private slots:
    void checkCursorPos();

private:
    InactivityEnvironment *m_environment = nullptr;
    const int m_interval;
    InactivityTimer *m_timer = nullptr;
    QPoint m_lastPos;
    QRect m_screenArea;
};
