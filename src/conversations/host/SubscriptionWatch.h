#pragma once

#include <QHash>
#include <QObject>
#include <QPair>

class QTimer;

// Waits for the server to confirm each subscription step the user took: a
// request comes back as the user's own "subscribe_request", an answer as the
// user's own "subscribe_accepted" or "subscribe_canceled". A step the server
// refuses or ignores is reported once its bound has passed, so the dialog can
// say so instead of waiting for ever. The bound is a setter for tests; its
// default is kDefaultBound.
class SubscriptionWatch : public QObject
{
    Q_OBJECT

public:
    enum class Step { Request, Answer };
    static constexpr int kDefaultBound = 20000;

    explicit SubscriptionWatch(QObject *parent = nullptr);

    void setBound(int milliseconds) { m_bound = milliseconds; }
    int bound() const { return m_bound; }

    // The step was sent to the server for that contact; a repeated step starts its wait again.
    void expect(int peerId, Step step);
    // The server's event for the step came.
    void confirm(int peerId, Step step);
    bool isWaiting(int peerId, Step step) const;
    // Logout: nothing is waited for any more.
    void clear();

Q_SIGNALS:
    // No confirmation within the bound.
    void unconfirmed(int peerId, SubscriptionWatch::Step step);

private:
    using Key = QPair<int, int>;
    static Key keyOf(int peerId, Step step) { return qMakePair(peerId, static_cast<int>(step)); }

    int m_bound = kDefaultBound;
    QHash<Key, QTimer *> m_waits;
};
