#include "ChatCallsDirector.h"

#include "AudioInput.h"
#include "ChatCallConnection.h"
#include "ChatCallKeyStorage.h"
#include "ContactList.h"
#include "WSClient.h"
#include "WholeNumber.h"
#include "ZK_Chat.h"
#include "calls_logging.h"

#include <QJsonArray>

#include <optional>

namespace Calls {

namespace {

int idOf(const QJsonObject *json, const char *key)
{
    return json ? QuorvelCommon::wholeNumber<int>(json->value(QLatin1String(key))).value_or(0) : 0;
}

} // namespace

ChatCallsDirector::ChatCallsDirector(WSClient *client, std::function<bool()> callInProgress,
                                     AudioInput *input, ContactList *contacts)
    : m_client(client)
    , m_input(input)
    , m_keyStorage(QSharedPointer<ChatCallKeyStorage>::create())
    , m_callInProgressFun(std::move(callInProgress))
    , m_contacts(contacts)
{
    if (!client)
        return;
    connect(client, &WSClient::setIceServers, this, &ChatCallsDirector::setIceServers);
    connect(client, &WSClient::chatCallUserHangedUp, this, &ChatCallsDirector::handleUserHangUp);
    connect(client, &WSClient::chat_call_finished, this, &ChatCallsDirector::handleFinished);
}

ChatCallsDirector::~ChatCallsDirector()
{
    for (const QPointer<ChatCallConnection> &connection : qAsConst(m_connections))
        delete connection.data();
}

AudioInput *ChatCallsDirector::input() const
{
    return m_input.data();
}

ChatCallConnection *ChatCallsDirector::connectionTo(int userId) const
{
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
    if (m_client)
        m_client->sendServerMessage(command, QJsonObject {{QStringLiteral("chat_id"), m_chatId}});
}

void ChatCallsDirector::setIceServers(const QJsonObject &iceServers)
{
    qCInfo(lcChatCallsDirector) << "got ice servers";
    m_iceServers = iceServers;
}

void ChatCallsDirector::requestCallState(int chatId)
{
    if (m_callInProgressFun ? m_callInProgressFun() : callInProgress())
        return;
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << chatId;
    m_chatId = chatId;
    send(QStringLiteral("chatCall.GetState"));
}

void ChatCallsDirector::call(QJsonObject *json)
{
    if (!json)
        return;
    const int state = idOf(json, "state");
    const int initiator = idOf(json, "call_initiator_user_id");
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << json->value(QStringLiteral("error_code")).toVariant()
                                << state << initiator;
    if (m_state == Ringing || m_state == InCall) {
        qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << "a call is already under way";
        return;
    }
    Q_EMIT outcomingCall(m_chatId, false);
    m_keyStorage = QSharedPointer<ChatCallKeyStorage>::create();
    if (state == 1 || state == 2) {
        m_companions.insert(initiator);
        accept();
        return;
    }
    m_companions.clear();
    m_state = InCall;
    if (m_client)
        m_client->initChatCallInvite(m_chatId);
}

void ChatCallsDirector::handleIncomingCall(QJsonObject *json)
{
    const int chatId = idOf(json, "chat_id");
    const int caller = idOf(json, "user_id");
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << chatId << caller;
    // A ring during a call would take the call's place and break it.
    if (m_callInProgressFun ? m_callInProgressFun() : callInProgress()) {
        qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << "ignored: a call is under way";
        return;
    }
    m_state = Ringing;
    m_chatId = chatId;
    m_companions = {caller};
    Q_EMIT incomingCall(m_chatId, false);
}

void ChatCallsDirector::accept()
{
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO;
    m_state = InCall;
    m_keyStorage = QSharedPointer<ChatCallKeyStorage>::create();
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
        for (const QJsonValue &user : pair.toObject().value(QStringLiteral("user_pair")).toArray()) {
            const std::optional<int> userId = QuorvelCommon::wholeNumber<int>(user);
            if (userId && *userId > 0)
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
    m_companions.remove(0);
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
        if (!m_connections.value(userId))
            createConnection(userId, false);
        return;
    }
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
    if (!m_connections.value(from)) {
        if (from == ownId() || !isMember(from)) {
            qCWarning(lcChatCallsDirector) << Q_FUNC_INFO << "dropped: not a companion" << from;
            return;
        }
        createConnection(from, false);
    }
    if (kind == QLatin1String("call_key")) {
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
    if (m_input)
        m_input->finishCall();
    Q_EMIT callEnd();
    send(QStringLiteral("chatCall.HangUp"));
    const QList<int> users = m_connections.keys();
    for (int userId : users)
        removeConnection(userId);
    m_connections.clear();
    m_companions.clear();
    m_state = Ended;
}

ChatCallConnection *ChatCallsDirector::createConnection(int userId, bool sendsKeyFirst)
{
    auto *connection = new ChatCallConnection(m_client, m_input.data(), m_keyStorage, m_chatId, userId,
                                              &m_iceServers, sendsKeyFirst, ownId());
    addCompanion(userId, connection);
    return connection;
}

void ChatCallsDirector::addCompanion(int userId, ChatCallConnection *connection)
{
    qCInfo(lcChatCallsDirector) << Q_FUNC_INFO << userId;
    m_connections.insert(userId, connection);
    connect(connection, &ChatCallConnection::stateChanged, this,
            [this, userId](const QString &state) { Q_EMIT connectionStateChanged(userId, state); });
}

void ChatCallsDirector::removeConnection(int userId)
{
    const QPointer<ChatCallConnection> connection = m_connections.take(userId);
    if (connection)
        connection->deleteLater();
}

} // namespace Calls

#include "moc_ChatCallsDirector.cpp"
