#pragma once

#include "ChatCallKeyStorage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

namespace Calls {

class RsaKeyStorage;

// One queued outgoing session description or candidate.
struct SDPItem
{
    QString inviteId;
    QString data;
    QString type;
};

// The end-to-end encryption of one peer connection's signalling. The
// initiator sends its RSA public key ("pub_key"); the responder wraps the
// call key for it ("call_key"); from then on every session description and
// candidate travels as an encrypted blob under the call key. A connection
// answers one "pub_key": a later one, or one that comes after the
// connection took a call key, is refused and logged. Outgoing items
// wait while no call key is known; incoming data that comes before the key is
// kept and handed on once the key is stored. Sending the own key and
// unwrapping a call key wait (without blocking) until the own pair has come
// from the key pool; the actions keep their order. GUI thread only.
class CallsSPD : public QObject
{
    Q_OBJECT

public:
    struct RSAPair
    {
        QByteArray publicKey;
        QByteArray privateKey;
    };

    // keyStorage: shared with the other connections of a group call; null
    // makes one of this object's own. pool: null is the process's pool.
    CallsSPD(QObject *parent, QSharedPointer<ChatCallKeyStorage> keyStorage, RsaKeyStorage *pool = nullptr);
    ~CallsSPD() override;

    void setInviteId(const QString &inviteId);
    QString inviteId() const { return m_inviteId; }
    RSAPair RSAKeyPair() const { return m_pair; }
    bool hasKeyPair() const { return m_pairReady; }
    QSharedPointer<ChatCallKeyStorage> keyStorage() const { return m_keyStorage; }
    QByteArray encryptOutData(const QString &text) const;
    // Runs action now, or after the own pair has come and earlier actions ran.
    void whenPairReady(std::function<void()> action);

public Q_SLOTS:
    void processGenRSAKey();
    void handleIncomingCallSDP(QJsonObject *json);
    void handleOutcomingCallSDP(const QString &inviteId, const QString &data, const QString &type);
    void sendOwnPublicKey();
    void processSDPItems();

Q_SIGNALS:
    void initConnection();
    void needCreateOffer(const QString &inviteId);
    void sendPeerMessageToWebRTC(const QString &inviteId, const QString &data);
    void sendCallSDP(const QString &inviteId, const QString &data, const QString &type, const QString &key);

private:
    struct IncomingData
    {
        QString inviteId;
        QByteArray blob;
    };

    void runWaiting();
    void answerPublicKey(const QByteArray &peerKey);
    void refusePublicKey();
    void unwrapCallKey(const QByteArray &wrapped);
    void handOnData(const IncomingData &data);

    QString m_inviteId;
    // This connection's key exchange: a peer's public key answered, a call
    // key unwrapped and stored.
    bool m_answeredPublicKey = false;
    bool m_tookCallKey = false;
    QByteArray m_peerPublicKey;
    RSAPair m_pair;
    bool m_pairReady = false;
    int m_renewal = 0;
    QList<SDPItem> m_items;
    QList<IncomingData> m_earlyData;
    QList<std::function<void()>> m_waiting;
    QSharedPointer<ChatCallKeyStorage> m_keyStorage;
    RsaKeyStorage *m_pool;
};

} // namespace Calls
