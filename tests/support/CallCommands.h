#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// The server side of calls: one-to-one invitations relayed between the two
// parties and group calls of a chat with their members' payloads. Nothing is
// decrypted; every id is checked against the sender (party, member,
// participant) and the sender's own id is used, never the one it claims.
class CallCommands
{
public:
    explicit CallCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);
    // A connection went away: its calls end as if it had hung up.
    void disconnected(const Connection &connection);

    // A ring nobody answers ends after this long, as a missed call.
    static constexpr int kDefaultRingTimeout = 90000;
    void setRingTimeout(int ms) { m_ringTimeout = ms; }

    int activeCalls() const { return m_calls.size(); }
    int activeChatCalls() const { return m_chatCalls.size(); }
    // The last state a participant reported for its connection to another.
    QString p2pState(int chatId, int fromUserId, int toUserId) const;

private:
    struct Call
    {
        QString inviteId;
        int caller = 0;
        QString callerSession;
        int callee = 0;
        QString calleeSession; // empty until accepted
    };
    struct ChatCall
    {
        int chatId = 0;
        int initiator = 0;
        QString initiatorSession;
        bool answered = false;
        QMap<int, QString> participants; // user id to session in the call
        QHash<QString, QString> states; // "from:to" to the last reported state
    };

    void invite(Connection &connection, const QJsonObject &json);
    void accept(Connection &connection, const QJsonObject &json);
    void sdp(Connection &connection, const QJsonObject &json);
    // How a call ended: the callee declined the ring, the ring ended
    // unanswered (the caller hung up, went away, or nobody answered in
    // time), or a call that was accepted ended.
    enum class Ending { Declined, Unanswered, Ended };

    void reject(Connection &connection, const QJsonObject &json);
    void endCall(const QString &inviteId, Ending ending);
    void ringTimedOut(const QString &inviteId);
    bool isBusy(int userId) const;
    QJsonObject event(const QString &command, int from, int to) const;
    // The event of a call step that is also a row of the two users' dialog
    // history: the row is stored and the event carries its "msg_id".
    QJsonObject recorded(const QString &command, int from, int to);
    void sendToParty(int userId, const QString &session, const QJsonObject &message);

    void chatState(Connection &connection, const QJsonObject &json);
    void chatRing(Connection &connection, const QJsonObject &json);
    void chatAnswer(Connection &connection, const QJsonObject &json);
    void chatPairs(Connection &connection, const QJsonObject &json);
    void chatPayload(Connection &connection, const QJsonObject &json);
    void chatP2pState(Connection &connection, const QJsonObject &json);
    void chatHangUp(int chatId, int userId, const QString &session);
    bool refuseNonMember(Connection &connection, const QString &command, int chatId);
    void toMembers(int chatId, const QJsonObject &message, int except = 0);

    TestServer &m_server;
    int m_ringTimeout = kDefaultRingTimeout;
    QHash<QString, Call> m_calls;
    QMap<int, ChatCall> m_chatCalls;
};

} // namespace TestSupport
