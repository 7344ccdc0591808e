/*
 * Starts a test server from a small fixture, plays its users through raw client connections and
 * checks what the server answers and whom it tells. A typical test sends a command, takes the
 * resulting event from each user concerned, then reads the contact list again to see what the
 * server has stored. That no event came is shown by a further question and answer on the same
 * connection. alice and dave are signed in before a test starts; other sessions are opened where
 * they are needed. The last test uses a second server with the demo organisation and decrypts its
 * chat history.
 */
#include "DemoOrganisation.h"
#include "FileSeeder.h"
#include "FixtureUser.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// alice's book: bob authorised, carol read-only; dave is nobody's contact
// yet; bob and erin have no book (they see everyone). alice owns group 10,
// bob group 11.
QJsonObject fixture()
{
    // The tests below write these ids as bare numbers and sign in with the login followed by
    // "-pass", so neither can change here alone. The third value is the login in upper case: user
    // 1 is "alice" and "ALICE".
    const auto user = [](int id, const char *login) {
        return fixtureUser(id, login, QString::fromLatin1(login).toUpper());
    };
    // dave has a book with no contacts, which is not the same as having no book: he holds nobody,
    // while bob and erin hold everyone.
    return QJsonObject {
        {"users",
         QJsonArray {user(1, "alice"), user(2, "bob"), user(3, "carol"), user(4, "dave"), user(5, "erin")}},
        {"groups",
         QJsonArray {
             QJsonObject {
                 {"id", 10}, {"owner", "alice"}, {"name", "Друзья"}, {"members", QJsonArray {"bob"}}},
             QJsonObject {{"id", 11}, {"owner", "bob"}, {"name", "Работа"}, {"members", QJsonArray {}}}}},
        {"books",
         QJsonArray {QJsonObject {{"owner", "alice"},
                                  {"contacts",
                                   QJsonArray {QJsonObject {{"user", "bob"}, {"auth", "authed"}},
                                               QJsonObject {{"user", "carol"}, {"auth", "readonly"}}}}},
                     QJsonObject {{"owner", "dave"}, {"contacts", QJsonArray {}}}}}};
}

// The contact of that id in the client's contact list; empty when absent.
QJsonObject contactIn(RawClient &client, int id)
{
    // Asks the server for a new list on each call, so the result is what the server holds now and
    // not what an earlier event said.
    client.send("getContactList");
    for (const QJsonValue &value : client.take("contact_list").value("users").toArray()) {
        if (value.toObject().value("id").toInt() == id)
            return value.toObject();
    }
    // Reading "auth" from the empty object gives an empty string, so a test that compares it with
    // a state fails cleanly when the contact is absent.
    return {};
}

} // namespace

// The server and both clients are made anew for each test and each data row, so a changed book or
// group never reaches the next one.
class TestAddressBookServer : public QObject
{
    Q_OBJECT

private:
    // Declared before the clients, so it is destroyed after them even when cleanup has not run.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<RawClient> m_alice;
    std::unique_ptr<RawClient> m_dave;

    // Nothing arrived with that command by the time the client's next answer did.
    static bool nothingOf(RawClient &client, const QString &command)
    {
        // Relies on the server answering one connection in order: an event caused by an earlier
        // command would arrive ahead of this answer.
        client.send("getServerInfo");
        // The answer has to be there as well, otherwise a dead connection would pass for silence.
        // It is taken first, because only then does looking for the command mean anything.
        return !client.take("server_info").isEmpty() && !client.has(command);
    }

private Q_SLOTS:
    void init()
    {
        // A failed start gives a null pointer and puts the reason into error, which becomes the
        // message of the failed check.
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<RawClient>();
        m_dave = std::make_unique<RawClient>();
        QVERIFY(m_alice->signIn(m_server->url(), "s-alice", "alice", "alice-pass"));
        QVERIFY(m_dave->signIn(m_server->url(), "s-dave", "dave", "dave-pass"));
    }

    void cleanup()
    {
        // The clients go before the server they are connected to. Resetting a pointer that init
        // never filled does nothing.
        m_alice.reset();
        m_dave.reset();
        m_server.reset();
    }

    void subscriptionCycle()
    {
        // dave adds alice: a temporary contact, sent to each of his sessions.
        RawClient daveElsewhere;
        // The same login under another session name, so dave now has two sessions at once.
        QVERIFY(daveElsewhere.signIn(m_server->url(), "s-dave-2", "dave", "dave-pass"));
        m_dave->send("contactAdd", {{"contact_id", 1}, {"type", "user"}, {"open_after", true}});
        const QJsonObject added = m_dave->take("contact_update").value("contact").toObject();
        QCOMPARE(added.value("id").toInt(), 1);
        QCOMPARE(added.value("auth").toString(), QStringLiteral("temporary"));
        QCOMPARE(added.value("login").toString(), QStringLiteral("alice"));
        QCOMPARE(daveElsewhere.take("contact_update").value("contact").toObject(), added);

        // The request reaches alice, who gets dave as a contact to answer
        // first, and comes back to dave; it stays in their dialog.
        m_dave->send("subscribeRequest", {{"to", 1}});
        // alice had no entry for dave, so the request itself has to put him into her book; the
        // history and the list are checked further down.
        const QJsonObject asker = m_alice->take("contact_update").value("contact").toObject();
        QCOMPARE(asker.value("id").toInt(), 4);
        QCOMPARE(asker.value("auth").toString(), QStringLiteral("temporary"));
        const QJsonObject request = m_alice->take("subscribe_request");
        QCOMPARE(request.value("from").toInt(), 4);
        QCOMPARE(request.value("to").toInt(), 1);
        // The request is stored as a message with an id of its own. dave gets the same id below,
        // which shows one shared message and not one per side.
        QVERIFY(request.value("msg_id").toInt() > 0);
        QCOMPARE(m_dave->take("contact_update").value("contact").toObject().value("auth").toString(),
                 QStringLiteral("requested"));
        QCOMPARE(m_dave->take("subscribe_request").value("msg_id"), request.value("msg_id"));
        m_alice->send("historyLoad", {{"user_id", 4}, {"count", 10}});
        // Up to 10 entries are asked for, so a size of 1 shows that adding the contact wrote
        // nothing into the dialog and that the request was stored once.
        const QJsonArray history = m_alice->take("history_recv").value("history").toArray();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().toObject().value("type").toString(), QStringLiteral("subscribe_request"));
        // While the request is open the two books differ: alice holds dave as temporary, dave
        // holds alice as requested.
        QCOMPARE(contactIn(*m_alice, 4).value("auth").toString(), QStringLiteral("temporary"));
        QCOMPARE(contactIn(*m_dave, 1).value("auth").toString(), QStringLiteral("requested"));

        // alice accepts: both hear it, both books hold the other as authorised.
        m_alice->send("subscribeAccept", {{"to", 4}});
        const QJsonObject accepted = m_dave->take("subscribe_accepted");
        QCOMPARE(accepted.value("from").toInt(), 1);
        QCOMPARE(accepted.value("to").toInt(), 4);
        // The acceptance is a further message in the dialog, so its id has to be higher than that
        // of the request.
        QVERIFY(accepted.value("msg_id").toInt() > request.value("msg_id").toInt());
        QCOMPARE(m_alice->take("subscribe_accepted").value("msg_id"), accepted.value("msg_id"));
        QCOMPARE(contactIn(*m_alice, 4).value("auth").toString(), QStringLiteral("authed"));
        QCOMPARE(contactIn(*m_dave, 1).value("auth").toString(), QStringLiteral("authed"));

        // Adding an authorised contact again keeps its state.
        m_dave->send("contactAdd", {{"contact_id", 1}, {"type", "user"}, {"open_after", true}});
        // The same command gave "temporary" at the start of this test; here it must not lower a
        // contact that is already authorised.
        QCOMPARE(m_dave->take("contact_update").value("contact").toObject().value("auth").toString(),
                 QStringLiteral("authed"));
    }

    void cancelledRequestLeavesTheBook()
    {
        m_dave->send("contactAdd", {{"contact_id", 1}, {"type", "user"}, {"open_after", true}});
        QVERIFY(!m_dave->take("contact_update").isEmpty());
        m_dave->send("subscribeRequest", {{"to", 1}});
        // alice may answer only after the request has reached her. The two commands travel on
        // different connections, and without this wait the cancel could get to the server first.
        QVERIFY(!m_alice->take("subscribe_request").isEmpty());
        m_alice->send("subscribeCancel", {{"to", 4}});
        const QJsonObject canceled = m_dave->take("subscribe_canceled");
        QCOMPARE(canceled.value("from").toInt(), 1);
        QCOMPARE(canceled.value("to").toInt(), 4);
        QVERIFY(!m_alice->take("subscribe_canceled").isEmpty());
        // The cancel treats the two books differently: alice loses the entry that the request had
        // made, while dave keeps his and falls back from "requested" to "temporary".
        QVERIFY(contactIn(*m_alice, 4).isEmpty());
        QCOMPARE(contactIn(*m_dave, 1).value("auth").toString(), QStringLiteral("temporary"));
    }

    // Bug guarded: a request was kept only where the asked user held no
    // entry for the asker, so whoever held one could never accept it.
    void requestAndAnswerWhateverTheBooksHold_data()
    {
        // The column "before" is a command the asker sends first to bring his own book into the
        // wanted state, and "beforeId" is the contact it is about.
        QTest::addColumn<QString>("asker");
        QTest::addColumn<int>("askerId");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("askedId");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("beforeId");
        // erin holds everyone; alice adds her, as after a first message of erin's.
        QTest::newRow("the asked user holds the asker already")
            << "alice" << 1 << "erin" << 5 << "contactAdd" << 5;
        QTest::newRow("the asker removed the asked user")
            << "alice" << 1 << "carol" << 3 << "contactDelete" << 3;
        // An empty command skips the preparation: dave's book holds nobody, so the request has to
        // work without an entry for bob.
        QTest::newRow("the asker has no entry") << "dave" << 4 << "bob" << 2 << QString() << 0;
    }

    void requestAndAnswerWhateverTheBooksHold()
    {
        QFETCH(QString, asker);
        QFETCH(int, askerId);
        QFETCH(QString, asked);
        QFETCH(int, askedId);
        QFETCH(QString, before);
        QFETCH(int, beforeId);
        // These sessions have names of their own, so they stand beside those that init opened for
        // alice and dave.
        RawClient from;
        RawClient to;
        QVERIFY(from.signIn(m_server->url(), "s-from", asker, asker + "-pass"));
        QVERIFY(to.signIn(m_server->url(), "s-to", asked, asked + "-pass"));
        if (!before.isEmpty()) {
            from.send(before, {{"contact_id", beforeId}, {"type", "user"}});
            // The name of the answer depends on the command that was sent. Taking it makes sure
            // the book has changed before the request goes out.
            QVERIFY(!from.take(before == "contactAdd" ? "contact_update" : "contact_delete").isEmpty());
        }
        from.send("subscribeRequest", {{"to", askedId}});
        QCOMPARE(to.take("subscribe_request").value("from").toInt(), askerId);
        QCOMPARE(contactIn(from, askedId).value("auth").toString(), QStringLiteral("requested"));
        to.send("subscribeAccept", {{"to", askerId}});
        // Waiting for the acceptance at the asker's end comes before reading the two lists, since
        // the answer was sent on the other connection.
        QCOMPARE(from.take("subscribe_accepted").value("from").toInt(), askedId);
        QCOMPARE(contactIn(from, askedId).value("auth").toString(), QStringLiteral("authed"));
        QCOMPARE(contactIn(to, askerId).value("auth").toString(), QStringLiteral("authed"));
        // Answered once: a second answer finds no request.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no subscription request")));
        to.send("subscribeCancel", {{"to", askerId}});
        // The round trip in here also gives the server time to log the warning. An expected
        // message that does not come fails the test.
        QVERIFY(nothingOf(to, "subscribe_canceled"));
    }

    // Bug guarded: a first message from someone the recipient did not hold
    // reached a client that had no record of the writer.
    void aFirstMessageIntroducesTheWriter_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("writerId");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("event");
        QTest::newRow("a stranger's message") << "erin" << 5 << "sendMsg"
                                              << "newmsg";
        QTest::newRow("a stranger's self-destructing message") << "erin" << 5 << "sendSDMsg"
                                                               << "newmsg_sd";
        // bob stands in alice's book from the start, so he only counts as a stranger after she has
        // deleted him. erin is not in that book and needs no preparation.
        QTest::newRow("a removed contact's message") << "bob" << 2 << "sendMsg"
                                                     << "newmsg";
    }

    void aFirstMessageIntroducesTheWriter()
    {
        QFETCH(QString, writer);
        QFETCH(int, writerId);
        QFETCH(QString, command);
        QFETCH(QString, event);
        if (writerId == 2) {
            m_alice->send("contactDelete", {{"contact_id", 2}});
            QVERIFY(!m_alice->take("contact_delete").isEmpty());
        }
        RawClient from;
        QVERIFY(from.signIn(m_server->url(), "s-writer", writer, writer + "-pass"));
        // One body serves both commands, so the rows differ only in the command, the event and the
        // writer.
        from.send(command, {{"to", 1}, {"msg", "c2VhbGVk"}, {"key_version", 0}, {"sdt", 30}});
        // In the row with bob the entry already exists as "deleted"; his message turns it into
        // "temporary" just as it makes a new one for erin.
        const QJsonObject introduced = m_alice->take("contact_update").value("contact").toObject();
        QCOMPARE(introduced.value("id").toInt(), writerId);
        QCOMPARE(introduced.value("auth").toString(), QStringLiteral("temporary"));
        QCOMPARE(m_alice->take(event).value("from").toInt(), writerId);
        QCOMPARE(contactIn(*m_alice, writerId).value("auth").toString(), QStringLiteral("temporary"));
        // The writer, who holds everyone, is not told of anything.
        QVERIFY(nothingOf(from, "contact_update"));
    }

    void deletingAContactTellsBoth()
    {
        RawClient bob;
        QVERIFY(bob.signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        m_alice->send("contactDelete", {{"contact_id", 2}});
        const QJsonObject deleted = bob.take("contact_delete");
        QCOMPARE(deleted.value("msg").toString(), QStringLiteral("user"));
        QCOMPARE(deleted.value("from").toInt(), 1);
        QCOMPARE(deleted.value("to").toInt(), 2);
        // Both ends get the same id, so the removal is one message and not two.
        QCOMPARE(m_alice->take("contact_delete").value("msg_id"), deleted.value("msg_id"));
        const QJsonObject bobForAlice = contactIn(*m_alice, 2);
        // The entry is not dropped from the list but stays in it marked as deleted. It also leaves
        // its group: bob was in group 10 and now reads 0.
        QCOMPARE(bobForAlice.value("auth").toString(), QStringLiteral("deleted"));
        QCOMPARE(bobForAlice.value("group_id").toInt(), 0);
        // bob had no book: he keeps alice, now only as a temporary contact.
        QCOMPARE(contactIn(bob, 1).value("auth").toString(), QStringLiteral("temporary"));
        // Changing alice's entry must not cost bob the others: carol, whom he saw only for want of
        // a book, is still authorised.
        QCOMPARE(contactIn(bob, 3).value("auth").toString(), QStringLiteral("authed"));
    }

    void contactGroups()
    {
        m_alice->send("createGroup", {{"name", "Проект"}});
        const QJsonObject created = m_alice->take("create_group");
        const int id = created.value("id").toInt();
        // 11 is the highest group id in the fixture, so a new group has to lie above it. A missing
        // answer would read as 0 and fail here too.
        QVERIFY(id > 11);
        QCOMPARE(created.value("name").toString(), QStringLiteral("Проект"));

        m_alice->send("updateGroup", {{"groupId", id}, {"name", "Проект X"}});
        // The whole object is compared, so a missing field fails the test as much as an extra one.
        QCOMPARE(m_alice->take("update_group"),
                 (QJsonObject {{"command", "update_group"}, {"id", id}, {"name", "Проект X"}}));

        m_alice->send("moveUserToGroup", {{"userId", 2}, {"groupId", id}});
        QCOMPARE(m_alice->take("move_user_to_group"),
                 (QJsonObject {{"command", "move_user_to_group"}, {"user_id", 2}, {"group_id", id}}));
        QCOMPARE(contactIn(*m_alice, 2).value("group_id").toInt(), id);

        m_alice->send("deleteGroup", {{"groupId", id}});
        QCOMPARE(m_alice->take("delete_group"),
                 (QJsonObject {{"command", "delete_group"}, {"id", id}, {"name", "Проект X"}}));
        // bob was in group 10 before the move. Deleting the new group leaves him in no group and
        // does not send him back to the old one.
        QCOMPARE(contactIn(*m_alice, 2).value("group_id").toInt(), 0);
    }

    void refusals_data()
    {
        // alice sends all of these. Id 99 belongs to nobody, user 4 is not in her book and group
        // 11 is bob's.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("answer");
        QTest::newRow("add oneself") << "contactAdd" << QJsonObject {{"contact_id", 1}, {"type", "user"}}
                                     << "contact_update";
        QTest::newRow("add nobody") << "contactAdd" << QJsonObject {{"contact_id", 99}, {"type", "user"}}
                                    << "contact_update";
        QTest::newRow("ask nobody") << "subscribeRequest" << QJsonObject {{"to", 99}} << "subscribe_request";
        QTest::newRow("ask an authorised contact")
            << "subscribeRequest" << QJsonObject {{"to", 2}} << "subscribe_request";
        QTest::newRow("accept without request")
            << "subscribeAccept" << QJsonObject {{"to", 2}} << "subscribe_accepted";
        QTest::newRow("delete a stranger")
            << "contactDelete" << QJsonObject {{"contact_id", 4}} << "contact_delete";
        QTest::newRow("rename a foreign group")
            << "updateGroup" << QJsonObject {{"groupId", 11}, {"name", "x"}} << "update_group";
        QTest::newRow("delete a foreign group")
            << "deleteGroup" << QJsonObject {{"groupId", 11}} << "delete_group";
        // The name is a single space and not an empty string, so a name made of blanks has to be
        // refused as well.
        QTest::newRow("create without a name")
            << "createGroup" << QJsonObject {{"name", " "}} << "create_group";
        // The contact is a valid one here and only the group is wrong. The next row turns this
        // round: group 10 is alice's own, but dave is no contact of hers.
        QTest::newRow("move into a foreign group")
            << "moveUserToGroup" << QJsonObject {{"userId", 2}, {"groupId", 11}} << "move_user_to_group";
        QTest::newRow("move a stranger")
            << "moveUserToGroup" << QJsonObject {{"userId", 4}, {"groupId", 10}} << "move_user_to_group";
    }

    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QJsonObject, json);
        QFETCH(QString, answer);
        // The pattern fits any warning that has text: a refusal has to be logged, but its wording
        // is left open.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        m_alice->send(command, json);
        // alice comes first, because her answer shows that the server has dealt with her command.
        // Only after that does dave's silence say anything.
        QVERIFY(nothingOf(*m_alice, answer));
        QVERIFY(nothingOf(*m_dave, answer));
    }

    void presenceFollowsTheFirstAndLastSession()
    {
        // bob sees everyone, alice has him in her book, dave does not.
        auto bob = std::make_unique<RawClient>();
        QVERIFY(bob->signIn(m_server->url(), "s-bob", "bob", "bob-pass"));
        // alice was signed in by init before bob came, so she is there to hear of his first
        // session.
        QCOMPARE(m_alice->take("status"),
                 (QJsonObject {{"command", "status"}, {"id", 2}, {"status", "online"}}));
        auto bobElsewhere = std::make_unique<RawClient>();
        QVERIFY(bobElsewhere->signIn(m_server->url(), "s-bob-2", "bob", "bob-pass"));
        bobElsewhere.reset();
        // Covers both the arrival and the end of the second session. It relies on take having
        // removed the first "status", which has would find otherwise.
        QVERIFY(nothingOf(*m_alice, "status"));
        QVERIFY(nothingOf(*m_dave, "status"));

        bob->send("logout");
        QCOMPARE(m_alice->take("status"),
                 (QJsonObject {{"command", "status"}, {"id", 2}, {"status", "offline"}}));
        QVERIFY(nothingOf(*m_dave, "status"));
        // alice stays among bob's watchers while he is offline; his next sign-in has to reach her.
        // This reads the server's own state, not an answer.
        QVERIFY(m_server->organisation().watchersOf(2).contains(1));
    }

    void demoChatStartsWithSealedMessages()
    {
        QString error;
        // The fixture is kept, because the chat key needed for decryption is looked up in it
        // below.
        const QJsonObject demo = DemoOrganisation::fixture();
        std::unique_ptr<TestServer> server = TestServer::started(demo, &error);
        QVERIFY2(server, qPrintable(error));
        RawClient alice;
        QVERIFY(alice.signIn(server->url(), "s-demo", "alice", "alice-demo"));
        alice.send("historyChatLoad", {{"chat_id", 100}, {"count", 10}});
        const QJsonArray page = alice.take("history_chat_recv", 20000).value("history").toArray();
        QCOMPARE(page.size(), 3);
        QStringList texts;
        QList<int> senders;
        for (const QJsonValue &value : page) {
            const QJsonObject item = value.toObject();
            QCOMPARE(item.value("key_version").toInt(), 1);
            // The version was checked just before, so version 1 is the key that fits. It comes
            // straight from the fixture and not by way of alice's own key.
            const QByteArray key = FileSeeder::chatKey(demo, 100, 1);
            texts.prepend(QString::fromUtf8(PeerCrypto::decryptBlob(
                QByteArray::fromBase64(item.value("msg").toString().toLatin1()), key)));
            senders.prepend(item.value("from").toInt());
        }
        // Prepending turned the page round, so the oldest message is first. The senders 2, 3, 2
        // read the same in both directions; only the text check below tells the order.
        QCOMPARE(senders, (QList<int> {2, 3, 2}));
        QVERIFY(texts.first().startsWith(QStringLiteral("Всем привет")));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it.
QUORVEL_TEST_MAIN(TestAddressBookServer)
#include "tst_addressbook_server.moc"
