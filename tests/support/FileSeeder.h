#pragma once

#include <QJsonObject>

namespace TestSupport {

class FileService;
class Organisation;

// Stored files of a fixture, made by the server's own crypto code:
//   "files": [{"chat": id, "sender": login or id, "name", "content": text,
//              "key_version": a version of the chat's "keys"}]
// Each is encrypted under that chat key, stored as the sender's upload and
// shared with the chat's members.
class FileSeeder
{
public:
    [[nodiscard]] static bool seed(const QJsonObject &fixture, const Organisation &organisation,
                                   FileService &files, QString *error = nullptr);
    // The fixture's key of that version of the chat in clear; empty when it has none.
    static QByteArray chatKey(const QJsonObject &fixture, int chatId, int version);
};

} // namespace TestSupport
