#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
struct UserRecord;
struct ChatRecord;
class TestServer;

// Sign-in and session commands: server information, the three kinds of
// "login", the first key pair, the contact list, unread counts and logout.
class SignInCommands
{
public:
    explicit SignInCommands(TestServer &server);

    // Commands a connection may send before it has signed in.
    static bool isOpen(const QString &command);
    bool handle(Connection &connection, const QString &command, const QJsonObject &json);
    // A user as the viewer's "contact_list" (and a "contact_update") carries it.
    QJsonObject contactJson(const UserRecord &user, int viewer) const;
    // A chat as "contact_list" and "chat_update" carry it.
    QJsonObject chatJson(const ChatRecord &chat) const;

private:
    void serverInfo(Connection &connection);
    void login(Connection &connection, const QJsonObject &json);
    void signIn(Connection &connection, const UserRecord &user);
    void saveUserKeys(Connection &connection, const QJsonObject &json);
    void contactList(Connection &connection);
    void unread(Connection &connection);
    void logout(Connection &connection);

    TestServer &m_server;
};

} // namespace TestSupport
