#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <functional>

class AudioInput;
class WSClient;

namespace Calls {

class CallsSPD;
class ChatCallKeyStorage;
class WebRTC;

// One connection of a group call's mesh, from the local member to one
// companion: its signalling object and media session, the companion's
// payloads in, "chatCall.SendPayloadToUser" and "chatCall.SetP2PConnectionState"
// out, and short progress texts for the window. Made and deleted (later, from
// the event loop) by the group calls director; once closed, nothing more
// leaves through it. The call key leaves only while the key recipient check
// (when one is set) says the companion may have it.
class ChatCallConnection : public QObject
{
    Q_OBJECT

public:
    // ownUserId: the local member; sendsKeyFirst: this side starts the key
    // exchange (once control is back in the event loop).
    ChatCallConnection(WSClient *client, AudioInput *input, QSharedPointer<ChatCallKeyStorage> keyStorage,
                       int chatId, int companionId, QJsonObject *iceServers, bool sendsKeyFirst,
                       int ownUserId);
    ~ChatCallConnection() override;

    int companionId() const { return m_companionId; }
    bool sendsKeyFirst() const { return m_sendsKeyFirst; }
    WebRTC *mediaSession() const { return m_webrtc.data(); }
    // Asked with the companion's id just before the call key is sent to it.
    void setKeyRecipientCheck(std::function<bool(int companionId)> check);
    // The connection left the mesh: it sends nothing more.
    void close();

public Q_SLOTS:
    void handlePayload(const QString &kind, const QString &payload);
    void sendData(const QString &inviteId, const QString &data, const QString &type, const QString &key);
    void setConnectionState(const QString &state);

Q_SIGNALS:
    void stateChanged(QString state);

private:
    void startKeyExchange();
    void onMediaState(int state);

    QPointer<WSClient> m_client;
    int m_chatId;
    int m_companionId;
    QSharedPointer<CallsSPD> m_spd;
    int m_ownUserId;
    QSharedPointer<WebRTC> m_webrtc;
    bool m_sendsKeyFirst;
    std::function<bool(int)> m_keyRecipientCheck;
    bool m_closed = false;
};

} // namespace Calls
