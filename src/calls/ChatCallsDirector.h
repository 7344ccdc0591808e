#pragma once

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <optional>

class AudioInput;
class ContactList;
class WSClient;
class ZK_Chat;

namespace Calls {

class ChatCallConnection;
class ChatCallKeyStorage;

// Group calls in a chat: asks the server whether a call runs, starts one (the
// server rings the members) or joins it, answers or rejects a ring, and keeps
// the local member's part of the call's full mesh, one ChatCallConnection per
// companion in the call. All connections share one call key storage.
//
// Nothing starts or joins a call without the user: a call state counts only
// as the answer to a "chatCall.GetState" the user's own request sent for that
// chat and that is still waiting, and accept() answers only a ring. A question
// waits kStateQuestionLifetimeMs at most, and only while its chat is in the
// contact store: a late answer, or one for a chat the user has left, starts
// nothing. An answer names its chat ("chat_id"); one that names none is taken
// only when a single question waits, and never when it is unclear which. The chat
// of a call that ended is never taken for the next one. Companions are members
// of the call's chat as the contact store holds it now: when its members
// change, connections to those who left are closed, and the call key goes
// only to a member at the moment it is sent.
class ChatCallsDirector : public QObject
{
    Q_OBJECT

public:
    using ConnectionId = int;
    enum CallState { NoCall = 0, Ringing = 1, InCall = 2, Ended = 3 };
    // How long the user's call-state question waits for its answer.
    static constexpr int kStateQuestionLifetimeMs = 15000;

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
    // Test seam; the default is kStateQuestionLifetimeMs.
    void setStateQuestionLifetime(int ms) { m_stateQuestionLifetimeMs = ms; }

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
    // The waiting GetState question this answer belongs to, taken out of the
    // list: the one for its "chat_id", or the only one when it names none.
    // Questions past their time or whose chat is gone are dropped first.
    std::optional<int> takeStateRequest(const QJsonObject &answer);
    // Starts a call in the chat, or joins the one running there (initiator:
    // who started it), as the answer to the user's request.
    void startOrJoin(int chatId, int state, int initiator);
    void join();
    void endCallHere();
    // Follows the members of the call's chat in the contact store.
    void watchMembers();
    void unwatchMembers();
    void dropNonMembers();
    void handleUserHangUp(QJsonObject *json);
    void handleFinished(QJsonObject *json);
    ChatCallConnection *createConnection(int userId, bool sendsKeyFirst);
    void removeConnection(int userId);
    int ownId() const;
    bool isMember(int userId) const;
    void send(const QString &command);
    void send(const QString &command, int chatId);

    WSClient *m_client;
    ConnectionId m_chatId = 0;
    QMap<int, QPointer<ChatCallConnection>> m_connections;
    QPointer<AudioInput> m_input;
    int m_state = NoCall;
    QSet<int> m_companions;
    // Chats whose "chatCall.GetState" the user sent and whose answer has not
    // come, oldest first, each with the time its answer may come by.
    struct StateQuestion
    {
        int chatId = 0;
        QDeadlineTimer deadline;
    };
    QList<StateQuestion> m_stateRequests;
    int m_stateQuestionLifetimeMs = kStateQuestionLifetimeMs;
    QPointer<ZK_Chat> m_watchedChat;
    QList<QMetaObject::Connection> m_memberWatch;
    QJsonObject m_iceServers;
    QSharedPointer<ChatCallKeyStorage> m_keyStorage;
    std::function<bool()> m_callInProgressFun;
    QPointer<ContactList> m_contacts;
};

} // namespace Calls
