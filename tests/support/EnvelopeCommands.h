#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Requests of the client's request layer: replies carry "actionId",
// "command", "status" and either "payload" or "error_code" and "error".
// "support.echo" answers as its "reply" member says ("ok", "error",
// "failed" or any other status), so tests can drive every kind of reply; a
// request for a command nobody serves gets an "error" reply.
class EnvelopeCommands
{
public:
    static const QString kEchoCommand;

    explicit EnvelopeCommands(TestServer &server);

    static bool isOpen(const QString &command) { return command == kEchoCommand; }
    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    TestServer &m_server;
};

} // namespace TestSupport
