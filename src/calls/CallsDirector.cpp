#include "CallsDirector.h"

#include "AudioInput.h"
#include "CallsSPD.h"
#include "Settings.h"
#include "StreamerChannel.h"
#include "WebRTC.h"
#include "calls_logging.h"

namespace Calls {

namespace {

QString inviteIdOf(const QJsonObject *json)
{
    const QJsonValue value = json ? json->value(QStringLiteral("invite_id")) : QJsonValue();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

} // namespace

CallsDirector::CallsDirector(AudioInput *input, CallInProgressFun callInProgress, QObject *parent)
    : QObject(parent)
    , m_streamer(new StreamerChannel(this))
    , m_input(input)
    , m_callInProgressFun(std::move(callInProgress))
{
    connect(this, &CallsDirector::callBusy, this, &CallsDirector::onBusy);
    connect(m_streamer, &StreamerChannel::failSend, this, &CallsDirector::faileContactStreamer);
    connect(m_streamer, &StreamerChannel::timeout, this, &CallsDirector::streamerNotDetected);
    connect(m_streamer, &StreamerChannel::streamerReady, this, &CallsDirector::streamerReady);
    connect(m_streamer, &StreamerChannel::microphoneDetectionError, this,
            &CallsDirector::microphoneDetectionError);
    connect(m_streamer, &StreamerChannel::connectionEstablished, this, &CallsDirector::connectionEstablished);
    connect(m_streamer, &StreamerChannel::initConnection, this, &CallsDirector::initConnection);
    // The window shows these; the call itself cannot go on without the streamer.
    connect(m_streamer, &StreamerChannel::failSend, this, &CallsDirector::onStreamerFailure);
    connect(m_streamer, &StreamerChannel::timeout, this, &CallsDirector::onStreamerFailure);
    connect(m_streamer, &StreamerChannel::microphoneDetectionError, this, &CallsDirector::onStreamerFailure);
    connect(this, &CallsDirector::handleCallSDP, this, &CallsDirector::onCallSDP);
}

CallsDirector::~CallsDirector()
{
    dropCallObjects();
}

AudioInput *CallsDirector::input() const
{
    return m_input.data();
}

void CallsDirector::ensureCallObjects()
{
    if (m_spd && m_webrtc)
        return;
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    dropCallObjects();
    m_spd.reset(new CallsSPD(this, nullptr));
    m_webrtc.reset(new WebRTC(m_input.data(), &m_iceServers, this));
    CallsSPD *spd = m_spd.data();
    WebRTC *media = m_webrtc.data();
    connect(spd, &CallsSPD::sendCallSDP, this, &CallsDirector::sendCallSDP);
    connect(spd, &CallsSPD::initConnection, this, &CallsDirector::initConnection);
    connect(spd, &CallsSPD::sendPeerMessageToWebRTC, media, &WebRTC::handlePeerMessage);
    connect(media, &WebRTC::callSDP, spd, &CallsSPD::handleOutcomingCallSDP);
    connect(spd, &CallsSPD::needCreateOffer, media, &WebRTC::callUser);
    connect(media, &WebRTC::connectionEstablished, this, &CallsDirector::connectionEstablished);
}

void CallsDirector::dropCallObjects()
{
    m_webrtc.reset();
    m_spd.reset();
}

void CallsDirector::processUpdateRSAKey()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    ++m_keyRenewals;
    if (m_spd)
        m_spd->processGenRSAKey();
}

void CallsDirector::setIceServers(const QJsonObject &iceServers)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    m_iceServers = iceServers;
    // A running call keeps its objects; the next call is built on the new list.
    if (!m_inProgress)
        dropCallObjects();
}

void CallsDirector::checkStreamerInfo()
{
    QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
    m_usedStreamer = settings->isUsedStreamer();
    m_streamerSharedDirPath = settings->getStreamerSharedDirPath();
    m_streamer->initChannel(m_streamerSharedDirPath);
}

void CallsDirector::initStreamer()
{
    m_streamer->initStreamer(QuorvelSettings::Settings::getInstance()->getCurrentServer());
}

void CallsDirector::createRequestCallInvite(int interlocutorId)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO << interlocutorId;
    if (m_inProgress)
        return;
    if (m_callInProgressFun && m_callInProgressFun())
        return;
    m_inProgress = true;
    m_isCaller = true;
    m_inviteId.clear();
    m_rejectPending = false;
    checkStreamerInfo();
    Q_EMIT outcomingCall(interlocutorId, m_usedStreamer);
    if (m_usedStreamer) {
        m_outgoingViaStreamer = true;
        m_interlocutorId = interlocutorId;
        initStreamer();
        return;
    }
    ensureCallObjects();
    Q_EMIT requestCallInvite(interlocutorId, QString());
}

void CallsDirector::streamerReady(const QString &streamerSession)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_inProgress)
        return;
    m_streamerSession = streamerSession;
    if (m_outgoingViaStreamer) {
        Q_EMIT requestCallInvite(m_interlocutorId, streamerSession);
        Q_EMIT streamerReadyToOutcomming();
    } else {
        Q_EMIT streamerReadyToIncomming();
    }
}

void CallsDirector::answerRequestCall(QJsonObject *json)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!json)
        return;
    if (m_inProgress) {
        // A second invitation would take over the running call's id.
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "ignored: a call is in progress";
        return;
    }
    m_inProgress = true;
    m_isCaller = false;
    m_acceptPending = false;
    m_rejectPending = false;
    m_inviteId = inviteIdOf(json);
    const int caller = json->value(QStringLiteral("from")).toInt();
    checkStreamerInfo();
    if (m_usedStreamer) {
        initStreamer();
    } else {
        ensureCallObjects();
        m_spd->setInviteId(m_inviteId);
    }
    Q_EMIT incomingCall(caller, m_usedStreamer);
}

void CallsDirector::requestPerformCall(QJsonObject *json)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!json || !m_inProgress || !m_inviteId.isEmpty())
        return;
    m_acceptPending = true;
    m_inviteId = inviteIdOf(json);
    if (m_rejectPending) {
        m_rejectPending = false;
        Q_EMIT callReject(m_inviteId);
        return;
    }
    if (!m_usedStreamer) {
        ensureCallObjects();
        m_spd->setInviteId(m_inviteId);
    }
}

void CallsDirector::performCall(QJsonObject *json)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    // The server sends the callee its own accept too (the step is a row of the
    // dialog): only the caller answers an accept with its public key, or each
    // side would make a call key of its own.
    if (!m_acceptPending || !m_isCaller || isOtherInvite(json)) {
        qCInfo(lcCallsDirector) << "ignoring...";
        return;
    }
    m_acceptPending = false;
    if (!m_usedStreamer && m_spd)
        m_spd->sendOwnPublicKey();
}

void CallsDirector::createRequestCallAccept()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_inProgress || m_inviteId.isEmpty())
        return;
    m_acceptPending = true;
    Q_EMIT callAccept(m_inviteId, m_usedStreamer ? m_streamerSession : QString());
}

void CallsDirector::createRequestCallReject()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_inProgress)
        return;
    if (m_inviteId.isEmpty()) {
        if (m_outgoingViaStreamer && m_streamerSession.isEmpty()) {
            // No invitation left yet: nothing to tell the server.
            endCall();
            return;
        }
        m_rejectPending = true;
        return;
    }
    Q_EMIT callReject(m_inviteId);
}

bool CallsDirector::isOtherInvite(const QJsonObject *json) const
{
    const QString id = inviteIdOf(json);
    return !id.isEmpty() && !m_inviteId.isEmpty() && id != m_inviteId;
}

void CallsDirector::onCallSDP(QJsonObject *json)
{
    if (!m_spd || !m_inProgress || isOtherInvite(json) || m_inviteId.isEmpty()) {
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "not for the current call";
        return;
    }
    m_spd->handleIncomingCallSDP(json);
}

void CallsDirector::hendleCallReject(QJsonObject *json)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (isOtherInvite(json)) {
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "for another invitation";
        return;
    }
    m_acceptPending = false;
    if (!m_inProgress)
        return;
    endCall();
}

void CallsDirector::returnToIdle()
{
    m_inProgress = false;
    m_isCaller = false;
    m_acceptPending = false;
    m_rejectPending = false;
    m_inviteId.clear();
    m_streamerSession.clear();
    m_outgoingViaStreamer = false;
    m_interlocutorId = 0;
}

void CallsDirector::endCall()
{
    returnToIdle();
    if (!m_usedStreamer) {
        if (m_input)
            m_input->finishCall();
        dropCallObjects();
    }
    Q_EMIT callEnd();
}

void CallsDirector::onBusy()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    returnToIdle();
}

void CallsDirector::onStreamerFailure()
{
    if (!m_inProgress || !m_usedStreamer)
        return;
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_inviteId.isEmpty())
        Q_EMIT callReject(m_inviteId);
    returnToIdle();
}

} // namespace Calls

#include "moc_CallsDirector.cpp"
