/*
 * Makes a label report presses and hover as signals, and gives KitClickable what it needs to treat
 * the label as a button: the signal to watch, a click() that emits it and the text to show.
 */
#include "QZKLabel.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QVariant>

QZKLabel::QZKLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    initClickable(this);
}

QZKLabel::QZKLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
    initClickable(this);
}

bool QZKLabel::isClickable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QZKLabel::clicked));
}

void QZKLabel::click()
{
    Q_EMIT clicked();
}

QString QZKLabel::shownText() const
{
    return text();
}

void QZKLabel::connectNotify(const QMetaMethod &signal)
{
    clickableConnected(this, signal, {QMetaMethod::fromSignal(&QZKLabel::clicked)});
    QLabel::connectNotify(signal);
}

void QZKLabel::keyPressEvent(QKeyEvent *event)
{
    // Keys that are no click keep QLabel's own handling.
    if (!clickableKey(event))
        QLabel::keyPressEvent(event);
}

void QZKLabel::mousePressEvent(QMouseEvent *)
{
    // Any mouse button counts, on the press and not on the release.
    Q_EMIT clicked();
}

void QZKLabel::mouseDoubleClickEvent(QMouseEvent *)
{
    // The second press of a double click arrives here and not in mousePressEvent, so the pair
    // gives one clicked() and one dblclicked().
    Q_EMIT dblclicked();
}

void QZKLabel::enterEvent(QEvent *)
{
    setProperty("hover", true);
    Q_EMIT enterMouse();
}

void QZKLabel::leaveEvent(QEvent *)
{
    setProperty("hover", false);
    Q_EMIT leaveMouse();
}

#include "moc_QZKLabel.cpp"
