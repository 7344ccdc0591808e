#pragma once

#include <QStringList>

namespace TestSupport {

class TestServer;

// Key pairs for demo users, as their first sign-in would have made them
// (the private key sealed with their password): members a newcomer signed in
// as alice can put in a group chat at once.
class DemoKeys
{
public:
    // False when a user is unknown or already has keys. Each entry of
    // `accounts` is "login:password".
    static bool seed(TestServer &server, const QStringList &accounts);
};

} // namespace TestSupport
