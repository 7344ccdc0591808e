#pragma once

#include <QString>

namespace TestSupport {

class TestServer;

// The demo's dialog: a few texts between two users under a dialog key made
// by the server's own crypto code. Only the first user (who must have a key
// pair) gets a copy of the key; the second one, whose key pair is made at the
// first sign-in, asks for it from the dialog and gets it handed over.
class DemoDialog
{
public:
    // False when either user is unknown or the first has no key pair.
    static bool seed(TestServer &server, const QString &keeper, const QString &other);
};

} // namespace TestSupport
