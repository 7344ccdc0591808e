#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// The stored-file commands of the signed-in user, over the file service's
// store: "listFiles" (what the requester may read), "deleteFile" (the
// uploader only; the blob leaves the service), "file_storage.file.search"
// (the files of one dialog or chat, for its parties and members only, with
// its filter) and "getContact" (a user of the organisation).
class FileCommands
{
public:
    explicit FileCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void listFiles(Connection &connection);
    void deleteFile(Connection &connection, const QJsonObject &json);
    void search(Connection &connection, const QJsonObject &json);
    void getContact(Connection &connection, const QJsonObject &json);

    TestServer &m_server;
};

} // namespace TestSupport
