#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Announcing a file uploaded to the file service in a conversation:
//   "dialogFileSend" {"to", "info", "crypted", "key_version"}
//   "chatFileSend"   {"chat_id", "info", "crypted", "key_version"}
// "info" is the file service's answer ({"key", "name", "size"}); the key must
// name a file the sender uploaded, and a chat takes files from its members
// only. The file message is stored (type "file_sent", "msg" the JSON text of
// {"name", "size", "key"}), the file is shared with the conversation, and
// "dialog_file_sent" goes to both parties or "chat_file_sent" to every member.
// A file announced again in the same conversation (a sender whose link broke
// before the answer came) makes no second message: the first one's event goes
// again to the sender alone.
class FileMessageCommands
{
public:
    explicit FileMessageCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void dialogFile(Connection &connection, const QJsonObject &json);
    void chatFile(Connection &connection, const QJsonObject &json);
    struct Announced
    {
        QString key; // empty: refused
        QString text; // the message's "msg"
        int keyVersion = 0;
    };
    // The announced file when its "info" names an upload of the sender (its
    // key version then recorded by the file service); an empty key otherwise.
    Announced announced(const Connection &connection, const QJsonObject &json) const;
    // True when the file was announced in the conversation before: the
    // sender gets that message's event again (when it is still there).
    bool announcedBefore(const QString &conversation, const QString &key, int senderId,
                         const char *eventCommand);

    TestServer &m_server;
    // "<conversation>/<file key>" -> the id of the file's message there.
    QHash<QString, int> m_messageOfFile;
};

} // namespace TestSupport
