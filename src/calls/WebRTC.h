#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class AudioInput;
class AudioOutput;
class OpusDecoderFacade;
class OpusEncoderFacade;
class PionFacade;

namespace Calls {

// The media side of one peer connection: the engine connection, the Opus
// codecs, playback, and the shared microphone once the connection is up.
// Towards the signalling it speaks text: local descriptions and candidates go
// out through callSDP (candidates wait for the remote description), the
// peer's come in through handlePeerMessage. GUI thread only.
class WebRTC : public QObject
{
    Q_OBJECT

public:
    WebRTC(AudioInput *input, QJsonObject *iceServers, QObject *parent = nullptr);
    ~WebRTC() override;

    PionFacade *facade() const { return m_facade.data(); }
    // The call this connection was part of has ended here: whatever the
    // engine reports later, the microphone is neither started nor read.
    void releaseMicrophone();
    OpusDecoderFacade *decoder() const { return m_decoder; }

public Q_SLOTS:
    void callUser(const QString &inviteId);
    void handlePeerMessage(const QString &inviteId, const QString &data);

Q_SIGNALS:
    void callSDP(QString inviteId, QString data, QString type);
    void stateChanged(int state);
    void connectionEstablished();
    // The program has no call engine: nothing connects (relayed from the facade).
    void engineMissing();

private:
    void onLocalDescription(const QString &text);
    void onLocalCandidate(const QString &text);
    void onState(int state);
    void flushCandidates();
    void restartPlayback();
    void replacePlayback();

    QSharedPointer<PionFacade> m_facade;
    OpusDecoderFacade *m_decoder;
    OpusEncoderFacade *m_encoder;
    AudioOutput *m_playback;
    QPointer<AudioInput> m_input;
    QString m_inviteId;
    QStringList m_candidates;
    bool m_remoteDescriptionApplied = false;
};

} // namespace Calls
