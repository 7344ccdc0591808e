#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AudioInput;
class WSClient;

namespace Calls {

// Group calls in a chat: asks the server for a chat's call state and follows
// the server's group-call messages.
class ChatCallsDirector : public QObject
{
    Q_OBJECT

public:
    enum CallState { Idle = 0, Calling = 1, Talking = 2 };

    // Connects itself to the link's ICE list and to the end-of-call messages.
    ChatCallsDirector(WSClient *client, std::function<bool()> callInProgress, AudioInput *input);

    // Whether a group call rings or runs.
    bool callInProgress() const { return m_state == Calling || m_state == Talking; }
    QJsonObject iceServers() const { return m_iceServers; }
    AudioInput *input() const { return m_input; }

public Q_SLOTS:
    void requestCallState(int chatId);
    void handleIncomingCall(QJsonObject *message);
    void handleNewCompanion(QJsonObject *message);
    void handlePayload(QJsonObject *message);
    void call(QJsonObject *message);
    void handleCompanionList(QJsonObject *message);
    void accept();
    void hangUp();

Q_SIGNALS:
    void accepted();
    void outcomingCall(int interlocutorId, bool isUsedStreamer);
    void incomingCall(int interlocutorId, bool isUsedStreamer);
    void connectionStateChanged(int userId, QString state);
    void callEnd();

private:
    void onIceServers(const QJsonObject &iceServers);
    void onCallFinished(QJsonObject *message);

    QPointer<WSClient> m_client;
    std::function<bool()> m_anyCallInProgress;
    AudioInput *m_input;
    QJsonObject m_iceServers;
    CallState m_state = Idle;
};

} // namespace Calls
