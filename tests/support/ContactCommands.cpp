/*
 * Answers the user search: handle() claims the command, and search() sends the matches back on the
 * asking connection alone.
 */
#include "ContactCommands.h"

#include "Connection.h"
#include "TestServer.h"

#include <QJsonArray>

namespace TestSupport {

ContactCommands::ContactCommands(TestServer &server)
    : m_server(server)
{
}

bool ContactCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("search"))
        search(connection, json);
    else
        return false;
    return true;
}

void ContactCommands::search(Connection &connection, const QJsonObject &json)
{
    // Like the real server, the caller is among the results when it matches.
    QJsonArray results;
    // A search without matches still gets an answer, with an empty array, and each result carries
    // just the id, name and login.
    for (const UserRecord &user : m_server.organisation().searchUsers(json.value("text").toString()))
        results.append(QJsonObject {{"id", user.id}, {"name", user.name}, {"login", user.login}});
    m_server.send(connection, {{"command", "search"}, {"search_results", results}});
}

} // namespace TestSupport
