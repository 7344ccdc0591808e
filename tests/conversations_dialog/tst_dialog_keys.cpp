// The dialog's keys handed over on request and the conference room of a
// dialog, over a real link to our server and our conference endpoint.

#include "DialogRig.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ConferenceEndpoint.h"
#include "ConferenceRoomRequest.h"
#include "ContactList.h"
#include "PeerCrypto.h"
#include "SecurityCode.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "ZK_User.h"

#include <QtTest>

using namespace TestSupport;

// Drives a real dialog pane as alice (id 1) against a local server and conference endpoint, and
// judges it by the frames and requests that arrive there. initTestCase() signs in the process-wide
// client once, and that link and the contacts' group keys are shared by all the slots. A slot
// usually opens a pane with openPane(), triggers one action and reads what was sent. Bob (id 2)
// has a key pair; carol (id 3) has none.
class TestDialogKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ConferenceEndpoint> m_conference;
    std::unique_ptr<UserMessageWidget> m_pane;
    // Declared after the pane so that it is also destroyed before it.
    std::unique_ptr<DialogRig::Wiring> m_wiring;

    WSClient *link() const { return WSClient::getInstance(); }
    ZK_User *contact(int id) const { return ContactList::getInstance()->findUserById(id); }

    QList<QJsonObject> sent(const QString &command) const { return DialogRig::sent(*m_server, command); }

    // Leaves a pane whose history has loaded and an empty frame list, so a test can count frames
    // from zero.
    void openPane(int peer)
    {
        m_wiring.reset();
        m_pane = std::make_unique<UserMessageWidget>(contact(peer));
        m_wiring = std::make_unique<DialogRig::Wiring>(m_pane.get(), link(), 1);
        // init() has emptied the frame list, so this request is the new pane's. The pane is wired
        // only after it is built, and the request still has to reach the client.
        QTRY_VERIFY(!sent("historyLoad").isEmpty());
        QTRY_VERIFY(!m_pane->model()->isLoading());
        // Gives frames that follow the loading time to arrive, so that they are cleared here and
        // not counted by the test.
        QTest::qWait(100);
        m_server->clearFrames();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // alice's program as an older client has it: every held version is
        // written under and handed over (the keys here are set by the test).
        ZK_Crypt::getInstance()->setVouching(false);
        TestKeys::prepare(2);
        m_conference = std::make_unique<ConferenceEndpoint>();
        // The endpoint has to listen before the server starts, because its address goes into the
        // server's BBB_URL. The comparison after the sign-in shows that it came through to the
        // parameters.
        QVERIFY(m_conference->listen());
        QString error;
        m_server = TestServer::started(DialogRig::fixture({{"BBB_URL", m_conference->address()}}), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        QCOMPARE(QuorvelSettings::Parameters::getInstance()->getBbbServer(), m_conference->address());
        QVERIFY(DialogRig::await(
            [this](auto done) { ZK_Crypt::getInstance()->getGroupKey(contact(2), done, this); }));
        // A second version, as a later key change of the dialog leaves it.
        contact(2)->setGroupKey(1, {QDateTime::currentDateTime(), true, QByteArray(32, '\x42')});
        // Version 4 leaves a gap after 1, so the hand-over has to go by version number and not by
        // position.
        contact(2)->setGroupKey(4, {QDateTime::currentDateTime(), true, QByteArray(32, '\x43')});
    }

    void init()
    {
        m_server->clearFrames();
        m_conference->clearRequests();
    }

    // The wiring goes before the pane it serves. handOverDroppedWithThePane() calls this itself,
    // and the second call by Qt Test then finds both pointers empty and does nothing.
    void cleanup()
    {
        m_wiring.reset();
        m_pane.reset();
    }

    void cleanupTestCase() { link()->stop(); }

    // The security code with the person of a dialog is computed aside when
    // the dialog is made: a call from it shows the code with its window.
    void securityCodeReadyForACall()
    {
        // A crypt service of its own starts without known codes. The process-wide one may already
        // have the code from a pane opened earlier, and the check before the pane is made would
        // fail.
        ZK_Crypt crypt(QuorvelSettings::Parameters::getInstance(), ContactList::getInstance());
        const QByteArray bobsKey = contact(2)->publicKey();
        QVERIFY(!bobsKey.isEmpty());
        QVERIFY(!crypt.knownSecurityCode(2, bobsKey));
        UserMessageWidget::Services services;
        services.crypt = &crypt;
        UserMessageWidget pane(contact(2), services);
        // Worked out here from both ids and public keys, alice's first, so the pane's result is
        // compared with a separate calculation.
        const QString expected = SecurityCode::code(1, ZK_Crypt::publicKeyDer(TestKeys::pair(0).publicPem), 2,
                                                    ZK_Crypt::publicKeyDer(bobsKey));
        QCOMPARE(expected.size(), SecurityCode::kDigits);
        QTRY_COMPARE_WITH_TIMEOUT(crypt.knownSecurityCode(2, bobsKey), std::optional<QString>(expected),
                                  30000);
    }

    void handOverFetchesThePublicKeyThenSendsOnce()
    {
        openPane(2);
        emit m_pane->view()->sendGk(0); // the key-request row's "Отправить ключи"
        QTRY_COMPARE(sent("sendGKtoUser").size(), 1);
        QCOMPARE(sent("getPublicKey").size(), 1);
        // openPane() cleared the list, so the first frame belongs to the hand-over: the key is
        // asked for before any keys go out.
        QCOMPARE(m_server->receivedFrames().first().command, QStringLiteral("getPublicKey"));

        const QJsonObject frame = sent("sendGKtoUser").first();
        QCOMPARE(frame.value("to").toInt(), 2);
        const QJsonObject keys = frame.value("u_keys").toObject();
        const ZKBaseChat::KeyTable held = contact(2)->groupKeys();
        // All held versions go out, not just the newest.
        QCOMPARE(keys.size(), held.size());
        for (auto it = held.begin(); it != held.end(); ++it) {
            const QJsonObject version = keys.value(QString::number(it.key())).toObject();
            QCOMPARE(version.value("date").toString(), it->date.toString("yyyy-MM-dd HH:mm:ss"));
            // The valid flag stays on this side; date and key are what the frame is checked for.
            QVERIFY(!version.contains("valid"));
            // Each copy opens with bob's private key to the key alice holds.
            QCOMPARE(PeerCrypto::unwrapKey(version.value("key").toString().toLatin1(),
                                           TestKeys::pair(1).privatePem),
                     it->key);
        }
    }

    void noHandOverWithoutAPublicKey()
    {
        // carol never made a key pair: nothing can be wrapped for her.
        contact(3)->setGroupKey(0, {QDateTime::currentDateTime(), true, QByteArray(32, '\x44')});
        openPane(3);
        emit m_pane->view()->sendGk(0);
        QTRY_COMPARE(sent("getPublicKey").size(), 1);
        // Nothing signals that a frame was not sent, so the test waits a while after the key
        // request before it looks.
        QTest::qWait(300);
        QVERIFY(sent("sendGKtoUser").isEmpty());
    }

    void handOverDroppedWithThePane()
    {
        openPane(2);
        // The answer is held back for 300 ms so that the pane is gone before it comes. The 600 ms
        // wait below outlasts the delay; a shorter one could pass without the late answer having
        // arrived.
        m_server->script("getPublicKey", CommandScript::delay(300));
        emit m_pane->view()->sendGk(0);
        QTRY_COMPARE(sent("getPublicKey").size(), 1);
        cleanup();
        QTest::qWait(600);
        QVERIFY(sent("sendGKtoUser").isEmpty());
        // Without this the delay could carry over to later tests.
        m_server->clearScripts();
    }

    void roomIdIsTheSameFromBothSides()
    {
        // A fixed value catches a change in how the id is made, which comparing the two sides with
        // each other would miss.
        QCOMPARE(ConferenceRoomRequest::dialogRoomId(7, 12), QStringLiteral("c0e4157d"));
        openPane(2);
        QuorvelSettings::Parameters bobParameters(QDir::tempPath() + QStringLiteral("/no-update"));
        bobParameters.setId(2);
        bobParameters.setServerInfo({{"BBB_URL", m_conference->address()}});
        UserMessageWidget::Services services;
        services.parameters = &bobParameters;
        // This pane has no wiring and no client of its own, so it is simply told that the link is
        // open.
        services.linkOpen = [] { return true; };
        // Alice may be missing from her own contact list; her own user object then stands for her
        // as bob's contact.
        UserMessageWidget bobsPane(contact(1) ? contact(1) : ContactList::myUser(), services);

        m_pane->createConferenceRoom();
        bobsPane.createConferenceRoom();
        QTRY_COMPARE(m_conference->requests().size(), 2);
        const auto requests = m_conference->requests();
        // Alice's pane works from 1 towards 2 and bob's from 2 towards 1, so equal ids show that
        // the order of the two does not matter.
        QCOMPARE(requests.at(0).id, requests.at(1).id);
        QCOMPARE(requests.at(0).id, ConferenceRoomRequest::dialogRoomId(1, 2));
        QCOMPARE(requests.at(0).name, QStringLiteral("Quorvel Private Room"));
        QCOMPARE(requests.at(0).path, QStringLiteral("/room/"));
    }

    void conferenceReply_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sends");
        QTest::newRow("200 with a link") << int(ConferenceEndpoint::Answer::Link) << true;
        QTest::newRow("201 does not count") << int(ConferenceEndpoint::Answer::Created) << false;
        QTest::newRow("200 without a body") << int(ConferenceEndpoint::Answer::Empty) << false;
        QTest::newRow("404") << int(ConferenceEndpoint::Answer::NotFound) << false;
        QTest::newRow("200 with a page, not a link") << int(ConferenceEndpoint::Answer::Html) << false;
    }

    // Only a 200 reply that carries a link leads to a message. The other rows check that the
    // dialog stays silent instead of sending an empty or useless invitation.
    void conferenceReply()
    {
        QFETCH(int, answer);
        QFETCH(bool, sends);
        openPane(2);
        m_conference->scriptNext(ConferenceEndpoint::Answer(answer));
        // Watching starts before the request is made, so its serving falls within the wait.
        QSignalSpy served(m_conference.get(), &ConferenceEndpoint::requestServed);
        m_pane->createConferenceRoom();
        QVERIFY(served.wait(QuorvelTest::kEventWait));
        if (!sends) {
            QTest::qWait(300);
            QVERIFY(sent("sendMsg").isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(sent("sendMsg").size(), 1, QuorvelTest::kEventWait);
        const QJsonObject frame = sent("sendMsg").first();
        QCOMPARE(frame.value("to").toInt(), 2);
        // The message has to open with the contact's last group key and read as the invitation
        // text followed directly by the link for room (1, 2).
        QCOMPARE(DialogRig::unseal(frame.value("msg").toString(), contact(2)->lastGroupKey()),
                 ConferenceRoomRequest::invitationText()
                     + m_conference->linkFor(ConferenceRoomRequest::dialogRoomId(1, 2)));
    }
};

QUORVEL_TEST_MAIN(TestDialogKeys)
#include "tst_dialog_keys.moc"
