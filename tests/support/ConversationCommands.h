#pragma once

#include "ConversationOrderings.h"
#include "MessageStore.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Dialog and group-chat messages: storing, numbering and delivering them,
// history pages and read marks, in the orders a test asks for.
class ConversationCommands
{
public:
    explicit ConversationCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

    ConversationOrderings &orderings() { return m_orderings; }
    void setOrderings(const ConversationOrderings &orderings) { m_orderings = orderings; }

    // A text of `from`, stored and handed out as for that user's own
    // "sendMsg" / "chatSendMsg" (orderings included); a test's stand-in for
    // a client that writes. Null for an unknown recipient or a non-member.
    const StoredMessage *dialogText(int from, int to, const QString &sealed, int keyVersion);
    const StoredMessage *chatText(int chatId, int from, const QString &sealed, int keyVersion);

private:
    struct HeldEcho
    {
        int userId = 0;
        QString conversation; // "user:<id>" or "chat:<id>", as the sender's history asks for it
        QJsonObject event;
    };

    // The stored text goes to each user of `users` (the sender among them) under `command`.
    void handOut(const StoredMessage &message, const QString &command, const QString &conversation,
                 const QList<int> &users);
    // The sender's history page of the conversation has been answered: its held echoes follow.
    void releaseEchoes(int userId, const QString &conversation);
    void dialogMessage(Connection &connection, const QJsonObject &json, bool selfDestructing);
    void chatMessage(Connection &connection, const QJsonObject &json);
    void dialogHistory(Connection &connection, const QJsonObject &json);
    void chatHistory(Connection &connection, const QJsonObject &json);
    void dialogRead(Connection &connection, const QJsonObject &json);
    void chatRead(Connection &connection, const QJsonObject &json);

    TestServer &m_server;
    ConversationOrderings m_orderings;
    QList<HeldEcho> m_heldEchoes;
};

} // namespace TestSupport
