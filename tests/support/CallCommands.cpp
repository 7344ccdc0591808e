/*
 * Plays the server's part in calls: handle() passes each command to its handler, which checks the
 * sender, changes the call state and sends the resulting events through the TestServer. One-to-one
 * calls live in m_calls under their invitation id, from invite through accept to endCall, which a
 * rejection, the ring timer or a lost connection can trigger. Group calls live in m_chatCalls
 * under the chat id, so a chat has at most one, and chatHangUp alone removes them. In both kinds a
 * user takes part through one particular session, and that session is what later commands and
 * disconnects are compared with.
 */
#include "CallCommands.h"

#include "Connection.h"
#include "MessageStore.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>

namespace TestSupport {

namespace {

const QString kNotification = QStringLiteral("chatCall.Notification.");

// The mask clears the top bits, so the decimal text still fits a signed 64-bit integer. That text
// is the key in m_calls.
QString newInviteId()
{
    return QString::number(QRandomGenerator::system()->generate64() & 0x3fffffffffffffULL);
}

} // namespace

CallCommands::CallCommands(TestServer &server)
    : m_server(server)
{
}

// True means the command belongs here, even if its handler refused it; false is returned only for
// a command that matches none of these names.
bool CallCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("callInvite"))
        invite(connection, json);
    else if (command == QLatin1String("callAccept"))
        accept(connection, json);
    else if (command == QLatin1String("callSdp"))
        sdp(connection, json);
    else if (command == QLatin1String("callReject"))
        reject(connection, json);
    else if (command == QLatin1String("chatCall.GetState"))
        chatState(connection, json);
    else if (command == QLatin1String("chatCall.Ring"))
        chatRing(connection, json);
    else if (command == QLatin1String("chatCall.Answer"))
        chatAnswer(connection, json);
    else if (command == QLatin1String("chatCall.GetP2PStates"))
        chatPairs(connection, json);
    else if (command == QLatin1String("chatCall.SendPayloadToUser"))
        chatPayload(connection, json);
    else if (command == QLatin1String("chatCall.SetP2PConnectionState"))
        chatP2pState(connection, json);
    else if (command == QLatin1String("chatCall.HangUp")) {
        // The membership check sits here and not in chatHangUp, because disconnected() also calls
        // that method and has no command to answer.
        const int chatId = wireInt(json.value("chat_id"));
        if (!refuseNonMember(connection, command, chatId))
            chatHangUp(chatId, connection.userId, connection.sessionId);
    } else
        return false;
    return true;
}

QJsonObject CallCommands::event(const QString &command, int from, int to) const
{
    return QJsonObject {{"command", command},
                        {"from", from},
                        {"to", to},
                        {"receivedtime", QDateTime::currentSecsSinceEpoch()}};
}

// Each call adds a row to the dialog. A step that goes to several receivers must therefore be
// recorded once and the same message sent to all of them, or the history would show it twice.
QJsonObject CallCommands::recorded(const QString &command, int from, int to)
{
    QJsonObject message = event(command, from, to);
    const StoredMessage &row = m_server.messages().addRawDialogItem(from, to, {{"type", command}});
    message.insert("msg_id", row.id);
    return message;
}

// An empty session means that no program of the user has taken the call yet, so the message is
// addressed to the user instead of one session.
void CallCommands::sendToParty(int userId, const QString &session, const QJsonObject &message)
{
    if (session.isEmpty())
        m_server.deliver(userId, message);
    else
        m_server.deliverToSession(session, message);
}

// A one-to-one call counts from the moment it rings, for both sides. In a group call only
// participants are busy; members who are merely being rung are not.
bool CallCommands::isBusy(int userId) const
{
    for (const Call &call : m_calls) {
        if (call.caller == userId || call.callee == userId)
            return true;
    }
    for (const ChatCall &call : m_chatCalls) {
        if (call.participants.contains(userId))
            return true;
    }
    return false;
}

// The checks run in a fixed order: an unknown user or oneself, then busy, then offline. Only the
// offline case leaves a row in the dialog; the other two refusals just answer the caller.
void CallCommands::invite(Connection &connection, const QJsonObject &json)
{
    const int to = wireInt(json.value("to"));
    const int from = connection.userId;
    if (!m_server.organisation().userById(to) || to == from) {
        qCWarning(lcTestServer) << "callInvite to unknown user" << to;
        m_server.send(connection, event(QStringLiteral("call_offline"), from, to));
        return;
    }
    if (isBusy(to) || isBusy(from)) {
        m_server.send(connection, event(QStringLiteral("call_busy"), from, to));
        return;
    }
    if (!m_server.isOnline(to)) {
        // Nothing can ring: no invitation is made. The dialog gets the missed
        // call (the callee's unread row), and the caller hears why.
        m_server.send(connection, event(QStringLiteral("call_offline"), from, to));
        m_server.send(connection, recorded(QStringLiteral("missing_call"), from, to));
        return;
    }
    const QString inviteId = newInviteId();
    // One row of the dialog for both: the caller's copy names the invitation.
    QJsonObject given = recorded(QStringLiteral("call_invite_id"), from, to);
    given.insert("invite_id", inviteId);
    // The empty last field is the callee's session and marks the call as ringing. The entry is
    // made before anything is sent, so both users count as busy from here on.
    m_calls.insert(inviteId, Call {inviteId, from, connection.sessionId, to, QString()});
    // The timer is not stopped when the call is answered or ends early; ringTimedOut looks the id
    // up again and ignores it then. With the server as context object, the lambda does not run
    // once the server is destroyed.
    QTimer::singleShot(m_ringTimeout, &m_server, [this, inviteId] { ringTimedOut(inviteId); });
    m_server.send(connection, given);
    QJsonObject invitation = event(QStringLiteral("call_invite"), from, to);
    invitation.insert("invite_id", inviteId);
    // Both sides get the same row id, so their copies refer to one entry of the history.
    invitation.insert("msg_id", given.value("msg_id"));
    if (json.contains("stream_session"))
        invitation.insert("stream_session", json.value("stream_session"));
    m_server.deliver(to, invitation);
}

void CallCommands::accept(Connection &connection, const QJsonObject &json)
{
    const QString inviteId = json.value("request").toString();
    const auto it = m_calls.find(inviteId);
    // The last condition lets the first accept win: a second program of the callee that answers
    // later is only logged and gets no reply.
    if (it == m_calls.end() || it->callee != connection.userId || !it->calleeSession.isEmpty()) {
        qCWarning(lcTestServer) << "callAccept refused for" << inviteId;
        return;
    }
    // This moves the call from ringing to accepted. The ring timer, reject, sdp and disconnected
    // all tell the two states apart by whether this field is empty.
    it->calleeSession = connection.sessionId;
    // The step is the callee's: "from" is the callee in both copies.
    QJsonObject accepted = recorded(QStringLiteral("call_accept"), it->callee, it->caller);
    accepted.insert("invite_id", inviteId);
    if (json.contains("stream_session"))
        accepted.insert("stream_session", json.value("stream_session"));
    m_server.deliverToSession(it->callerSession, accepted);
    // The callee's other programs stop ringing; every program of the callee
    // gets the new row of the dialog (its own accept, without its streamer
    // session).
    QJsonObject elsewhere = event(QStringLiteral("call_reject"), it->caller, it->callee);
    elsewhere.insert("invite_id", inviteId);
    // Taken out only after the caller's copy has been handed over, since the caller is the one who
    // gets the field.
    accepted.remove("stream_session");
    // If the callee has sessions A and B and A accepts, A receives just the accept, while B
    // receives the rejection that ends its ringing and then the accept.
    for (const QString &session : m_server.sessionsOf(it->callee)) {
        if (session != connection.sessionId)
            m_server.deliverToSession(session, elsewhere);
        m_server.deliverToSession(session, accepted);
    }
}

void CallCommands::sdp(Connection &connection, const QJsonObject &json)
{
    const QJsonValue id = json.value("invite_id");
    // The id may arrive as text or as a number; a number is turned into decimal text because the
    // map is keyed by strings.
    const auto it = m_calls.find(id.isString() ? id.toString() : QString::number(wireInt(id)));
    if (it == m_calls.end()) {
        qCWarning(lcTestServer) << "callSdp for unknown invitation";
        return;
    }
    // User and session must both match, so another program of the same user cannot send into the
    // call.
    const bool fromCaller = connection.userId == it->caller && connection.sessionId == it->callerSession;
    const bool fromCallee = connection.userId == it->callee && connection.sessionId == it->calleeSession;
    if (!fromCaller && !fromCallee) {
        qCWarning(lcTestServer) << "callSdp from outside the call" << connection.userId;
        return;
    }
    QJsonObject relayed = json;
    const QJsonObject header
        = event(QStringLiteral("call_sdp"), connection.userId, fromCaller ? it->callee : it->caller);
    // The header goes in last so that it overwrites what the client wrote. If user 5 sends "from":
    // 9, the relayed message still says 5, while fields unknown to this code pass through
    // unchanged.
    for (auto key = header.begin(); key != header.end(); ++key)
        relayed.insert(key.key(), key.value());
    // The caller may send before the call is accepted. The callee's session is still empty then,
    // and sendToParty addresses the user as a whole.
    if (fromCaller)
        sendToParty(it->callee, it->calleeSession, relayed);
    else
        m_server.deliverToSession(it->callerSession, relayed);
}

// Serves declining, cancelling and hanging up alike. Any session of either party may do it, as
// only the user id is compared.
void CallCommands::reject(Connection &connection, const QJsonObject &json)
{
    const QString inviteId = json.value("request").toString();
    const auto it = m_calls.find(inviteId);
    if (it == m_calls.end() || (connection.userId != it->caller && connection.userId != it->callee)) {
        // The sender still gets an answer for a call that is gone or not its own, with its own id
        // on both sides and no row in the history.
        QJsonObject unknown = event(QStringLiteral("call_reject"), connection.userId, connection.userId);
        unknown.insert("invite_id", inviteId);
        m_server.send(connection, unknown);
        return;
    }
    // An accepted call is tested first, because who hangs up matters only while it rings. If 3
    // rings 7, a reject from 7 is Declined and one from 3 is Unanswered; after the accept, either
    // one gives Ended.
    if (!it->calleeSession.isEmpty())
        endCall(inviteId, Ending::Ended);
    else if (connection.userId == it->callee)
        endCall(inviteId, Ending::Declined);
    else
        endCall(inviteId, Ending::Unanswered);
}

void CallCommands::ringTimedOut(const QString &inviteId)
{
    const auto it = m_calls.constFind(inviteId);
    if (it == m_calls.constEnd() || !it->calleeSession.isEmpty())
        return;
    qCInfo(lcTestServer) << "nobody answered call" << inviteId;
    endCall(inviteId, Ending::Unanswered);
}

// The id must belong to a call in m_calls, which every caller makes sure of; take() would
// otherwise return an empty call with users 0.
void CallCommands::endCall(const QString &inviteId, Ending ending)
{
    // The call leaves the map before anything is sent, so iterators to it are invalid from here
    // on. The id passed in must not be a reference into the map entry either, as that entry is
    // destroyed here.
    const Call call = m_calls.take(inviteId);
    if (ending == Ending::Unanswered) {
        // The ring stops on both sides; the row of the dialog is a missed
        // call, the caller's step: the callee's unread message.
        QJsonObject stopped = event(QStringLiteral("call_reject"), call.callee, call.caller);
        stopped.insert("invite_id", inviteId);
        // Each side gets two messages here: this one ends the ring and has no row, the missed call
        // after it carries the row's id.
        m_server.deliverToSession(call.callerSession, stopped);
        sendToParty(call.callee, QString(), stopped);
        QJsonObject missed = recorded(QStringLiteral("missing_call"), call.caller, call.callee);
        missed.insert("invite_id", inviteId);
        m_server.deliverToSession(call.callerSession, missed);
        sendToParty(call.callee, QString(), missed);
        return;
    }
    // Declined or ended, whoever hangs up, the end is recorded as the
    // callee's step, as an accept is: the caller reads an outgoing call, the
    // callee an incoming one.
    QJsonObject rejected = recorded(QStringLiteral("call_reject"), call.callee, call.caller);
    rejected.insert("invite_id", inviteId);
    m_server.deliverToSession(call.callerSession, rejected);
    // After a decline the callee's session is empty, so the user as a whole is told; after an
    // accepted call only the session that held it is.
    sendToParty(call.callee, call.calleeSession, rejected);
}

// The check for a callee ringing nowhere works only if the server no longer counts this connection
// as online when it calls this method.
void CallCommands::disconnected(const Connection &connection)
{
    // Ids are collected first because endCall removes entries from m_calls, which must not happen
    // while the loop walks over it.
    QStringList ended;
    for (const Call &call : qAsConst(m_calls)) {
        // A callee still ringing with no program left online cannot answer.
        const bool ringingNowhere = call.calleeSession.isEmpty() && call.callee == connection.userId
            && !m_server.isOnline(call.callee);
        if (call.callerSession == connection.sessionId || call.calleeSession == connection.sessionId
            || ringingNowhere)
            ended.append(call.inviteId);
    }
    // A caller who leaves during the ring thus produces a missed call, while either party leaving
    // an accepted call ends it normally.
    for (const QString &inviteId : ended)
        endCall(inviteId,
                m_calls.value(inviteId).calleeSession.isEmpty() ? Ending::Unanswered : Ending::Ended);
    // Works on a copy of the keys, since chatHangUp may erase the entry being looked at.
    const QList<int> chats = m_chatCalls.keys();
    for (int chatId : chats) {
        const auto it = m_chatCalls.constFind(chatId);
        // For a user who takes no part, value() returns an empty string, so contains() is needed
        // to tell that apart from a session with an empty id.
        if (it != m_chatCalls.constEnd() && it->participants.value(connection.userId) == connection.sessionId
            && it->participants.contains(connection.userId))
            chatHangUp(chatId, connection.userId, connection.sessionId);
    }
}

// True means refused, with the error already sent; the caller must then return without a further
// answer.
bool CallCommands::refuseNonMember(Connection &connection, const QString &command, int chatId)
{
    if (m_server.organisation().isChatMember(chatId, connection.userId))
        return false;
    qCWarning(lcTestServer) << command << "refused: user" << connection.userId << "is no member of" << chatId;
    m_server.send(connection, {{"command", command}, {"chat_id", chatId}, {"error_code", 403}, {"state", 0}});
    return true;
}

// Addresses the members of the chat, not the participants of the call, so people who have not
// joined hear of it too. The default exception 0 leaves nobody out as long as no member has id 0.
// An unknown chat sends nothing.
void CallCommands::toMembers(int chatId, const QJsonObject &message, int except)
{
    const ChatRecord *chat = m_server.organisation().chat(chatId);
    if (!chat)
        return;
    for (int member : chat->members) {
        if (member != except)
            m_server.deliver(member, message);
    }
}

void CallCommands::chatState(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    if (refuseNonMember(connection, QStringLiteral("chatCall.GetState"), chatId))
        return;
    const auto it = m_chatCalls.constFind(chatId);
    const bool running = it != m_chatCalls.constEnd();
    m_server.send(connection,
                  {{"command", "chatCall.GetState"},
                   {"chat_id", chatId},
                   {"state", running ? 2 : 0},
                   {"call_initiator_user_id", running ? it->initiator : 0},
                   {"error_code", 0}});
}

// Unlike invite, this starts no timer: a ring nobody answers lasts until the initiator hangs up or
// its session disconnects.
void CallCommands::chatRing(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    if (refuseNonMember(connection, QStringLiteral("chatCall.Ring"), chatId))
        return;
    // Replacing the entry would drop the running call's participants, so a second ring is only
    // logged and its sender gets no reply.
    if (m_chatCalls.contains(chatId)) {
        qCWarning(lcTestServer) << "chatCall.Ring: a call already runs in" << chatId;
        return;
    }
    ChatCall call;
    call.chatId = chatId;
    call.initiator = connection.userId;
    call.initiatorSession = connection.sessionId;
    // The initiator takes part from the start, so the first other member to answer makes two
    // participants.
    call.participants.insert(connection.userId, connection.sessionId);
    m_chatCalls.insert(chatId, call);
    toMembers(chatId,
              {{"command", kNotification + "Ringing"}, {"chat_id", chatId}, {"user_id", connection.userId}},
              connection.userId);
}

void CallCommands::chatAnswer(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    if (refuseNonMember(connection, QStringLiteral("chatCall.Answer"), chatId))
        return;
    const auto it = m_chatCalls.find(chatId);
    if (it == m_chatCalls.end()) {
        qCWarning(lcTestServer) << "chatCall.Answer: no call in" << chatId;
        return;
    }
    // Stays true for the rest of the call and changes the rule by which chatHangUp ends it.
    it->answered = true;
    // Answering again from another program replaces the session. A hang-up or disconnect of the
    // earlier session then no longer matches and leaves the user in the call.
    it->participants.insert(connection.userId, connection.sessionId);
    toMembers(
        chatId,
        {{"command", kNotification + "UserAnswered"}, {"chat_id", chatId}, {"user_id", connection.userId}},
        connection.userId);
}

// Lists each pair once, with the lower id first because the map is sorted: participants 2, 5 and 9
// give [2,5], [2,9] and [5,9]. No call, or a single participant, gives an empty array.
void CallCommands::chatPairs(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    if (refuseNonMember(connection, QStringLiteral("chatCall.GetP2PStates"), chatId))
        return;
    QJsonArray pairs;
    const auto it = m_chatCalls.constFind(chatId);
    if (it != m_chatCalls.constEnd()) {
        const QList<int> users = it->participants.keys();
        for (int i = 0; i < users.size(); ++i) {
            for (int j = i + 1; j < users.size(); ++j)
                pairs.append(QJsonObject {{"user_pair", QJsonArray {users[i], users[j]}}});
        }
    }
    m_server.send(connection, {{"command", "chatCall.GetP2PStates"}, {"chat_id", chatId}, {"pairs", pairs}});
}

void CallCommands::chatPayload(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    const int to = wireInt(json.value("to_user_id"));
    const auto it = m_chatCalls.constFind(chatId);
    // Both ends must take part, and the sender must use the session it joined with; this replaces
    // the membership check of the other commands. For an outsider value() is empty and does not
    // match its session.
    if (it == m_chatCalls.constEnd() || it->participants.value(connection.userId) != connection.sessionId
        || !it->participants.contains(to)) {
        qCWarning(lcTestServer) << "chatCall.SendPayloadToUser refused from" << connection.userId << "to"
                                << to;
        return;
    }
    m_server.deliverToSession(it->participants.value(to),
                              {{"command", kNotification + "Payload"},
                               {"from_user_id", connection.userId},
                               {"kind", json.value("kind")},
                               {"payload", json.value("payload")}});
}

void CallCommands::chatP2pState(Connection &connection, const QJsonObject &json)
{
    const int chatId = wireInt(json.value("chat_id"));
    const auto it = m_chatCalls.find(chatId);
    if (it == m_chatCalls.end() || !it->participants.contains(connection.userId))
        return;
    const int to = wireInt(json.value("to_user_id"));
    // The key has a direction: "3:7" is what 3 reports about 7, and "7:3" is stored separately. A
    // later report replaces the earlier one.
    it->states.insert(QString::number(connection.userId) + QLatin1Char(':') + QString::number(to),
                      json.value("state").toString());
}

// An empty string stands both for no running call and for no report yet. States are lost when the
// call ends, so they have to be read before that.
QString CallCommands::p2pState(int chatId, int fromUserId, int toUserId) const
{
    const auto it = m_chatCalls.constFind(chatId);
    if (it == m_chatCalls.constEnd())
        return QString();
    return it->states.value(QString::number(fromUserId) + QLatin1Char(':') + QString::number(toUserId));
}

// A hang-up counts only from the session that is in the call; from any other session of the same
// user it changes nothing.
void CallCommands::chatHangUp(int chatId, int userId, const QString &session)
{
    const auto it = m_chatCalls.find(chatId);
    if (it == m_chatCalls.end() || it->participants.value(userId) != session)
        return; // a ring declined, or no call
    // Removed before the loop, so the one who leaves gets no notice and the size tested below
    // counts only those who remain.
    it->participants.remove(userId);
    for (auto participant = it->participants.cbegin(); participant != it->participants.cend();
         ++participant) {
        m_server.deliverToSession(
            participant.value(),
            {{"command", kNotification + "UserHangUp"}, {"chat_id", chatId}, {"user_id", userId}});
    }
    // Read before the entry is erased, as the iterator is invalid afterwards.
    const bool ringerLeft = !it->answered && userId == it->initiator;
    // If 3 rings and 7 and 9 answer, the call goes on when one of the three leaves, even 3, and
    // finishes when the next one does, since a single participant is left. Before any answer, the
    // initiator leaving is enough to finish it.
    if ((it->answered && it->participants.size() < 2) || ringerLeft) {
        m_chatCalls.erase(it);
        // Goes to every member, including those who never joined, because they were rung as well
        // and have to stop.
        toMembers(chatId, {{"command", kNotification + "Finished"}, {"chat_id", chatId}});
    }
}

} // namespace TestSupport
