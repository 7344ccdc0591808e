/*
 * Answers requests that carry an "actionId" by echoing that id and the command, with a status and
 * result chosen by the request itself for the echo command and an error for others.
 */
#include "EnvelopeCommands.h"

#include "TestServer.h"

namespace TestSupport {

const QString EnvelopeCommands::kEchoCommand = QStringLiteral("support.echo");

EnvelopeCommands::EnvelopeCommands(TestServer &server)
    : m_server(server)
{
}

bool EnvelopeCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    // Without an id no reply could be matched to its request, so the command is left to other
    // handlers.
    if (!json.contains("actionId"))
        return false;
    QJsonObject reply {{"actionId", json.value("actionId")}, {"command", command}};
    if (command != kEchoCommand) {
        reply.insert("status", "error");
        reply.insert("error_code", "unknown_command");
        reply.insert("error", QStringLiteral("Unknown command %1").arg(command));
        m_server.send(connection, reply);
        return true;
    }
    // A missing or non-string "reply" counts as "ok".
    const QString status = json.value("reply").toString(QStringLiteral("ok"));
    reply.insert("status", status);
    // Another status, such as "failed", goes out with neither payload nor error members.
    if (status == QLatin1String("ok")) {
        reply.insert("payload", json.value("payload"));
    } else if (status == QLatin1String("error")) {
        reply.insert("error_code", json.value("error_code"));
        reply.insert("error", json.value("error"));
    }
    m_server.send(connection, reply);
    return true;
}

} // namespace TestSupport
