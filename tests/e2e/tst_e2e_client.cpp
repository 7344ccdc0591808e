/*
 * Runs the client classes against a real test server and checks both ends: what the client emits
 * and stores, and what the server received and keeps. Before a test or data row starts, a new
 * server is loaded from the fixture, and the test then builds one or two ClientRig objects that
 * connect to it. A rig is taken through connecting, waiting for auth, logging in and waiting for
 * the contact list; key requests and messages come after that. The answers arrive through the
 * event loop, so the tests wait with signal spies, QTRY macros or await() and do not read results
 * straight after a call. EchoRequest covers the generic request layer by letting the test dictate
 * the server's reply.
 */
#include "CommandHandler.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "NetworkGate.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// 32 bytes are the 256 bits that the AES256 mode in encryptText() takes. The fixture stores this
// key as version 1 of chat 100, so a client that fetched it must return the same bytes from
// groupKey(1).
const QByteArray kChatKey(32, '\x5a');

// alice (1) and bob (2) have key pairs, carol (3) has none; chat 100 holds
// alice and bob with one key version.
QJsonObject fixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kChatKey}})
        .fixture();
}

// One real client with its own settings file, parameters, contact store and
// crypto service, as one running program has them.
struct ClientRig
{
    // The objects are built in dependency order, since each constructor takes raw pointers to the
    // ones before it.
    explicit ClientRig(const QString &name)
    {
        // The application name belongs to the whole process, so a second rig replaces the name set
        // by the first. It has to be set before the parameters and settings are created, so that
        // whatever they derive from it is this rig's own, such as "quorvel-e2e-alice".
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-e2e-") + name);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
    }

    // Members are destroyed in reverse order of declaration: the client goes first and the
    // parameters last. Keep this order, because the client and the crypto service hold plain
    // pointers to the objects declared above them.
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
};

// The test command of the server's request layer.
class EchoRequest : public CommandHandler<QJsonObject>
{
public:
    // The whole request object becomes the body of the command, and its "reply" field selects the
    // outcome the server plays back, as the rows of requestLayerReplies_data() show.
    explicit EchoRequest(const QJsonObject &request)
        : CommandHandler(QStringLiteral("support.echo"))
        , m_request(request)
    {
    }

protected:
    QJsonValue onSerialize() const override { return m_request; }
    ParseResult onDeserialize(const QJsonValue &value) const override
    {
        // toObject() gives an empty object for a value of another type, so parsing succeeds here
        // whatever the payload is. Failures in these tests therefore come from the reply itself.
        return ParseResult::done(value.toObject());
    }

private:
    QJsonObject m_request;
};

// The text is turned into UTF-8, encrypted and then written as base64, which is plain ASCII and so
// survives both the Latin-1 conversion and JSON. For example, "Привет, Борис!" is 25 bytes in
// UTF-8, and PKCS7 fills it up to 32, two AES blocks, with 7 bytes of value 7.
QString encryptText(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

// Reverses encryptText() on the "msg" field of a received event. A key that the client does not
// hold comes in as an empty array, and groupChatMessageAfterKeyChange() relies on the result then
// being an empty string.
QString decryptText(const QJsonObject &message, const QByteArray &key)
{
    return QString::fromUtf8(
        ZK_Crypt::decrypt(QByteArray::fromBase64(message.value("msg").toString().toLatin1()), key));
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // Starts the client and waits for its first auth signal; a timeout gives false. The code is
    // that signal's first argument: "ok" for a new session, "locked" when a rig that signed in
    // earlier comes back with its stored session.
    bool connectAndAwaitAuth(ClientRig &rig, QString *code = nullptr)
    {
        // The spy must exist before start(), otherwise a signal sent in between would be lost and
        // the wait would time out.
        QSignalSpy auth(rig.client.get(), &WSClient::auth);
        rig.client->start(m_server->address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        if (code)
            *code = auth.first().first().toString();
        return true;
    }

    // Returning true means the contact list has arrived, so callers may look up users and chats in
    // the rig's store right away.
    bool signIn(ClientRig &rig, const QString &login, const QString &password)
    {
        if (!connectAndAwaitAuth(rig))
            return false;
        QSignalSpy ready(rig.client.get(), &WSClient::contactListReceived);
        rig.client->sendLogin(login, password);
        return ready.wait(QuorvelTest::kEventWait);
    }

    // Runs one key request of the crypto service to its answer.
    template<class Request> bool await(Request request)
    {
        // The flag is set by the callback handed to the request. qWaitFor() checks it before it
        // waits, so a request answered on the spot returns at once, and otherwise the event loop
        // runs until the answer or the timeout.
        bool done = false;
        request([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
    }

    // Filters by session because two clients may talk to the same server, and keeps the order of
    // the server's frame list, which fullSignIn() compares exactly.
    QStringList commandsOf(const QString &sessionId) const
    {
        QStringList commands;
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            if (frame.sessionId == sessionId)
                commands.append(frame.command);
        }
        return commands;
    }

private Q_SLOTS:
    // The fixture refers to pairs 0 and 1, so both must be prepared before init() runs for the
    // first time.
    void initTestCase() { TestKeys::prepare(2); }

    // QtTest calls this before every test function and every data row, so keys or sessions that
    // one test adds on the server cannot reach the next.
    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    // Runs after the test function has returned, when its local rigs are already destroyed, so the
    // server outlives its clients.
    void cleanup() { m_server.reset(); }

    void fullSignIn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("chatId");
        QTest::newRow("user with a key pair") << "alice"
                                              << "alice-pass" << 1 << 100;
        // carol has no key pair in the fixture, so this row also goes through making one and
        // saving it on the server.
        QTest::newRow("first sign-in makes the key pair") << "carol"
                                                          << "carol-pass" << 3 << 101;
    }
    void fullSignIn()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, userId);
        QFETCH(int, chatId);
        ClientRig rig(login);
        QVERIFY(signIn(rig, login, password));

        QCOMPARE(rig.parameters->getId(), userId);
        QVERIFY(rig.contacts->findUserById(2));
        QCOMPARE(rig.contacts->findUserById(2)->name(), QStringLiteral("Борис"));
        QVERIFY(rig.contacts->findChatById(chatId));
        const QByteArray privateKey = rig.parameters->getPrivateKey();
        QVERIFY(privateKey.contains("PRIVATE KEY"));

        // The server keeps the private key encrypted under a hash of the password. Opening that
        // blob here must give the key the client holds, which for carol also proves that the pair
        // she has just made was stored under her own password.
        const UserRecord *stored = m_server->organisation().userById(userId);
        const QByteArray opened = PeerCrypto::decryptBlob(QByteArray::fromBase64(stored->privateKeyBlob),
                                                          PeerCrypto::hash1(password.toLocal8Bit()));
        QCOMPARE(opened, privateKey);
        QStringList expected {"getServerInfo", "login", "getContactList", "getUnread"};
        // Index 2 puts the extra command between "login" and "getContactList", giving
        // getServerInfo, login, saveUserKeys, getContactList, getUnread: the new keys are saved
        // before the contacts are asked for.
        if (userId == 3)
            expected.insert(2, "saveUserKeys");
        QCOMPARE(commandsOf(rig.settings->session()), expected);
    }

    void pinOnLockedSession_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "alice-pass" << true;
        // One character short of the right password, so a near miss has to be refused as well.
        QTest::newRow("wrong password") << "alice-pas" << false;
    }
    void pinOnLockedSession()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        ClientRig rig("alice");
        QVERIFY(signIn(rig, "alice", "alice-pass"));
        rig.client->stop();
        QString code;
        // The same rig reconnects with the session it kept from signIn(), which is why the server
        // answers "locked" and expects the password again.
        QVERIFY(connectAndAwaitAuth(rig, &code));
        QCOMPARE(code, QStringLiteral("locked"));

        QSignalSpy ready(rig.client.get(), &WSClient::contactListReceived);
        QSignalSpy refused(rig.client.get(), &WSClient::checkPasswordError);
        rig.client->sendRelogin(password);
        // Both spies are set up before the request, but the wait is on the one this row expects;
        // the opposite outcome shows up as a timeout.
        QVERIFY(accepted ? ready.wait(QuorvelTest::kEventWait) : refused.wait(QuorvelTest::kEventWait));
        // The password hash must be present after a right password and empty after a refused one.
        // For the accepted row the comparison reads false against !true.
        QCOMPARE(rig.parameters->getPasswordHash1().isEmpty(), !accepted);
    }

    void reconnectWithEmptyLoginRotatesTheCode()
    {
        ClientRig rig("alice");
        QVERIFY(signIn(rig, "alice", "alice-pass"));
        const QString session = rig.settings->session();
        // During the first handshake the client announces the code it will present at its next
        // connection. The rest of the test follows this value.
        const QByteArray announced = m_server->handshakeHeaders(session).value("nextsessionotc");
        QCOMPARE(announced.size(), 20);
        rig.client->stop();

        QString code;
        QVERIFY(connectAndAwaitAuth(rig, &code));
        QCOMPARE(code, QStringLiteral("locked"));
        const QHash<QByteArray, QByteArray> headers = m_server->handshakeHeaders(session);
        // The second handshake must present exactly the code announced before and announce a
        // different one for the time after.
        QCOMPARE(headers.value("sessionotc"), announced);
        QVERIFY(headers.value("nextsessionotc") != announced);

        QSignalSpy ready(rig.client.get(), &WSClient::contactListReceived);
        rig.client->sendFakeRelogin();
        QVERIFY(ready.wait(QuorvelTest::kEventWait));
        // The relogin sends a login command with an empty object: no name and no password travel
        // to the server.
        QCOMPARE(m_server->framesOf("login").last().json, QJsonObject());
        // Once the session is open again, the client's stored code has moved on to the one
        // announced in the second handshake, ready for a third connection.
        QCOMPARE(rig.settings->sessionOTC().toLatin1(), headers.value("nextsessionotc"));
    }

    void dialogMessageWithKeyMadeOnFirstUse()
    {
        ClientRig alice("alice");
        ClientRig bob("bob");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        QVERIFY(signIn(bob, "bob", "bob-pass"));
        QJsonObject received;
        // The event is copied inside the handler, so the later checks do not depend on how long
        // the object behind the pointer lives.
        connect(bob.client.get(), &WSClient::messageReceived, this,
                [&received](QJsonObject *message) { received = *message; });

        ZK_User *bobAtAlice = alice.contacts->findUserById(2);
        // The fixture sets no key for this dialog, so asking for one makes alice's client create
        // it as version 0.
        QVERIFY(await([&](std::function<void()> done) { alice.crypt->getGroupKey(bobAtAlice, done, this); }));
        const QByteArray key = bobAtAlice->lastGroupKey();
        QCOMPARE(key.size(), 32);
        QCOMPARE(bobAtAlice->maxKeyVersion(), 0);
        // Polled, since the callback on alice's side need not mean that the server has stored the
        // key already.
        QTRY_COMPARE(m_server->organisation().dialogKeys(1, 2).keys(), (QList<int> {0}));

        const QString text = QStringLiteral("Привет, Борис!");
        alice.client->sendMessage(2, encryptText(text, key), bobAtAlice->maxKeyVersion());
        QTRY_VERIFY(!received.isEmpty());
        QCOMPARE(received.value("from").toInt(), 1);

        ZK_User *aliceAtBob = bob.contacts->findUserById(1);
        const int version = received.value("key_version").toInt();
        // Receiving the message does not bring the key along: bob holds nothing for this version
        // until he asks.
        QVERIFY(aliceAtBob->groupKey(version).isEmpty());
        QVERIFY(await([&](std::function<void()> done) { bob.crypt->getGroupKey(aliceAtBob, done, this); }));
        QCOMPARE(decryptText(received, aliceAtBob->groupKey(version)), text);
        // Still one version: bob's request fetched alice's key and did not make a second one.
        QCOMPARE(m_server->organisation().dialogKeys(1, 2).size(), 1);
    }

    void groupChatMessageAfterKeyChange()
    {
        ClientRig alice("alice");
        ClientRig bob("bob");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        QVERIFY(signIn(bob, "bob", "bob-pass"));
        ZK_Chat *chatAtBob = bob.contacts->findChatById(100);
        ZK_Chat *chatAtAlice = alice.contacts->findChatById(100);
        // Loads version 1 into bob's store before the change, so that he later lacks version 2 but
        // not every key.
        QVERIFY(await([&](std::function<void()> done) { bob.crypt->getChatKey(chatAtBob, done, this); }));
        QCOMPARE(chatAtBob->groupKey(1), kChatKey);

        // A new key version that bob has not fetched yet.
        const QByteArray newKey(32, '\x3c');
        // The key is added directly in the server's data, after version 1 from the fixture, hence
        // the returned 2. Neither client has it until its next getChatKey().
        QCOMPARE(m_server->organisation().addChatKey(100, newKey), 2);
        QVERIFY(await([&](std::function<void()> done) { alice.crypt->getChatKey(chatAtAlice, done, this); }));
        QCOMPARE(chatAtAlice->maxKeyVersion(), 2);

        QJsonObject received;
        connect(bob.client.get(), &WSClient::chat_message, this,
                [&received](QJsonObject *message) { received = *message; });
        const QString text = QStringLiteral("Ключ сменился");
        alice.client->sendChatMessage(100, encryptText(text, chatAtAlice->lastGroupKey()),
                                      chatAtAlice->maxKeyVersion());
        QTRY_VERIFY(!received.isEmpty());
        // The copy that bob gets is addressed to his user id, not to chat 100.
        QCOMPARE(received.value("to").toInt(), 2);

        // What the chat pane does: an unknown version fetches the keys and tries once more.
        const int version = received.value("key_version").toInt();
        QVERIFY(decryptText(received, chatAtBob->groupKey(version)).isEmpty());
        QVERIFY(await([&](std::function<void()> done) { bob.crypt->getChatKey(chatAtBob, done, this); }));
        QCOMPARE(decryptText(received, chatAtBob->groupKey(version)), text);
        // One call before the key change and one after the failed attempt; a higher count would
        // mean that the client fetches more often than needed.
        QCOMPARE(commandsOf(bob.settings->session()).count("getChatKey"), 2);
    }

    void publicKeyFetches()
    {
        ClientRig alice("alice");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        ZK_User *bob = alice.contacts->findUserById(2);
        ZK_User *carol = alice.contacts->findUserById(3);
        QCOMPARE(bob->publicKey(), TestKeys::pair(1).publicPem);
        // Sign-in has already filled the key in, so it is cleared first; otherwise the check after
        // the fetch would pass without any fetch.
        bob->setPublicKey({});
        QVERIFY(await([&](std::function<void()> done) {
            // The list mixes bob, who has a key, carol, who has none, and the id 77. The callback
            // has to come even though not every id yields a key.
            alice.crypt->getPublicKeys({2, 3, 77}, done, this);
        }));
        QCOMPARE(bob->publicKey(), TestKeys::pair(1).publicPem);
        QVERIFY(!carol->isValidKey());

        bob->setPublicKey({});
        QVERIFY(await([&](std::function<void()> done) { alice.crypt->getPublicKey(bob, done, this); }));
        QCOMPARE(bob->publicKey(), TestKeys::pair(1).publicPem);
    }

    void requestLayerReplies_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        // An error of -1 stands for "onFail was not called", as that is the value the test's
        // failure variable starts with.
        QTest::newRow("ok") << QJsonObject {{"reply", "ok"}, {"payload", QJsonObject {{"n", 5}}}} << true
                            << -1 << QString();
        // The failure text joins code and message, so "17" and "Нет доступа" must arrive as "17:
        // Нет доступа".
        QTest::newRow("error") << QJsonObject {{"reply", "error"},
                                               {"error_code", "17"},
                                               {"error", "Нет доступа"}}
                               << false << int(ResponseError::Error) << "17: Нет доступа";
        QTest::newRow("failed") << QJsonObject {{"reply", "failed"}} << false << int(ResponseError::Failed)
                                << QString();
    }
    void requestLayerReplies()
    {
        QFETCH(QJsonObject, request);
        QFETCH(bool, done);
        QFETCH(int, error);
        QFETCH(QString, text);
        ClientRig alice("alice");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        // The gate knows nothing of the socket: requests leave through this function and replies
        // come back through the response signal connected below. It is declared after the rig and
        // so is destroyed before the client it refers to.
        NetworkGate gate([&alice](const QString &command, const QJsonObject &object) {
            alice.client->sendServerMessage(command, object);
        });
        gate.listenTo(alice.client.get(), &WSClient::response);

        auto echo = std::make_unique<EchoRequest>(request);
        bool finished = false;
        QJsonObject payload;
        int failure = -1;
        QString failureText;
        // The handlers must be set before sendRequest(), which takes ownership of the request.
        // They write into locals of this function, which is why the test waits for the end before
        // it compares anything.
        echo->onDone = [&payload](QJsonObject value) { payload = value; };
        echo->onFail = [&failure, &failureText](ResponseError kind, const QString &message) {
            failure = int(kind);
            failureText = message;
        };
        // onFinished is the handler common to success and failure, so one wait serves all rows.
        echo->onFinished = [&finished](bool) { finished = true; };
        gate.sendRequest(std::move(echo));
        QTRY_VERIFY(finished);
        QCOMPARE(failure, error);
        QCOMPARE(failureText, text);
        // The rows that fail carry no payload to compare.
        if (done)
            QCOMPARE(payload, request.value("payload").toObject());
    }

    void forgedCodeEndsTheSession()
    {
        ClientRig rig("alice");
        QVERIFY(signIn(rig, "alice", "alice-pass"));
        const QString session = rig.settings->session();
        rig.client->stop();
        // The replacement has 20 characters, the same length as a real code, so it differs in
        // content and not in form.
        rig.settings->setSessionOTC(QStringLiteral("forged-code-00000000"));

        QSignalSpy critical(rig.client.get(), &WSClient::criticalError);
        // Started directly and not through connectAndAwaitAuth(), because criticalError is the
        // expected signal here and not auth.
        rig.client->start(m_server->address());
        QVERIFY(critical.wait(QuorvelTest::kEventWait));
        // The session must be gone on both sides: the client forgets its id and the server drops
        // the record.
        QVERIFY(rig.settings->session().isEmpty());
        QVERIFY(!m_server->sessions().contains(session));

        QString code;
        QVERIFY(connectAndAwaitAuth(rig, &code));
        // With no stored session the same client begins a new one, so the code is "ok" and not
        // "locked", and the id differs from the old one.
        QCOMPARE(code, QStringLiteral("ok"));
        QVERIFY(rig.settings->session() != session);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included below it.
QUORVEL_TEST_MAIN(TestEndToEnd)
#include "tst_e2e_client.moc"
