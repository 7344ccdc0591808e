#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <functional>

class AudioInput;
class ContactList;
class WSClient;

namespace Calls {

class ChatCallConnection;
class ChatCallKeyStorage;

// Group calls in a chat: asks the server whether a call runs, starts one (the
// server rings the members) or joins it, answers or rejects a ring, and keeps
// the local member's part of the call's full mesh, one ChatCallConnection per
// companion in the call. All connections share one call key storage.
class ChatCallsDirector : public QObject
{
    Q_OBJECT

public:
    using ConnectionId = int;
    enum CallState { NoCall = 0, Ringing = 1, InCall = 2, Ended = 3 };

    // Connects itself to the link's ICE list and to the end-of-call messages.
    // contacts: where the own id and chat members come from (null: the
    // process's store).
    ChatCallsDirector(WSClient *client, std::function<bool()> callInProgress, AudioInput *input,
                      ContactList *contacts = nullptr);
    ~ChatCallsDirector() override;

    bool callInProgress() const;
    int state() const { return m_state; }
    ConnectionId chatId() const { return m_chatId; }
    QJsonObject iceServers() const { return m_iceServers; }
    AudioInput *input() const;
    QList<int> companions() const { return m_connections.keys(); }
    ChatCallConnection *connectionTo(int userId) const;
    QSharedPointer<ChatCallKeyStorage> keyStorage() const { return m_keyStorage; }

public Q_SLOTS:
    void requestCallState(int chatId);
    void call(QJsonObject *json);
    void accept();
    void hangUp();
    void handleIncomingCall(QJsonObject *json);
    void handleNewCompanion(QJsonObject *json);
    void handlePayload(QJsonObject *json);
    void handleCompanionList(QJsonObject *json);
    void addCompanion(int userId, Calls::ChatCallConnection *connection);

Q_SIGNALS:
    void incomingCall(ConnectionId interlocutorId, bool isUsedStreamer);
    void outcomingCall(ConnectionId interlocutorId, bool isUsedStreamer);
    void accepted();
    void callEnd();
    void connectionStateChanged(int userId, QString state);

private:
    void setIceServers(const QJsonObject &iceServers);
    void handleUserHangUp(QJsonObject *json);
    void handleFinished(QJsonObject *json);
    ChatCallConnection *createConnection(int userId, bool sendsKeyFirst);
    void removeConnection(int userId);
    int ownId() const;
    bool isMember(int userId) const;
    void send(const QString &command);

    WSClient *m_client;
    ConnectionId m_chatId = 0;
    QMap<int, QPointer<ChatCallConnection>> m_connections;
    QPointer<AudioInput> m_input;
    int m_state = NoCall;
    QSet<int> m_companions;
    QJsonObject m_iceServers;
    QSharedPointer<ChatCallKeyStorage> m_keyStorage;
    std::function<bool()> m_callInProgressFun;
    QPointer<ContactList> m_contacts;
};

} // namespace Calls
