/*
 * Declares a label that takes its text from a time when it is built.
 */
#pragma once

#include <QLabel>

class QDateTime;
class QTime;

// The time of day of a message row, as "HH:mm".
class TimeLabel : public QLabel
{
    Q_OBJECT

public:
    // Set during static initialisation: a label built from a time in another file's static
    // initialiser may read it too early.
    static const QString m_timeToStringFormat;

    explicit TimeLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit TimeLabel(const QDateTime &dateTime, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    explicit TimeLabel(const QTime &time, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());

private:
    void init();
};
