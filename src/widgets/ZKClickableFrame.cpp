#include "ZKClickableFrame.h"

ZKClickableFrame::ZKClickableFrame(QWidget *parent)
    : QFrame(parent)
{
}

void ZKClickableFrame::mousePressEvent(QMouseEvent *)
{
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
