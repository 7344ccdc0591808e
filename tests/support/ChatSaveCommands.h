#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// "chatSave" {"chat_id" (0: a new chat), "chat_name", "users": {"<id>": {"key"}},
// optional "info": {"chat_icon"}}: a new group chat owned by the sender, or a
// new name, picture and member set of a chat the sender owns. Every save is a
// new key version made of the copies the client wrapped for the members.
// Each member gets "chat_update" {"chat", "group_key" (its own copy),
// "key_version"}; members taken out get "chat_update" with "status": "delete".
class ChatSaveCommands
{
public:
    explicit ChatSaveCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void save(Connection &connection, const QJsonObject &json);

    TestServer &m_server;
};

} // namespace TestSupport
