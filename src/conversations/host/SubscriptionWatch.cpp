/*
 * Keeps one single-shot timer per contact and step: expect starts or restarts it, then either
 * confirm removes it or its timeout emits unconfirmed.
 */
#include "SubscriptionWatch.h"

#include "conversations_host_logging.h"

#include <QTimer>

SubscriptionWatch::SubscriptionWatch(QObject *parent)
    : QObject(parent)
{
}

void SubscriptionWatch::expect(int peerId, Step step)
{
    QTimer *&timer = m_waits[keyOf(peerId, step)];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, peerId, step] {
            // The entry leaves the map first, so isWaiting is already false for whoever hears
            // unconfirmed. The timer is still emitting its own signal here, hence deleteLater and
            // not delete.
            if (QTimer *done = m_waits.take(keyOf(peerId, step)))
                done->deleteLater();
            qCWarning(lcConversationHost)
                << "the server confirmed no subscription" << (step == Step::Request ? "request" : "answer")
                << "of contact" << peerId;
            emit unconfirmed(peerId, step);
        });
    }
    timer->start(m_bound);
}

void SubscriptionWatch::confirm(int peerId, Step step)
{
    delete m_waits.take(keyOf(peerId, step));
}

bool SubscriptionWatch::isWaiting(int peerId, Step step) const
{
    return m_waits.contains(keyOf(peerId, step));
}

void SubscriptionWatch::clear()
{
    qDeleteAll(m_waits);
    m_waits.clear();
}

#include "moc_SubscriptionWatch.cpp"
