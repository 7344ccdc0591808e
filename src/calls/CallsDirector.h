#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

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
//
// A call asked for while the link is lost (until it is signed in again) ends
// at once, saying why: its invitation would be lost and nobody would ring.
//
// An invitation to someone the server cannot reach ("call_offline", right
// after its id or instead of it) ends the call at once, and the window says
// that the person is not reachable.
//
// A hang-up ends the call here at once; a call whose invitation has no id yet
// sends its reject when the id comes (or forgets it after kRejectWaitMs). A
// call also ends, with the reason for the window (callLost), when the server
// link is lost or the media engine reports the peer gone ("failed", or
// "disconnected" for kMediaLossMs); the server is told as soon as it can be.
//
// An invitation that comes while a one-to-one call runs waits: the window
// tells who calls and offers to decline it (declineWaitingCall); when the
// running call ends first, it rings as an incoming call. A third one while
// one waits is declined at once. Nothing is answered without the user.
//
// The key exchange, and with it the media and the microphone, starts only
// once both sides said yes: the callee's signalling is read after the user
// accepted, the caller's after the callee's accept came. Earlier signalling
// is dropped.
class CallsDirector : public QObject
{
    Q_OBJECT

public:
    using CallInProgressFun = std::function<bool()>;

    // How long the engine may report "disconnected" before the call ends.
    static constexpr int kMediaLossMs = 10000;
    // How long an invitation hung up before its id came waits for that id.
    static constexpr int kRejectWaitMs = 30000;

    // callInProgress tells whether any call (of either director) runs; it is
    // asked before an outgoing call starts, never during construction.
    CallsDirector(AudioInput *input, CallInProgressFun callInProgress, QObject *parent = nullptr);
    ~CallsDirector() override;

    bool callInProgress() const { return m_inProgress; }
    bool acceptPending() const { return m_acceptPending; }
    QString inviteId() const { return m_inviteId; }
    // The invitation waiting while a call runs; empty when none.
    QString waitingInviteId() const { return m_waitingInviteId; }
    QJsonObject iceServers() const { return m_iceServers; }
    AudioInput *input() const;
    // How often the signalling key pair was asked to be renewed.
    int keyRenewals() const { return m_keyRenewals; }
    StreamerChannel *streamerChannel() const { return m_streamer; }
    // Invitations hung up before their id came whose reject is still to go.
    int rejectsAwaitingId() const { return m_orphanInvites; }
    // Test seams; the defaults are the constants above.
    void setMediaLossBound(int ms) { m_mediaLoss.setInterval(ms); }
    void setRejectWait(int ms) { m_orphanWait.setInterval(ms); }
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
    // "call_offline": the person called is not reachable.
    void peerUnreachable(QJsonObject *json);
    void createRequestCallAccept();
    void createRequestCallReject();
    // Declines the invitation waiting while a call runs.
    void declineWaitingCall();
    void streamerReady(const QString &streamerSession);
    // The server link failed: a running call ends; it is rejected at the
    // server once the link is back (linkRestored).
    void linkLost();
    void linkRestored();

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
    // Sent just before callEnd when the call ended without the user: why.
    void callLost(QString reason);
    // Someone calls while a call runs; the invitation waits.
    void callWaiting(int interlocutorId);
    // The waiting invitation was declined, given up, or rings now.
    void callWaitingEnded();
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
    // reason: empty for an ending the user or the peer chose.
    void endCall(const QString &reason = QString());
    void onMediaState(int state);
    // The peer's media is gone: the server hears of it, the call ends here.
    void mediaLost();
    // The program has no call engine: the call ends, and the window says why.
    void engineMissing();
    void returnToIdle();
    // A waiting invitation rings once the call before it has ended.
    void ringWaitingCall();
    void forgetWaitingCall();
    void rememberEnded(const QString &inviteId);
    static QString linkLostText();
    // What the window says when the server cannot reach the person called.
    static QString unreachableText();
    bool isOtherInvite(const QJsonObject *json) const;

    QSharedPointer<WebRTC> m_webrtc;
    QSharedPointer<CallsSPD> m_spd;
    StreamerChannel *m_streamer;
    QPointer<AudioInput> m_input;
    CallInProgressFun m_callInProgressFun;
    QString m_inviteId;
    QString m_waitingInviteId;
    int m_waitingCaller = 0;
    bool m_inProgress = false;
    bool m_acceptPending = false;
    bool m_isCaller = false; // this side invited; the callee's own accept comes back too
    bool m_userAccepted = false; // the callee's user accepted the call
    bool m_peerAccepted = false; // the caller got the callee's accept
    bool m_usedStreamer = false;
    QString m_streamerSharedDirPath;
    QString m_streamerSession;
    bool m_outgoingViaStreamer = false;
    int m_interlocutorId = 0;
    QJsonObject m_iceServers;
    int m_orphanInvites = 0; // hung up before their invite id came
    QTimer m_orphanWait;
    QTimer m_mediaLoss;
    QSet<QString> m_endedInvites; // late messages of these are not for a new call
    QString m_lostInvite; // ended by the link's loss, rejected when it is back
    bool m_linkLost = false; // from the link's loss until it is signed in again
    int m_keyRenewals = 0;
};

} // namespace Calls
