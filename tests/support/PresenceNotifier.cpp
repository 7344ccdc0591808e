/*
 * Turns sign-in changes and closed connections into "status" messages for the users who watch the
 * person concerned. Both entry points must run after the server has updated its connections,
 * because they ask it which sessions remain.
 */
#include "PresenceNotifier.h"

#include "TestServer.h"

namespace TestSupport {

PresenceNotifier::PresenceNotifier(TestServer &server)
    : m_server(server)
{
}

void PresenceNotifier::signInChanged(int before, int after)
{
    if (before != 0 && !m_server.isOnline(before))
        announce(before, false);
    // Exactly one session means this sign-in is the first; a second one announces nothing.
    if (after != 0 && m_server.sessionsOf(after).size() == 1)
        announce(after, true);
}

void PresenceNotifier::connectionClosed(int userId)
{
    if (userId != 0 && !m_server.isOnline(userId))
        announce(userId, false);
}

void PresenceNotifier::announce(int userId, bool online)
{
    const QJsonObject message {
        {"command", "status"}, {"id", userId}, {"status", online ? "online" : "offline"}};
    for (const int watcher : m_server.organisation().watchersOf(userId)) {
        if (watcher != userId)
            m_server.deliver(watcher, message);
    }
}

} // namespace TestSupport
