#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct ChatRecord;
struct Connection;
class TestServer;

// What a group chat's members do to the chat beyond its messages: removing
// a message (its author), leaving or deleting the chat, clearing one's own
// history, asking the other members for the chat's keys and handing them over.
// Every request is checked against the chat's members (and its owner or the
// message's author) as a real server does.
class GroupChatCommands
{
public:
    explicit GroupChatCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void removeMessage(Connection &connection, const QJsonObject &json);
    void removeChat(Connection &connection, const QJsonObject &json);
    void clearHistory(Connection &connection, const QJsonObject &json);
    void requestKeys(Connection &connection, const QJsonObject &json);
    void sendKeys(Connection &connection, const QJsonObject &json);
    // The chat when the connection's user is one of its members; null (and a warning) otherwise.
    ChatRecord *memberChat(Connection &connection, const QJsonObject &json, const char *command);
    static QJsonObject chatJson(const ChatRecord &chat);

    TestServer &m_server;
};

} // namespace TestSupport
