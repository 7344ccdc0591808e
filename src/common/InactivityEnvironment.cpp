/*
 * Answers from Qt's clock, cursor and screens, each asked anew on every call, so nothing here goes
 * stale when screens change.
 */
#include "InactivityEnvironment.h"
#include "InactivityTimer.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>

InactivityEnvironment::InactivityEnvironment(QObject *parent)
    : QObject(parent)
{
}

InactivityEnvironment *InactivityEnvironment::system()
{
    static InactivityEnvironment environment;
    return &environment;
}

qint64 InactivityEnvironment::currentMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QPoint InactivityEnvironment::cursorPos() const
{
    return QCursor::pos();
}

QRect InactivityEnvironment::screenArea() const
{
    // Two screens of 1920x1080 give 3840x2160, whatever their arrangement: an upper bound for side
    // by side and stacked layouts, not the desktop's real outline.
    int width = 0;
    int height = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        width += screen->geometry().width();
        height += screen->geometry().height();
    }
    return QRect(0, 0, width, height);
}

InactivityTimer *InactivityEnvironment::createTimer(QObject *parent)
{
    // Ownership goes to parent; with a null parent the caller must delete the timer.
    return new InactivityTimer(parent);
}

#include "moc_InactivityEnvironment.cpp"
