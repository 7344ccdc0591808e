#pragma once

#include "AdminDirectory.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;
struct UserRecord;

// The server side of organisation administration: the "admin." commands and
// the invitations, with the checks the real server makes. Only users with the
// administrator flag may administer ("Permission denied", 100004, otherwise),
// and each change needs the object to lie in a unit the caller administers or
// below one. No administrator can clear their own administrator or enabled
// flag, move or delete themselves.
class AdminCommands
{
public:
    explicit AdminCommands(TestServer &server);

    static bool isAdminCommand(const QString &command);
    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

    AdminDirectory &directory() { return m_directory; }
    // Invitations sent: (address, code). No mail leaves.
    QList<QPair<QString, QString>> sentInvites() const { return m_sent; }
    QSet<QString> issuedCodes() const { return m_codes; }

private:
    struct Outcome
    {
        bool ok = true;
        int code = 0;
        QString text;
        QJsonObject payload;
    };
    static Outcome ok(const QJsonObject &payload = QJsonObject()) { return {true, 0, QString(), payload}; }
    static Outcome refuse(int code, const QString &text) { return {false, code, text, QJsonObject()}; }

    Outcome run(const UserRecord &caller, const QString &command, const QJsonObject &json);
    Outcome createUser(const UserRecord &caller, const QJsonObject &json);
    Outcome changeUser(const UserRecord &caller, const QJsonObject &json);
    Outcome moveUser(const UserRecord &caller, const QJsonObject &json);
    Outcome deleteUser(const UserRecord &caller, const QJsonObject &json);
    Outcome createUnit(const QJsonObject &json);
    Outcome changeUnit(const QJsonObject &json);
    Outcome moveUnit(const QJsonObject &json);
    Outcome deleteUnit(const QJsonObject &json);
    Outcome createGroup(const QJsonObject &json);
    Outcome changeGroup(const QJsonObject &json);
    Outcome moveGroup(const QJsonObject &json);
    Outcome deleteGroup(const QJsonObject &json);
    Outcome unitAdmins(const QJsonObject &json);
    Outcome groupUsers(const QJsonObject &json);
    Outcome groupUnits(const QJsonObject &json);
    Outcome groupDiscoverable(const QJsonObject &json);
    Outcome createInvite(const QJsonObject &json);
    Outcome sendInvite(const QJsonObject &json);

    bool mayEditUnit(int unitId) const { return m_editable.contains(unitId); }
    bool unitNameTaken(int parentId, const QString &name, int except) const;
    Outcome checkUserFields(const QJsonObject &json, int except) const;

    TestServer &m_server;
    AdminDirectory m_directory;
    QSet<int> m_editable; // units the current caller may edit
    QSet<QString> m_codes;
    QList<QPair<QString, QString>> m_sent;
    int m_nextInvite = 1;
};

} // namespace TestSupport
