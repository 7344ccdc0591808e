/*
 * Runs the local member's side of a group call as a mesh with one ChatCallConnection per
 * companion. A call starts from an answered state question (requestCallState(), call(),
 * startOrJoin()) or from a ring (handleIncomingCall(), accept()), and both ways of joining meet in
 * join(). While the state is InCall, server messages create connections or feed them, and hangUp()
 * takes them down. The connections of one call share one key storage, replaced when the next call
 * starts. Membership of the call's chat is tested before a connection is made, when a payload
 * arrives, when the key leaves and when the chat changes.
 */
#include "ChatCallsDirector.h"

#include "AudioInput.h"
#include "ChatCallConnection.h"
#include "ChatCallKeyStorage.h"
#include "ContactList.h"
#include "Json.h"
#include "WSClient.h"
#include "WholeNumber.h"
#include "ZK_Chat.h"
#include "calls_logging.h"

#include <QJsonArray>

#include <optional>

namespace Calls {

namespace {

// An id (a user, a chat) of the message; 0 when it names none.
int idOf(const QJsonObject *json, const char *key)
{
    return json ? QuorvelCommon::Json::toIdOrZero(json->value(QLatin1String(key))) : 0;
}

// Call-state questions are the user's own clicks: a few waiting are plenty.
constexpr int kStateRequestsKept = 8;

} // namespace

ChatCallsDirector::ChatCallsDirector(WSClient *client, std::function<bool()> callInProgress,
                                     AudioInput *input, ContactList *contacts)
    : m_client(client)
    , m_input(input)
    , m_keyStorage(QSharedPointer<ChatCallKeyStorage>::create())
    , m_callInProgressFun(std::move(callInProgress))
    , m_contacts(contacts)
{
    // Without a client nothing is connected, and send() does nothing either.
    if (!client)
        return;
    connect(client, &WSClient::setIceServers, this, &ChatCallsDirector::setIceServers);
    connect(client, &WSClient::chatCallUserHangedUp, this, &ChatCallsDirector::handleUserHangUp);
    connect(client, &WSClient::chat_call_finished, this, &ChatCallsDirector::handleFinished);
    // The lost link's answers never come: nothing waits for them any more.
    connect(client, &WSClient::connectionError, this, [this] { m_stateRequests.clear(); });
    // A reloaded contact list may list the call's chat with other members.
    connect(client, &WSClient::contactListReceived, this, &ChatCallsDirector::dropNonMembers);
}

ChatCallsDirector::~ChatCallsDirector()
{
    // Deleted at once and not through the event loop: each destructor still emits a last
    // stateChanged(), and the lambda from addCompanion() needs a living director. Deleting a null
    // pointer does nothing.
    for (const QPointer<ChatCallConnection> &connection : qAsConst(m_connections))
        delete connection.data();
}

AudioInput *ChatCallsDirector::input() const
{
    return m_input.data();
}

ChatCallConnection *ChatCallsDirector::connectionTo(int userId) const
{
    // Null both for an unknown user and for a connection that has since been deleted, so callers
    // need just one test.
    return m_connections.value(userId).data();
}

bool ChatCallsDirector::callInProgress() const
{
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << m_state;
    return m_state == Ringing || m_state == InCall;
}

int ChatCallsDirector::ownId() const
{
    const ContactList *store = m_contacts ? m_contacts.data() : ContactList::getInstance();
    return store->myId();
}

bool ChatCallsDirector::isMember(int userId) const
{
    const ContactList *store = m_contacts ? m_contacts.data() : ContactList::getInstance();
    // Looked up afresh each time, so the answer follows the contact list as it is now. When the
    // chat is not in the store, nobody counts as a member.
    const ZK_Chat *chat = store->findChatById(m_chatId);
    if (!chat)
        return false;
    for (const ZKModelAbstract *member : chat->members()) {
        if (member && member->id() == userId)
            return true;
    }
    return false;
}

void ChatCallsDirector::send(const QString &command)
{
    send(command, m_chatId);
}

void ChatCallsDirector::send(const QString &command, int chatId)
{
    if (m_client)
        m_client->sendServerMessage(command, QJsonObject {{QStringLiteral("chat_id"), chatId}});
}

void ChatCallsDirector::setIceServers(const QJsonObject &iceServers)
{
    qCInfo(lcChatCallsDirector) << "got ice servers";
    // createConnection() hands out a pointer to this member, so it has to be filled before the
    // first connection is made.
    m_iceServers = iceServers;
}

void ChatCallsDirector::requestCallState(int chatId)
{
    // The function from the constructor, when set, replaces this director's own view, so its owner
    // can count other calls as well.
    if (m_callInProgressFun ? m_callInProgressFun() : callInProgress())
        return;
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << chatId;
    if (chatId <= 0)
        return;
    // With eight waiting, the ninth question pushes out the oldest, whose answer will then be
    // ignored if it comes.
    if (m_stateRequests.size() >= kStateRequestsKept)
        m_stateRequests.removeFirst();
    m_stateRequests.append({chatId, QDeadlineTimer(m_stateQuestionLifetimeMs)});
    send(QStringLiteral("chatCall.GetState"), chatId);
}

std::optional<int> ChatCallsDirector::takeStateRequest(const QJsonObject &answer)
{
    const ContactList *store = m_contacts ? m_contacts.data() : ContactList::getInstance();
    // Stale questions go before the answer is matched, which matters for answers without a chat
    // id. With questions for chats 5 and 7 waiting and 5 expired, just 7 is left, so an unnamed
    // answer can be assigned to it.
    for (auto it = m_stateRequests.begin(); it != m_stateRequests.end();) {
        if (it->deadline.hasExpired()) {
            qCWarning(lcChatCallsDirector)
                << "the call-state question for chat" << it->chatId << "had no answer in time: it is dropped";
            it = m_stateRequests.erase(it);
        } else if (!store->findChatById(it->chatId)) {
            qCWarning(lcChatCallsDirector)
                << "the chat" << it->chatId << "is gone: its call-state question is dropped";
            it = m_stateRequests.erase(it);
        } else {
            ++it;
        }
    }
    const auto named = answer.constFind(QLatin1String("chat_id"));
    if (named == answer.constEnd()) {
        // Which question it answers is clear only when one waits.
        if (m_stateRequests.size() != 1)
            return std::nullopt;
        return m_stateRequests.takeFirst().chatId;
    }
    // An unreadable id or one nobody asked about falls through to the empty result; it is not
    // treated like an answer without an id.
    const std::optional<int> chatId = QuorvelCommon::Json::toId(*named);
    for (int index = 0; chatId && index < m_stateRequests.size(); ++index) {
        if (m_stateRequests.at(index).chatId == *chatId) {
            // Takes one question per answer: after asking about chat 5 twice, the first answer
            // leaves the second question waiting.
            m_stateRequests.removeAt(index);
            return chatId;
        }
    }
    return std::nullopt;
}

void ChatCallsDirector::call(QJsonObject *json)
{
    if (!json)
        return;
    // A missing or malformed state counts as 0, which startOrJoin() handles as "no call to join".
    const int state = QuorvelCommon::wholeNumber<int>(json->value(QLatin1String("state"))).value_or(0);
    const int initiator = idOf(json, "call_initiator_user_id");
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << json->value(QStringLiteral("error_code")).toVariant()
                                << state << initiator;
    // Taken before the busy check below, so an answer that comes during a call still uses up its
    // question.
    const std::optional<int> chatId = takeStateRequest(*json);
    if (!chatId) {
        qCWarning(lcChatCallsDirector) << Q_FUNC_INFO << "a call state nobody asked for ignored, chat"
                                       << json->value(QStringLiteral("chat_id")).toVariant();
        return;
    }
    if (m_callInProgressFun ? m_callInProgressFun() : callInProgress()) {
        qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << "a call is already under way";
        return;
    }
    // The user's call begins: answers to earlier questions would begin another.
    m_stateRequests.clear();
    startOrJoin(*chatId, state, initiator);
}

void ChatCallsDirector::startOrJoin(int chatId, int state, int initiator)
{
    m_chatId = chatId;
    Q_EMIT outcomingCall(m_chatId, false);
    m_keyStorage = QSharedPointer<ChatCallKeyStorage>::create();
    // States 1 and 2 join the running call, with its initiator as the first known companion; any
    // other value, 0 included, invites the chat to a new one. An initiator of 0 is harmless here,
    // as handleCompanionList() removes it.
    if (state == 1 || state == 2) {
        m_companions = {initiator};
        join();
        return;
    }
    m_companions.clear();
    // Set before the invite leaves: members who answer come in through handleNewCompanion(), which
    // makes connections only in this state.
    m_state = InCall;
    watchMembers();
    if (m_client)
        m_client->initChatCallInvite(m_chatId);
}

void ChatCallsDirector::handleIncomingCall(QJsonObject *json)
{
    const int chatId = idOf(json, "chat_id");
    const int caller = idOf(json, "user_id");
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << chatId << caller;
    if (chatId <= 0) {
        qCWarning(lcChatCallsDirector) << Q_FUNC_INFO << "a ring without a chat ignored";
        return;
    }
    // A ring during a call would take the call's place and break it.
    if (m_callInProgressFun ? m_callInProgressFun() : callInProgress()) {
        qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << "ignored: a call is under way";
        return;
    }
    m_state = Ringing;
    m_chatId = chatId;
    // Just remembered for now. Whether the caller is a member of the chat is tested in
    // handleCompanionList(), before a connection is made.
    m_companions = {caller};
    Q_EMIT incomingCall(m_chatId, false);
}

void ChatCallsDirector::accept()
{
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO;
    // Only a ring is answered here; a running call is joined through the
    // state the user asked for.
    if (m_state != Ringing) {
        qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << "no ring to answer";
        return;
    }
    join();
}

void ChatCallsDirector::join()
{
    // State and key storage are in place before anything is sent. The answer to the last request
    // comes back to handleCompanionList(), which drops the list unless the state is InCall and
    // gives the new storage to the connections it makes.
    m_state = InCall;
    m_keyStorage = QSharedPointer<ChatCallKeyStorage>::create();
    watchMembers();
    send(QStringLiteral("chatCall.Answer"));
    Q_EMIT accepted();
    send(QStringLiteral("chatCall.GetP2PStates"));
}

void ChatCallsDirector::handleCompanionList(QJsonObject *json)
{
    if (!json)
        return;
    const QJsonArray pairs = json->value(QStringLiteral("pairs")).toArray();
    int malformed = 0;
    for (const QJsonValue &pair : pairs) {
        // Each pair names both of its ends, so users repeat and the local member is among them;
        // the set removes the repeats. With own id 1, the pairs 1-2, 1-3 and 2-3 leave companions
        // 2 and 3.
        for (const QJsonValue &user : pair.toObject().value(QStringLiteral("user_pair")).toArray()) {
            const std::optional<int> userId = QuorvelCommon::Json::toId(user);
            if (userId)
                m_companions.insert(*userId);
            else
                ++malformed;
        }
    }
    if (malformed > 0)
        qCWarning(lcChatCallsDirector)
            << "chatCall.GetP2PStates:" << malformed << "malformed user ids skipped";
    qCInfo(lcChatCallsDirector) << "companions:" << m_companions;
    m_companions.remove(ownId());
    // Zero stands for an initiator or caller that the message did not name.
    m_companions.remove(0);
    // The list may arrive after the call has ended; what was collected must not leak into the next
    // one.
    if (m_state != InCall) {
        m_companions.clear();
        return;
    }
    // The call key goes to every companion: only members of the call's chat
    // become one, whoever the server lists.
    QList<int> strangers;
    for (auto it = m_companions.begin(); it != m_companions.end();) {
        if (isMember(*it)) {
            ++it;
        } else {
            strangers << *it;
            it = m_companions.erase(it);
        }
    }
    if (!strangers.isEmpty())
        qCWarning(lcChatCallsDirector)
            << "chatCall.GetP2PStates: no connection to non-members of chat" << m_chatId << strangers;
    // Just one of the new connections starts the key exchange, because a call key that comes over
    // one is handed to them all in handlePayload(). With companions 2, 3 and 4 and 3 already
    // connected, either 2 or 4 starts and the other waits.
    bool first = true;
    for (int userId : qAsConst(m_companions)) {
        if (m_connections.value(userId))
            continue;
        createConnection(userId, first);
        first = false;
    }
    m_companions.clear();
}

void ChatCallsDirector::handleNewCompanion(QJsonObject *json)
{
    const int userId = idOf(json, "user_id");
    const int chatId = idOf(json, "chat_id");
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << userId << chatId;
    if (chatId != m_chatId || userId == ownId())
        return;
    if (!isMember(userId)) {
        qCWarning(lcChatCallsDirector) << Q_FUNC_INFO << "dropped: not a member of chat" << chatId << userId;
        return;
    }
    if (m_state == InCall) {
        // The local side waits for the newcomer's key. An existing connection is kept, as a second
        // notice must not restart it.
        if (!m_connections.value(userId))
            createConnection(userId, false);
        return;
    }
    // Those who answered before the local member did are its companions once it does.
    if (m_state == Ringing)
        m_companions.insert(userId);
}

void ChatCallsDirector::handlePayload(QJsonObject *json)
{
    if (!json)
        return;
    const int from = idOf(json, "from_user_id");
    const QString kind = json->value(QStringLiteral("kind")).toString();
    const QString payload = json->value(QStringLiteral("payload")).toString();
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << from << kind << payload.size();
    if (m_state != InCall)
        return;
    // Whoever is no member of the call's chat now gets nothing, not even
    // over a connection made while they were one.
    if (from == ownId() || !isMember(from)) {
        qCWarning(lcChatCallsDirector) << Q_FUNC_INFO << "dropped: not a companion" << from;
        // contains() and not value(): an entry whose connection is already deleted is cleared out
        // as well.
        if (m_connections.contains(from))
            removeConnection(from);
        return;
    }
    // A companion's first payload can overtake the notice that it joined, so the connection is
    // made here to receive it.
    if (!m_connections.value(from))
        createConnection(from, false);
    if (kind == QLatin1String("call_key")) {
        // The call key belongs to the whole call, so each connection gets it, whoever sent it. The
        // loop runs over a copy because handling a payload may change the map, and the pointers
        // show which connections have gone meanwhile.
        const QList<QPointer<ChatCallConnection>> connections = m_connections.values();
        for (const QPointer<ChatCallConnection> &connection : connections) {
            if (connection)
                connection->handlePayload(kind, payload);
        }
        return;
    }
    if (ChatCallConnection *connection = m_connections.value(from))
        connection->handlePayload(kind, payload);
}

void ChatCallsDirector::handleUserHangUp(QJsonObject *json)
{
    const int chatId = idOf(json, "chat_id");
    const int userId = idOf(json, "user_id");
    // The chat id outlives the call; a late notice for it finds no connection to remove and does
    // nothing.
    if (chatId != m_chatId)
        return;
    qCInfo(lcChatCallsDirector) << "removing connection" << userId;
    removeConnection(userId);
}

void ChatCallsDirector::handleFinished(QJsonObject *json)
{
    const int chatId = idOf(json, "chat_id");
    qCInfo(lcChatCallsDirector) << "chat call finished" << chatId;
    if (chatId != m_chatId)
        return;
    if (m_state == InCall) {
        // Goes the full way, so the server is also told that this member has left.
        hangUp();
    } else if (m_state == Ringing) {
        // Nobody is left to answer to: the ring ends.
        m_state = Ended;
        m_companions.clear();
        Q_EMIT callEnd();
    }
}

void ChatCallsDirector::hangUp()
{
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO;
    // Capture stops before the window hears of the end. The state is still InCall while callEnd()
    // is handled, since endCallHere() changes it last.
    if (m_input)
        m_input->finishCall();
    Q_EMIT callEnd();
    if (m_chatId > 0)
        send(QStringLiteral("chatCall.HangUp"));
    endCallHere();
}

void ChatCallsDirector::endCallHere()
{
    // The watch goes first, so a change to the chat during the teardown cannot come back through
    // dropNonMembers() and hang up again.
    unwatchMembers();
    m_stateRequests.clear();
    // A copy of the keys, because removeConnection() takes entries out of the map.
    const QList<int> users = m_connections.keys();
    for (int userId : users)
        removeConnection(userId);
    m_connections.clear();
    m_companions.clear();
    m_state = Ended;
}

void ChatCallsDirector::watchMembers()
{
    // Makes repeated calls harmless: without it each one would add another pair of connections and
    // dropNonMembers() would run several times per change.
    unwatchMembers();
    const ContactList *store = m_contacts ? m_contacts.data() : ContactList::getInstance();
    // Null when the store does not know the chat; there is then nothing to watch until a reloaded
    // contact list brings it to dropNonMembers().
    m_watchedChat = store->findChatById(m_chatId);
    if (!m_watchedChat)
        return;
    m_memberWatch << connect(m_watchedChat.data(), &ZK_Chat::sgChatUpdate, this,
                             &ChatCallsDirector::dropNonMembers);
    // Deleted once the store has let it go: the members are gone with it.
    m_memberWatch << connect(m_watchedChat.data(), &QObject::destroyed, this,
                             &ChatCallsDirector::dropNonMembers);
}

void ChatCallsDirector::unwatchMembers()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_memberWatch))
        disconnect(connection);
    m_memberWatch.clear();
    m_watchedChat = nullptr;
}

void ChatCallsDirector::dropNonMembers()
{
    if (m_state != InCall)
        return;
    const ContactList *store = m_contacts ? m_contacts.data() : ContactList::getInstance();
    ZK_Chat *chat = store->findChatById(m_chatId);
    if (!chat) {
        qCWarning(lcChatCallsDirector) << "the chat" << m_chatId << "of the call is gone: the call ends";
        hangUp();
        return;
    }
    // A reload can put a new object in place of the old one under the same chat id. Comparing the
    // pointers reveals this, and the watch moves to the new object.
    if (chat != m_watchedChat)
        watchMembers();
    const QList<int> users = m_connections.keys();
    for (int userId : users) {
        if (!isMember(userId)) {
            qCWarning(lcChatCallsDirector)
                << "no longer a member of chat" << m_chatId << "- the connection closes:" << userId;
            removeConnection(userId);
        }
    }
    // Companions still waiting for a connection are filtered too; erase() returns the next
    // position, so the loop must not advance again.
    for (auto it = m_companions.begin(); it != m_companions.end();)
        it = isMember(*it) ? std::next(it) : m_companions.erase(it);
}

ChatCallConnection *ChatCallsDirector::createConnection(int userId, bool sendsKeyFirst)
{
    // The connection keeps its own share of the key storage, so replacing m_keyStorage for a later
    // call does not touch it.
    auto *connection = new ChatCallConnection(m_client, m_input.data(), m_keyStorage, m_chatId, userId,
                                              &m_iceServers, sendsKeyFirst, ownId());
    // The key may leave long after the connection was made: whoever gets it
    // must be a member at that moment.
    QPointer<ChatCallsDirector> guard(this);
    // The guard is needed because a removed connection is deleted later and may outlast the
    // director. The state test refuses the key once the call is over, even to a member.
    connection->setKeyRecipientCheck([guard](int companionId) {
        return guard && guard->m_state == InCall && guard->isMember(companionId);
    });
    addCompanion(userId, connection);
    return connection;
}

void ChatCallsDirector::addCompanion(int userId, ChatCallConnection *connection)
{
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << userId;
    // insert() replaces an entry without closing the old connection, so the callers of
    // createConnection() first check that the user has none.
    m_connections.insert(userId, connection);
    connect(connection, &ChatCallConnection::stateChanged, this,
            [this, userId](const QString &state) { Q_EMIT connectionStateChanged(userId, state); });
}

void ChatCallsDirector::removeConnection(int userId)
{
    // Taken out of the map first, so anything that closing sets off already finds the user
    // unconnected.
    const QPointer<ChatCallConnection> connection = m_connections.take(userId);
    if (connection) {
        // Out of the mesh now: nothing more leaves through it.
        connection->close();
        // Deferred because the call may have come from one of the connection's own signals. Its
        // last stateChanged() is therefore forwarded after the removal.
        connection->deleteLater();
    }
}

} // namespace Calls

#include "moc_ChatCallsDirector.cpp"
