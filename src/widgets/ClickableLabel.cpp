/*
 * Turns left-button and key events into one sequence of signals: pressed, then clicked, then
 * released. click() sends the whole sequence at once, while the event handlers split it between
 * press and release. m_keyHeld links a key's press to its release, or to the loss of focus if that
 * comes first.
 */
#include "ClickableLabel.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

#include <utility>

ClickableLabel::ClickableLabel(QWidget *parent)
    : QLabel(parent)
{
    initClickable(this);
}

ClickableLabel::ClickableLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    initClickable(this);
}

bool ClickableLabel::isClickable() const
{
    // Any one of the three signals having a receiver is enough. The answer is worked out on each
    // call, so it also follows disconnections.
    return isSignalConnected(QMetaMethod::fromSignal(&ClickableLabel::clicked))
        || isSignalConnected(QMetaMethod::fromSignal(&ClickableLabel::pressed))
        || isSignalConnected(QMetaMethod::fromSignal(&ClickableLabel::released));
}

void ClickableLabel::click()
{
    Q_EMIT pressed();
    Q_EMIT clicked();
    Q_EMIT released();
}

QString ClickableLabel::shownText() const
{
    return text();
}

void ClickableLabel::connectNotify(const QMetaMethod &signal)
{
    clickableConnected(this, signal,
                       {QMetaMethod::fromSignal(&ClickableLabel::clicked),
                        QMetaMethod::fromSignal(&ClickableLabel::pressed),
                        QMetaMethod::fromSignal(&ClickableLabel::released)});
    QLabel::connectNotify(signal);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Q_EMIT clicked();
    Q_EMIT released();
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    // With nothing connected the key goes on to QLabel, as on a plain label.
    if (isPressKey(event) && isClickable()) {
        event->accept();
        // A key held down repeats its press event; the repeats are accepted but send no further
        // pressed().
        if (!event->isAutoRepeat() && !m_keyHeld) {
            m_keyHeld = true;
            Q_EMIT pressed();
        }
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::keyReleaseEvent(QKeyEvent *event)
{
    if (isPressKey(event) && m_keyHeld) {
        event->accept();
        if (event->isAutoRepeat())
            return;
        // Cleared before the signals go out: if a receiver moves focus away, focusOutEvent finds
        // no held key and does not send them twice.
        m_keyHeld = false;
        Q_EMIT clicked();
        Q_EMIT released();
        return;
    }
    QLabel::keyReleaseEvent(event);
}

void ClickableLabel::focusOutEvent(QFocusEvent *event)
{
    // A key held while focus left is let go: what it shows goes back.
    if (std::exchange(m_keyHeld, false)) {
        Q_EMIT clicked();
        Q_EMIT released();
    }
    QLabel::focusOutEvent(event);
}

#include "moc_ClickableLabel.cpp"
