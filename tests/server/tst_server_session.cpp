/*
 * Checks the server's side of the session protocol by talking to a running TestServer over
 * WebSockets. init() starts a fresh server on the fixture organisation before each test and
 * cleanup() drops it, so sessions, keys and messages do not carry over. A test opens RawClient
 * connections with a session id, the one-time code it presents and the next code it announces,
 * then sends commands and takes the replies by command name. Tests that come back on a session
 * first wait until the server lists no connection. The last tests drive the server's own
 * scripting, pushing and recording of frames.
 */
#include "FileService.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// The ids and names expected below come from this organisation: alice is user 1, bob 2 and carol
// 3, with group 10 and chats 100 and 101. A change to the JSON file has to be carried into the
// tests that compare those numbers.
QJsonObject fixture()
{
    return Organisation::readFixtureFile(
        QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
}

// Turns a password into the text sent in the "pass" field. login_data() shows the server takes
// this form, also with its hex digits in capitals, and refuses the password in clear.
QString pass(const char *password)
{
    return PeerCrypto::passwordText(QString::fromLatin1(password));
}

} // namespace

class TestServerSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // Signs alice in on session "s-alice" with the codes "" -> "c1" and closes
    // the connection again.
    void signInAndLeave()
    {
        RawClient client;
        QVERIFY(client.open(m_server->url(), {"s-alice", "", "c1"}));
        QCOMPARE(client.take("auth").value("code").toString(), QStringLiteral("ok"));
        client.send("login", {{"login", "alice"}, {"pass", pass("alice-pass")}});
        QCOMPARE(client.take("login").value("status").toString(), QStringLiteral("ok"));
        client.socket().close();
        QVERIFY(client.waitForDisconnected());
        // The client can see its connection closed before the server has dropped it from its list.
        // Polling until the list is empty lets the next connection on "s-alice" start without an
        // old one beside it.
        QTRY_VERIFY(m_server->connectedSessions().isEmpty());
    }

private Q_SLOTS:
    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        // A failure here makes QtTest skip the test function, so the tests use m_server without
        // checking it. The message carries the reason the server gave for not starting.
        QVERIFY2(m_server, qPrintable(error));
    }
    void cleanup() { m_server.reset(); }

    void newSessionIsAnnouncedAsNotSignedIn()
    {
        RawClient client;
        QVERIFY(client.open(m_server->url(), {"s-new", "", "c1"}));
        const QJsonObject auth = client.take("auth");
        QCOMPARE(auth.value("code").toString(), QStringLiteral("ok"));
        // The default of -1 tells a missing "uup_id" from a real 0. With toInt() alone an answer
        // without the field would also read as 0, which here means nobody is signed in.
        QCOMPARE(auth.value("uup_id").toInt(-1), 0);
        QCOMPARE(m_server->handshakeHeaders("s-new").value("os"), QByteArray("MacOS"));
    }

    void firstAnswerLostKeepsTheSession()
    {
        {
            // The block ends this connection through the destructor, after the client has read
            // "auth" but sent no command. To the server that looks like a client that never got
            // the answer, so coming back with the empty code must still be accepted.
            RawClient first;
            QVERIFY(first.open(m_server->url(), {"s-new", "", "c1"}));
            QVERIFY(!first.take("auth").isEmpty());
        }
        QTRY_VERIFY(m_server->connectedSessions().isEmpty());
        RawClient again;
        QVERIFY(again.open(m_server->url(), {"s-new", "", "c2"}));
        QCOMPARE(again.take("auth").value("code").toString(), QStringLiteral("ok"));
        QVERIFY(!again.has("change_session"));
    }

    // Each row is the third connection on "s-alice". The first went "" to "c1", the second "c1" to
    // "c2", and "code" is what the third presents. "secondSpoke" says whether the second sent a
    // command after its "auth".
    void oneTimeCodeRotation_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("secondSpoke");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("code announced by the last connection") << "c2" << true << true;
        QTest::newRow("code of the connection before (replayed)") << "c1" << true << false;
        QTest::newRow("no code on a known session") << "" << true << false;
        QTest::newRow("made-up code") << "guess" << true << false;
        // The client stores the code it announced once the upgrade's answer
        // reached it; one that never did presents the code before again.
        QTest::newRow("code before again, the last answer lost") << "c1" << false << true;
        QTest::newRow("code announced, the last connection silent") << "c2" << false << true;
        QTest::newRow("no code, the last answer lost") << "" << false << false;
    }
    void oneTimeCodeRotation()
    {
        QFETCH(QString, code);
        QFETCH(bool, secondSpoke);
        QFETCH(bool, accepted);
        signInAndLeave();
        {
            RawClient second;
            QVERIFY(second.open(m_server->url(), {"s-alice", "c1", "c2"}));
            QCOMPARE(second.take("auth").value("code").toString(), QStringLiteral("locked"));
            // A command from the second connection shows the server that its answer arrived, and
            // that spends "c1": from then on "c2" alone is accepted. While the connection stays
            // silent the server can't know which code the client stored, so both "c1" and "c2"
            // must open the session.
            if (secondSpoke) {
                second.send("getServerInfo");
                QVERIFY(!second.take("server_info").isEmpty());
            }
        }
        QTRY_VERIFY(m_server->connectedSessions().isEmpty());

        RawClient third;
        QVERIFY(third.open(m_server->url(), {"s-alice", code, "c3"}));
        if (accepted) {
            // "locked" means the session is known and still belongs to a user, here id 1 for
            // alice, but has to sign in again before it may do anything else. A new session gets
            // "ok" and id 0 instead.
            const QJsonObject auth = third.take("auth");
            QCOMPARE(auth.value("code").toString(), QStringLiteral("locked"));
            QCOMPARE(auth.value("uup_id").toInt(), 1);
            return;
        }
        // A refused code is answered with "change_session" and a closed connection. Looking for
        // "auth" after the disconnect is what makes its absence certain, since no further frame
        // can arrive by then.
        QVERIFY(!third.take("change_session").isEmpty());
        QVERIFY(third.waitForDisconnected());
        QVERIFY(!third.has("auth"));

        // A compromised session is forgotten with its sign-in: whoever comes
        // back with that id starts afresh and is not signed in.
        RawClient again;
        QVERIFY(again.open(m_server->url(), {"s-alice", "", "c9"}));
        const QJsonObject auth = again.take("auth");
        QCOMPARE(auth.value("code").toString(), QStringLiteral("ok"));
        QCOMPARE(auth.value("uup_id").toInt(-1), 0);
        // An empty login is how a reconnecting client resumes a locked session, as
        // signInAgainOnLockedSession_data() shows. That it gets "not_authorized" here proves the
        // sign-in itself was forgotten and not just the code.
        again.send("login", {});
        QVERIFY(!again.take("not_authorized").isEmpty());
    }

    void otherProtocolVersionIsRefused()
    {
        RawClient client;
        // The fourth value is the protocol version the client claims. The other tests leave it out
        // and get the one RawClient uses by default, so this is the one connection that speaks
        // another version.
        QVERIFY(client.open(m_server->url(), {"s-old", "", "c1", "2"}));
        QVERIFY(!client.take("unsupported_protocol_version").isEmpty());
        QVERIFY(client.waitForDisconnected());
        QVERIFY(!client.has("auth"));
    }

    void serverInfo()
    {
        RawClient client;
        QVERIFY(client.open(m_server->url(), {"s1", "", "c1"}));
        client.send("getServerInfo");
        const QJsonObject config = client.take("server_info").value("config").toObject();
        QCOMPARE(config.value("FILES_URL").toString(), m_server->files().baseUrl());
        QCOMPARE(config.value("SERVER_VERSION").toString(), QStringLiteral("v2.5.0"));
        // 104857600 bytes are 100 * 1024 * 1024, that is 100 MiB.
        QCOMPARE(config.value("MAX_FILE_SIZE").toInt(), 104857600);
        QVERIFY(config.value("iceServers").isArray());
    }

    void login_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("answer");
        // A userId of 0 marks a sign-in that must fail, and "answer" is the command the server
        // replies with. A request that names a login fails with "auth_failed". One without a login
        // is taken as an attempt to resume the session, which a new session can't do, so it fails
        // with "not_authorized".
        QTest::addColumn<int>("userId");
        QTest::newRow("right password")
            << QJsonObject {{"login", "alice"}, {"pass", pass("alice-pass")}} << "login" << 1;
        QTest::newRow("login in capitals")
            << QJsonObject {{"login", "BOB"}, {"pass", pass("bob-pass")}} << "login" << 2;
        QTest::newRow("password hex in capitals")
            << QJsonObject {{"login", "bob"}, {"pass", pass("bob-pass").toUpper()}} << "login" << 2;
        QTest::newRow("wrong password")
            << QJsonObject {{"login", "alice"}, {"pass", pass("bob-pass")}} << "auth_failed" << 0;
        QTest::newRow("password in clear")
            << QJsonObject {{"login", "alice"}, {"pass", "alice-pass"}} << "auth_failed" << 0;
        QTest::newRow("unknown login")
            << QJsonObject {{"login", "mallory"}, {"pass", pass("alice-pass")}} << "auth_failed" << 0;
        QTest::newRow("login without password") << QJsonObject {{"login", "alice"}} << "auth_failed" << 0;
        QTest::newRow("password alone on a new session")
            << QJsonObject {{"pass", pass("alice-pass")}} << "not_authorized" << 0;
        QTest::newRow("empty login on a new session") << QJsonObject() << "not_authorized" << 0;
    }
    void login()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, answer);
        QFETCH(int, userId);
        RawClient client;
        QVERIFY(client.open(m_server->url(), {"s-login", "", "c1"}));
        client.send("login", request);
        const QJsonObject reply = client.take(answer);
        QVERIFY(!reply.isEmpty());
        if (userId) {
            QCOMPARE(reply.value("status").toString(), QStringLiteral("ok"));
            QCOMPARE(reply.value("id").toInt(), userId);
            // Of the users tried here alice alone, id 1, is an administrator. "priv_key" compares
            // equal to an empty string both when it is empty and when the field is missing, since
            // neither user has uploaded a key pair.
            QCOMPARE(reply.value("admin").toBool(), userId == 1);
            QCOMPARE(reply.value("priv_key").toString(), QString());
        }
        // Signed in or not shows in what the connection may do next.
        client.send("getUnread");
        QVERIFY(!client.take(userId ? "unreaded" : "not_authorized").isEmpty());
    }

    void signInAgainOnLockedSession_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("answer");
        QTest::newRow("PIN, right password") << QJsonObject {{"pass", pass("alice-pass")}} << "login";
        // One letter short of alice's password, so a comparison that accepted a prefix would show
        // up here.
        QTest::newRow("PIN, wrong password") << QJsonObject {{"pass", pass("alice-pas")}} << "not_authorized";
        QTest::newRow("PIN, another user's password")
            << QJsonObject {{"pass", pass("bob-pass")}} << "not_authorized";
        QTest::newRow("reconnect, empty login") << QJsonObject() << "login";
    }
    void signInAgainOnLockedSession()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, answer);
        signInAndLeave();
        RawClient client;
        QVERIFY(client.open(m_server->url(), {"s-alice", "c1", "c2"}));
        QCOMPARE(client.take("auth").value("code").toString(), QStringLiteral("locked"));
        // Asked before the login, so the refusal shows that presenting the right code "c1"
        // restores the session but gives no access by itself. The same connection must then be
        // able to sign in, so the refusal may not close it.
        client.send("getUnread");
        QVERIFY2(!client.take("not_authorized").isEmpty(), "a locked session must sign in again first");
        client.send("login", request);
        const QJsonObject reply = client.take(answer);
        QVERIFY(!reply.isEmpty());
        if (answer == QLatin1String("login"))
            QCOMPARE(reply.value("id").toInt(), 1);
    }

    void firstKeyPairIsKeptAndHandedBack()
    {
        RawClient client;
        QVERIFY(client.signIn(m_server->url(), "s-carol", "carol", "carol-pass"));
        client.send("saveUserKeys", {{"public_key", "PUBLIC-1"}, {"private_key_aes_hash1", "BLOB-1"}});
        QJsonObject saved = client.take("save_user_keys");
        QCOMPARE(saved.value("private_key_aes_hash1").toString(), QStringLiteral("BLOB-1"));

        // Nobody replaces a stored pair by uploading another.
        client.send("saveUserKeys", {{"public_key", "PUBLIC-2"}, {"private_key_aes_hash1", "BLOB-2"}});
        saved = client.take("save_user_keys");
        QCOMPARE(saved.value("private_key_aes_hash1").toString(), QStringLiteral("BLOB-1"));
        QCOMPARE(saved.value("public_key").toString(), QStringLiteral("PUBLIC-1"));

        // Signing in a second time on the same connection reads the stored key back: the reply
        // holds BLOB-1, not the later BLOB-2. bob then asks for the key of user 3, carol, and must
        // be given the public half of that same first pair.
        client.send("login", {{"login", "carol"}, {"pass", pass("carol-pass")}});
        QCOMPARE(client.take("login").value("priv_key").toString(), QStringLiteral("BLOB-1"));
        RawClient bob;
        QVERIFY(bob.signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        bob.send("getPublicKey", {{"user_id", 3}, {"action_id", 5}});
        QCOMPARE(bob.take("public_key").value("public_key").toString(), QStringLiteral("PUBLIC-1"));
    }

    void contactListOfAlice()
    {
        RawClient client;
        QVERIFY(client.signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        client.send("getContactList", {{"id", 1}});
        const QJsonObject list = client.take("contact_list");
        const QJsonArray users = list.value("users").toArray();
        QCOMPARE(users.size(), 3);
        // Keyed by id because the order of the users in the list is not part of what is tested.
        QHash<int, QJsonObject> byId;
        for (const QJsonValue &user : users)
            byId.insert(user.toObject().value("id").toInt(), user.toObject());
        QCOMPARE(byId.value(1).value("login").toString(), QStringLiteral("alice"));
        QCOMPARE(byId.value(1).value("status").toString(), QStringLiteral("online"));
        QCOMPARE(byId.value(2).value("group_id").toInt(), 10);
        QCOMPARE(byId.value(2).value("auth").toString(), QStringLiteral("authed"));
        QCOMPARE(byId.value(3).value("group_id").toInt(), 0);
        QCOMPARE(byId.value(3).value("status").toString(), QStringLiteral("offline"));
        // The extra parentheses are needed because the preprocessor splits macro arguments at
        // commas inside braces. Without them QCOMPARE would see more than two arguments.
        QCOMPARE(list.value("groups").toArray(), (QJsonArray {QJsonObject {{"id", 10}, {"name", "Друзья"}}}));
        const QJsonArray chats = list.value("chats").toArray();
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.at(0).toObject().value("id").toInt(), 100);
        QCOMPARE(chats.at(0).toObject().value("owner").toInt(), 1);
        QCOMPARE(chats.at(0).toObject().value("users").toArray(), (QJsonArray {1, 2}));
    }

    // Regression guard: the client drops everything that arrives between its
    // "getContactList" and the "contact_list", so nothing may be sent there.
    void nothingComesBetweenRequestAndContactList()
    {
        RawClient alice;
        RawClient bob;
        QVERIFY(alice.signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        QVERIFY(bob.signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        m_server->script("getContactList", CommandScript::delay(200, 1));
        // The recorder is connected after both sign-ins, so their replies don't land in the list.
        // "status" is left out because it may come at any moment and would make the order
        // unpredictable.
        QList<QString> order;
        // bob's sign-in tells alice his presence ("status"); that may come at any time.
        connect(&alice, &RawClient::messageReceived, this, [&order](const QJsonObject &message) {
            if (message.value("command").toString() != QLatin1String("status"))
                order.append(message.value("command").toString());
        });
        alice.send("getContactList", {{"id", 1}});
        // Waits until the server has the request but, with the answer held back for 200 ms, has
        // not replied yet. bob's message then falls into the gap the test is about, and the server
        // has to deliver it after "contact_list".
        QTRY_COMPARE(m_server->framesOf("getContactList").size(), 1);
        bob.send("sendMsg", {{"to", 1}, {"msg", "AAAA"}, {"crypted", 1}, {"key_version", 0}});
        QVERIFY(!bob.take("newmsg").isEmpty());
        QVERIFY(!alice.take("newmsg").isEmpty());
        QCOMPARE(order, (QList<QString> {"contact_list", "newmsg"}));
    }

    void unreadCounts()
    {
        RawClient alice;
        RawClient bob;
        QVERIFY(alice.signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        QVERIFY(bob.signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        for (int i = 0; i < 2; ++i)
            bob.send("sendMsg", {{"to", 1}, {"msg", "AAAA"}, {"key_version", 0}});
        bob.send("chatSendMsg", {{"chat_id", 100}, {"msg", "BBBB"}, {"key_version", 1}});
        bob.send("chatSendMsg", {{"chat_id", 101}, {"msg", "CCCC"}, {"key_version", 1}});
        alice.send("sendMsg", {{"to", 2}, {"msg", "DDDD"}, {"key_version", 0}});
        // bob's frames travel on one connection in order, so the chat message reaching alice means
        // his two private ones got to the server before it. Of everything sent, her counts hold 2
        // from user 2 and 1 in chat 100. Her own message and the one in chat 101 are not counted.
        QVERIFY(!alice.take("chat_msg").isEmpty());
        alice.send("getUnread");
        const QJsonObject info = alice.take("unreaded").value("info").toObject();
        QCOMPARE(info.value("user").toObject(), (QJsonObject {{"2", 2}}));
        QCOMPARE(info.value("chat").toObject(), (QJsonObject {{"100", 1}}));
    }

    void logoutEndsTheSession()
    {
        RawClient client;
        QVERIFY(client.signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        client.send("logout", {{"id", "1"}});
        QVERIFY(!client.take("logout").isEmpty());
        client.send("getUnread");
        QVERIFY(!client.take("not_authorized").isEmpty());
        client.socket().close();
        QVERIFY(client.waitForDisconnected());

        RawClient again;
        // The server has forgotten the session, so "first-code" has nothing to be compared with
        // and the id starts afresh with "ok". On a session still known, an unexpected code would
        // bring "change_session".
        QVERIFY(again.open(m_server->url(), {"s-alice", "first-code", "c2"}));
        QCOMPARE(again.take("auth").value("code").toString(), QStringLiteral("ok"));
        again.send("login", {});
        QVERIFY(!again.take("not_authorized").isEmpty());
    }

    void scriptedAnswers()
    {
        RawClient client;
        QVERIFY(client.open(m_server->url(), {"s1", "", "c1"}));
        client.take("auth");

        m_server->script("getServerInfo", CommandScript::ignore(1));
        client.send("getServerInfo");
        // The echo serves as a marker: it was sent after the ignored request, so once it is
        // answered the missing "server_info" was really skipped and is not just late.
        client.send("support.echo", {{"actionId", 1}});
        QVERIFY(!client.take("support.echo").isEmpty());
        QVERIFY(!client.has("server_info"));
        client.send("getServerInfo");
        QVERIFY2(!client.take("server_info").isEmpty(), "an ignore for one frame ends after it");

        m_server->script("getServerInfo", CommandScript::delay(300));
        QStringList order;
        connect(&client, &RawClient::messageReceived, this,
                [&order](const QJsonObject &message) { order.append(message.value("command").toString()); });
        client.send("getServerInfo");
        client.send("support.echo", {{"actionId", 2}});
        QVERIFY(!client.take("server_info").isEmpty());
        // The delay holds back its own command and nothing else, so the echo sent second overtakes
        // the answer to the first request.
        QCOMPARE(order, (QStringList {"support.echo", "server_info"}));

        m_server->script("getPublicKey", CommandScript::replyWith({{"command", "group_key_absent"}}));
        client.send("getPublicKey", {{"user_id", 2}, {"action_id", 9}});
        // The scripted reply contains no "action_id". The 9 is copied into it from the request,
        // which lets a client match the reply to its question.
        QCOMPARE(client.take("group_key_absent").value("action_id").toInt(), 9);
    }

    void pushDropAndSilence()
    {
        RawClient client;
        QVERIFY(client.signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        m_server->push("s-alice", {{"command", "auth"}, {"code", "locked"}});
        QCOMPARE(client.take("auth").value("code").toString(), QStringLiteral("locked"));
        m_server->pushRaw("s-alice", "not json");
        // A text that isn't JSON has no command, so the client keeps it under the empty name. The
        // test polls because nothing else tells when the pushed text has arrived.
        QTRY_VERIFY(client.has(QString()));

        QSignalSpy pong(&client.socket(), &QWebSocket::pong);
        client.socket().ping();
        QVERIFY(pong.wait(QuorvelTest::kEventWait));
        m_server->stopAnswering("s-alice");
        client.socket().ping();
        client.send("getServerInfo");
        // wait() looks for a new pong and ignores the one already in the spy, so false after 500
        // ms means the second ping went unanswered. The connection stays open meanwhile, as the
        // later drop shows.
        QVERIFY(!pong.wait(500));
        QVERIFY(!client.has("server_info"));

        QSignalSpy gone(m_server.get(), &TestServer::clientDisconnected);
        m_server->dropConnection("s-alice");
        QVERIFY(client.waitForDisconnected());
        // The signal may already have fired while the test waited for the client. wait() would
        // miss it then and run into its timeout, so the count is looked at first.
        QVERIFY(gone.count() == 1 || gone.wait(QuorvelTest::kEventWait));
        QCOMPARE(gone.first().first().toString(), QStringLiteral("s-alice"));
    }

    void receivedFramesAreRecorded()
    {
        RawClient client;
        QVERIFY(client.signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        client.send("getUnread");
        client.take("unreaded");
        const QList<ReceivedFrame> frames = m_server->receivedFrames();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0).command, QStringLiteral("login"));
        // The user is the one signed in when the frame arrived. The login itself is therefore
        // recorded with 0 and the next frame with bob's id 2.
        QCOMPARE(frames.at(0).userId, 0);
        QCOMPARE(frames.at(0).json.value("login").toString(), QStringLiteral("bob"));
        QCOMPARE(frames.at(1).text, QStringLiteral("getUnread={}"));
        QCOMPARE(frames.at(1).userId, 2);
        QCOMPARE(frames.at(1).sessionId, QStringLiteral("s-bob"));
    }
};

// These tests build no widgets, so the variant without a GUI application is enough. The include
// after it brings in the code moc generates for the Q_OBJECT class in this .cpp file.
QUORVEL_TEST_GUILESS_MAIN(TestServerSession)
#include "tst_server_session.moc"
