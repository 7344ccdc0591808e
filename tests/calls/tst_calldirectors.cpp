#include "AudioBackend.h"
#include "AudioInput.h"
#include "CallCommands.h"
#include "CallEngine.h"
#include "CallMember.h"
#include "CallsDirector.h"
#include "CallsSPD.h"
#include "ChatCallConnection.h"
#include "ChatCallsDirector.h"
#include "CommandScript.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "LoopbackEngine.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "PionFacade.h"
#include "RsaKeyStorage.h"
#include "Settings.h"
#include "SmallKeyPair.h"
#include "StreamerChannel.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "TrioOrganisation.h"
#include "WSClient.h"
#include "WebRTC.h"
#include "ZK_Crypt.h"
#include "quorvel_rtc_engine.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using Calls::CallsDirector;
using Calls::ChatCallsDirector;

namespace {

constexpr int kWait = QuorvelTest::kEventWait;
constexpr int kTrio = 102;
constexpr int kTeam = 100; // alice and bob

// A public key of the server's own, slipped into a call's signalling.
QString slippedKey()
{
    static const QString key = QString::fromLatin1(PeerCrypto::generateKeyPair(1024).publicPem.toBase64());
    return key;
}

// alice (1), bob (2) and carol (3) with key pairs; chat 102 holds all three.
QJsonObject fixture()
{
    return FixtureEditor(organisationWithTrio(kTrio))
        .withKeyPair("alice", PeerCrypto::generateKeyPair(1024))
        .withKeyPair("bob", PeerCrypto::generateKeyPair(1024))
        .withKeyPair("carol", PeerCrypto::generateKeyPair(1024))
        .withChatKeys(kTrio, {{1, QByteArray(32, 't')}})
        .fixture();
}

} // namespace

class TestCallDirectors : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<CallMember> m_alice;
    std::unique_ptr<CallMember> m_bob;
    std::unique_ptr<CallMember> m_carol;

    bool signIn(CallMember &member) { return member.signIn(*m_server, kWait); }

    QList<ReceivedFrame> framesFrom(int userId, const QString &command) const
    {
        QList<ReceivedFrame> found;
        for (const ReceivedFrame &frame : m_server->framesOf(command)) {
            if (frame.userId == userId)
                found.append(frame);
        }
        return found;
    }

    // A request and its answer: the server has read everything the member sent before it.
    static bool roundTrip(CallMember &member) { return member.roundTrip(kWait); }

    QString sessionOf(int userId) const { return m_server->sessionsOf(userId).value(0); }

    // The group-call requests by which a member starts, joins or answers a call.
    int joinFrames(int userId) const
    {
        return framesFrom(userId, QStringLiteral("chatCall.Ring")).size()
            + framesFrom(userId, QStringLiteral("chatCall.Answer")).size()
            + framesFrom(userId, QStringLiteral("chatCall.GetP2PStates")).size();
    }

    int sdpFrames(int userId, const QString &type) const
    {
        int count = 0;
        for (const ReceivedFrame &frame : framesFrom(userId, QStringLiteral("callSdp"))) {
            if (frame.json.value("type").toString() == type)
                ++count;
        }
        return count;
    }

    // alice calls bob, bob accepts: both connected.
    bool connectAliceAndBob()
    {
        QSignalSpy aliceUp(m_alice->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy bobUp(m_bob->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_alice->direct->createRequestCallInvite(2);
        if (!ringing.wait(kWait))
            return false;
        m_bob->direct->createRequestCallAccept();
        return QTest::qWaitFor([&] { return aliceUp.count() == 1 && bobUp.count() == 1; }, kWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Calls::RsaKeyStorage::instance().setGenerator(&smallKeyPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob", "carol"});
        AudioBackend::install(&m_devices);
    }
    void cleanupTestCase() { AudioBackend::install(nullptr); }

    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<CallMember>(QStringLiteral("alice"));
        m_bob = std::make_unique<CallMember>(QStringLiteral("bob"));
        m_carol = std::make_unique<CallMember>(QStringLiteral("carol"));
        QVERIFY(signIn(*m_alice));
        QVERIFY(signIn(*m_bob));
        QVERIFY(signIn(*m_carol));
    }
    void cleanup()
    {
        m_carol.reset();
        m_bob.reset();
        m_alice.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
        LoopbackEngine::waitIdle();
    }

    void oneToOneCall()
    {
        QVERIFY(!m_alice->direct->mediaSession()); // made on first need
        QSignalSpy outgoing(m_alice->direct.get(), &CallsDirector::outcomingCall);
        QVERIFY(connectAliceAndBob());
        QCOMPARE(outgoing.count(), 1);
        const QList<ReceivedFrame> invites = framesFrom(1, QStringLiteral("callInvite"));
        QCOMPARE(invites.size(), 1);
        QCOMPARE(invites.first().json, (QJsonObject {{"to", 2}}));
        QCOMPARE(sdpFrames(1, QStringLiteral("pub_key")), 1);
        QCOMPARE(sdpFrames(2, QStringLiteral("call_key")), 1);
        QCOMPARE(sdpFrames(1, QStringLiteral("offer")), 1);
        QCOMPARE(sdpFrames(2, QStringLiteral("answer")), 1);
        // Nothing of a session description reaches the server in clear.
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("callSdp")))
            QVERIFY(!frame.text.contains(QStringLiteral("v=0")));
        QVERIFY(m_alice->microphone->micEnabled());

        QSignalSpy aliceEnd(m_alice->direct.get(), &CallsDirector::callEnd);
        QSignalSpy bobEnd(m_bob->direct.get(), &CallsDirector::callEnd);
        m_bob->direct->createRequestCallReject();
        QTRY_COMPARE_WITH_TIMEOUT(aliceEnd.count(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bobEnd.count(), 1, kWait);
        QVERIFY(!m_alice->direct->callInProgress());
        QVERIFY(!m_alice->microphone->micEnabled());
        QVERIFY(!m_alice->direct->mediaSession()); // rebuilt for the next call
        QCOMPARE(m_server->calls().activeCalls(), 0);

        // A second call works the same way.
        QVERIFY(connectAliceAndBob());
    }

    void secondAcceptIsIgnored()
    {
        QVERIFY(connectAliceAndBob());
        m_server->push(m_server->sessionsOf(1).first(),
                       {{"command", "call_accept"}, {"invite_id", m_alice->direct->inviteId()}});
        QTest::qWait(300);
        QCOMPARE(sdpFrames(1, QStringLiteral("pub_key")), 1);
    }

    void busyCalleeLetsTheCallerTryAgain()
    {
        QVERIFY(connectAliceAndBob());
        QSignalSpy busy(m_carol->direct.get(), &CallsDirector::callBusy);
        m_carol->direct->createRequestCallInvite(2);
        QVERIFY(busy.wait(kWait));
        QVERIFY(!m_carol->direct->callInProgress());
        // alice is in the same call: busy again, and again free to try.
        m_carol->direct->createRequestCallInvite(1);
        QTRY_COMPARE_WITH_TIMEOUT(framesFrom(3, QStringLiteral("callInvite")).size(), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 2, kWait);
        QVERIFY(!m_carol->direct->callInProgress());
        QVERIFY(m_alice->direct->callInProgress());
    }

    void invitationDuringACallIsIgnored()
    {
        QVERIFY(connectAliceAndBob());
        const QString inviteId = m_bob->direct->inviteId();
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_server->push(m_server->sessionsOf(2).first(),
                       {{"command", "call_invite"}, {"invite_id", "999"}, {"from", 3}});
        QSignalSpy ended(m_bob->direct.get(), &CallsDirector::callEnd);
        m_server->push(m_server->sessionsOf(2).first(), {{"command", "call_reject"}, {"invite_id", "999"}});
        QTest::qWait(300);
        QCOMPARE(ringing.count(), 0);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(m_bob->direct->inviteId(), inviteId);
        QVERIFY(m_bob->direct->callInProgress());
    }

    // The invitation's id as the server writes it: a number becomes its
    // decimal text only when it is whole and fits; 3.6e34 once went through
    // a plain cast to a 64-bit integer.
    void invitationIdFromTheServer_data()
    {
        QTest::addColumn<QJsonValue>("inviteId");
        QTest::addColumn<QString>("kept");
        QTest::newRow("whole number") << QJsonValue(9007199254740991.0) << "9007199254740991";
        QTest::newRow("negative") << QJsonValue(-12) << "-12";
        QTest::newRow("text") << QJsonValue("c-77") << "c-77";
        QTest::newRow("fraction") << QJsonValue(8.5) << "";
        QTest::newRow("huge") << QJsonValue(3.6e34) << "";
        QTest::newRow("huge negative") << QJsonValue(-3.6e34) << "";
    }
    void invitationIdFromTheServer()
    {
        QFETCH(QJsonValue, inviteId);
        QFETCH(QString, kept);
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_server->push(m_server->sessionsOf(2).first(),
                       {{"command", "call_invite"}, {"invite_id", inviteId}, {"from", 1}});
        QVERIFY(ringing.wait(kWait));
        QCOMPARE(ringing.first().first().toInt(), 1);
        QCOMPARE(m_bob->direct->inviteId(), kept);
    }

    void rejectBeforeTheInviteIdIsSentWithIt()
    {
        m_server->script(QStringLiteral("callInvite"), CommandScript::delay(300, 1));
        QSignalSpy ended(m_alice->direct.get(), &CallsDirector::callEnd);
        m_alice->direct->createRequestCallInvite(2);
        m_alice->direct->createRequestCallReject();
        QCOMPARE(ended.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(framesFrom(1, QStringLiteral("callReject")).size(), 1, kWait);
        const QList<ReceivedFrame> rejects = framesFrom(1, QStringLiteral("callReject"));
        QVERIFY(!rejects.first().json.value("request").toString().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kWait);
    }

    // A hang-up before the invitation's id came once did nothing: the call
    // ends at once, and the reject waits a bounded time for the id.
    void hangUpWithoutInviteId()
    {
        m_alice->direct->setRejectWait(500);
        m_server->script(QStringLiteral("callInvite"), CommandScript::ignore(1));
        QSignalSpy ended(m_alice->direct.get(), &CallsDirector::callEnd);
        m_alice->direct->createRequestCallInvite(2);
        QTRY_COMPARE_WITH_TIMEOUT(framesFrom(1, QStringLiteral("callInvite")).size(), 1, kWait);
        m_alice->direct->createRequestCallReject();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!m_alice->direct->callInProgress());
        QCOMPARE(m_alice->direct->rejectsAwaitingId(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->direct->rejectsAwaitingId(), 0, kWait);
        // The next call's id is its own.
        QVERIFY(connectAliceAndBob());
        QCOMPARE(framesFrom(1, QStringLiteral("callReject")).size(), 0);
    }

    // A lost link once left its side "in a call" for good: the call ends on
    // both sides, the lost side says why, and rejects it once it is back.
    void callEndsWithItsLink_data()
    {
        QTest::addColumn<bool>("talking");
        QTest::addColumn<QString>("victim");
        QTest::newRow("callee's link while ringing") << false << QStringLiteral("bob");
        QTest::newRow("caller's link while talking") << true << QStringLiteral("alice");
    }

    void callEndsWithItsLink()
    {
        QFETCH(bool, talking);
        QFETCH(QString, victim);
        if (talking) {
            QVERIFY(connectAliceAndBob());
        } else {
            QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
            m_alice->direct->createRequestCallInvite(2);
            QVERIFY(ringing.wait(kWait));
        }
        CallMember &lost = victim == QLatin1String("alice") ? *m_alice : *m_bob;
        CallMember &other = victim == QLatin1String("alice") ? *m_bob : *m_alice;
        const int lostId = victim == QLatin1String("alice") ? 1 : 2;
        const QString inviteId = lost.direct->inviteId();
        QVERIFY(!inviteId.isEmpty());
        QSignalSpy lostReason(lost.direct.get(), &CallsDirector::callLost);
        QSignalSpy otherEnd(other.direct.get(), &CallsDirector::callEnd);
        m_server->dropConnection(m_server->sessionsOf(lostId).first());
        QVERIFY(lostReason.wait(kWait));
        QVERIFY(!lostReason.first().first().toString().isEmpty());
        QVERIFY(!lost.direct->callInProgress());
        QTRY_COMPARE_WITH_TIMEOUT(otherEnd.count(), 1, kWait);
        QVERIFY(!other.direct->callInProgress());
        QCOMPARE(m_server->calls().activeCalls(), 0);

        QVERIFY(signIn(lost));
        QTRY_VERIFY_WITH_TIMEOUT(!framesFrom(lostId, QStringLiteral("callReject")).isEmpty(), kWait);
        QCOMPARE(framesFrom(lostId, QStringLiteral("callReject")).last().json.value("request").toString(),
                 inviteId);
    }

    // Call pressed while the link is lost, or back but not signed in yet:
    // the invitation would be lost (or refused unsigned), nobody would ring
    // and the caller would wait for good. The call ends at once and says
    // why; once signed in again, a call rings.
    void callWithoutALinkEndsSayingWhy_data()
    {
        QTest::addColumn<bool>("reconnecting");
        QTest::newRow("the link lost") << false;
        QTest::newRow("connected, not signed in yet") << true;
    }
    void callWithoutALinkEndsSayingWhy()
    {
        QFETCH(bool, reconnecting);
        QSignalSpy linkLost(m_alice->client.get(), &WSClient::connectionError);
        m_server->dropConnection(sessionOf(1));
        QVERIFY(linkLost.wait(kWait));
        if (reconnecting) {
            QSignalSpy auth(m_alice->client.get(), &WSClient::auth);
            m_alice->client->start(m_server->address());
            QVERIFY(auth.wait(kWait));
        }
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        QSignalSpy lostReason(m_alice->direct.get(), &CallsDirector::callLost);
        QSignalSpy ended(m_alice->direct.get(), &CallsDirector::callEnd);
        m_alice->direct->createRequestCallInvite(2);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
        QCOMPARE(lostReason.count(), 1);
        QCOMPARE(lostReason.first().first().toString(),
                 QStringLiteral("Связь с сервером потеряна. Звонок завершён."));
        QVERIFY(!m_alice->direct->callInProgress());

        if (reconnecting) {
            QSignalSpy ready(m_alice->client.get(), &WSClient::contactListReceived);
            m_alice->client->sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
            QVERIFY(ready.wait(kWait));
        } else {
            QVERIFY(signIn(*m_alice));
        }
        QVERIFY(roundTrip(*m_alice));
        QCOMPARE(ringing.count(), 0);
        QCOMPARE(m_server->calls().activeCalls(), 0);
        m_alice->direct->createRequestCallInvite(2);
        QVERIFY(ringing.wait(kWait));
    }

    // The server's "call_offline" for the caller's invitation left the call
    // "calling" until the caller hung up. It ends that call at once, saying
    // why; one naming another invitation changes nothing.
    void unreachablePeerEndsOnlyItsCall()
    {
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        QSignalSpy lost(m_alice->direct.get(), &CallsDirector::callLost);
        m_alice->direct->createRequestCallInvite(2);
        QVERIFY(ringing.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->direct->inviteId().isEmpty(), kWait);
        m_server->push(sessionOf(1),
                       {{"command", "call_offline"},
                        {"from", 1},
                        {"to", 2},
                        {"invite_id", m_alice->direct->inviteId() + QStringLiteral("0")}});
        QVERIFY(roundTrip(*m_alice));
        QVERIFY(m_alice->direct->callInProgress());
        QCOMPARE(lost.count(), 0);
        m_alice->direct->createRequestCallReject();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kWait);

        // bob is gone: nobody can ring.
        m_bob.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->isOnline(2), kWait);
        QSignalSpy ended(m_alice->direct.get(), &CallsDirector::callEnd);
        m_alice->direct->createRequestCallInvite(2);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.first().first().toString(), QStringLiteral("Абонент недоступен. Вызов не состоялся."));
        QVERIFY(!m_alice->direct->callInProgress());
    }

    // The peer's media gone without the server knowing (its program hung):
    // the engine's "disconnected" ends the call on both sides within the bound.
    void peerMediaGoneEndsBothSides()
    {
        QVERIFY(connectAliceAndBob());
        m_bob->direct->setMediaLossBound(300);
        QSignalSpy bobLost(m_bob->direct.get(), &CallsDirector::callLost);
        QSignalSpy aliceEnd(m_alice->direct.get(), &CallsDirector::callEnd);
        DeleteConnection(m_alice->direct->mediaSession()->facade()->handle());
        QVERIFY(bobLost.wait(kWait));
        QVERIFY(!m_bob->direct->callInProgress());
        QTRY_COMPARE_WITH_TIMEOUT(aliceEnd.count(), 1, kWait);
        QCOMPARE(m_server->calls().activeCalls(), 0);
    }

    void iceListMidCallWaitsUntilIdle()
    {
        QVERIFY(connectAliceAndBob());
        Calls::WebRTC *session = m_alice->direct->mediaSession();
        const QJsonObject newList {{"iceServers", QJsonArray {QJsonObject {{"urls", "stun:127.0.0.1:1"}}}}};
        m_alice->direct->setIceServers(newList);
        QCOMPARE(m_alice->direct->mediaSession(), session);
        QCOMPARE(m_alice->direct->iceServers(), newList);
        m_alice->direct->createRequestCallReject();
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->direct->callInProgress(), kWait);
        QVERIFY(!m_alice->direct->mediaSession());
    }

    // Without the streamer a call cannot go on: the director goes back to idle
    // and tells the server when it knows the invitation.
    void streamerFailureReturnsToIdle()
    {
        QTemporaryDir folder;
        QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
        settings->setUsedStreamer(true);
        settings->setStreamerSharedDirPath(folder.path());
        CallsDirector director(m_alice->microphone.get(), [] { return false; });
        director.streamerChannel()->setTimeoutInterval(100);
        QSignalSpy notDetected(&director, &CallsDirector::streamerNotDetected);
        QSignalSpy rejects(&director, &CallsDirector::callReject);
        QSignalSpy invites(&director, &CallsDirector::requestCallInvite);
        director.createRequestCallInvite(2);
        QVERIFY(notDetected.wait(QuorvelTest::kEventWait));
        QVERIFY(!director.callInProgress());
        QCOMPARE(invites.count(), 0);
        QCOMPARE(rejects.count(), 0);

        QJsonObject invitation {{"invite_id", 5}, {"from", 3}};
        director.answerRequestCall(&invitation);
        QVERIFY(notDetected.wait(QuorvelTest::kEventWait));
        QCOMPARE(rejects.count(), 1);
        QCOMPARE(rejects.first().first().toString(), QStringLiteral("5"));
        QVERIFY(!director.callInProgress());
        settings->setUsedStreamer(false);
        settings->setStreamerSharedDirPath(QString());
    }

    // A public key before both sides said yes once made the callee answer
    // with the call key (and, once the media came up, open its microphone)
    // while its window still rang, and the caller likewise before the callee
    // accepted. Signalling counts only after the accept; the call then
    // connects as usual.
    void signallingBeforeTheAcceptIsDropped_data()
    {
        QTest::addColumn<int>("victim");
        QTest::newRow("callee still ringing") << 2;
        QTest::newRow("caller before the callee accepted") << 1;
    }
    void signallingBeforeTheAcceptIsDropped()
    {
        QFETCH(int, victim);
        CallMember &member = victim == 1 ? *m_alice : *m_bob;
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_alice->direct->createRequestCallInvite(2);
        QVERIFY(ringing.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->direct->inviteId().isEmpty(), kWait);

        QSignalSpy delivered(member.client.get(), &WSClient::call_sdp);
        m_server->push(sessionOf(victim),
                       {{"command", "call_sdp"},
                        {"from", 3 - victim},
                        {"to", victim},
                        {"invite_id", m_alice->direct->inviteId()},
                        {"type", "pub_key"},
                        {"data", ""},
                        {"pub_key", slippedKey()}});
        QVERIFY(delivered.wait(kWait));
        QVERIFY(roundTrip(member));
        QCOMPARE(sdpFrames(victim, QStringLiteral("call_key")), 0);
        QVERIFY(!member.microphone->micEnabled());

        QSignalSpy aliceUp(m_alice->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy bobUp(m_bob->direct.get(), &CallsDirector::connectionEstablished);
        m_bob->direct->createRequestCallAccept();
        QTRY_VERIFY_WITH_TIMEOUT(aliceUp.count() == 1 && bobUp.count() == 1, kWait);
        QCOMPARE(sdpFrames(2, QStringLiteral("call_key")), 1);
        QCOMPARE(sdpFrames(1, QStringLiteral("call_key")), 0);
    }

    // A "chatCall.GetState" answer nobody waited for once joined a running
    // group call (or started one) with the microphone on: for chat 0 on a
    // fresh director, or for the chat of a ring or call that was over. Only
    // the answer to the user's own waiting request counts, for its chat.
    void unaskedCallStateChangesNothing_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QJsonObject>("answer");
        const QJsonObject running {
            {"command", "chatCall.GetState"}, {"state", 2}, {"call_initiator_user_id", 1}, {"error_code", 0}};
        QJsonObject none = running;
        none.insert("state", 0);
        none.insert("call_initiator_user_id", 0);
        const auto naming = [](QJsonObject answer, int chatId) {
            answer.insert("chat_id", chatId);
            return answer;
        };
        QTest::newRow("fresh: a running call, no chat named") << "fresh" << running;
        QTest::newRow("fresh: no call, chat 0") << "fresh" << naming(none, 0);
        QTest::newRow("fresh: a running call in a chat of bob's") << "fresh" << naming(running, kTrio);
        QTest::newRow("a declined ring's chat") << "declined" << naming(running, kTrio);
        QTest::newRow("after a call: no chat named") << "ended" << none;
        QTest::newRow("after a call: its chat") << "ended" << naming(running, kTrio);
        QTest::newRow("another chat than the one asked") << "asked" << naming(running, kTrio);
        QTest::newRow("the asked chat, answered already") << "answered" << naming(running, kTeam);
    }
    void unaskedCallStateChangesNothing()
    {
        QFETCH(QString, before);
        QFETCH(QJsonObject, answer);
        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        // Unless bob is fresh, alice's call in the trio runs throughout (carol answers it).
        const bool running = before != QLatin1String("fresh");
        if (running) {
            QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
            QSignalSpy carolRinging(m_carol->group.get(), &ChatCallsDirector::incomingCall);
            alice->requestCallState(kTrio);
            QVERIFY(bobRinging.wait(kWait));
            QTRY_COMPARE_WITH_TIMEOUT(carolRinging.count(), 1, kWait);
            m_carol->group->accept();
            QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {3}, kWait);
        }
        if (before == QLatin1String("declined") || before == QLatin1String("asked")
            || before == QLatin1String("answered")) {
            bob->hangUp();
        } else if (before == QLatin1String("ended")) {
            bob->accept();
            QTRY_COMPARE_WITH_TIMEOUT(bob->companions().size(), 2, kWait);
            bob->hangUp();
        }
        if (before == QLatin1String("asked")) {
            // Its answer is held back; the server answers for another chat instead.
            m_server->script(QStringLiteral("chatCall.GetState"), CommandScript::ignore(1));
            bob->requestCallState(kTeam);
            QTRY_COMPARE_WITH_TIMEOUT(framesFrom(2, QStringLiteral("chatCall.GetState")).size(), 1, kWait);
        } else if (before == QLatin1String("answered")) {
            QSignalSpy states(m_bob->client.get(), &WSClient::chatCallState);
            bob->requestCallState(kTeam);
            QVERIFY(states.wait(kWait));
            QCOMPARE(bob->state(), int(ChatCallsDirector::InCall));
            QTRY_COMPARE_WITH_TIMEOUT(framesFrom(2, QStringLiteral("chatCall.Ring")).size(), 1, kWait);
            bob->hangUp();
        }
        QVERIFY(roundTrip(*m_bob));
        const int joinsBefore = joinFrames(2);
        const int stateBefore = bob->state();
        QVERIFY(stateBefore != ChatCallsDirector::InCall);
        QSignalSpy outgoing(bob, &ChatCallsDirector::outcomingCall);
        QSignalSpy accepted(bob, &ChatCallsDirector::accepted);

        QSignalSpy delivered(m_bob->client.get(), &WSClient::chatCallState);
        m_server->push(sessionOf(2), answer);
        QVERIFY(delivered.wait(kWait));
        QVERIFY(roundTrip(*m_bob));
        QCOMPARE(joinFrames(2), joinsBefore);
        QCOMPARE(bob->state(), stateBefore);
        QCOMPARE(outgoing.count(), 0);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(bob->companions().isEmpty());
        QVERIFY(!m_bob->microphone->micEnabled());
        if (!running)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {3}, kWait);

        // The user's own request still joins.
        bob->requestCallState(kTrio);
        QTRY_COMPARE_WITH_TIMEOUT(bob->companions(), (QList<int> {1, 3}), kWait);
    }

    // A group call hung up before its media connected: the engine's
    // "connected" that comes after (its connection is closed, not yet
    // deleted) must not turn the microphone on, with no call to turn it off.
    void lateConnectedAfterHangUpKeepsTheMicrophoneOff()
    {
        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
        alice->requestCallState(kTrio);
        QVERIFY(bobRinging.wait(kWait));
        bob->accept();
        QTRY_VERIFY_WITH_TIMEOUT(bob->connectionTo(1), kWait);
        const QPointer<WebRTC> media = bob->connectionTo(1)->findChild<WebRTC *>();
        QVERIFY(media);
        bob->hangUp();
        QVERIFY(!m_bob->microphone->micEnabled());
        QVERIFY(media);
        Q_EMIT media->facade()->stateChanged(3); // connected
        QVERIFY(!m_bob->microphone->micEnabled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_bob->microphone->micEnabled());
    }

    // A program without its call engine (the library missing, or refused
    // where others could have changed it) left a call hanging that could
    // never connect: the call ends, and the window is told why.
    void missingEngineEndsTheCallSayingWhy()
    {
        CallEngine::setMissingForTests(true);
        const auto restore = qScopeGuard([] { CallEngine::setMissingForTests(false); });
        QSignalSpy aliceLost(m_alice->direct.get(), &CallsDirector::callLost);
        QSignalSpy aliceEnd(m_alice->direct.get(), &CallsDirector::callEnd);
        QSignalSpy bobEnd(m_bob->direct.get(), &CallsDirector::callEnd);
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_alice->direct->createRequestCallInvite(2);
        QVERIFY(ringing.wait(kWait));
        m_bob->direct->createRequestCallAccept();
        QTRY_COMPARE_WITH_TIMEOUT(aliceLost.count(), 1, kWait);
        QCOMPARE(aliceLost.first().first().toString(),
                 QStringLiteral("Звонок не может соединиться: модуль звонков не установлен или отклонён."));
        QCOMPARE(aliceEnd.count(), 1);
        QVERIFY(!m_alice->direct->callInProgress());
        // The other side hears of the end through the server.
        QTRY_COMPARE_WITH_TIMEOUT(bobEnd.count(), 1, kWait);
        QVERIFY(!m_bob->direct->callInProgress());
    }

    // A program's call engine is a library loaded when the first call
    // starts. A call that came before anything had loaded it loaded it on
    // the GUI thread: the window froze while the callee's side rang. The
    // library loads on a worker; the ring, the accept and the signalling go
    // on meanwhile, and both sides connect once it is there.
    void callConnectsOnceTheEngineHasLoadedOnAWorker()
    {
        // The engine this program links (the loopback one), handed out by the loader below.
        QVERIFY(CallEngine::linked());
        const CallEngine *linked = nullptr;
        CallEngine::whenReady(this, [&linked](const CallEngine *engine) { linked = engine; });
        QVERIFY(linked);
        QSemaphore loaded;
        QAtomicInt loads;
        QAtomicInt loadedOnGuiThread;
        QThread *const guiThread = QThread::currentThread();
        CallEngine::setLoaderForTests([&] {
            loads.fetchAndAddOrdered(1);
            if (QThread::currentThread() == guiThread)
                loadedOnGuiThread.storeRelease(1);
            // Held until the test lets it go (never for ever on the GUI thread).
            loaded.tryAcquire(1, kWait);
            return linked;
        });
        const auto restore = qScopeGuard([] { CallEngine::setLoaderForTests({}); });

        QSignalSpy aliceUp(m_alice->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy bobUp(m_bob->direct.get(), &CallsDirector::connectionEstablished);
        QSignalSpy ringing(m_bob->direct.get(), &CallsDirector::incomingCall);
        m_alice->direct->createRequestCallInvite(2);
        QVERIFY(ringing.wait(kWait));
        QVERIFY(!CallEngine::settled());
        m_bob->direct->createRequestCallAccept();
        // The keys go both ways while the engine loads; the offer waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(sdpFrames(2, QStringLiteral("call_key")), 1, kWait);
        QVERIFY(roundTrip(*m_alice));
        QCOMPARE(sdpFrames(1, QStringLiteral("offer")), 0);
        QCOMPARE(aliceUp.count(), 0);

        loaded.release();
        QTRY_VERIFY_WITH_TIMEOUT(aliceUp.count() == 1 && bobUp.count() == 1, kWait);
        QCOMPARE(loadedOnGuiThread.loadAcquire(), 0);
        QCOMPARE(loads.loadAcquire(), 1);
        QCOMPARE(sdpFrames(1, QStringLiteral("offer")), 1);
        QCOMPARE(sdpFrames(2, QStringLiteral("answer")), 1);
    }

    // A "chatCall.GetState" answer 65 s after the click still joined the
    // running group call with the microphone on: the server chose when it
    // went live. So did an answer that came after the chat had left the
    // store, and one naming no chat while questions for two chats waited. A
    // question waits a short time, only while its chat is in the store, and
    // an answer must say which it answers.
    void staleCallStateStartsNothing_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("answered after the question's time") << "late";
        QTest::newRow("its chat left the store before the answer") << "chat gone";
        QTest::newRow("no chat named while two questions wait") << "unclear";
    }
    void staleCallStateStartsNothing()
    {
        QFETCH(QString, road);
        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        QCOMPARE(bob->state(), int(ChatCallsDirector::NoCall));
        // alice's call in the trio runs throughout (carol answers it); bob declines its ring.
        QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
        QSignalSpy carolRinging(m_carol->group.get(), &ChatCallsDirector::incomingCall);
        alice->requestCallState(kTrio);
        QVERIFY(bobRinging.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(carolRinging.count(), 1, kWait);
        m_carol->group->accept();
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {3}, kWait);
        bob->hangUp();
        QVERIFY(roundTrip(*m_bob));
        const int joinsBefore = joinFrames(2);
        QSignalSpy outgoing(bob, &ChatCallsDirector::outcomingCall);
        QSignalSpy accepted(bob, &ChatCallsDirector::accepted);
        QSignalSpy delivered(m_bob->client.get(), &WSClient::chatCallState);

        const QJsonObject running {{"command", "chatCall.GetState"},
                                   {"chat_id", kTrio},
                                   {"state", 2},
                                   {"call_initiator_user_id", 1},
                                   {"error_code", 0}};
        if (road == QLatin1String("late")) {
            // The server holds its true answer past the question's time.
            bob->setStateQuestionLifetime(300);
            m_server->script(QStringLiteral("chatCall.GetState"), CommandScript::delay(1500, 1));
            bob->requestCallState(kTrio);
        } else if (road == QLatin1String("chat gone")) {
            m_server->script(QStringLiteral("chatCall.GetState"), CommandScript::ignore(1));
            bob->requestCallState(kTrio);
            QTRY_COMPARE_WITH_TIMEOUT(framesFrom(2, QStringLiteral("chatCall.GetState")).size(), 1, kWait);
            m_bob->contacts->deleteChat(m_bob->contacts->findChatById(kTrio));
            m_server->push(sessionOf(2), running);
        } else {
            m_server->script(QStringLiteral("chatCall.GetState"), CommandScript::ignore(2));
            bob->requestCallState(kTeam);
            bob->requestCallState(kTrio);
            QTRY_COMPARE_WITH_TIMEOUT(framesFrom(2, QStringLiteral("chatCall.GetState")).size(), 2, kWait);
            QJsonObject unnamed = running;
            unnamed.remove("chat_id");
            m_server->push(sessionOf(2), unnamed);
        }
        QVERIFY(delivered.wait(kWait));
        QVERIFY(roundTrip(*m_bob));
        QCOMPARE(joinFrames(2), joinsBefore);
        QCOMPARE(bob->state(), int(ChatCallsDirector::Ended));
        QCOMPARE(outgoing.count(), 0);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(bob->companions().isEmpty());
        QVERIFY(!m_bob->microphone->micEnabled());
        if (road == QLatin1String("chat gone"))
            return;

        // The user's own question, answered in time, still joins.
        bob->setStateQuestionLifetime(ChatCallsDirector::kStateQuestionLifetimeMs);
        bob->requestCallState(kTrio);
        QTRY_COMPARE_WITH_TIMEOUT(bob->companions(), (QList<int> {1, 3}), kWait);
        QCOMPARE(accepted.count(), 1);
    }

    void groupCallMesh()
    {
        ChatCallsDirector *alice = m_alice->group.get();
        ChatCallsDirector *bob = m_bob->group.get();
        ChatCallsDirector *carol = m_carol->group.get();
        QSignalSpy bobRinging(bob, &ChatCallsDirector::incomingCall);
        QSignalSpy carolRinging(carol, &ChatCallsDirector::incomingCall);
        alice->requestCallState(kTrio);
        QVERIFY(bobRinging.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(carolRinging.count(), 1, kWait);
        QCOMPARE(alice->state(), int(ChatCallsDirector::InCall));
        QCOMPARE(framesFrom(1, QStringLiteral("chatCall.Ring")).size(), 1);
        QVERIFY(alice->companions().isEmpty());

        // carol declines the ring; bob answers.
        carol->hangUp();
        QCOMPARE(carol->state(), int(ChatCallsDirector::Ended));
        QStringList aliceTexts;
        connect(alice, &ChatCallsDirector::connectionStateChanged, this,
                [&aliceTexts](int, const QString &text) { aliceTexts.append(text); });
        bob->accept();
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {2}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bob->companions(), QList<int> {1}, kWait);
        QVERIFY(bob->connectionTo(1)->sendsKeyFirst());
        QTRY_VERIFY_WITH_TIMEOUT(aliceTexts.contains(QStringLiteral("соединение установлено")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, 1, 2), QStringLiteral("READY"), kWait);

        // carol joins the running call: one key sent, connections to both.
        carol->requestCallState(kTrio);
        QTRY_COMPARE_WITH_TIMEOUT(carol->companions(), (QList<int> {1, 2}), kWait);
        int keyFirst = 0;
        for (int user : carol->companions())
            keyFirst += carol->connectionTo(user)->sendsKeyFirst() ? 1 : 0;
        QCOMPARE(keyFirst, 1);
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), (QList<int> {2, 3}), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bob->companions(), (QList<int> {1, 3}), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, 3, 1), QStringLiteral("READY"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, 3, 2), QStringLiteral("READY"), kWait);
        QCOMPARE(carol->keyStorage()->key(), alice->keyStorage()->key());
        QCOMPARE(bob->keyStorage()->key(), alice->keyStorage()->key());

        // A ring during the call is ignored; so is a payload from a stranger.
        m_server->push(m_server->sessionsOf(1).first(),
                       {{"command", "chatCall.Notification.Ringing"}, {"chat_id", 100}, {"user_id", 2}});
        m_server->push(m_server->sessionsOf(1).first(),
                       {{"command", "chatCall.Notification.Payload"},
                        {"from_user_id", 77},
                        {"kind", "pub_key"},
                        {"payload", "x"}});
        QTest::qWait(300);
        QCOMPARE(alice->state(), int(ChatCallsDirector::InCall));
        QCOMPARE(alice->chatId(), kTrio);
        QCOMPARE(alice->companions(), (QList<int> {2, 3}));

        // carol leaves: the others drop their connection to her.
        carol->hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(alice->companions(), QList<int> {2}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(bob->companions(), QList<int> {1}, kWait);
        // bob leaves: under two, the call is over for alice too.
        QSignalSpy aliceEnd(alice, &ChatCallsDirector::callEnd);
        bob->hangUp();
        QVERIFY(aliceEnd.wait(kWait));
        QCOMPARE(alice->state(), int(ChatCallsDirector::Ended));
        QCOMPARE(m_server->calls().activeChatCalls(), 0);
    }

    void finishedEndsARing()
    {
        ChatCallsDirector *bob = m_bob->group.get();
        QSignalSpy ringing(bob, &ChatCallsDirector::incomingCall);
        m_alice->group->requestCallState(kTrio);
        QVERIFY(ringing.wait(kWait));
        QSignalSpy ended(bob, &ChatCallsDirector::callEnd);
        m_alice->group->hangUp(); // the ringer leaves unanswered
        QVERIFY(ended.wait(kWait));
        QVERIFY(!bob->callInProgress());
    }

    void nonMembersAreRefused()
    {
        QSignalSpy states(m_carol->client.get(), &WSClient::chatCallState);
        m_carol->group->requestCallState(100);
        QVERIFY(states.wait(kWait));
        const QList<ReceivedFrame> asked = framesFrom(3, QStringLiteral("chatCall.GetState"));
        QCOMPARE(asked.size(), 1);
        // Its ring is refused: nobody of chat 100 rings.
        QSignalSpy aliceRinging(m_alice->group.get(), &ChatCallsDirector::incomingCall);
        QTest::qWait(300);
        QCOMPARE(aliceRinging.count(), 0);
        QCOMPARE(m_server->calls().activeChatCalls(), 0);
    }
};

QUORVEL_TEST_MAIN(TestCallDirectors)
#include "tst_calldirectors.moc"
