#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class AudioInput;

namespace Calls {

// One-to-one calls: turns the user's requests and the server's call messages
// into requests for the server link and states for the call window.
class CallsDirector : public QObject
{
    Q_OBJECT

public:
    // callInProgress tells whether any call (of either director) runs; it is
    // asked before an outgoing call starts, never during construction.
    CallsDirector(AudioInput *input, std::function<bool()> callInProgress, QObject *parent = nullptr);

    // Whether a one-to-one call is under way.
    bool callInProgress() const { return m_callInProgress; }
    QJsonObject iceServers() const { return m_iceServers; }
    AudioInput *input() const { return m_input; }
    // How often the signalling key pair was asked to be renewed.
    int keyRenewals() const { return m_keyRenewals; }

public Q_SLOTS:
    void processUpdateRSAKey();
    void setIceServers(QJsonObject iceServers);
    void createRequestCallInvite(int interlocutorId);
    void answerRequestCall(QJsonObject *message);
    void requestPerformCall(QJsonObject *message);
    void performCall(QJsonObject *message);
    void hendleCallReject(QJsonObject *message);
    void createRequestCallAccept();
    void createRequestCallReject();

Q_SIGNALS:
    void sendCallSDP(QString inviteId, QString data, QString type, QString key);
    void callAccept(QString inviteId, QString streamerSession);
    void callReject(QString inviteId);
    void requestCallInvite(int interlocutorId, QString streamerSession);
    void handleCallSDP(QJsonObject *message);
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
    AudioInput *m_input;
    std::function<bool()> m_anyCallInProgress;
    QJsonObject m_iceServers;
    bool m_callInProgress = false;
    int m_keyRenewals = 0;
};

} // namespace Calls
