#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "PeerCrypto.h"

namespace TestSupport {

class TestServer;

// Key pairs for demo users who have never signed in, so that they can be
// members of a group chat made in the demo at once. Each private key is
// sealed with the user's password as a client stores it, and each user gets
// an own key; group chats the user is in get the user's copies of their keys.
class DemoKeys
{
public:
    // accounts: login and password. The pairs are made in parallel. False
    // when a user is unknown, already has keys, or a pair cannot be made.
    static bool seed(TestServer &server, const QList<QPair<QString, QString>> &accounts);
    // The build tree's pair for the demo user of that login, made once when
    // the tree was set up; empty when there is none.
    static PeerCrypto::KeyPair buildTreePair(const QString &login);
};

} // namespace TestSupport
