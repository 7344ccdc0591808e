#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <functional>

class AudioInput;

namespace Calls {

class CallsSPD;
class StreamerChannel;
class WebRTC;

// One-to-one calls: turns the user's requests and the server's call messages
// into requests for the server link (its own signals; it never calls the link)
// and states for the call window. It owns the call's signalling object and
// media session, made when a call first needs them and dropped when a call
// ends or a new ICE list comes while idle; a call may instead run through the
// external streamer program.
class CallsDirector : public QObject
{
    Q_OBJECT

public:
    using CallInProgressFun = std::function<bool()>;

    // callInProgress tells whether any call (of either director) runs; it is
    // asked before an outgoing call starts, never during construction.
    CallsDirector(AudioInput *input, CallInProgressFun callInProgress, QObject *parent = nullptr);
    ~CallsDirector() override;

    bool callInProgress() const { return m_inProgress; }
    bool acceptPending() const { return m_acceptPending; }
    QString inviteId() const { return m_inviteId; }
    QJsonObject iceServers() const { return m_iceServers; }
    AudioInput *input() const;
    // How often the signalling key pair was asked to be renewed.
    int keyRenewals() const { return m_keyRenewals; }
    StreamerChannel *streamerChannel() const { return m_streamer; }
    CallsSPD *signalling() const { return m_spd.data(); }
    WebRTC *mediaSession() const { return m_webrtc.data(); }

public Q_SLOTS:
    void processUpdateRSAKey();
    void setIceServers(const QJsonObject &iceServers);
    void createRequestCallInvite(int interlocutorId);
    void answerRequestCall(QJsonObject *json);
    void requestPerformCall(QJsonObject *json);
    void performCall(QJsonObject *json);
    void hendleCallReject(QJsonObject *json);
    void createRequestCallAccept();
    void createRequestCallReject();
    void streamerReady(const QString &streamerSession);

Q_SIGNALS:
    void sendCallSDP(QString inviteId, QString data, QString type, QString key);
    void callAccept(QString inviteId, QString streamerSession);
    void callReject(QString inviteId);
    void requestCallInvite(int interlocutorId, QString streamerSession);
    void handleCallSDP(QJsonObject *json);
    void callBusy();
    void incomingCall(int interlocutorId, bool isUsedStreamer);
    void outcomingCall(int interlocutorId, bool isUsedStreamer);
    void connectionEstablished();
    void initConnection();
    void microphoneDetectionError();
    void callEnd();
    void faileContactStreamer();
    void streamerNotDetected();
    void streamerReadyToIncomming();
    void streamerReadyToOutcomming();

private:
    void ensureCallObjects();
    void dropCallObjects();
    void checkStreamerInfo();
    void initStreamer();
    void onCallSDP(QJsonObject *json);
    void onBusy();
    void onStreamerFailure();
    void endCall();
    void returnToIdle();
    bool isOtherInvite(const QJsonObject *json) const;

    QSharedPointer<WebRTC> m_webrtc;
    QSharedPointer<CallsSPD> m_spd;
    StreamerChannel *m_streamer;
    QPointer<AudioInput> m_input;
    CallInProgressFun m_callInProgressFun;
    QString m_inviteId;
    bool m_inProgress = false;
    bool m_acceptPending = false;
    bool m_isCaller = false; // this side invited; the callee's own accept comes back too
    bool m_usedStreamer = false;
    QString m_streamerSharedDirPath;
    QString m_streamerSession;
    bool m_outgoingViaStreamer = false;
    int m_interlocutorId = 0;
    QJsonObject m_iceServers;
    bool m_rejectPending = false; // the user rejected before the invite id came
    int m_keyRenewals = 0;
};

} // namespace Calls
