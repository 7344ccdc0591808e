#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Dialog and group-chat messages: storing, numbering and delivering them,
// history pages and read marks.
class ConversationCommands
{
public:
    explicit ConversationCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void dialogMessage(Connection &connection, const QJsonObject &json, bool selfDestructing);
    void chatMessage(Connection &connection, const QJsonObject &json);
    void dialogHistory(Connection &connection, const QJsonObject &json);
    void chatHistory(Connection &connection, const QJsonObject &json);
    void dialogRead(Connection &connection, const QJsonObject &json);
    void chatRead(Connection &connection, const QJsonObject &json);

    TestServer &m_server;
};

} // namespace TestSupport
