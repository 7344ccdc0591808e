#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// The account settings of a signed-in user: "saveAccountProps" (name,
// password with the re-wrapped private key), "savePublicInfo",
// "changeBlockPassword", the session list and its termination, the
// contact-search code and the invitation of a new team.
class SettingsCommands
{
public:
    // The length of the session id the list shows: a prefix of the token,
    // never the token itself.
    static constexpr int kSessionPrefixLength = 8;
    static constexpr int kSearchCodeLength = 12;
    static constexpr qint64 kSearchCodeLifetimeSecs = 24 * 60 * 60;

    struct Invite
    {
        int from = 0;
        QString email;
        QString language;
    };

    explicit SettingsCommands(TestServer &server);

    // Every routed frame: what the session list says of the session.
    void observe(const Connection &connection);
    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

    static QString sessionPrefix(const QString &sessionId) { return sessionId.left(kSessionPrefixLength); }
    QString blockPasswordOf(int userId) const { return m_blockPasswords.value(userId); }
    QList<Invite> invites() const { return m_invites; }
    // The user a live search code names; 0 for an unknown or expired code.
    int userOfSearchCode(const QString &code) const;

private:
    struct SessionInfo
    {
        QString ip;
        QString os;
        QString version;
        QDateTime lastChange;
    };

    void saveAccountProps(Connection &connection, const QJsonObject &json);
    void savePublicInfo(Connection &connection, const QJsonObject &json);
    void changeBlockPassword(Connection &connection, const QJsonObject &json);
    void sessionList(Connection &connection);
    void terminateSessions(Connection &connection, const QJsonObject &json);
    void searchCode(Connection &connection);
    void adminInvite(Connection &connection, const QJsonObject &json);
    // The signed-in sessions of a user, by full session id.
    QStringList sessionsOf(int userId) const;
    void endSession(const QString &sessionId);

    TestServer &m_server;
    QHash<QString, SessionInfo> m_sessionInfo;
    QHash<int, QString> m_blockPasswords; // user -> hexadecimal Hash2
    QHash<QString, QPair<int, QDateTime>> m_searchCodes; // code -> user, expiry
    QList<Invite> m_invites;
};

} // namespace TestSupport
