/*
 * Carries out the key exchange of one peer connection and turns its session descriptions and
 * candidates into encrypted messages and back. Incoming messages are sorted by type: a public key
 * is answered with the wrapped call key, a wrapped key is opened with the own pair, and other data
 * is decrypted and handed on. Two things hold work back: steps ordered behind the own RSA pair
 * queue until the key pool delivers it, and data in both directions queues until the shared key
 * storage holds a call key. The storage's keyChanged then empties the data queues.
 */
#include "CallsSPD.h"

#include "RsaKeyStorage.h"
#include "WholeNumber.h"
#include "ZK_Crypt.h"
#include "calls_logging.h"

namespace Calls {

namespace {

constexpr int kCallKeySize = 32;

// Reads an id that may come as text or as a number: "42" and 42 both give "42". Other values, such
// as null or an object, give an empty string.
QString tolerantText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (const std::optional<qint64> number = QuorvelCommon::wholeNumber<qint64>(value))
        return QString::number(*number);
    return QString();
}

} // namespace

CallsSPD::CallsSPD(QObject *parent, QSharedPointer<ChatCallKeyStorage> keyStorage, RsaKeyStorage *pool)
    : QObject(parent)
    , m_keyStorage(keyStorage ? std::move(keyStorage) : QSharedPointer<ChatCallKeyStorage>::create())
    , m_pool(pool ? pool : &RsaKeyStorage::instance())
{
    qCInfo(lcCallsSdp) << Q_FUNC_INFO << "QSharedPointer(" << m_keyStorage.data() << ")";
    m_pool->startOnce();
    // Connected to the storage, not to this object's own exchange: when several connections share
    // one storage, a key set through one of them releases the queued data of all.
    connect(m_keyStorage.data(), &ChatCallKeyStorage::keyChanged, this, &CallsSPD::processSDPItems);
    processGenRSAKey();
}

CallsSPD::~CallsSPD() = default;

void CallsSPD::setInviteId(const QString &inviteId)
{
    m_inviteId = inviteId;
}

// Drops the current pair and asks the pool for another. Until it comes, whenPairReady queues its
// actions. The renewal number tells requests apart: if a second is made while the first is
// pending, the first answer carries 1 against a current 2 and is ignored.
void CallsSPD::processGenRSAKey()
{
    qCInfo(lcCallsSdp) << Q_FUNC_INFO;
    m_pairReady = false;
    m_pair = RSAPair();
    const int renewal = ++m_renewal;
    m_pool->getKeyPair(this, [this, renewal](const RsaKeyStorage::RsaKeyPair &pair) {
        if (renewal != m_renewal)
            return; // a later renewal was asked for
        m_pair = RSAPair {pair.publicKey, pair.privateKey};
        m_pairReady = true;
        runWaiting();
    });
}

// An action runs at once only when nothing waits before it. With a ready pair but a queue still
// being emptied, it goes to the end, so it cannot overtake earlier ones.
void CallsSPD::whenPairReady(std::function<void()> action)
{
    if (m_pairReady && m_waiting.isEmpty()) {
        action();
        return;
    }
    m_waiting.append(std::move(action));
}

void CallsSPD::runWaiting()
{
    // The pair is checked on each pass because an action may lead to a renewal, and the rest must
    // then wait for the new pair. Each action leaves the list before it runs, so a nested call
    // cannot run it twice.
    while (m_pairReady && !m_waiting.isEmpty()) {
        const std::function<void()> action = m_waiting.takeFirst();
        action();
    }
}

void CallsSPD::sendOwnPublicKey()
{
    qCInfo(lcCallsSdp) << Q_FUNC_INFO;
    if (m_inviteId.isEmpty())
        return;
    Q_EMIT initConnection();
    // The invite id is fixed now, while the public key is read when the action runs, so the
    // message carries the pair that is ready then.
    const QString inviteId = m_inviteId;
    whenPairReady([this, inviteId] {
        Q_EMIT sendCallSDP(inviteId, QString(), QStringLiteral("pub_key"),
                           QString::fromLatin1(m_pair.publicKey.toBase64()));
    });
}

void CallsSPD::handleIncomingCallSDP(QJsonObject *json)
{
    if (!json)
        return;
    const QString type = json->value(QStringLiteral("type")).toString();
    qCInfo(lcCallsSdp) << Q_FUNC_INFO << type;
    if (type == QLatin1String("pub_key")) {
        // One public key per connection gets the call key.
        if (m_answeredPublicKey || m_tookCallKey) {
            refusePublicKey();
            return;
        }
        // Set before the answer is queued, so a second public key that comes while the pair is
        // still pending is refused too.
        m_answeredPublicKey = true;
        Q_EMIT initConnection();
        const QByteArray peerKey
            = QByteArray::fromBase64(json->value(QStringLiteral("pub_key")).toString().toLatin1());
        // Not the own pair, but after what waits for it, so replies keep their order.
        whenPairReady([this, peerKey] {
            // A call key this connection took meanwhile ends its exchange.
            if (m_tookCallKey)
                refusePublicKey();
            else
                answerPublicKey(peerKey);
        });
    } else if (type == QLatin1String("call_key")) {
        const QByteArray wrapped
            = QByteArray::fromBase64(json->value(QStringLiteral("call_key")).toString().toLatin1());
        whenPairReady([this, wrapped] { unwrapCallKey(wrapped); });
    } else {
        const IncomingData data {
            tolerantText(json->value(QStringLiteral("invite_id"))),
            QByteArray::fromBase64(json->value(QStringLiteral("data")).toString().toLatin1())};
        if (m_keyStorage->key().isEmpty()) {
            qCInfo(lcCallsSdp) << Q_FUNC_INFO << "no call key yet, keeping" << data.blob.size() << "bytes";
            m_earlyData.append(data);
            return;
        }
        handOnData(data);
    }
}

void CallsSPD::refusePublicKey()
{
    qCWarning(lcCallsSdp) << Q_FUNC_INFO << "a further public key for invitation" << m_inviteId
                          << "refused: this connection's key exchange is done";
}

// Wraps the call key for the peer. In a shared storage that already holds a key, that key is
// reused, made is false and no keyChanged follows. The false argument leaves the signal to this
// method, which sends it last.
void CallsSPD::answerPublicKey(const QByteArray &peerKey)
{
    m_peerPublicKey = peerKey;
    const bool made = m_keyStorage->makeKeyIfEmpty([] { return ZK_Crypt::generateKey(kCallKeySize); }, false);
    const QByteArray wrapped = ZK_Crypt::RSA_Encrypt(m_keyStorage->key(), m_peerPublicKey);
    qCInfo(lcCallsSdp) << Q_FUNC_INFO << "wrapped call key length" << wrapped.size();
    Q_EMIT sendCallSDP(m_inviteId, QString(), QStringLiteral("call_key"),
                       QString::fromLatin1(wrapped.toBase64()));
    // The peer gets the key before anything encrypted under it.
    if (made)
        Q_EMIT m_keyStorage->keyChanged();
}

void CallsSPD::unwrapCallKey(const QByteArray &wrapped)
{
    QByteArray key = wrapped.isEmpty() ? QByteArray() : ZK_Crypt::RSA_Decrypt(wrapped, m_pair.privateKey);
    // Only a result of exactly 32 bytes counts as a call key; a failed or odd-sized one is treated
    // as no key at all.
    if (key.size() != kCallKeySize)
        key.clear();
    const bool stored = m_keyStorage->makeKeyIfEmpty([&key] { return key; });
    // A call key meant for this connection ends its exchange, stored or not.
    m_tookCallKey = m_tookCallKey || !key.isEmpty();
    // Wipes this local copy. fill detaches a shared QByteArray first, so a copy held elsewhere
    // keeps its bytes.
    key.fill('\0');
    qCInfo(lcCallsSdp) << Q_FUNC_INFO << (stored ? "call key stored" : "call key not stored");
    Q_EMIT needCreateOffer(m_inviteId);
}

void CallsSPD::handOnData(const IncomingData &data)
{
    const QByteArray plain = ZK_Crypt::decrypt(data.blob, m_keyStorage->key());
    if (plain.isEmpty()) {
        qCWarning(lcCallsSdp) << Q_FUNC_INFO << "undecryptable data dropped, length" << data.blob.size();
        return;
    }
    // The text ends at the first zero byte: "ab\0cd" is handed on as "ab". Without one, indexOf
    // gives -1 and the whole buffer is used.
    const int end = plain.indexOf('\0');
    Q_EMIT sendPeerMessageToWebRTC(data.inviteId, QString::fromUtf8(end < 0 ? plain : plain.left(end)));
}

void CallsSPD::handleOutcomingCallSDP(const QString &inviteId, const QString &data, const QString &type)
{
    // Session descriptions hold ICE credentials: type and length only.
    qCInfo(lcCallsSdp) << Q_FUNC_INFO << inviteId << type << "length" << data.size();
    if (m_keyStorage->key().isEmpty()) {
        // Queued as plain text and encrypted only when sent, since no key exists yet.
        m_items.append(SDPItem {inviteId, data, type});
        return;
    }
    Q_EMIT sendCallSDP(inviteId, QString::fromLatin1(encryptOutData(data).toBase64()), type, QString());
}

QByteArray CallsSPD::encryptOutData(const QString &text) const
{
    qCInfo(lcCallsSdp) << Q_FUNC_INFO << text.size();
    return ZK_Crypt::encrypt(text.toLatin1(), m_keyStorage->key(), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
}

// Sends the waiting outgoing items in their order, then hands on the early incoming data. Without
// a key both lists stay as they are.
void CallsSPD::processSDPItems()
{
    if (m_keyStorage->key().isEmpty())
        return;
    while (!m_items.isEmpty()) {
        const SDPItem item = m_items.takeFirst();
        Q_EMIT sendCallSDP(item.inviteId, QString::fromLatin1(encryptOutData(item.data).toBase64()),
                           item.type, QString());
    }
    // The list is emptied before the loop, so receivers that cause another call here neither see
    // these entries twice nor change the list being walked.
    const QList<IncomingData> early = std::exchange(m_earlyData, {});
    for (const IncomingData &data : early)
        handOnData(data);
}

} // namespace Calls

#include "moc_CallsSPD.cpp"
