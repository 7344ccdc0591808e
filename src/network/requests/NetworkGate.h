#pragma once

#include "CommandManager.h"
#include "NotificationManager.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class ICommandHandler;
class INotificationHandler;
class Response;

// The request layer: numbers request objects, sends them as command frames,
// hands each reply to the request it answers and routes server-pushed messages
// to notification listeners by command name. While it lives it is the process's
// command manager and notification manager.
//
// It does not own the server link: frames leave through the sender given at
// construction (the link's frame writer), and the messages the link's dispatch
// does not handle itself come in through listenTo() (the link's response signal).
//
// Requests expire: a sweep every second gives those past their deadline their
// onTimeout and forgets them, so a reply lost with the link never blocks an
// equal request for good; expireAll() does it at once when the link is lost.
class NetworkGate : public CommandManager, public NotificationManager
{
public:
    using FrameSender = std::function<void(const QString &command, const QJsonObject &object)>;
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    static constexpr int kDefaultTimeoutSeconds = 30;
    static constexpr std::chrono::milliseconds kSweepInterval {1000};

    explicit NetworkGate(FrameSender sender);
    ~NetworkGate() override;

    NetworkGate(const NetworkGate &) = delete;
    NetworkGate &operator=(const NetworkGate &) = delete;

    // Replies and notifications arrive through `signal` (carrying the message
    // object) of `source`. The connection ends with the gate.
    template<class Source, class Signal> void listenTo(const Source *source, Signal signal)
    {
        m_connections << QObject::connect(source, signal, &m_context,
                                          [this](const QJsonObject &message) { processResponse(message); });
    }

    // Whether a frame can leave now (the link is open). A request sent while
    // it says no expires on the next turn of the event loop instead of
    // waiting for its deadline. Unset: every request is sent.
    void setLinkCheck(std::function<bool()> linkOpen) { m_linkOpen = std::move(linkOpen); }

    // Test seams; the defaults are 1 s and the monotonic clock.
    void setSweepInterval(std::chrono::milliseconds interval);
    void setClock(Clock clock);

    // The link was lost: nothing sent on it will be answered. Every running
    // request gets its onTimeout now instead of at its deadline.
    void expireAll();

    ICommandHandler *find(const QString &name) const override;
    int sendRequest(std::unique_ptr<ICommandHandler> &&request) override;
    bool cancelRequest(int id) override;

    int addListener(std::shared_ptr<INotificationHandler> handler) override;
    bool removeListener(int id) override;

private:
    void processNextRequest();
    void enqueueRequest(int id, int timeoutSeconds);
    void removeCommand(int id);
    void expireOne(int id);
    std::unique_ptr<ICommandHandler> takeCommand(int id);
    void processResponse(const QJsonObject &message);
    void deliver(Response *target, const QJsonObject &message);
    std::vector<int> getExpiredIds() const;
    void sweepExpired();
    void updateSweepTimer();

    QObject m_context;
    FrameSender m_sender;
    std::deque<int> m_queue;
    std::set<int> m_running;
    std::map<QString, int> m_listenerIds;
    std::map<int, std::unique_ptr<ICommandHandler>> m_requests;
    std::map<int, std::shared_ptr<INotificationHandler>> m_listeners;
    std::map<int, TimePoint> m_deadlines;
    Clock m_clock;
    std::function<bool()> m_linkOpen;
    QTimer m_sweepTimer;
    QList<QMetaObject::Connection> m_connections;

    // Request and listener ids come from one counter, so they never collide.
    static int s_nextId;
};
