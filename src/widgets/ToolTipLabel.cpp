/*
 * Shows a tooltip from a single-shot timer instead of Qt's own tooltip event. Entering the label
 * starts the timer, its timeout calls showToolTip(), and leaving cancels the wait or hides the
 * tip. Each constructor runs init(), because the enter and leave handlers use the timer unchecked.
 */
#include "ToolTipLabel.h"

#include <QTimer>
#include <QToolTip>

ToolTipLabel::ToolTipLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    init();
}

ToolTipLabel::ToolTipLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
    init();
}

ToolTipLabel::ToolTipLabel(TextGetter getter, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
    , m_getter(std::move(getter))
{
    init();
}

void ToolTipLabel::init()
{
    m_duration = kDefaultDuration;
    m_delay = kDefaultDelay;
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(m_delay);
    connect(m_hoverTimer, &QTimer::timeout, this, &ToolTipLabel::showToolTip);
}

void ToolTipLabel::setToolTipTextGetter(TextGetter getter)
{
    m_getter = std::move(getter);
}

// Hides QWidget::setToolTip(), which is not virtual: a call through a QWidget pointer sets the
// standard tooltip instead.
void ToolTipLabel::setToolTip(const QString &text)
{
    m_toolTip = text;
}

QString ToolTipLabel::toolTip() const
{
    return m_toolTip;
}

void ToolTipLabel::setToolTipDuration(int msec)
{
    m_duration = msec;
}

int ToolTipLabel::toolTipDuration() const
{
    return m_duration;
}

void ToolTipLabel::setDelay(int msec)
{
    m_delay = msec;
}

int ToolTipLabel::delay() const
{
    return m_delay;
}

void ToolTipLabel::showToolTip()
{
    // A getter wins over m_toolTip even when it returns an empty text.
    const QString text = m_getter ? m_getter() : m_toolTip;
    QToolTip::showText(mapToGlobal(QPoint(0, 0)), text, this, rect(), m_duration);
}

void ToolTipLabel::enterEvent(QEvent *event)
{
    m_hoverTimer->start(m_delay);
    QLabel::enterEvent(event);
}

void ToolTipLabel::leaveEvent(QEvent *event)
{
    // A running timer means the wait is not over; otherwise an empty text hides the tip.
    if (m_hoverTimer->isActive())
        m_hoverTimer->stop();
    else
        QToolTip::showText(QPoint(0, 0), QString());
    QLabel::leaveEvent(event);
}

#include "moc_ToolTipLabel.cpp"
