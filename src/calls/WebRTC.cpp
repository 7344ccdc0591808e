/*
 * Joins the call engine, the Opus codecs, the speaker and the shared microphone for one peer
 * connection. Received audio goes from the facade through the decoder to m_playback; recorded
 * audio goes from m_input through the encoder to the facade, but only after the engine has
 * reported the connected state. Signalling text leaves through callSDP under the latest invite id,
 * and peer messages are sorted by their JSON type. The speaker object is replaced during a call
 * when the output device or the preference changes.
 */
#include "WebRTC.h"

#include "AudioBackend.h"
#include "AudioInput.h"
#include "AudioOutput.h"
#include "OpusDecoderFacade.h"
#include "OpusEncoderFacade.h"
#include "PionFacade.h"
#include "Settings.h"
#include "calls_logging.h"

#include <QJsonDocument>

namespace Calls {

namespace {

constexpr int kConnected = 3;

// Returns an empty string for whatever is neither an offer nor an answer. Text that is not JSON
// gives an empty object, so it ends there as well, and so does a candidate, which has no such
// type.
QString typeOf(const QString &text)
{
    const QJsonValue type = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("type"));
    if (type == QLatin1String("offer"))
        return QStringLiteral("offer");
    if (type == QLatin1String("answer"))
        return QStringLiteral("answer");
    return QString();
}

} // namespace

// The codecs and the playback get no parent, so the destructor has to free them. The microphone is
// shared and not owned: m_input turns null by itself if it is destroyed first.
WebRTC::WebRTC(AudioInput *input, QJsonObject *iceServers, QObject *parent)
    : QObject(parent)
    , m_facade(new PionFacade(iceServers, QuorvelSettings::Settings::getInstance()->sdpSemantics()))
    , m_decoder(new OpusDecoderFacade)
    , m_encoder(new OpusEncoderFacade)
    , m_playback(new AudioOutput)
    , m_input(input)
{
    qCInfo(lcWebRTC) << Q_FUNC_INFO;
    connect(m_facade.data(), &PionFacade::answerReply, this, &WebRTC::onLocalDescription);
    connect(m_facade.data(), &PionFacade::iceCandidate, this, &WebRTC::onLocalCandidate);
    connect(QuorvelSettings::Settings::getInstance(), &QuorvelSettings::Settings::preferredAudioOutputChanged,
            this, &WebRTC::replacePlayback);
    connect(m_playback, &AudioOutput::outputChanged, this, &WebRTC::replacePlayback);
    restartPlayback();
    connect(m_facade.data(), &PionFacade::audioReceived, m_decoder, &OpusDecoderFacade::decode);
    connect(m_encoder, &OpusEncoderFacade::encoded, m_facade.data(), &PionFacade::sendAudio);
    connect(m_facade.data(), &PionFacade::stateChanged, this, &WebRTC::onState);
    connect(m_facade.data(), &PionFacade::engineMissing, this, &WebRTC::engineMissing);
}

// The codecs go before the facade, and their connections go with them, so audio the engine still
// delivers while it closes reaches no decoder.
WebRTC::~WebRTC()
{
    AudioOutput::release(m_playback);
    delete m_decoder;
    delete m_encoder;
    m_candidates.clear();
    m_facade.reset();
}

// Call this once for each AudioOutput: a second connect to the same object would write every
// decoded frame twice.
void WebRTC::restartPlayback()
{
    connect(m_decoder, &OpusDecoderFacade::decoded, m_playback, &AudioOutput::write);
    m_playback->startNamed(QuorvelSettings::Settings::getInstance()->preferredAudioOutput(), 0);
}

// Also runs as the slot for outputChanged of the very object it replaces. Both directions are
// disconnected before the release, so the old object can neither ask for another replacement nor
// receive more audio.
void WebRTC::replacePlayback()
{
    qCInfo(lcWebRTC) << Q_FUNC_INFO;
    disconnect(m_playback, nullptr, nullptr, nullptr);
    disconnect(m_decoder, &OpusDecoderFacade::decoded, m_playback, nullptr);
    AudioOutput::release(m_playback);
    m_playback = new AudioOutput;
    // Unlike the first, later objects are followed too: a device can change more than once a call.
    connect(m_playback, &AudioOutput::outputChanged, this, &WebRTC::replacePlayback);
    restartPlayback();
}

void WebRTC::callUser(const QString &inviteId)
{
    qCInfo(lcWebRTC) << Q_FUNC_INFO;
    // Stored before offer(), because onLocalDescription sends the description under this id.
    m_inviteId = inviteId;
    m_facade->offer();
}

void WebRTC::onLocalDescription(const QString &text)
{
    const QString type = typeOf(text);
    // Descriptions carry ICE credentials: type and length only.
    qCInfo(lcWebRTC) << Q_FUNC_INFO << type << "length" << text.size();
    Q_EMIT callSDP(m_inviteId, text, type);
}

void WebRTC::onLocalCandidate(const QString &text)
{
    qCInfo(lcWebRTC) << Q_FUNC_INFO << "candidate length" << text.size();
    // Queued candidates are kept without an id and go out under the m_inviteId that holds when
    // they are flushed.
    if (m_remoteDescriptionApplied)
        Q_EMIT callSDP(m_inviteId, text, QStringLiteral("candidate"));
    else
        m_candidates.append(text);
}

// Whatever is not an offer or an answer is passed on as a candidate, malformed text included.
void WebRTC::handlePeerMessage(const QString &inviteId, const QString &data)
{
    const QString type = typeOf(data);
    qCInfo(lcWebRTC) << Q_FUNC_INFO << (type.isEmpty() ? QStringLiteral("candidate") : type) << "length"
                     << data.size();
    m_inviteId = inviteId;
    if (type == QLatin1String("offer")) {
        m_facade->answer(data);
        flushCandidates();
    } else if (type == QLatin1String("answer")) {
        m_facade->setAnswer(data);
        flushCandidates();
    } else {
        m_facade->addIceCandidate(data);
    }
}

void WebRTC::flushCandidates()
{
    // Set before the loop, so a candidate that arrives during the emits is sent and not queued.
    // The queue is emptied first as well, so a nested call cannot send it twice. The flag stays
    // set for the life of the object.
    m_remoteDescriptionApplied = true;
    const QStringList queued = std::exchange(m_candidates, {});
    for (const QString &candidate : queued)
        Q_EMIT callSDP(m_inviteId, candidate, QStringLiteral("candidate"));
}

void WebRTC::releaseMicrophone()
{
    if (m_input)
        disconnect(m_input.data(), &AudioInput::recorded, m_encoder, &OpusEncoderFacade::encode);
    m_input.clear();
}

void WebRTC::onState(int state)
{
    qCInfo(lcWebRTC) << Q_FUNC_INFO << state;
    Q_EMIT stateChanged(state);
    if (state != kConnected)
        return;
    Q_EMIT connectionEstablished();
    // Checked after the signals, since a slot may have called releaseMicrophone in the meantime.
    if (!m_input)
        return;
    // An engine that reports "connected" twice must not feed the encoder twice.
    connect(m_input.data(), &AudioInput::recorded, m_encoder, &OpusEncoderFacade::encode,
            Qt::UniqueConnection);
    m_input->startUnlessMuted();
}

} // namespace Calls

#include "moc_WebRTC.cpp"
