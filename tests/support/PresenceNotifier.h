#pragma once

namespace TestSupport {

class TestServer;

// Tells the users who see someone in their contact list when that person's
// first session signs in and when the last one ends ("status").
class PresenceNotifier
{
public:
    explicit PresenceNotifier(TestServer &server);

    // A connection's user changed from before to after (sign-in, logout); 0 is nobody.
    void signInChanged(int before, int after);
    // A connection of the user closed and is gone.
    void connectionClosed(int userId);

private:
    void announce(int userId, bool online);

    TestServer &m_server;
};

} // namespace TestSupport
