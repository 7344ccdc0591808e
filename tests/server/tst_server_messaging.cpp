/*
 * Checks how the test server relays, stores and pages messages, tracks read marks and hands out
 * keys, by talking to it through plain WebSocket clients. Every test function and data row gets a
 * new server and two signed-in clients, alice with id 1 and bob with id 2, so stored messages and
 * saved keys do not carry over. A test sends a command through one client and takes the answer or
 * the relayed message from the same or the other one. Where an outsider is needed, the test signs
 * in carol, who is no member of chat 100.
 */
#include "FixtureEditor.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// The two keys differ in their fill byte, so a test that unwraps them can tell the versions apart.
const QByteArray kChatKey1(32, '\x11');
const QByteArray kChatKey2(32, '\x22');

// The test organisation; alice and bob get key pairs and chat 100 two key versions.
QJsonObject messagingFixture()
{
    // The pair indices are a contract with the tests below, which look up alice's keys as pair 0
    // and bob's as pair 1.
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kChatKey1}, {2, kChatKey2}})
        .fixture();
}

// Keeps the order of the array, which the paging check relies on. An item without a numeric msg_id
// gives 0.
QList<int> ids(const QJsonArray &items)
{
    QList<int> result;
    for (const QJsonValue &item : items)
        result.append(item.toObject().value("msg_id").toInt());
    return result;
}

} // namespace

class TestServerMessaging : public QObject
{
    Q_OBJECT

private:
    // Filled by init() and emptied by cleanup(), so a test body can use all three without null
    // checks.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<RawClient> m_alice;
    std::unique_ptr<RawClient> m_bob;

    // Returns the oldest answer not taken yet, so a leftover with the same command from an earlier
    // exchange would be returned in place of the new one. When nothing comes in time the result is
    // an empty object, and the caller's comparisons have to catch that.
    QJsonObject roundTrip(RawClient &client, const QString &command, const QJsonObject &json,
                          const QString &answer)
    {
        client.send(command, json);
        return client.take(answer);
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(), whose fixture already asks for pairs 0 and 1.
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(messagingFixture(), &error);
        // A failed check returns from init() here, before the sign-ins would use a null server.
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<RawClient>();
        m_bob = std::make_unique<RawClient>();
        QVERIFY(m_alice->signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        QVERIFY(m_bob->signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
    }
    void cleanup()
    {
        // The clients go before the server, so their sockets are closed while it still exists.
        m_alice.reset();
        m_bob.reset();
        m_server.reset();
    }

    void dialogMessageReachesEverySessionOfBoth()
    {
        // Both extra clients sign in before the message is sent: alice's second session has to get
        // it, carol must not.
        RawClient aliceElsewhere;
        RawClient carol;
        QVERIFY(aliceElsewhere.signIn(m_server->url(), "s-alice-2", "alice", "alice-pass"));
        QVERIFY(carol.signIn(m_server->url(), "s-carol", "carol", "carol-pass"));
        // The type sent here is not the one delivered: the checks below expect "msg" in its place,
        // while msg and key_version come through unchanged.
        m_alice->send("sendMsg",
                      {{"to", 2},
                       {"msg", "Q0lQSEVS"},
                       {"crypted", 1},
                       {"key_version", 3},
                       {"type", "test"},
                       {"test", "test"}});
        const QJsonObject received = m_bob->take("newmsg");
        QCOMPARE(received.value("from").toInt(), 1);
        QCOMPARE(received.value("to").toInt(), 2);
        QCOMPARE(received.value("msg").toString(), QStringLiteral("Q0lQSEVS"));
        QCOMPARE(received.value("key_version").toInt(), 3);
        QCOMPARE(received.value("type").toString(), QStringLiteral("msg"));
        QCOMPARE(received.value("readed").toInt(), 0);
        QVERIFY(received.value("msg_id").toInt() > 0);
        // The time is in whole seconds since the epoch and set during the test, so it can only be
        // checked for being near the present.
        QVERIFY(
            qAbs(received.value("receivedtime").toVariant().toLongLong() - QDateTime::currentSecsSinceEpoch())
            < 60);
        // Comparing whole objects shows that the sender's own copies carry the same msg_id and
        // time as bob's.
        QCOMPARE(m_alice->take("newmsg"), received);
        QCOMPARE(aliceElsewhere.take("newmsg"), received);

        // has() does not wait. A round trip on carol's own connection gives a wrongly relayed
        // message the chance to be queued before the check.
        roundTrip(carol, "getServerInfo", {}, "server_info");
        QVERIFY(!carol.has("newmsg"));
    }

    void selfDestructingMessage()
    {
        m_alice->send("sendSDMsg", {{"to", 2}, {"msg", "U0VDUkVU"}, {"sdt", 30}, {"key_version", 1}});
        const QJsonObject received = m_bob->take("newmsg_sd");
        QCOMPARE(received.value("type").toString(), QStringLiteral("msg_sd"));
        // The msg field is itself JSON in text form and needs a second parse. Its ttl is the sdt
        // of 30 from the request.
        const QJsonObject sealed
            = QJsonDocument::fromJson(received.value("msg").toString().toUtf8()).object();
        // The recipient sees the text only once it reveals the message.
        QCOMPARE(sealed, (QJsonObject {{"text", ""}, {"ttl", 30}, {"time_passed", 0}}));
        // The sender's copy is not blanked: it carries the text at once.
        const QJsonObject own = m_alice->take("newmsg_sd");
        QCOMPARE(
            QJsonDocument::fromJson(own.value("msg").toString().toUtf8()).object().value("text").toString(),
            QStringLiteral("U0VDUkVU"));
    }

    void chatMessageNamesEachRecipient()
    {
        RawClient carol;
        QVERIFY(carol.signIn(m_server->url(), "s-carol", "carol", "carol-pass"));
        m_bob->send("chatSendMsg",
                    {{"chat_id", 100}, {"crypted", 1}, {"key_version", 2}, {"msg", "VEVYVA=="}});
        // One send gives each of the two members a copy that differs in to, the reader's own id,
        // but shares the msg_id, so both sides can refer to the same message.
        const QJsonObject toAlice = m_alice->take("chat_msg");
        const QJsonObject toBob = m_bob->take("chat_msg");
        QCOMPARE(toAlice.value("chat_id").toInt(), 100);
        QCOMPARE(toAlice.value("from").toInt(), 2);
        QCOMPARE(toAlice.value("to").toInt(), 1);
        QCOMPARE(toBob.value("to").toInt(), 2);
        QCOMPARE(toAlice.value("msg_id"), toBob.value("msg_id"));
        QCOMPARE(toAlice.value("key_version").toInt(), 2);

        // Carol is no member: she neither receives nor writes there.
        carol.send("chatSendMsg", {{"chat_id", 100}, {"key_version", 2}, {"msg", "SU5UUlVERVI="}});
        const QJsonObject page
            = roundTrip(*m_alice, "historyChatLoad", {{"chat_id", 100}, {"count", 10}}, "history_chat_recv");
        // The id alice got from bob's message must be the sole entry; a stored message from carol
        // would add a second one.
        QCOMPARE(ids(page.value("history").toArray()), (QList<int> {toAlice.value("msg_id").toInt()}));
        QVERIFY(!carol.has("chat_msg"));
    }

    void historyPagesNewestFirst_data()
    {
        QTest::addColumn<QString>("send");
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<QString>("load");
        QTest::addColumn<QString>("answer");
        // A row pairs the sending command and its target with the loading command and its answer.
        // The target is seen from bob, who sends, so user 1 is alice.
        QTest::newRow("dialog") << "sendMsg" << QJsonObject {{"to", 1}} << "historyLoad"
                                << "history_recv";
        QTest::newRow("group chat") << "chatSendMsg" << QJsonObject {{"chat_id", 100}} << "historyChatLoad"
                                    << "history_chat_recv";
    }
    void historyPagesNewestFirst()
    {
        QFETCH(QString, send);
        QFETCH(QJsonObject, target);
        QFETCH(QString, load);
        QFETCH(QString, answer);
        // The sender gets a copy of its own message, under a command that depends on the kind of
        // conversation. The loop below reads the new msg_id from it.
        const QString echo
            = send == QLatin1String("sendMsg") ? QStringLiteral("newmsg") : QStringLiteral("chat_msg");
        QList<int> sent;
        for (int i = 0; i < 23; ++i) {
            QJsonObject message = target;
            message.insert("msg", QStringLiteral("TSVMQ==%1").arg(i));
            message.insert("key_version", 1);
            m_bob->send(send, message);
            // Prepending puts the newest id first, the order in which the pages must come.
            sent.prepend(m_bob->take(echo).value("msg_id").toInt());
        }
        // A message of another conversation must not show up in the pages.
        m_bob->send("sendMsg", {{"to", 3}, {"msg", "T1RIRVI="}, {"key_version", 1}});
        // Taking the copy makes sure the server has handled this message before alice asks for
        // pages.
        m_bob->take("newmsg");

        // Alice names the dialog by its other side, bob's id 2, where bob used her id 1. Without a
        // msg_id the first request gets the newest page.
        QJsonObject request = send == QLatin1String("sendMsg") ? QJsonObject {{"user_id", 2}}
                                                               : QJsonObject {{"chat_id", 100}};
        request.insert("count", 10);
        QList<int> pages;
        // 23 messages in pages of 10 make two full pages and one of 3. The fourth request checks
        // that going on past the oldest message gives an empty page.
        for (const int expected : {10, 10, 3, 0}) {
            const QJsonObject page = roundTrip(*m_alice, load, request, answer);
            const QJsonArray history = page.value("history").toArray();
            QCOMPARE(history.size(), expected);
            pages += ids(history);
            if (!history.isEmpty()) {
                const QJsonObject item = history.first().toObject();
                QCOMPARE(item.value("from").toInt(), 2);
                QCOMPARE(item.value("type").toString(), QStringLiteral("msg"));
                // The last id on a page is its oldest and marks where the next page goes on,
                // without being repeated there. After page one it is the 10th newest message, so
                // page two holds the 11th to the 20th. insert() replaces the mark of the round
                // before.
                request.insert("msg_id", QString::number(ids(history).last()));
            }
        }
        // The joined pages must equal all 23 ids, so a gap, a repeat, a wrong order or the message
        // to user 3 would show here.
        QCOMPARE(pages, sent);
    }

    void dialogReadMarks()
    {
        QList<int> sent;
        for (int i = 0; i < 3; ++i) {
            m_bob->send("sendMsg", {{"to", 1}, {"msg", "QQ=="}, {"key_version", 0}});
            // Ids are kept in order of sending, so sent.at(2) is the newest message.
            sent.append(m_alice->take("newmsg").value("msg_id").toInt());
        }
        // Bob cannot mark what he sent himself.
        m_bob->send("sendReaded", {{"user_id", 1}, {"msg_ids", QJsonArray {sent.at(2)}}});
        // The id 999 belongs to none of the three messages. The relay below must leave it out and
        // still carry the other two.
        m_alice->send("sendReaded", {{"user_id", 2}, {"msg_ids", QJsonArray {sent.at(0), sent.at(1), 999}}});
        const QJsonObject relayed = m_bob->take("chat.messages.wasRead");
        // The relay is turned round for bob: user_id is now the reader, alice with id 1, where her
        // request named bob's id 2.
        QCOMPARE(relayed.value("payload").toObject(),
                 (QJsonObject {{"user_id", 1}, {"msg_ids", QJsonArray {sent.at(0), sent.at(1)}}}));
        const QJsonObject update = m_alice->take("unread_updated");
        // Three messages less the two marked ones leave a count of 1. The id is the other side of
        // the dialog as alice sees it.
        QCOMPARE(update,
                 (QJsonObject {{"command", "unread_updated"}, {"type", "user"}, {"id", 2}, {"count", 1}}));

        const QJsonArray history
            = roundTrip(*m_alice, "historyLoad", {{"user_id", 2}, {"count", 10}}, "history_recv")
                  .value("history")
                  .toArray();
        // History comes newest first, so index 0 is sent.at(2), which bob tried to mark, and
        // indexes 1 and 2 are the messages alice read.
        QCOMPARE(history.at(0).toObject().value("readed").toInt(), 0);
        QCOMPARE(history.at(1).toObject().value("readed").toInt(), 1);
        QCOMPARE(history.at(2).toObject().value("readed").toInt(), 1);
        const QJsonObject info = roundTrip(*m_alice, "getUnread", {}, "unreaded").value("info").toObject();
        // Counts are keyed by the other user's id as text: one unread message from user 2.
        QCOMPARE(info.value("user").toObject(), (QJsonObject {{"2", 1}}));
    }

    void chatReadMarks()
    {
        m_bob->send("chatSendMsg", {{"chat_id", 100}, {"msg", "QQ=="}, {"key_version", 1}});
        const int id = m_alice->take("chat_msg").value("msg_id").toInt();
        m_alice->send("sendReadedChat", {{"chat_id", 100}, {"msg_ids", QJsonArray {id}}});
        // The chat relay has a command of its own and keeps its fields at the top level, with the
        // reader in from; the dialog relay wraps them in a payload.
        const QJsonObject relayed = m_bob->take("readed_msg");
        QCOMPARE(relayed.value("chat_id").toInt(), 100);
        QCOMPARE(relayed.value("from").toInt(), 1);
        QCOMPARE(relayed.value("msg_ids").toArray(), (QJsonArray {id}));
        // The default of -1 makes a missing count or a missing message fail, since a default of 0
        // would equal the expected value.
        QCOMPARE(m_alice->take("unread_updated").value("count").toInt(-1), 0);
        const QJsonObject info = roundTrip(*m_alice, "getUnread", {}, "unreaded").value("info").toObject();
        // A chat with nothing unread is expected to be left out of the map, not listed with 0.
        QVERIFY(info.value("chat").toObject().isEmpty());
    }

    void publicKeys()
    {
        const QJsonObject one
            = roundTrip(*m_alice, "getPublicKey", {{"user_id", 2}, {"action_id", 7}}, "public_key");
        QCOMPARE(one.value("user_id").toInt(), 2);
        QCOMPARE(one.value("public_key").toString().toLatin1(), TestKeys::pair(1).publicPem);
        QCOMPARE(one.value("action_id").toInt(), 7);

        // The ids cover three cases: users 1 and 2 have keys, user 3 is listed with an empty key,
        // and 99 is left out of the answer.
        const QJsonObject many
            = roundTrip(*m_alice, "keys.public_key.fetch",
                        {{"user_ids", QJsonArray {1, 2, 3, 99}}, {"action_id", 8}}, "keys.public_key.fetch");
        const QJsonObject payload = many.value("payload").toObject();
        // keys() returns the names sorted, so this does not depend on the order in which the
        // server added them.
        QCOMPARE(payload.keys(), (QStringList {"1", "2", "3"}));
        QCOMPARE(payload.value("1").toString().toLatin1(), TestKeys::pair(0).publicPem);
        QCOMPARE(payload.value("3").toString(), QString());
        QCOMPARE(many.value("action_id").toInt(), 8);
    }

    void chatKeysWrappedForTheCaller()
    {
        const QJsonObject answer
            = roundTrip(*m_bob, "getChatKey", {{"chat_id", 100}, {"action_id", 4}}, "group_key");
        QCOMPARE(answer.value("your_id").toInt(), 2);
        // Chats and dialogs share the group_key answer. For a chat user_id is 0, for a dialog it
        // is the other user's id, as dialogKeyVersionsFollowTheClient() checks.
        QCOMPARE(answer.value("user_id").toInt(), 0);
        QCOMPARE(answer.value("chat_id").toInt(), 100);
        QCOMPARE(answer.value("action_id").toInt(), 4);
        const QJsonObject versions = answer.value("group_keys").toObject();
        QCOMPARE(versions.size(), 2);
        const QByteArray privateKey = TestKeys::pair(1).privatePem;
        // Entries are named by version number plus "gk". Unwrapping with bob's private key and
        // comparing with the fixture's key shows that each version was wrapped for him and stands
        // under its right number.
        QCOMPARE(PeerCrypto::unwrapKey(
                     versions.value("1gk").toObject().value("group_key").toString().toLatin1(), privateKey),
                 kChatKey1);
        QCOMPARE(PeerCrypto::unwrapKey(
                     versions.value("2gk").toObject().value("group_key").toString().toLatin1(), privateKey),
                 kChatKey2);

        RawClient carol;
        QVERIFY(carol.signIn(m_server->url(), "s-carol", "carol", "carol-pass"));
        // A caller outside the chat gets a different command in answer, still with its action_id,
        // so it can tell which request was refused.
        const QJsonObject refused
            = roundTrip(carol, "getChatKey", {{"chat_id", 100}, {"action_id", 5}}, "group_key_absent");
        QCOMPARE(refused.value("action_id").toInt(), 5);
    }

    void dialogKeyVersionsFollowTheClient()
    {
        QJsonObject answer
            = roundTrip(*m_alice, "getGroupKey", {{"user_id", 2}, {"action_id", 1}}, "group_key");
        // With no key saved yet the list is empty, but the answer still brings the public keys of
        // both sides.
        QVERIFY(answer.value("group_keys").toObject().isEmpty());
        QCOMPARE(answer.value("my_pub_key").toString().toLatin1(), TestKeys::pair(0).publicPem);
        QCOMPARE(answer.value("user_pub_key").toString().toLatin1(), TestKeys::pair(1).publicPem);
        QCOMPARE(answer.value("user_id").toInt(), 2);

        // The client stores a dialog's first key as version 0, later ones one above the newest.
        m_alice->send("saveGroupKey",
                      {{"user_id", 2}, {"my_group_key", "FOR-ALICE-0"}, {"user_group_key", "FOR-BOB-0"}});
        // The fields are named from the caller's side: my_group_key is bob's copy here, but was
        // alice's in her call. Bob's list below therefore draws version 0 from her user_group_key
        // and version 1 from his own my_group_key.
        m_bob->send("saveGroupKey",
                    {{"user_id", 1}, {"my_group_key", "FOR-BOB-1"}, {"user_group_key", "FOR-ALICE-1"}});
        answer = roundTrip(*m_bob, "getGroupKey", {{"user_id", 1}, {"action_id", 2}}, "group_key");
        const QJsonObject versions = answer.value("group_keys").toObject();
        QCOMPARE(versions.keys(), (QStringList {"0gk", "1gk"}));
        QCOMPARE(versions.value("0gk").toObject().value("group_key").toString(), QStringLiteral("FOR-BOB-0"));
        QCOMPARE(versions.value("1gk").toObject().value("group_key").toString(), QStringLiteral("FOR-BOB-1"));
        QCOMPARE(answer.value("action_id").toInt(), 2);
        // Seen from alice, version 1 is the user_group_key that bob saved for her.
        answer = roundTrip(*m_alice, "getGroupKey", {{"user_id", 2}, {"action_id", 3}}, "group_key");
        QCOMPARE(answer.value("group_keys").toObject().value("1gk").toObject().value("group_key").toString(),
                 QStringLiteral("FOR-ALICE-1"));
    }

    void requestLayerReplies_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("expected");
        // The request itself says which reply it wants: the reply field comes back as status, and
        // the payload is passed through.
        QTest::newRow("ok") << QJsonObject {{"actionId", 3},
                                            {"reply", "ok"},
                                            {"payload", QJsonObject {{"a", 1}}}}
                            << "support.echo"
                            << QJsonObject {{"actionId", 3},
                                            {"command", "support.echo"},
                                            {"status", "ok"},
                                            {"payload", QJsonObject {{"a", 1}}}};
        QTest::newRow("error") << QJsonObject {{"actionId", 4},
                                               {"reply", "error"},
                                               {"error_code", "17"},
                                               {"error", "Нет"}}
                               << "support.echo"
                               << QJsonObject {{"actionId", 4},
                                               {"command", "support.echo"},
                                               {"status", "error"},
                                               {"error_code", "17"},
                                               {"error", "Нет"}};
        // A failed reply has a status but neither a payload nor error fields.
        QTest::newRow("failed") << QJsonObject {{"actionId", 5}, {"reply", "failed"}} << "support.echo"
                                << QJsonObject {
                                       {"actionId", 5}, {"command", "support.echo"}, {"status", "failed"}};
        // A command the server does not know is answered too, under the same name and actionId, so
        // the caller is not left waiting.
        QTest::newRow("unknown command") << QJsonObject {{"actionId", 6}} << "admin.nothing"
                                         << QJsonObject {{"actionId", 6},
                                                         {"command", "admin.nothing"},
                                                         {"status", "error"},
                                                         {"error_code", "unknown_command"},
                                                         {"error", "Unknown command admin.nothing"}};
    }
    void requestLayerReplies()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, command);
        QFETCH(QJsonObject, expected);
        // The reply bears the command of the request, so one name serves both to send and to take.
        // The whole object is compared, so an extra field fails the row just as a missing one
        // does.
        QCOMPARE(roundTrip(*m_alice, command, request, command), expected);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestServerMessaging)
#include "tst_server_messaging.moc"
