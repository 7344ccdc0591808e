#pragma once

#include <QString>

namespace TestSupport {

class TestServer;

// The demo's notes vault: one user gets a key pair and an own key at start,
// and a small vault (a folder with two records, a memo at the root) made with
// the server's own crypto code.
class DemoVault
{
public:
    // False when the user is unknown or already has keys.
    static bool seed(TestServer &server, const QString &login, const QString &password);
};

} // namespace TestSupport
