// The test server's group-chat commands beyond messages, frame by frame, with
// the checks a real server makes (membership, ownership, authorship).
#include "FixtureEditor.h"
#include "GroupChatFixture.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// Version 1 of chat 100's key on the server; keysHandedToAMember wraps these same bytes for carol.
const QByteArray kChatKey(32, '\x5a');

// Chat 100: owner alice, members alice, bob and carol; chat 101: bob and carol.
QJsonObject fixture()
{
    return FixtureEditor(GroupChatFixture::withCarolInChat100()).withChatKeys(100, {{1, kChatKey}}).fixture();
}

// Returns the ids in the order the server lists them, at most 50. A history without entries gives
// an empty list, which the tests use to show that someone no longer sees a chat.
QList<int> historyIds(RawClient &client, int chatId)
{
    client.send("historyChatLoad", {{"chat_id", chatId}, {"count", 50}});
    QList<int> ids;
    for (const QJsonValue &item : client.take("history_chat_recv").value("history").toArray())
        ids << item.toObject().value("msg_id").toInt();
    return ids;
}

} // namespace

class GroupChatServerTest : public QObject
{
    Q_OBJECT

private:
    // The server is declared before the clients, so even without cleanup() the clients are
    // destroyed first and never outlive the server they are signed in to.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<RawClient> m_alice, m_bob, m_carol;

    // Sends as the given client and learns the id from the copy the server pushes back to that
    // sender. The text is not really encrypted although crypted is 1; the tests look only at ids.
    // Use it for chat 100, where all three are members: in chat 101 the wait for alice's copy
    // would run its full 2000 ms.
    int post(RawClient &client, int chatId, const QString &text)
    {
        client.send("chatSendMsg", {{"chat_id", chatId}, {"msg", text}, {"crypted", 1}, {"key_version", 1}});
        const int id = client.take("chat_msg").value("msg_id").toInt();
        // Taking the other two copies off their queues keeps a later take("chat_msg") from finding
        // this message instead of a newer one.
        for (RawClient *other : {m_alice.get(), m_bob.get(), m_carol.get()})
            if (other != &client)
                other->take("chat_msg", 2000);
        return id;
    }

private Q_SLOTS:
    // Key pairs 0 to 2 are made once for the whole run; pair 2 is carol's in keysHandedToAMember.
    void initTestCase() { TestKeys::prepare(3); }

    // Every test gets its own server from a new fixture, so a chat deleted or a key added in one
    // test does not reach the next.
    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<RawClient>();
        m_bob = std::make_unique<RawClient>();
        m_carol = std::make_unique<RawClient>();
        QVERIFY(m_alice->signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        QVERIFY(m_bob->signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        QVERIFY(m_carol->signIn(m_server->url(), "s-carol", "carol", "carol-pass"));
    }

    void cleanup()
    {
        m_alice.reset();
        m_bob.reset();
        m_carol.reset();
        m_server.reset();
    }

    // Alice owns the chat and still may not remove bob's message, so authorship alone decides
    // here.
    void onlyTheAuthorRemovesAMessage()
    {
        const int id = post(*m_bob, 100, "AAAA");
        m_alice->send("removeChatMsgById", {{"chat_id", 100}, {"msg_id", id}});
        // A refusal is silent: take() gives an empty object when no such frame comes within 500
        // ms. The history check after it shows that the message also stayed in the store.
        QVERIFY(m_alice->take("remove_chat_msg_by_id", 500).isEmpty());
        QVERIFY(historyIds(*m_alice, 100).contains(id));

        m_bob->send("removeChatMsgById", {{"chat_id", 100}, {"msg_id", id}});
        // The author's own client gets the frame too, so a client can drop the message on the
        // server's word and not on its own request.
        for (RawClient *client : {m_alice.get(), m_bob.get(), m_carol.get()}) {
            const QJsonObject removed = client->take("remove_chat_msg_by_id");
            QCOMPARE(removed.value("chat_id").toInt(), 100);
            QCOMPARE(removed.value("msg_id").toInt(), id);
        }
        QVERIFY(!historyIds(*m_alice, 100).contains(id));
    }

    void memberLeaves()
    {
        // The same command has two meanings: from a plain member it means leaving, from the owner
        // (see ownerDeletes) it deletes the chat for everyone.
        m_carol->send("removeChatById", {{"chat_id", 100}});
        QCOMPARE(m_carol->take("chat_removed").value("chat_id").toInt(), 100);
        for (RawClient *client : {m_alice.get(), m_bob.get()}) {
            const QJsonObject update = client->take("chat_update");
            // Arrays compare element by element, so this checks the order as well: 1, 2, 3 becomes
            // 1, 2.
            QCOMPARE(update.value("chat").toObject().value("users").toArray(), (QJsonArray {1, 2}));
            QVERIFY(!client->has("chat_removed"));
        }
        QVERIFY(!m_server->organisation().isChatMember(100, 3));
        // Copies are held by user id under each key version; carol's copy of version 1 must go
        // together with her membership.
        QVERIFY(!m_server->organisation().chat(100)->keys.value(1).copies.contains(3));
        // Gone for her: no history, no messages.
        QVERIFY(historyIds(*m_carol, 100).isEmpty());
    }

    void ownerDeletes()
    {
        // A message is posted first so that the empty store at the end proves a deletion and not
        // just an unused chat.
        post(*m_bob, 100, "AAAA");
        m_alice->send("removeChatById", {{"chat_id", 100}});
        for (RawClient *client : {m_alice.get(), m_bob.get(), m_carol.get()})
            QCOMPARE(client->take("chat_removed").value("chat_id").toInt(), 100);
        // Both the chat record and its messages must be gone, as they are kept in two separate
        // stores.
        QVERIFY(!m_server->organisation().chat(100));
        QCOMPARE(m_server->messages().chatHistory(100, 0, 10).size(), 0);
    }

    void nonMemberChangesNothing()
    {
        m_alice->send("removeChatById", {{"chat_id", 101}});
        m_alice->send("clearChatHistory", {{"chat_id", 101}});
        m_alice->send("requestChatGKs", {{"chat_id", 101}});
        // The three commands were sent together, so the first wait of 500 ms covers them all and
        // the later ones can be short.
        QVERIFY(m_bob->take("chat_removed", 500).isEmpty());
        QVERIFY(m_bob->take("chat_gk_request", 100).isEmpty());
        QVERIFY(m_alice->take("chat_history_cleared", 100).isEmpty());
        QVERIFY(m_server->organisation().chat(101));
    }

    void clearingIsForTheRequesterOnly()
    {
        const int first = post(*m_bob, 100, "AAAA");
        // A second session of the same user: clearing belongs to the user, so both of alice's
        // sessions must hear of it.
        RawClient aliceElsewhere;
        QVERIFY(aliceElsewhere.signIn(m_server->url(), "s-alice-2", "alice", "alice-pass"));
        m_alice->send("clearChatHistory", {{"chat_id", 100}});
        for (RawClient *client : {m_alice.get(), &aliceElsewhere}) {
            const QJsonObject cleared = client->take("chat_history_cleared");
            // The id comes as a string in this frame, unlike the others. It is compared as a
            // QJsonValue because toInt() on a string value would return 0.
            QCOMPARE(cleared.value("chat_id"), QJsonValue("100"));
        }
        QVERIFY(!m_bob->has("chat_history_cleared"));
        QVERIFY(historyIds(*m_alice, 100).isEmpty());
        QCOMPARE(historyIds(*m_bob, 100), (QList<int> {first}));
        const int second = post(*m_bob, 100, "BBBB");
        // Clearing hides what was there and does not close the chat: alice now sees only the
        // second message, while the first is still in bob's history.
        QCOMPARE(historyIds(*m_alice, 100), (QList<int> {second}));
    }

    void keyRequestGoesToTheOthersAndStays()
    {
        m_carol->send("requestChatGKs", {{"chat_id", 100}});
        int id = 0;
        const QList<std::pair<RawClient *, int>> others {{m_alice.get(), 1}, {m_bob.get(), 2}};
        for (const auto &[client, userId] : others) {
            const QJsonObject request = client->take("chat_gk_request");
            QCOMPARE(request.value("chat_id").toInt(), 100);
            QCOMPARE(request.value("from").toInt(), 3);
            QCOMPARE(request.value("to").toInt(), userId);
            QVERIFY(request.value("receivedtime").toDouble() > 0);
            // Overwritten on each pass, so bob's copy supplies the last value. Comparing it below
            // with the id in alice's history shows that both were sent one and the same message.
            id = request.value("msg_id").toInt();
        }
        QVERIFY(!m_carol->take("chat_gk_request", 300).contains("command"));
        // The request is stored as a history entry of its own type, so a member who was offline
        // can still find it.
        m_alice->send("historyChatLoad", {{"chat_id", 100}, {"count", 10}});
        const QJsonObject item
            = m_alice->take("history_chat_recv").value("history").toArray().first().toObject();
        QCOMPARE(item.value("msg_id").toInt(), id);
        QCOMPARE(item.value("type").toString(), QStringLiteral("gk_request"));
        QCOMPARE(item.value("from").toInt(), 3);
    }

    void keysHandedToAMember()
    {
        // Carol lacks version 2; alice hands her every version she holds.
        const QByteArray newKey = PeerCrypto::randomBytes(32);
        const int version = m_server->organisation().addChatKey(100, newKey);
        // Taking out carol's copy recreates a member who joined without this version; the chat
        // itself still knows the key.
        m_server->organisation().editChat(100)->keys[version].copies.remove(3);
        // Entries are named by key version, here "1", "2" and "77". The real ones are wrapped with
        // carol's public key, so only she can open them. The chat has no version 77.
        const QJsonObject keys {
            {"1",
             QJsonObject {
                 {"date", "1700000000"},
                 {"key", QString::fromLatin1(PeerCrypto::wrapKey(kChatKey, TestKeys::pair(2).publicPem))}}},
            {QString::number(version),
             QJsonObject {
                 {"date", "1700000001"},
                 {"key", QString::fromLatin1(PeerCrypto::wrapKey(newKey, TestKeys::pair(2).publicPem))}}},
            {"77", QJsonObject {{"date", "1700000001"}, {"key", "invented"}}}};
        m_alice->send("chatSendGK", {{"chat_id", 100}, {"to", 3}, {"u_keys", keys}});

        const QJsonObject received = m_carol->take("chat_gk_sent");
        QCOMPARE(received.value("from").toInt(), 1);
        QCOMPARE(received.value("to").toInt(), 3);
        QVERIFY(received.value("keys").toObject().contains(QString::number(version)));
        // The unknown version is dropped and the known ones still get through, so one bad entry
        // does not reject the whole frame.
        QVERIFY(!received.value("keys").toObject().contains("77"));
        // The sender gets a confirmation under the same command name but without the keys.
        const QJsonObject sent = m_alice->take("chat_gk_sent");
        QVERIFY(!sent.contains("keys"));
        QVERIFY(!m_bob->take("chat_gk_sent", 300).contains("command"));

        // The stored copy is what "getChatKey" gives her now.
        m_carol->send("getChatKey", {{"chat_id", 100}, {"action_id", 5}});
        const QJsonObject answer = m_carol->take("group_key");
        const QString wrapped = answer.value("group_keys")
                                    .toObject()
                                    .value(QStringLiteral("%1gk").arg(version))
                                    .toObject()
                                    .value("group_key")
                                    .toString();
        QCOMPARE(PeerCrypto::unwrapKey(wrapped.toLatin1(), TestKeys::pair(2).privatePem), newKey);
        QVERIFY(!m_server->organisation().chat(100)->keys.contains(77));
    }

    // Each send breaks one side of the rule: in the first the sender is outside chat 101, in the
    // second the recipient is. The other party is a member both times.
    void keysNotHandedOutsideTheChat()
    {
        const QJsonObject keys {{"1", QJsonObject {{"date", "1700000000"}, {"key", "AAAA"}}}};
        m_alice->send("chatSendGK", {{"chat_id", 101}, {"to", 3}, {"u_keys", keys}}); // alice is no member
        m_bob->send("chatSendGK", {{"chat_id", 101}, {"to", 1}, {"u_keys", keys}}); // alice is no member
        QVERIFY(m_carol->take("chat_gk_sent", 500).isEmpty());
        QVERIFY(m_alice->take("chat_gk_sent", 100).isEmpty());
    }
};

// Q_OBJECT is used inside a .cpp file, so the generated .moc has to be included after the class
// definition.
QUORVEL_TEST_GUILESS_MAIN(GroupChatServerTest)
#include "tst_group_chat_server.moc"
