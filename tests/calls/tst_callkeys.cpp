// A server that slips its own public key into a running call: the call key
// goes to one public key per connection, never to a later one and never to a
// side that sent its own key, in one-to-one and in group calls; in a group
// call, only to a member of the call's chat at the moment it leaves.

#include "AudioBackend.h"
#include "AudioInput.h"
#include "CallMember.h"
#include "CallsDirector.h"
#include "ChatCallKeyStorage.h"
#include "ChatCallsDirector.h"
#include "CommandScript.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "LoopbackEngine.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "RsaKeyStorage.h"
#include "Settings.h"
#include "SmallKeyPair.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "TrioOrganisation.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using Calls::CallsDirector;
using Calls::ChatCallsDirector;

namespace {

constexpr int kKeysWait = 20000;
constexpr int kKeysChat = 100; // alice and bob
constexpr int kKeysTrio = 102; // alice, bob and carol

// The public key the server slips in, and its private half to try the leak with.
const PeerCrypto::KeyPair &serverPair()
{
    static const PeerCrypto::KeyPair pair = PeerCrypto::generateKeyPair(1024);
    return pair;
}

QJsonObject callKeysFixture()
{
    return FixtureEditor(organisationWithTrio(kKeysTrio))
        .withKeyPair("alice", PeerCrypto::generateKeyPair(1024))
        .withKeyPair("bob", PeerCrypto::generateKeyPair(1024))
        .withChatKeys(kKeysChat, {{1, QByteArray(32, 'c')}})
        .fixture();
}

} // namespace

class TestCallKeys : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<CallMember> m_alice;
    std::unique_ptr<CallMember> m_bob;

    bool signIn(CallMember &member) { return member.signIn(*m_server, kKeysWait); }

    // A request and its answer: the server has read everything the member sent before it.
    static bool roundTrip(CallMember &member) { return member.roundTrip(kKeysWait); }

    QString sessionOf(int userId) const { return m_server->sessionsOf(userId).value(0); }

    // The call keys a user sent: one-to-one ("callSdp") or group ("chatCall.SendPayloadToUser").
    QStringList callKeysFrom(int userId, bool group) const
    {
        QStringList keys;
        const QString command
            = group ? QStringLiteral("chatCall.SendPayloadToUser") : QStringLiteral("callSdp");
        for (const ReceivedFrame &frame : m_server->framesOf(command)) {
            const QString kind = frame.json.value(group ? "kind" : "type").toString();
            if (frame.userId == userId && kind == QLatin1String("call_key"))
                keys << frame.json.value(group ? "payload" : "call_key").toString();
        }
        return keys;
    }

    // What the server gets when it unwraps a call key with its own pair.
    static bool serverCanOpen(const QStringList &wrappedKeys)
    {
        for (const QString &wrapped : wrappedKeys) {
            if (!PeerCrypto::unwrapKey(wrapped.toLatin1(), serverPair().privatePem).isEmpty())
                return true;
        }
        return false;
    }

    // The server's own public key as a call's "pub_key" value.
    static QString slippedKey() { return QString::fromLatin1(serverPair().publicPem.toBase64()); }

    // Whether the member's contact store lists userId among the chat's members.
    static bool listsMember(const CallMember &member, int chatId, int userId)
    {
        const ZK_Chat *chat = member.contacts->findChatById(chatId);
        if (!chat)
            return false;
        for (const ZKModelAbstract *record : chat->members()) {
            if (record && record->id() == userId)
                return true;
        }
        return false;
    }

    // What userId was sent in the group call by `from`, by kind.
    QStringList payloadKindsTo(int from, int userId) const
    {
        QStringList kinds;
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("chatCall.SendPayloadToUser"))) {
            if (frame.userId == from && frame.json.value("to_user_id").toInt() == userId)
                kinds << frame.json.value("kind").toString();
        }
        return kinds;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Calls::RsaKeyStorage::instance().setGenerator(&smallKeyPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob"});
        AudioBackend::install(&m_devices);
        serverPair();
    }
    void cleanupTestCase() { AudioBackend::install(nullptr); }

    void init()
    {
        QString error;
        m_server = TestServer::started(callKeysFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<CallMember>(QStringLiteral("alice"));
        m_bob = std::make_unique<CallMember>(QStringLiteral("bob"));
        QVERIFY(signIn(*m_alice));
        QVERIFY(signIn(*m_bob));
    }
    void cleanup()
    {
        m_bob.reset();
        m_alice.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
        LoopbackEngine::waitIdle();
    }

    // alice calls bob; once connected the server sends each side a public key of its own.
    void oneToOneAnswersOnePublicKey()
    {
        QSignalSpy aliceUp(m_alice->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy bobUp(m_bob->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_alice->direct->createRequestCallInvite(2);
        QVERIFY(ringing.wait(kKeysWait));
        m_bob->direct->createRequestCallAccept();
        QTRY_VERIFY_WITH_TIMEOUT(aliceUp.count() == 1 && bobUp.count() == 1, kKeysWait);
        QCOMPARE(callKeysFrom(2, false).size(), 1);
        QVERIFY(callKeysFrom(1, false).isEmpty());
        const QString inviteId = m_alice->direct->inviteId();

        // bob answered alice's key: a second one is refused. alice sent her own: she answers none.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("further public key"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("further public key"));
        int slipped = 0;
        QObject listening;
        for (CallMember *member : {m_alice.get(), m_bob.get()})
            connect(member->client.get(), &WSClient::call_sdp, &listening, [&slipped](QJsonObject *message) {
                slipped += message->value("pub_key").toString() == slippedKey() ? 1 : 0;
            });
        for (const auto &[to, from] : {std::pair {2, 1}, std::pair {1, 2}}) {
            m_server->push(sessionOf(to),
                           {{"command", "call_sdp"},
                            {"from", from},
                            {"to", to},
                            {"invite_id", inviteId},
                            {"type", "pub_key"},
                            {"data", ""},
                            {"pub_key", slippedKey()}});
        }
        QTRY_COMPARE_WITH_TIMEOUT(slipped, 2, kKeysWait);
        QVERIFY(roundTrip(*m_alice) && roundTrip(*m_bob));
        QCOMPARE(callKeysFrom(2, false).size(), 1);
        QVERIFY(callKeysFrom(1, false).isEmpty());
        QVERIFY(!serverCanOpen(callKeysFrom(2, false) + callKeysFrom(1, false)));
        QCOMPARE(m_bob->direct->callInProgress(), true);
    }

    // bob joins alice's group call and sends his key; the server then sends
    // alice another one in bob's name, and bob one in alice's.
    void groupCallAnswersOnePublicKeyPerConnection()
    {
        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
        alice->requestCallState(kKeysChat);
        QVERIFY(bobRinging.wait(kKeysWait));
        bob->accept();
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {2}, kKeysWait);
        QTRY_COMPARE_WITH_TIMEOUT(bob->companions(), QList<int> {1}, kKeysWait);
        QVERIFY(bob->connectionTo(1)->sendsKeyFirst());
        QTRY_VERIFY_WITH_TIMEOUT(!bob->keyStorage()->key().isEmpty(), kKeysWait);
        QCOMPARE(callKeysFrom(1, true).size(), 1);
        QVERIFY(callKeysFrom(2, true).isEmpty());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("further public key"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("further public key"));
        int slipped = 0;
        QObject listening;
        for (CallMember *member : {m_alice.get(), m_bob.get()})
            connect(member->client.get(), &WSClient::chatCallPayload, &listening,
                    [&slipped](QJsonObject *message) {
                        slipped += message->value("payload").toString() == slippedKey() ? 1 : 0;
                    });
        for (const auto &[to, from] : {std::pair {1, 2}, std::pair {2, 1}}) {
            m_server->push(sessionOf(to),
                           {{"command", "chatCall.Notification.Payload"},
                            {"from_user_id", from},
                            {"kind", "pub_key"},
                            {"payload", slippedKey()}});
        }
        QTRY_COMPARE_WITH_TIMEOUT(slipped, 2, kKeysWait);
        QVERIFY(roundTrip(*m_alice) && roundTrip(*m_bob));
        QCOMPARE(callKeysFrom(1, true).size(), 1);
        QVERIFY(callKeysFrom(2, true).isEmpty());
        QVERIFY(!serverCanOpen(callKeysFrom(1, true) + callKeysFrom(2, true)));
        QCOMPARE(alice->companions(), QList<int> {2});
    }

    // Guards against the server making strangers companions of a group call:
    // whoever it lists, or announces as having answered, bob connects only to
    // members of the call's chat, and a stranger's public key gets no call key.
    void groupCallCompanionsAreChatMembers_data()
    {
        QTest::addColumn<QString>("road"); // "listed" in GetP2PStates, or "answered"
        QTest::addColumn<QJsonArray>("named");
        QTest::addColumn<int>("stranger"); // sends bob a public key afterwards
        QTest::newRow("listed: a contact outside the chat") << "listed" << QJsonArray {3, 666} << 3;
        QTest::newRow("listed: an unknown id") << "listed" << QJsonArray {3, 666} << 666;
        QTest::newRow("listed: malformed ids")
            << "listed" << QJsonArray {"8", -1, 8.5, QJsonObject {}, 3.6e34} << -1;
        QTest::newRow("answered: a contact outside the chat") << "answered" << QJsonArray {3} << 3;
    }
    void groupCallCompanionsAreChatMembers()
    {
        QFETCH(QString, road);
        QFETCH(QJsonArray, named);
        QFETCH(int, stranger);
        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        if (road == QLatin1String("listed")) {
            const QJsonArray pairs {QJsonObject {{"user_pair", QJsonArray {1, 2}}},
                                    QJsonObject {{"user_pair", named}}};
            m_server->script(QStringLiteral("chatCall.GetP2PStates"),
                             CommandScript::replyWith({{"chat_id", kKeysChat}, {"pairs", pairs}}, 1));
        }
        QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
        alice->requestCallState(kKeysChat);
        QVERIFY(bobRinging.wait(kKeysWait));
        bob->accept();
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {2}, kKeysWait);
        QTRY_VERIFY_WITH_TIMEOUT(!bob->keyStorage()->key().isEmpty(), kKeysWait);

        QSignalSpy delivered(m_bob->client.get(), &WSClient::chatCallPayload);
        if (road == QLatin1String("answered")) {
            QSignalSpy answered(m_bob->client.get(), &WSClient::chatCallUserAnswered);
            for (const QJsonValue &userId : named)
                m_server->push(sessionOf(2),
                               {{"command", "chatCall.Notification.UserAnswered"},
                                {"chat_id", kKeysChat},
                                {"user_id", userId}});
            QTRY_COMPARE_WITH_TIMEOUT(answered.count(), named.size(), kKeysWait);
        }
        m_server->push(sessionOf(2),
                       {{"command", "chatCall.Notification.Payload"},
                        {"chat_id", kKeysChat},
                        {"from_user_id", stranger},
                        {"kind", "pub_key"},
                        {"payload", slippedKey()}});
        QVERIFY(delivered.wait(kKeysWait));
        QVERIFY(roundTrip(*m_bob));

        QCOMPARE(bob->companions(), QList<int> {1});
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("chatCall.SendPayloadToUser"))) {
            if (frame.userId == 2)
                QCOMPARE(frame.json.value("to_user_id").toInt(), 1);
        }
        QVERIFY(callKeysFrom(2, true).isEmpty());
        QVERIFY(!serverCanOpen(callKeysFrom(1, true) + callKeysFrom(2, true)));
    }

    // Guards against the call key reaching a member who left during the call:
    // alice's connection to carol (she answered alice's call) waits for
    // carol's public key when carol leaves the chat, shown to alice by a
    // "chat_update" (applied by her messaging hub) or by a reloaded contact
    // list; the server keeps carol in the call and relays her key. alice
    // closes the connection and sends carol no call key, also when the key
    // came before carol left and alice's own pair only after.
    void callKeyOnlyForCurrentMembers_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("keyBeforeLeaving");
        QTest::newRow("chat_update, then her key") << "chat_update" << false;
        QTest::newRow("reloaded contact list, then her key") << "contact list" << false;
        QTest::newRow("her key, alice's pair late, chat_update") << "chat_update" << true;
    }
    void callKeyOnlyForCurrentMembers()
    {
        QFETCH(QString, road);
        QFETCH(bool, keyBeforeLeaving);
        ContactChatFlow hub(nullptr,
                            {m_alice->client.get(), m_alice->contacts.get(), m_alice->parameters.get(),
                             m_alice->crypt.get(), m_alice->settings.get()});
        // Pairs come from the pool only while the gate holds a permit.
        Calls::RsaKeyStorage &pool = Calls::RsaKeyStorage::instance();
        QSemaphore gate(1);
        pool.setGenerator([&gate] {
            gate.acquire();
            gate.release();
            return smallKeyPair();
        });
        const auto restorePool = qScopeGuard([&] {
            if (gate.available() == 0)
                gate.release();
            pool.waitForDone();
            pool.setGenerator(&smallKeyPair);
        });

        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
        alice->requestCallState(kKeysTrio);
        QVERIFY(bobRinging.wait(kKeysWait));
        bob->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!bob->keyStorage()->key().isEmpty(), kKeysWait);
        QVERIFY(listsMember(*m_alice, kKeysTrio, 3));

        if (keyBeforeLeaving) {
            // No pair is ready, and none comes while the gate is shut.
            pool.waitForDone();
            gate.acquire();
            QObject drain;
            while (pool.readyCount() > 0)
                pool.getKeyPair(&drain, [](const Calls::RsaKeyStorage::RsaKeyPair &) {});
        }
        QSignalSpy delivered(m_alice->client.get(), &WSClient::chatCallPayload);
        const QJsonObject carolsKey {{"command", "chatCall.Notification.Payload"},
                                     {"chat_id", kKeysTrio},
                                     {"from_user_id", 3},
                                     {"kind", "pub_key"},
                                     {"payload", slippedKey()}};
        m_server->push(
            sessionOf(1),
            {{"command", "chatCall.Notification.UserAnswered"}, {"chat_id", kKeysTrio}, {"user_id", 3}});
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), (QList<int> {2, 3}), kKeysWait);
        if (keyBeforeLeaving) {
            m_server->push(sessionOf(1), carolsKey);
            QVERIFY(delivered.wait(kKeysWait));
        }

        // carol leaves the chat.
        m_server->organisation().editChat(kKeysTrio)->members.removeAll(3);
        if (road == QLatin1String("chat_update")) {
            m_server->push(
                sessionOf(1),
                {{"command", "chat_update"},
                 {"chat",
                  QJsonObject {
                      {"id", kKeysTrio}, {"name", "Trio"}, {"owner", 1}, {"users", QJsonArray {1, 2}}}}});
        } else {
            m_alice->client->getContactList();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!listsMember(*m_alice, kKeysTrio, 3), kKeysWait);

        if (keyBeforeLeaving) {
            gate.release();
            pool.waitForDone();
            QCoreApplication::processEvents();
        } else {
            m_server->push(sessionOf(1), carolsKey);
            QVERIFY(delivered.wait(kKeysWait));
        }
        QVERIFY(roundTrip(*m_alice));
        QVERIFY(!payloadKindsTo(1, 3).contains(QStringLiteral("call_key")));
        QVERIFY(!serverCanOpen(callKeysFrom(1, true)));
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {2}, kKeysWait);
        QCOMPARE(alice->state(), int(ChatCallsDirector::InCall));
        QCOMPARE(alice->keyStorage()->key(), bob->keyStorage()->key());
    }
};

QUORVEL_TEST_MAIN(TestCallKeys)
#include "tst_callkeys.moc"
