/*
 * Plays both ends of the call key exchange in one process. What a CallsSPD emits through
 * sendCallSDP is recorded as a Sent, rebuilt as JSON and passed to the other side's
 * handleIncomingCallSDP, so the test decides what arrives and when. A public key goes out, a
 * wrapped call key comes back, and offers and candidates then travel encrypted under that key. Key
 * pairs come from a pool and may arrive later through the event loop, so replies that depend on
 * them are awaited, while work released by setting a key is checked at once.
 */
#include "CallsSPD.h"
#include "PeerCrypto.h"
#include "RsaKeyStorage.h"
#include "SmallKeyPair.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QtTest>

using namespace Calls;

namespace {

struct Sent
{
    QString inviteId;
    QString data;
    QString type;
    QString key;
};

// What one side sends, turned into the message the other side receives.
QJsonObject received(const Sent &sent)
{
    QJsonObject message {{"type", sent.type}, {"invite_id", sent.inviteId}};
    // The two key messages carry their payload under a field named after the type, for example
    // {"type":"pub_key","invite_id":"77","pub_key":"..."}. Other types put it under "data".
    if (sent.type == QLatin1String("pub_key") || sent.type == QLatin1String("call_key"))
        message.insert(sent.type, sent.key);
    else
        message.insert("data", sent.data);
    return message;
}

} // namespace

class TestCallsSPD : public QObject
{
    Q_OBJECT

private:
    // The CallsSPD objects are locals that hold a pointer to this pool, so as a member it outlives
    // them.
    RsaKeyStorage m_pool {&smallKeyPair, 2};

    static void record(CallsSPD &spd, QList<Sent> &into)
    {
        // The list is captured by reference and must exist whenever spd emits. With spd as the
        // context object, the connection ends when spd is destroyed.
        QObject::connect(
            &spd, &CallsSPD::sendCallSDP, &spd,
            [&into](const QString &inviteId, const QString &data, const QString &type, const QString &key) {
                into.append(Sent {inviteId, data, type, key});
            });
    }

    static void deliver(CallsSPD &to, const Sent &sent)
    {
        // The handler takes a pointer to a changeable object, so the message needs a named local
        // that lives through the call.
        QJsonObject message = received(sent);
        to.handleIncomingCallSDP(&message);
    }

private Q_SLOTS:
    void keyExchangeGivesBothOneKey()
    {
        CallsSPD caller(nullptr, nullptr, &m_pool);
        CallsSPD callee(nullptr, nullptr, &m_pool);
        caller.setInviteId(QStringLiteral("77"));
        callee.setInviteId(QStringLiteral("77"));
        QList<Sent> fromCaller;
        QList<Sent> fromCallee;
        record(caller, fromCaller);
        record(callee, fromCallee);
        QSignalSpy offers(&caller, &CallsSPD::needCreateOffer);
        QStringList calleeHeard;
        connect(&callee, &CallsSPD::sendPeerMessageToWebRTC, this,
                [&calleeHeard](const QString &, const QString &data) { calleeHeard.append(data); });

        // The callee's media made a candidate before any key: it waits.
        callee.handleOutcomingCallSDP(QStringLiteral("77"), QStringLiteral("{\"candidate\":\"c1\"}"),
                                      QStringLiteral("candidate"));
        QVERIFY(fromCallee.isEmpty());

        caller.sendOwnPublicKey();
        QTRY_COMPARE(fromCaller.size(), 1); // once the pair came from the pool
        QCOMPARE(fromCaller.first().type, QStringLiteral("pub_key"));
        // A key message leaves the data argument empty, because the key travels in its own
        // argument as Base64 of PEM text.
        QCOMPARE(fromCaller.first().data, QString());
        QVERIFY(QByteArray::fromBase64(fromCaller.first().key.toLatin1())
                    .startsWith("-----BEGIN RSA PUBLIC KEY"));

        deliver(callee, fromCaller.first());
        // The public key triggers two messages: the call key, then the candidate that had waited
        // for it. The order matters, since the caller can't read the candidate before it has the
        // call key.
        QTRY_COMPARE(fromCallee.size(), 2);
        QCOMPARE(fromCallee[0].type, QStringLiteral("call_key"));
        QCOMPARE(fromCallee[1].type, QStringLiteral("candidate")); // the queued one, now encrypted
        const QByteArray key = callee.keyStorage()->key();
        // AES-256 takes a key of 32 bytes.
        QCOMPARE(key.size(), 32);

        deliver(caller, fromCallee[0]);
        QTRY_COMPARE(offers.count(), 1);
        // The key itself is compared, so this proves that unwrapping gave the caller the very
        // bytes the callee holds.
        QCOMPARE(caller.keyStorage()->key(), key);

        caller.handleOutcomingCallSDP(QStringLiteral("77"),
                                      QStringLiteral("{\"type\":\"offer\",\"sdp\":\"v=0\"}"),
                                      QStringLiteral("offer"));
        QCOMPARE(fromCaller.last().type, QStringLiteral("offer"));
        QVERIFY(!fromCaller.last().data.contains(QStringLiteral("sdp"))); // encrypted
        deliver(callee, fromCaller.last());
        deliver(callee, fromCallee[1]); // the callee's own candidate is readable under the key too
        QCOMPARE(calleeHeard.first(), QStringLiteral("{\"type\":\"offer\",\"sdp\":\"v=0\"}"));
    }

    // A member that already has a chat key must wrap that key for a joiner and not make a new one,
    // or the members already in the call could no longer read each other.
    void existingKeyIsWrappedForANewPeer()
    {
        // The storage is handed to the member from outside, so the test can check it directly. The
        // joiner gets null and is read through its own keyStorage().
        auto shared = QSharedPointer<ChatCallKeyStorage>::create();
        shared->setKeyIfEmpty(QByteArray(32, 'k'));
        CallsSPD member(nullptr, shared, &m_pool);
        CallsSPD joiner(nullptr, nullptr, &m_pool);
        member.setInviteId(QStringLiteral("g"));
        joiner.setInviteId(QStringLiteral("g"));
        QList<Sent> fromMember;
        QList<Sent> fromJoiner;
        record(member, fromMember);
        record(joiner, fromJoiner);
        joiner.sendOwnPublicKey();
        QTRY_COMPARE(fromJoiner.size(), 1);
        deliver(member, fromJoiner.first());
        QTRY_COMPARE(fromMember.size(), 1);
        QCOMPARE(shared->key(), QByteArray(32, 'k'));
        deliver(joiner, fromMember.first());
        QTRY_COMPARE(joiner.keyStorage()->key(), QByteArray(32, 'k'));

        // A second call key: nothing is decrypted, but the offer is asked for again.
        QSignalSpy offers(&joiner, &CallsSPD::needCreateOffer);
        deliver(joiner, fromMember.first());
        // The spy was made after the joiner had its key, so the count of 1 stands for the repeated
        // message alone.
        QCOMPARE(offers.count(), 1);
        QCOMPARE(joiner.keyStorage()->key(), QByteArray(32, 'k'));
    }

    // Data that came before the key is handed on once the key is there.
    void earlyDataIsReplayed()
    {
        const QByteArray key(32, 'e');
        const QString blob = QString::fromLatin1(
            ZK_Crypt::encrypt("{\"candidate\":\"early\"}", key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                .toBase64());
        CallsSPD spd(nullptr, nullptr, &m_pool);
        QSignalSpy heard(&spd, &CallsSPD::sendPeerMessageToWebRTC);
        QJsonObject message {{"type", "candidate"}, {"data", blob}, {"invite_id", 5}};
        spd.handleIncomingCallSDP(&message);
        QCOMPARE(heard.count(), 0);
        // Setting the key replays the stored message within this call, which is why the next check
        // doesn't wait.
        spd.keyStorage()->setKeyIfEmpty(key);
        QCOMPARE(heard.count(), 1);
        QCOMPARE(heard.first().at(0).toString(), QStringLiteral("5")); // a numeric invite id as text
        QCOMPARE(heard.first().at(1).toString(), QStringLiteral("{\"candidate\":\"early\"}"));
    }

    void undecryptableDataIsDropped_data()
    {
        QTest::addColumn<QJsonObject>("message");
        // "AAAA" is valid Base64 but decodes to three bytes, less than one 16-byte AES block.
        QTest::newRow("damaged blob") << QJsonObject {{"type", "offer"}, {"data", "AAAA"}};
        QTest::newRow("no data") << QJsonObject {{"type", "answer"}};
        // This blob is well formed, but it was encrypted under 32 'x' bytes while the session
        // holds 32 'k' bytes.
        QTest::newRow("wrong key") << QJsonObject {
            {"type", "candidate"},
            {"data",
             QString::fromLatin1(
                 ZK_Crypt::encrypt("{}", QByteArray(32, 'x'), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                     .toBase64())}};
    }
    void undecryptableDataIsDropped()
    {
        QFETCH(QJsonObject, message);
        CallsSPD spd(nullptr, nullptr, &m_pool);
        // The key has to be there first. Without one the message would be kept for later, as in
        // earlyDataIsReplayed, and no decryption would be tried.
        spd.keyStorage()->setKeyIfEmpty(QByteArray(32, 'k'));
        QSignalSpy heard(&spd, &CallsSPD::sendPeerMessageToWebRTC);
        // This must come before the call that warns. It also makes the warning a requirement,
        // because Qt Test fails a test whose expected message never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("undecryptable")));
        spd.handleIncomingCallSDP(&message);
        QCOMPARE(heard.count(), 0);
    }

    void noInviteIdSendsNoKey()
    {
        CallsSPD spd(nullptr, nullptr, &m_pool);
        QSignalSpy sent(&spd, &CallsSPD::sendCallSDP);
        QSignalSpy started(&spd, &CallsSPD::initConnection);
        spd.sendOwnPublicKey();
        // A pair can arrive from the pool after sendOwnPublicKey has returned, so the event loop
        // runs for a while. Checking at once would miss a key sent late.
        QTest::qWait(50);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(started.count(), 0);
    }

    // Items handed over without a key must be neither sent nor lost, and must keep their order.
    // Swapped items would fail the comparison of sent[i] with "item i".
    void queuedItemsLeaveInOrder()
    {
        CallsSPD spd(nullptr, nullptr, &m_pool);
        QList<Sent> sent;
        record(spd, sent);
        for (int i = 0; i < 5; ++i)
            spd.handleOutcomingCallSDP(QStringLiteral("1"), QStringLiteral("item %1").arg(i),
                                       QStringLiteral("candidate"));
        QVERIFY(sent.isEmpty());
        const QByteArray key(32, 'q');
        spd.keyStorage()->setKeyIfEmpty(key);
        // There is no wait here: the whole queue leaves inside setKeyIfEmpty.
        QCOMPARE(sent.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(
                QString::fromLatin1(ZK_Crypt::decrypt(QByteArray::fromBase64(sent[i].data.toLatin1()), key)),
                QStringLiteral("item %1").arg(i));
        }
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCallsSPD)
#include "tst_callsspd.moc"
