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
};

} // namespace TestSupport
