/*
 * Turns mouse and hover events into signals, and hands keys and new connections to the helpers
 * from KitClickable.
 */
#include "ZKClickableFrame.h"

#include <QKeyEvent>
#include <QMetaMethod>

ZKClickableFrame::ZKClickableFrame(QWidget *parent)
    : QFrame(parent)
{
    initClickable(this);
}

bool ZKClickableFrame::isClickable() const
{
    // Asked afresh on each call, so the answer follows connections as they come and go.
    return isSignalConnected(QMetaMethod::fromSignal(&ZKClickableFrame::clicked));
}

void ZKClickableFrame::click()
{
    Q_EMIT clicked();
}

void ZKClickableFrame::connectNotify(const QMetaMethod &signal)
{
    clickableConnected(this, signal, {QMetaMethod::fromSignal(&ZKClickableFrame::clicked)});
    QFrame::connectNotify(signal);
}

void ZKClickableFrame::keyPressEvent(QKeyEvent *event)
{
    if (!clickableKey(event))
        QFrame::keyPressEvent(event);
}

void ZKClickableFrame::mousePressEvent(QMouseEvent *)
{
    // Sent on the press, not the release, so a double click gives clicked() first and dblclicked()
    // after it.
    Q_EMIT clicked();
}

void ZKClickableFrame::mouseDoubleClickEvent(QMouseEvent *)
{
    Q_EMIT dblclicked();
}

void ZKClickableFrame::enterEvent(QEvent *)
{
    Q_EMIT enterMouse();
}

void ZKClickableFrame::leaveEvent(QEvent *)
{
    Q_EMIT leaveMouse();
}

#include "moc_ZKClickableFrame.cpp"
