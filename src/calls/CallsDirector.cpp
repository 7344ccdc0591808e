#include "CallsDirector.h"

#include "calls_logging.h"

namespace Calls {

CallsDirector::CallsDirector(AudioInput *input, std::function<bool()> callInProgress, QObject *parent)
    : QObject(parent)
    , m_input(input)
    , m_anyCallInProgress(std::move(callInProgress))
{
}

void CallsDirector::processUpdateRSAKey()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    ++m_keyRenewals;
}

void CallsDirector::setIceServers(QJsonObject iceServers)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    m_iceServers = std::move(iceServers);
    m_callInProgress = false;
}

void CallsDirector::createRequestCallInvite(int interlocutorId)
{
    if (m_callInProgress || (m_anyCallInProgress && m_anyCallInProgress()))
        return;
    qCInfo(lcCalls) << Q_FUNC_INFO << interlocutorId;
    m_callInProgress = true;
    Q_EMIT outcomingCall(interlocutorId, false);
    Q_EMIT requestCallInvite(interlocutorId, QString());
}

void CallsDirector::answerRequestCall(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << "calls are not available in this build";
}

void CallsDirector::requestPerformCall(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallsDirector::performCall(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallsDirector::hendleCallReject(QJsonObject *)
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    if (!m_callInProgress)
        return;
    m_callInProgress = false;
    Q_EMIT callEnd();
}

void CallsDirector::createRequestCallAccept()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallsDirector::createRequestCallReject()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    if (!m_callInProgress)
        return;
    m_callInProgress = false;
    Q_EMIT callEnd();
}

} // namespace Calls
