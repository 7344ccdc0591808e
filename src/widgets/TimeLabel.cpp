/*
 * Builds labels whose text is set once, at construction, from a time.
 */
#include "TimeLabel.h"

#include <QDateTime>

const QString TimeLabel::m_timeToStringFormat = QStringLiteral("HH:mm");

TimeLabel::TimeLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    init();
}

// Takes the time part as it stands, with no time zone conversion; the delegated constructor runs
// init().
TimeLabel::TimeLabel(const QDateTime &dateTime, QWidget *parent, Qt::WindowFlags flags)
    : TimeLabel(dateTime.time(), parent, flags)
{
}

// An invalid time gives an empty label.
TimeLabel::TimeLabel(const QTime &time, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(time.toString(m_timeToStringFormat), parent, flags)
{
    init();
}

void TimeLabel::init()
{
    setContentsMargins(0, 0, 0, 0);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

#include "moc_TimeLabel.cpp"
