#pragma once

#include <QString>

namespace TestSupport {

class TestServer;

// The demo's seeded conversation history, made with the server's own crypto
// code: a group chat and one dialog each get a few thousand messages over
// several days (three senders in the chat, both sides in the dialog, a long
// run of one sender) and an item of every kind; the chat began a month
// before, with a decision on the pilot's budget that search finds. The chat's history is under a
// new chat key version; the dialog's under a dialog key the server makes and
// wraps for the owner.
class DemoHistory
{
public:
    // chatId: a chat with the owner and at least two other members; owner:
    // a user with a key pair already; peer: the other side of the dialog.
    // False when one of them is missing.
    static bool seed(TestServer &server, int chatId, const QString &owner, const QString &peer);

    // The words of last month's decision in the chat, as a person would look for it.
    static QString decisionWords() { return QStringLiteral("бюджет пилот"); }
};

} // namespace TestSupport
