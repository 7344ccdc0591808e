#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// The address-book commands of a signed-in user: the user search.
class ContactCommands
{
public:
    explicit ContactCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void search(Connection &connection, const QJsonObject &json);

    TestServer &m_server;
};

} // namespace TestSupport
