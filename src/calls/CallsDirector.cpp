#include "CallsDirector.h"

#include "AudioInput.h"
#include "AudioModule.h"
#include "CallEngine.h"
#include "CallsSPD.h"
#include "Json.h"
#include "Settings.h"
#include "StreamerChannel.h"
#include "WebRTC.h"
#include "WholeNumber.h"
#include "calls_logging.h"

#include <utility>

namespace Calls {

namespace {

// Engine states (quorvel_rtc_engine.h).
constexpr int kMediaConnected = 3;
constexpr int kMediaDisconnected = 4;
constexpr int kMediaFailed = 5;
constexpr int kMediaClosed = 6;
// Ended invitations remembered so that their late messages are recognised.
constexpr int kEndedInvitesKept = 16;

QString inviteIdOf(const QJsonObject *json)
{
    const QJsonValue value = json ? json->value(QStringLiteral("invite_id")) : QJsonValue();
    if (const std::optional<qint64> number = QuorvelCommon::wholeNumber<qint64>(value))
        return QString::number(*number);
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
    m_orphanWait.setSingleShot(true);
    m_orphanWait.setInterval(kRejectWaitMs);
    connect(&m_orphanWait, &QTimer::timeout, this, [this] {
        qCInfo(lcCallsDirector) << "no invite id came for" << m_orphanInvites << "hung-up invitations";
        m_orphanInvites = 0;
    });
    m_mediaLoss.setSingleShot(true);
    m_mediaLoss.setInterval(kMediaLossMs);
    connect(&m_mediaLoss, &QTimer::timeout, this, &CallsDirector::mediaLost);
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
    connect(media, &WebRTC::stateChanged, this, &CallsDirector::onMediaState);
    // Queued: the call's end drops the media session that tells of it.
    connect(media, &WebRTC::engineMissing, this, &CallsDirector::engineMissing, Qt::QueuedConnection);
}

void CallsDirector::engineMissing()
{
    if (!m_inProgress)
        return;
    qCWarning(lcCallsDirector) << Q_FUNC_INFO << "the program has no call engine: the call ends";
    if (!m_inviteId.isEmpty())
        Q_EMIT callReject(m_inviteId);
    endCall(tr("Звонок не может соединиться: модуль звонков не установлен или отклонён."));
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
    m_peerAccepted = false;
    m_inviteId.clear();
    // Loaded on workers while the peer's side rings.
    CallEngine::loadAhead();
    AudioModule::loadAhead();
    checkStreamerInfo();
    Q_EMIT outcomingCall(interlocutorId, m_usedStreamer);
    if (m_linkLost) {
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "no link: nothing can ring";
        endCall(linkLostText());
        return;
    }
    if (m_usedStreamer) {
        m_outgoingViaStreamer = true;
        m_interlocutorId = interlocutorId;
        initStreamer();
        return;
    }
    // The media objects are made when the server has numbered the invitation
    // (requestPerformCall), after the window's first picture.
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
        // A second invitation never takes over the running call: it waits
        // for the user (or for the running call's end).
        const QString id = inviteIdOf(json);
        if (id.isEmpty() || id == m_inviteId || id == m_waitingInviteId)
            return;
        if (!m_waitingInviteId.isEmpty()) {
            qCInfo(lcCallsDirector) << Q_FUNC_INFO << "declined: a call runs and another waits";
            Q_EMIT callReject(id);
            return;
        }
        m_waitingInviteId = id;
        m_waitingCaller = QuorvelCommon::Json::toIdOrZero(json->value(QStringLiteral("from")));
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "waits: a call is in progress";
        Q_EMIT callWaiting(m_waitingCaller);
        return;
    }
    m_inProgress = true;
    m_isCaller = false;
    m_acceptPending = false;
    m_userAccepted = false;
    m_inviteId = inviteIdOf(json);
    const int caller = QuorvelCommon::Json::toIdOrZero(json->value(QStringLiteral("from")));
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
    if (!json)
        return;
    // The server answers invitations in order: the first id that comes
    // belongs to the oldest invitation hung up without one.
    if (m_orphanInvites > 0) {
        --m_orphanInvites;
        if (m_orphanInvites == 0)
            m_orphanWait.stop();
        const QString id = inviteIdOf(json);
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "the id of a hung-up invitation: rejected";
        rememberEnded(id);
        Q_EMIT callReject(id);
        return;
    }
    if (!m_inProgress || !m_inviteId.isEmpty())
        return;
    m_acceptPending = true;
    m_inviteId = inviteIdOf(json);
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
    m_peerAccepted = true;
    if (!m_usedStreamer && m_spd)
        m_spd->sendOwnPublicKey();
}

void CallsDirector::createRequestCallAccept()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_inProgress || m_inviteId.isEmpty())
        return;
    m_acceptPending = true;
    m_userAccepted = true;
    Q_EMIT callAccept(m_inviteId, m_usedStreamer ? m_streamerSession : QString());
}

void CallsDirector::createRequestCallReject()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_inProgress)
        return;
    if (m_inviteId.isEmpty()) {
        // No invitation left yet (the streamer was not ready): nothing to
        // tell the server. Otherwise its reject goes when its id comes.
        if (!m_outgoingViaStreamer || !m_streamerSession.isEmpty()) {
            ++m_orphanInvites;
            m_orphanWait.start();
        }
        endCall();
        return;
    }
    // Ended here at once: an answer of the server is not awaited.
    Q_EMIT callReject(m_inviteId);
    endCall();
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
    // Nobody answers keys or opens media for a call that both sides have not accepted.
    if (!(m_isCaller ? m_peerAccepted : m_userAccepted)) {
        qCWarning(lcCallsDirector) << Q_FUNC_INFO << "signalling before the call was accepted dropped";
        return;
    }
    m_spd->handleIncomingCallSDP(json);
}

void CallsDirector::declineWaitingCall()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (m_waitingInviteId.isEmpty())
        return;
    const QString id = m_waitingInviteId;
    rememberEnded(id);
    forgetWaitingCall();
    Q_EMIT callReject(id);
}

void CallsDirector::forgetWaitingCall()
{
    m_waitingInviteId.clear();
    m_waitingCaller = 0;
    Q_EMIT callWaitingEnded();
}

void CallsDirector::ringWaitingCall()
{
    if (m_waitingInviteId.isEmpty() || m_inProgress)
        return;
    const QString id = m_waitingInviteId;
    const int caller = m_waitingCaller;
    forgetWaitingCall();
    QJsonObject invitation {{QStringLiteral("invite_id"), id}, {QStringLiteral("from"), caller}};
    answerRequestCall(&invitation);
}

void CallsDirector::hendleCallReject(QJsonObject *json)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    if (!m_waitingInviteId.isEmpty() && inviteIdOf(json) == m_waitingInviteId) {
        // The waiting caller gave up (or the server stopped the ring).
        rememberEnded(m_waitingInviteId);
        forgetWaitingCall();
        return;
    }
    if (isOtherInvite(json) || m_endedInvites.contains(inviteIdOf(json))) {
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "for another invitation";
        return;
    }
    m_acceptPending = false;
    if (!m_inProgress)
        return;
    endCall();
}

void CallsDirector::peerUnreachable(QJsonObject *json)
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    // Only this side's own invitation, while nobody has answered it; never
    // one that ended (a hung-up invitation whose id came meanwhile).
    if (!m_inProgress || !m_isCaller || m_peerAccepted || isOtherInvite(json)
        || m_endedInvites.contains(inviteIdOf(json))) {
        qCInfo(lcCallsDirector) << Q_FUNC_INFO << "not for the current call";
        return;
    }
    endCall(unreachableText());
}

QString CallsDirector::unreachableText()
{
    return tr("Абонент недоступен. Вызов не состоялся.");
}

void CallsDirector::rememberEnded(const QString &inviteId)
{
    if (inviteId.isEmpty())
        return;
    if (m_endedInvites.size() >= kEndedInvitesKept)
        m_endedInvites.clear();
    m_endedInvites.insert(inviteId);
}

void CallsDirector::returnToIdle()
{
    rememberEnded(m_inviteId);
    m_mediaLoss.stop();
    m_inProgress = false;
    m_isCaller = false;
    m_acceptPending = false;
    m_userAccepted = false;
    m_peerAccepted = false;
    m_inviteId.clear();
    m_streamerSession.clear();
    m_outgoingViaStreamer = false;
    m_interlocutorId = 0;
}

void CallsDirector::endCall(const QString &reason)
{
    returnToIdle();
    if (!m_usedStreamer) {
        if (m_input)
            m_input->finishCall();
        dropCallObjects();
    }
    if (!reason.isEmpty())
        Q_EMIT callLost(reason);
    Q_EMIT callEnd();
    ringWaitingCall();
}

void CallsDirector::onMediaState(int state)
{
    if (!m_inProgress)
        return;
    switch (state) {
    case kMediaConnected:
        m_mediaLoss.stop();
        break;
    case kMediaDisconnected:
        // It may come back; if it stays away, the call is over.
        if (!m_mediaLoss.isActive())
            m_mediaLoss.start();
        break;
    case kMediaFailed:
    case kMediaClosed:
        mediaLost();
        break;
    default:
        break;
    }
}

void CallsDirector::mediaLost()
{
    if (!m_inProgress)
        return;
    qCInfo(lcCallsDirector) << Q_FUNC_INFO << "the peer's media is gone";
    if (!m_inviteId.isEmpty())
        Q_EMIT callReject(m_inviteId);
    endCall(tr("Связь с собеседником потеряна. Звонок завершён."));
}

QString CallsDirector::linkLostText()
{
    return tr("Связь с сервером потеряна. Звонок завершён.");
}

void CallsDirector::linkLost()
{
    m_linkLost = true;
    // Nothing of the lost link rings any more.
    if (!m_waitingInviteId.isEmpty())
        forgetWaitingCall();
    // Answers of the lost link never come.
    m_orphanInvites = 0;
    m_orphanWait.stop();
    if (!m_inProgress)
        return;
    qCInfo(lcCallsDirector) << Q_FUNC_INFO << "the call ends with the link";
    m_lostInvite = m_inviteId;
    endCall(linkLostText());
}

void CallsDirector::linkRestored()
{
    m_linkLost = false;
    if (m_lostInvite.isEmpty())
        return;
    // The server may not know yet that this side is gone.
    Q_EMIT callReject(std::exchange(m_lostInvite, QString()));
}

void CallsDirector::onBusy()
{
    qCInfo(lcCallsDirector) << Q_FUNC_INFO;
    // The answer to an invitation hung up before its id came.
    if (m_orphanInvites > 0 && !m_inProgress) {
        --m_orphanInvites;
        return;
    }
    const bool wasInCall = m_inProgress;
    returnToIdle();
    // A mute chosen while it rang ends with the call, as after any call.
    if (wasInCall && !m_usedStreamer && m_input)
        m_input->finishCall();
    ringWaitingCall();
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
