#include "QZKLabel.h"

#include <QVariant>

QZKLabel::QZKLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

QZKLabel::QZKLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}

void QZKLabel::mousePressEvent(QMouseEvent *)
{
    Q_EMIT clicked();
}

void QZKLabel::mouseDoubleClickEvent(QMouseEvent *)
{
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
