/*
 * Declares the handler for key requests, entered through handle(), which passes the connection and
 * its JSON to one private method per command. It keeps no key data of its own and works on the
 * server's records.
 */
#pragma once

#include "OrganisationRecords.h"

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Public keys and group keys: every answer carries the caller's "action_id".
class KeyCommands
{
public:
    explicit KeyCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void publicKey(Connection &connection, const QJsonObject &json);
    void publicKeys(Connection &connection, const QJsonObject &json);
    void dialogKey(Connection &connection, const QJsonObject &json);
    void chatKey(Connection &connection, const QJsonObject &json);
    void saveDialogKey(Connection &connection, const QJsonObject &json);
    static QJsonObject versionsFor(const QMap<int, KeyVersion> &versions, int userId);

    // Held by reference and not owned, so the server must outlive this object.
    TestServer &m_server;
};

} // namespace TestSupport
