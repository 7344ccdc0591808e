/*
 * Drives the client's server link through sign-in, loss, sign-out and account requests, and checks
 * what it reports at each turn. Most tests talk to one TestServer started in initTestCase();
 * init() clears its scripts and recorded frames so that rows don't affect one another. Where the
 * link has to stall before the session is announced, three local listeners take the server's
 * place, each going silent one stage later. A test usually creates its signal spies first, scripts
 * the server's answers, awaits "auth", then sends the command under test. Waiting on a spy runs
 * the event loop that client and server share.
 */
#include "ContactList.h"
#include "DevelopmentCertificate.h"
#include "FixtureEditor.h"
#include "Organisation.h"
#include "PeerCrypto.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "TlsListener.h"
#include "TrustedTls.h"
#include "WSClient.h"
#include "ZKBaseChat.h"
#include "ZK_Chat.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace TestSupport;

namespace {

// Upper bound for events that must happen. A spy returns as soon as its signal comes, so the full
// time is spent only when a test is failing.
constexpr int kWait = QuorvelTest::kEventWait;
// Expected when a sign-in phase runs out of time, and also when the host closes the connection
// without a more telling error.
const QString kGeneralFailure = QStringLiteral("Не удалось подключиться к серверу. Проверьте адрес сервера и "
                                               "подключение к интернету и повторите попытку.");
// Expected for an account request answered with "not_authorized"; the text below it belongs to a
// request that got no answer in time.
const QString kRefused = QStringLiteral("Сервер отклонил запрос. Повторите попытку позже.");
const QString kNoAnswer
    = QStringLiteral("Сервер не ответил на запрос. Проверьте подключение и повторите попытку.");

// alice (1) has a key pair; bob (2) and carol (3) are her contacts.
QJsonObject fixture()
{
    // The key pair is taken from TestKeys by index, so TestKeys::prepare() is called before this
    // in initTestCase().
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .fixture();
}

// Accepts TCP connections and never says a word: the TLS handshake never ends.
class SilentTcpListener : public QTcpServer
{
public:
    // Nothing takes the pending connections, so QTcpServer keeps them open: the client sees an
    // established TCP link with no data on it.
    SilentTcpListener()
    {
        // Port 0 lets the system pick a free port, which tests read back through serverPort(). A
        // failure ends the process, because a constructor cannot fail the test function that
        // builds it.
        if (!listen(QHostAddress::LocalHost, 0))
            qFatal("silent listener cannot listen");
    }
};

// Completes TLS, then never answers the WebSocket upgrade.
class SilentTlsListener : public TlsListener
{
public:
    SilentTlsListener()
        : TlsListener(developmentServerConfiguration())
    {
        if (!listen(QHostAddress::LocalHost, 0))
            qFatal("TLS listener cannot listen");
    }
};

// Completes TLS and the upgrade, then never announces the session ("auth").
class SilentWebSocketServer : public QWebSocketServer
{
public:
    SilentWebSocketServer()
        : QWebSocketServer(QStringLiteral("silent"), QWebSocketServer::SecureMode)
    {
        // The configuration has to be in place before the first client connects, since the server
        // needs it for the TLS handshake.
        setSslConfiguration(developmentServerConfiguration());
        if (!listen(QHostAddress::LocalHost, 0))
            qFatal("WebSocket server cannot listen");
        // QWebSocketServer does not own the sockets it hands out. Making each a child of the
        // server keeps the link open for the whole test and frees it together with the server. The
        // loop ends on the null pointer returned once no connection is pending.
        connect(this, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *peer = nextPendingConnection())
                peer->setParent(this);
        });
    }
};

QString localhost(quint16 port)
{
    return QStringLiteral("localhost:%1").arg(port);
}

} // namespace

// The server link on the roads before sign-in and around it: every phase
// ends, the watchdog trusts pongs only, messages of the sign-in are kept,
// error texts name their cause, and account requests end.
class TestSignInLink : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and alive until the test object is destroyed; only the key request test
    // starts a server of its own.
    std::unique_ptr<TestServer> m_server;

    // Starts the client and returns true once the session is announced, false if that takes longer
    // than kWait. On success the client is connected but not yet logged in.
    bool awaitAuth(WSClient &client, const QString &address)
    {
        // The spy must exist before start(), or an early signal would go uncounted.
        QSignalSpy auth(&client, &WSClient::auth);
        client.start(address);
        return auth.wait(kWait);
    }

    // Takes the last entry of the server's session list, so a caller relies on its own connection
    // being listed last. Returns an empty string when no session is connected.
    QString sessionId() const
    {
        const QStringList sessions = m_server->connectedSessions();
        return sessions.isEmpty() ? QString() : sessions.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt builds its default settings and data locations from these two names, so they are set
        // before any client exists.
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelTest"));
        QCoreApplication::setApplicationName(QStringLiteral("signin-link"));
        // Must come before fixture(), which asks for key pair 0.
        TestKeys::prepare(1);
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void init()
    {
        // Qt Test runs init() before each data row too. Without this, a command ignored in one row
        // would stay unanswered in the next.
        m_server->clearScripts();
        m_server->clearFrames();
    }

    void everyPhaseEnds_data()
    {
        // The first three values choose a silent listener. The last two are real command names,
        // passed straight to the server script.
        QTest::addColumn<QString>("phase");
        QTest::newRow("TLS handshake") << QStringLiteral("tls");
        QTest::newRow("WebSocket upgrade") << QStringLiteral("upgrade");
        QTest::newRow("session announcement") << QStringLiteral("auth");
        QTest::newRow("login answer") << QStringLiteral("login");
        QTest::newRow("contact list") << QStringLiteral("getContactList");
    }

    void everyPhaseEnds()
    {
        QFETCH(QString, phase);
        // Declared before the client and therefore destroyed after it, so a listener going away
        // cannot cause an error the client would report.
        SilentTcpListener tcp;
        SilentTlsListener tls;
        SilentWebSocketServer webSocket;
        WSClient client;
        client.setSignInPhaseTimeout(700);
        QSignalSpy errors(&client, &WSClient::connectionError);

        if (phase == QLatin1String("tls")) {
            client.start(localhost(tcp.serverPort()));
        } else if (phase == QLatin1String("upgrade")) {
            client.start(localhost(tls.serverPort()));
        } else if (phase == QLatin1String("auth")) {
            client.start(localhost(webSocket.serverPort()));
        } else {
            // The command is received but gets no answer, so the phase it opens can end only by
            // the client's clock.
            m_server->script(phase, CommandScript::ignore());
            // Connecting is not the phase under test: it keeps the usual clock.
            client.setSignInPhaseTimeout(WSClient::kDefaultSignInPhaseTimeout);
            QVERIFY(awaitAuth(client, m_server->address()));
            // Shortened after "auth" and before the login, so that 700 ms applies to the login and
            // contact list phases alone.
            client.setSignInPhaseTimeout(700);
            client.sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        }
        QVERIFY(errors.wait(kWait));
        QCOMPARE(errors.first().first().toString(), kGeneralFailure);
        // A second report, for instance from the socket closing after the time-out, would arrive
        // in these 300 ms.
        QVERIFY(!errors.wait(300));
        QCOMPARE(errors.count(), 1);
    }

    // The phase clock stops once signed in: a slow but answering server is fine.
    void slowAnswersWithinThePhaseSignIn()
    {
        // Each answer comes well within a phase; all of them together take longer.
        constexpr int kPhase = 3000;
        WSClient client;
        QSignalSpy errors(&client, &WSClient::connectionError);
        QSignalSpy ready(&client, &WSClient::contactListReceived);
        // Each answer takes 500 ms of the 3000 ms a phase may last, so neither phase should run
        // out.
        m_server->script(QStringLiteral("login"), CommandScript::delay(500));
        m_server->script(QStringLiteral("getContactList"), CommandScript::delay(500));
        QVERIFY(awaitAuth(client, m_server->address()));
        client.setSignInPhaseTimeout(kPhase);
        // The pause is 3500 ms against a phase of 3000 ms: a clock still running after the session
        // announcement would expire here, before the login is sent.
        QTest::qWait(kPhase + 500); // the user takes longer to type than a phase may last
        client.sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(ready.wait(kWait));
        // Again 3500 ms, longer than a phase, so a clock left running after the contact list would
        // show up as an error.
        QVERIFY(!errors.wait(kPhase + 500));
        client.stop();
    }

    void watchdogTrustsPongsOnly_data()
    {
        QTest::addColumn<bool>("serverReads");
        QTest::newRow("server reads and pushes") << true;
        QTest::newRow("server pushes but reads nothing") << false;
    }

    void watchdogTrustsPongsOnly()
    {
        QFETCH(bool, serverReads);
        WSClient client;
        // Pongs come far within the kill interval; the check lasts more than twice as long.
        client.setPingInterval(100);
        // At one ping per 100 ms, about 20 pings fit into the kill interval, so a few late pongs
        // do not end the link. The expected failure must also fit into kWait, which therefore has
        // to be longer than this interval.
        client.setKillConnectionInterval(2000);
        QSignalSpy errors(&client, &WSClient::connectionError);
        QSignalSpy ready(&client, &WSClient::contactListReceived);
        QVERIFY(awaitAuth(client, m_server->address()));
        client.sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(ready.wait(kWait));

        const QString session = sessionId();
        // This session's frames are no longer read, so pongs stop, while push() below still
        // reaches the client.
        if (!serverReads)
            m_server->stopAnswering(session);
        // A push every 50 ms keeps data arriving in both rows, about 40 times per kill interval.
        // If any incoming data reset the watchdog, the row without pongs would never report an
        // error.
        QTimer pusher;
        connect(&pusher, &QTimer::timeout, this, [this, session] {
            m_server->push(session,
                           {{"command", "unread_updated"}, {"type", "user"}, {"id", 2}, {"count", 1}});
        });
        pusher.start(50);
        if (serverReads) {
            // 5000 ms covers two kill intervals of 2000 ms with time to spare, so one lucky pong
            // at the start cannot carry the link through.
            QVERIFY(!errors.wait(5000));
        } else {
            QVERIFY(errors.wait(kWait));
            QCOMPARE(errors.first().first().toString(), QStringLiteral("Сервер перестал отвечать."));
        }
        pusher.stop();
        client.stop();
    }

    // Messages that arrive between the login answer and "contact_list" reach
    // their receivers once the contact list is applied, in order, once.
    void messagesOfTheSignInArrive()
    {
        // Declared before the client, which receives a pointer to it, so the store outlives the
        // client.
        ContactList store;
        ContactList *contacts = &store;
        WSClient client(nullptr, nullptr, nullptr, contacts);
        QStringList log;
        // Contact 2 is missing from the new store until the list is applied. A message delivered
        // too early is logged as "first before the contact list", which makes the comparison below
        // fail and names the reason.
        connect(&client, &WSClient::messageReceived, this, [&log, contacts](QJsonObject *message) {
            const bool listApplied = contacts->baseChatById(2, ContactList::Dialog) != nullptr;
            log << message->value("msg").toString() + (listApplied ? "" : " before the contact list");
        });
        // Runs when the server receives the request, while its answer is still held back by the
        // delay scripted below. Both messages therefore go out about 300 ms ahead of
        // "contact_list".
        connect(m_server.get(), &TestServer::frameReceived, this, [this](const ReceivedFrame &frame) {
            if (frame.command != QLatin1String("getContactList"))
                return;
            // Written straight to the socket, as a server without a hold would.
            for (const char *text : {"first", "second"})
                m_server->pushRaw(frame.sessionId,
                                  QStringLiteral(R"({"command":"newmsg","from":2,"id":7,"msg":"%1"})")
                                      .arg(QLatin1String(text)));
        });
        m_server->script(QStringLiteral("getContactList"), CommandScript::delay(300));
        QSignalSpy ready(&client, &WSClient::contactListReceived);
        QVERIFY(awaitAuth(client, m_server->address()));
        client.sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(ready.wait(kWait));
        // Polls instead of comparing at once, since the kept messages may be delivered after
        // contactListReceived.
        QTRY_COMPARE(log, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
        // Leaves time for a repeated delivery, which would make the log longer than two entries.
        QTest::qWait(200);
        QCOMPARE(log.size(), 2);
        // The connection's context is the test object, which outlives this test, so without this
        // the handler would push messages into later sign-ins.
        disconnect(m_server.get(), &TestServer::frameReceived, this, nullptr);
        client.stop();
    }

    // The server holds its pushes to a signing-in connection from the login
    // answer until it has sent that connection's contact list.
    void serverHoldsPushesUntilTheContactList()
    {
        // A plain socket shows the frames in the order the server sent them; a WSClient keeps
        // early messages itself and would hide a missing hold.
        QWebSocket peer;
        QSslConfiguration configuration = TrustedTls::configured(peer.sslConfiguration());
        peer.setSslConfiguration(configuration);
        QStringList received;
        // Only the command names are kept, in order of arrival, so positions in the list can be
        // compared later.
        connect(&peer, &QWebSocket::textMessageReceived, this, [&received](const QString &text) {
            received << QJsonDocument::fromJson(text.toUtf8()).object().value("command").toString();
        });
        QNetworkRequest request(m_server->url());
        request.setRawHeader("session", "hold-test-session-0123456789");
        request.setRawHeader("sessionOTC", "");
        request.setRawHeader("nextSessionOTC", "next-code-0123456789");
        request.setRawHeader("protocol", "1");
        peer.open(request);
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("auth")), kWait);

        // A client frame is the command name, an equals sign and a JSON object. The password goes
        // in the form PeerCrypto produces, not as plain text.
        peer.sendTextMessage(QStringLiteral(R"(login={"login":"alice","pass":"%1"})")
                                 .arg(PeerCrypto::passwordText(QStringLiteral("alice-pass"))));
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("login")), kWait);
        // Sent to user 1, alice, after the login answer and before her list is requested, which is
        // exactly the span of the hold.
        m_server->deliver(1, {{"command", "newmsg"}, {"from", 2}, {"id", 8}, {"msg", "held"}});
        // Gives a push that was not held time to arrive; checking at once would pass even without
        // a hold.
        QTest::qWait(300);
        QVERIFY(!received.contains(QStringLiteral("newmsg")));

        peer.sendTextMessage(QStringLiteral(R"(getContactList={"id":1})"));
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("newmsg")), kWait);
        // Needed before the order check: indexOf() gives -1 for a missing entry, and -1 is less
        // than any position, so a list that never came would pass as being first.
        QVERIFY(received.indexOf(QStringLiteral("contact_list")) >= 0);
        QVERIFY(received.indexOf(QStringLiteral("contact_list"))
                < received.indexOf(QStringLiteral("newmsg")));
        peer.close();
    }

    // A key request still waiting at sign-out was asked again after the
    // next sign-in, under whichever account signed in: bob's link asked the
    // server for alice's chat key. It ends with the session; only the same
    // account coming back over a new link asks again.
    void keyRequestsEndWithTheSession_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("nextLogin");
        // Counts the key requests expected beyond the first: 0 after a sign-out, 1 when the same
        // account returns over a new link.
        QTest::addColumn<int>("askedAgain");
        QTest::newRow("signed out, another account signs in") << "sign-out"
                                                              << "bob" << 0;
        QTest::newRow("signed out, the same account signs in") << "sign-out"
                                                               << "alice" << 0;
        QTest::newRow("link lost, the same account comes back") << "link lost"
                                                                << "alice" << 1;
    }
    void keyRequestsEndWithTheSession()
    {
        QFETCH(QString, end);
        QFETCH(QString, nextLogin);
        QFETCH(int, askedAgain);
        // Bob needs key pair 1 in addition to alice's pair 0, so two pairs are prepared before the
        // fixture is built.
        TestKeys::prepare(2);
        QString error;
        // A separate server, because bob has no key pair in the shared fixture. It is declared
        // before the client and so outlives it.
        std::unique_ptr<TestServer> server = TestServer::started(
            FixtureEditor(fixture()).withKeyPair("bob", TestKeys::pair(1)).fixture(), &error);
        QVERIFY2(server, qPrintable(error));
        SignedInClient client;
        QVERIFY(client.signIn(*server, "alice", "alice-pass"));
        ZK_Chat *chat = client.contacts->findChatById(100);
        QVERIFY(chat);
        // The server keeps the answer: the request waits, as in an open pane.
        server->script(QStringLiteral("getChatKey"), CommandScript::ignore());
        // Context object for the callback. It lives to the end of the test, so the request is not
        // dropped because its asker went away.
        QObject pane;
        int runs = 0;
        client.crypt->getChatKey(
            chat, [&runs] { ++runs; }, &pane);
        // Waits until the first request has reached the server, so the final count starts from a
        // known 1.
        QTRY_COMPARE_WITH_TIMEOUT(server->framesOf("getChatKey").size(), 1, kWait);

        if (end == QLatin1String("sign-out")) {
            QSignalSpy signedOut(client.client.get(), &WSClient::logout);
            client.client->proceedLogout();
            QVERIFY(signedOut.wait(kWait));
            // The same client logs in again without another start(), so this branch covers a
            // change of account without a lost link.
            QSignalSpy ready(client.client.get(), &WSClient::contactListReceived);
            client.client->sendLogin(nextLogin, nextLogin + "-pass");
            QVERIFY(ready.wait(kWait));
        } else {
            QSignalSpy lost(client.client.get(), &WSClient::connectionError);
            // User 1 is alice. value(0) yields a default value on an empty list where an index
            // would assert; the wait below then fails the test.
            server->dropConnection(server->sessionsOf(1).value(0));
            QVERIFY(lost.wait(kWait));
            QVERIFY(client.signIn(*server, nextLogin, nextLogin + "-pass"));
        }
        // A round trip after the sign-in: whatever the client asked on it has arrived.
        QSignalSpy marker(client.client.get(), &WSClient::user_public_key);
        client.client->sendServerMessage("getPublicKey", {{"user_id", 3}, {"action_id", 0}});
        QVERIFY(marker.wait(kWait));
        // Sign-out rows expect 1 + 0 = 1 frame; the lost link expects 1 + 1 = 2.
        QCOMPARE(server->framesOf("getChatKey").size(), 1 + askedAgain);
        for (const ReceivedFrame &frame : server->framesOf("getChatKey"))
            QCOMPARE(frame.userId, 1);
        // The server never answers "getChatKey", so the callback must not run, not even when the
        // session ends.
        QCOMPARE(runs, 0);
    }

    void closedPortNamesTheCause()
    {
        // Binding to port 0 and closing again yields a port number that was free a moment ago, so
        // the connection attempt is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        WSClient client;
        QSignalSpy errors(&client, &WSClient::connectionError);
        // The numeric address leads straight to the loopback address the probe was bound to, while
        // the name may also resolve to IPv6.
        client.start(QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(errors.wait(kWait));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Сервер разорвал соединение"));
        QVERIFY(!errors.wait(300));
        QCOMPARE(errors.count(), 1);
    }

    void socketErrorWinsOverTheDisconnect_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        // The text must depend on the error alone, as the socket reports "disconnected" first in
        // each row.
        QTest::newRow("network") << int(QAbstractSocket::NetworkError)
                                 << QStringLiteral("Ошибка подключения к интернету");
        QTest::newRow("unknown host")
            << int(QAbstractSocket::HostNotFoundError) << QStringLiteral("Адрес сервера не найден");
        QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError)
                                 << QStringLiteral("Сервер разорвал соединение");
        QTest::newRow("closed by the host") << int(QAbstractSocket::RemoteHostClosedError) << kGeneralFailure;
    }

    // The socket reports "disconnected" first and its error right after, as
    // Qt's WebSocket does; the report names the error, once, after stop().
    void socketErrorWinsOverTheDisconnect()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        // The stalled TLS handshake keeps the real socket quiet, so the signals the test raises
        // are the ones the client reacts to.
        SilentTcpListener tcp;
        WSClient client;
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(localhost(tcp.serverPort()));
        // Finds the client's socket through Qt's object tree, which works only while the socket is
        // a descendant of the client.
        auto *socket = client.findChild<QWebSocket *>();
        QVERIFY(socket);
        // Invoked by name from the same thread, both signals run their slots directly, with no
        // return to the event loop between them.
        QVERIFY(QMetaObject::invokeMethod(socket, "disconnected"));
        QVERIFY(QMetaObject::invokeMethod(
            socket, "error", Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::SocketError(error))));
        // wait() counts only signals emitted while it runs. The client must therefore hold its
        // report until the event loop turns; one emitted directly on "disconnected" would already
        // be past, and the test would fail.
        QVERIFY(errors.wait(kWait));
        QCOMPARE(errors.first().first().toString(), text);
        QVERIFY(!errors.wait(300));
        QCOMPARE(errors.count(), 1);
    }

    void accountRequestsEnd_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("request");
        QTest::addColumn<bool>("silent");
        const struct
        {
            const char *command;
            WSClient::AccountRequest request;
        } rows[] = {{"checkRegistrationCode", WSClient::AccountRequest::RegistrationCode},
                    {"registerUser", WSClient::AccountRequest::Registration},
                    {"passwordResetRequest", WSClient::AccountRequest::PasswordResetRequest},
                    {"passwordReset", WSClient::AccountRequest::PasswordReset}};
        // Two rows per command, eight in all, with names such as "registerUser refused". The enum
        // value travels as an int and is cast back in the test.
        for (const auto &row : rows) {
            QTest::addRow("%s refused", row.command)
                << QString::fromLatin1(row.command) << int(row.request) << false;
            QTest::addRow("%s unanswered", row.command)
                << QString::fromLatin1(row.command) << int(row.request) << true;
        }
    }

    void accountRequestsEnd()
    {
        QFETCH(QString, command);
        QFETCH(int, request);
        QFETCH(bool, silent);
        WSClient client;
        // Only an unanswered request is to run into the time-out.
        client.setAccountRequestTimeout(silent ? 500 : WSClient::kDefaultAccountRequestTimeout);
        QSignalSpy failed(&client, &WSClient::accountRequestFailed);
        // The script replaces the server's own handling, so the codes and passwords sent below
        // need not exist in the fixture.
        m_server->script(command,
                         silent ? CommandScript::ignore()
                                : CommandScript::replyWith({{"command", "not_authorized"}}));
        QVERIFY(awaitAuth(client, m_server->address()));
        if (command == QLatin1String("checkRegistrationCode"))
            client.checkRegistrationCode(QStringLiteral("abcdefghijklmnop"));
        else if (command == QLatin1String("registerUser"))
            client.doRegistration(QStringLiteral("Дана"), QStringLiteral("dana"),
                                  QStringLiteral("Dana-pass1"), QStringLiteral("abcdefghijklmnop"));
        else if (command == QLatin1String("passwordResetRequest"))
            client.passwordResetRequest(QStringLiteral("alice@test.invalid"));
        else
            client.passwordReset(QStringLiteral("ABCDEFGH"), QStringLiteral("New-pass1"));
        QVERIFY(failed.wait(kWait));
        // The signal carries the request first and the text to show second, so a caller can tell
        // which request failed.
        QCOMPARE(failed.first().at(0).value<WSClient::AccountRequest>(), WSClient::AccountRequest(request));
        QCOMPARE(failed.first().at(1).toString(), silent ? kNoAnswer : kRefused);
        // The pending request has to be cleared by the time the failure is reported, or the client
        // would still look busy.
        QCOMPARE(client.pendingAccountRequest(), WSClient::AccountRequest::None);
        // In the unanswered rows 700 ms outlasts the 500 ms time-out, so a clock that started
        // again would report a second failure here.
        QVERIFY(!failed.wait(700));
        client.stop();
    }

    // The real answers end the wait without a failure.
    void answeredAccountRequestsDoNotFail()
    {
        // The answer comes well within the time-out, which then must not fire.
        constexpr int kRequestTimeout = 3000;
        WSClient client;
        client.setAccountRequestTimeout(kRequestTimeout);
        QSignalSpy failed(&client, &WSClient::accountRequestFailed);
        // A rejected code is a proper answer with its own signal, distinct from
        // accountRequestFailed. Nothing is scripted here, so the server judges the code itself.
        QSignalSpy rejected(&client, &WSClient::registrationCodeRejected);
        QVERIFY(awaitAuth(client, m_server->address()));
        client.checkRegistrationCode(QStringLiteral("no-such-code-at-all"));
        QVERIFY(rejected.wait(kWait));
        // Waits 3500 ms against a time-out of 3000 ms, so a clock not stopped by the answer would
        // be caught.
        QVERIFY(!failed.wait(kRequestTimeout + 500));
        client.stop();
    }
};

// The test class is declared in a source file, so the moc output has to be included at the end,
// after the class is complete; without it the class's meta-object code would be missing at link
// time.
QUORVEL_TEST_MAIN(TestSignInLink)
#include "tst_signin_link.moc"
