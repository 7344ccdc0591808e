#include "ChatCallsDirector.h"

#include "WSClient.h"
#include "calls_logging.h"

namespace Calls {

ChatCallsDirector::ChatCallsDirector(WSClient *client, std::function<bool()> callInProgress,
                                     AudioInput *input)
    : m_client(client)
    , m_anyCallInProgress(std::move(callInProgress))
    , m_input(input)
{
    if (!client)
        return;
    connect(client, &WSClient::setIceServers, this, &ChatCallsDirector::onIceServers);
    connect(client, &WSClient::chatCallUserHangedUp, this, &ChatCallsDirector::onCallFinished);
    connect(client, &WSClient::chat_call_finished, this, &ChatCallsDirector::onCallFinished);
}

void ChatCallsDirector::onIceServers(const QJsonObject &iceServers)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << "got ice servers";
    m_iceServers = iceServers;
}

void ChatCallsDirector::onCallFinished(QJsonObject *)
{
    if (!callInProgress())
        return;
    m_state = Idle;
    Q_EMIT callEnd();
}

void ChatCallsDirector::requestCallState(int chatId)
{
    if (m_anyCallInProgress && m_anyCallInProgress())
        return;
    if (!m_client)
        return;
    qCInfo(lcCalls) << Q_FUNC_INFO << chatId;
    m_client->sendServerMessage(QStringLiteral("chatCall.GetState"),
                                QJsonObject {{QStringLiteral("chat_id"), chatId}});
}

void ChatCallsDirector::handleIncomingCall(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << "group calls are not available in this build";
}

void ChatCallsDirector::handleNewCompanion(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void ChatCallsDirector::handlePayload(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void ChatCallsDirector::call(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void ChatCallsDirector::handleCompanionList(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void ChatCallsDirector::accept()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void ChatCallsDirector::hangUp()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    if (!callInProgress())
        return;
    m_state = Idle;
    Q_EMIT callEnd();
}

} // namespace Calls
