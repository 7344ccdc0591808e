// "chatSave" over the wire: the editor's save as the server receives it, the
// server's checks, and the chat reaching another member with a key that
// member unwraps and decrypts with.

#include "ChatEditWidget.h"
#include "ContactSelectionWidget.h"
#include "DemoOrganisation.h"
#include "FixtureEditor.h"
#include "ScriptedPrompt.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "Ui_ChatEditWidget.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace TestSupport;

namespace {

// Adds key pairs to the organisation read from the source tree. Alice, bob and carol have ids 1, 2
// and 3 and get pairs 0, 1 and 2, so the pair index is the id minus one, which the tests rely on
// when unwrapping.
QJsonObject fixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withKeyPair("carol", TestKeys::pair(2))
        .fixture();
}

// The demo organisation as scripts/run serves it, with key pairs for alice,
// bob and carol only: galina has never signed in, so she has no public key.
QJsonObject demoFixture()
{
    return FixtureEditor(DemoOrganisation::fixture())
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withKeyPair("carol", TestKeys::pair(2))
        .fixture();
}

// The order is that of strings, not numbers, so "10" would come before "2". The ids compared here
// have one digit, where both orders agree.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

// Runs real clients against a test server inside the same process, so a test can look at a save
// from three sides: the frames received, the server's stored record and what another member is
// sent. Each test starts with a fresh server from init(), and the clients are local to the test.
class TestChatSave : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // Saves a chat of alice with bob and carol through the editor.
    void saveThroughTheEditor(SignedInClient &alice, const QString &name)
    {
        // The editor lives only inside this helper. It must stay alive until a missing public key
        // has been fetched, so the helper waits for the chatSave frame before it returns.
        ChatEditWidget editor(nullptr, alice.contacts.get(), alice.crypt.get(), alice.settings.get());
        // The editor only emits saveChat. This connection is what turns the signal into a message
        // to the server.
        connect(&editor, &ChatEditWidget::saveChat, alice.client.get(), &WSClient::saveChat);
        editor.init();
        editor.form().contactSelectionWidget->setChecked(
            {alice.contacts->findUserById(2), alice.contacts->findUserById(3)});
        editor.form().chatNameEdit->setText(name);
        QTest::mouseClick(editor.form().createButton, Qt::LeftButton);
        // Counts all chatSave frames the server has recorded, so the helper fits one save per
        // server or per clearFrames().
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("chatSave").size(), 1, QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(3); }
    void init()
    {
        QString error;
        // A server that fails to start gives a null pointer and a reason, which is shown as the
        // failure text.
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    void cleanup() { m_server.reset(); }

    void saveHoldsTheMembersEachWithTheirCopy()
    {
        SignedInClient alice;
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        // A member whose public key is not known yet is fetched first.
        alice.contacts->findUserById(3)->setPublicKey(QByteArray());
        // Drops the frames of signing in, so that the order checked below is that of this save
        // alone.
        m_server->clearFrames();
        saveThroughTheEditor(alice, "Трое");

        QStringList commands;
        for (const ReceivedFrame &frame : m_server->receivedFrames())
            commands << frame.command;
        // indexOf() gives -1 for a command that never came, and -1 would pass the comparison on
        // the next line. This check has to stand before it.
        QVERIFY(commands.indexOf("keys.public_key.fetch") >= 0);
        QVERIFY(commands.indexOf("keys.public_key.fetch") < commands.indexOf("chatSave"));

        const QJsonObject save = m_server->framesOf("chatSave").first().json;
        QCOMPARE(save.value("chat_id").toInt(), 0);
        QCOMPARE(save.value("chat_name").toString(), QStringLiteral("Трое"));
        QVERIFY(!save.contains("info"));
        const QJsonObject users = save.value("users").toObject();
        QCOMPARE(sortedKeys(users), QStringList({"1", "2", "3"}));
        QByteArray key;
        // User 1 is unwrapped with pair 0, user 2 with pair 1 and user 3 with pair 2. The first
        // result becomes the reference for the others, and the size check before it keeps an empty
        // result from being taken as that reference.
        for (int id = 1; id <= 3; ++id) {
            const QByteArray copy
                = users.value(QString::number(id)).toObject().value("key").toString().toLatin1();
            const QByteArray unwrapped = PeerCrypto::unwrapKey(copy, TestKeys::pair(id - 1).privatePem);
            QCOMPARE(unwrapped.size(), 32);
            if (key.isEmpty())
                key = unwrapped;
            QCOMPARE(unwrapped, key);
        }
    }

    // The chat reaches bob with his copy; what alice encrypts under the chat's
    // key bob decrypts with the key he unwrapped.
    void chatReachesAnotherMemberWithAUsableKey()
    {
        SignedInClient alice;
        SignedInClient bob;
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(bob.signIn(*m_server, "bob", "bob-pass"));
        // Both listeners are in place before the save, so an early push cannot be missed.
        QSignalSpy aliceUpdates(alice.client.get(), &WSClient::chat_update);
        QJsonObject update;
        // The handler is given a pointer, so the object is copied out at once instead of keeping
        // the pointer beyond the signal.
        connect(bob.client.get(), &WSClient::chat_update, this,
                [&update](QJsonObject *message) { update = *message; });
        saveThroughTheEditor(alice, "Команда 2");
        QTRY_VERIFY_WITH_TIMEOUT(!update.isEmpty(), QuorvelTest::kEventWait);
        // The sender is told about her own save too, exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(aliceUpdates.count(), 1, QuorvelTest::kEventWait);

        const QJsonObject chat = update.value("chat").toObject();
        const int chatId = chat.value("id").toInt();
        // The save went out with chat id 0, and the server has assigned a real id.
        QVERIFY(chatId > 0);
        QCOMPARE(chat.value("name").toString(), QStringLiteral("Команда 2"));
        QCOMPARE(chat.value("owner").toInt(), 1);
        QCOMPARE(update.value("key_version").toInt(), 1);
        // Bob's own client unwraps the key, so this covers the way a real member would get it.
        const QByteArray bobKey = bob.crypt->decodeGroupKey(update.value("group_key").toString().toLatin1());
        QCOMPARE(bobKey.size(), 32);

        const ChatRecord *record = m_server->organisation().chat(chatId);
        QVERIFY(record);
        QCOMPARE(record->members.size(), 3);
        // The first 1 is the key version, the second the user id: alice's copy in version 1 of the
        // chat key.
        const QByteArray aliceKey = alice.crypt->decodeGroupKey(record->keys.value(1).copies.value(1));
        QCOMPARE(aliceKey, bobKey);

        QString received;
        connect(bob.client.get(), &WSClient::chat_message, this,
                [&received](QJsonObject *message) { received = message->value("msg").toString(); });
        // The text is encrypted with the key from alice's copy and sent as base64, since the
        // message field is a string.
        alice.client->sendChatMessage(
            chatId,
            QString::fromLatin1(
                ZK_Crypt::encrypt(QByteArray("привет"), aliceKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                    .toBase64()),
            1);
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), QuorvelTest::kEventWait);
        // Decrypting with the key bob unwrapped himself, not with alice's, is what proves that his
        // copy is usable.
        QCOMPARE(QString::fromUtf8(ZK_Crypt::decrypt(QByteArray::fromBase64(received.toLatin1()), bobKey)),
                 QStringLiteral("привет"));
    }

    // alice ticked bob and galina (who never signed in, so has no public key)
    // and pressed Create: the chat was made with alice and bob only, and
    // nothing was said. The form names galina before anything is saved and
    // keeps what was typed; without her the chat is saved with everyone ticked.
    void memberWithoutKeyIsNamedBeforeSaving()
    {
        QString error;
        // Replaces the server made by init(). The new one is started before the assignment lets go
        // of the old one, and cleanup() later stops the new one.
        m_server = TestServer::started(demoFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        SignedInClient alice;
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        // Created before the editor, so that it is there to record the message the save leads to.
        ScriptedPrompt prompt;
        ChatEditWidget editor(nullptr, alice.contacts.get(), alice.crypt.get(), alice.settings.get());
        connect(&editor, &ChatEditWidget::saveChat, alice.client.get(), &WSClient::saveChat);
        editor.init();
        ZK_User *bob = alice.contacts->findUserById(2);
        ZK_User *carol = alice.contacts->findUserById(3);
        ZK_User *galina = alice.contacts->findUserById(7);
        QVERIFY(bob && carol && galina);
        // The test depends on galina having no key, so a changed demo organisation would be
        // noticed here and not as a puzzling failure further down.
        QVERIFY(galina->publicKey().isEmpty());
        editor.form().contactSelectionWidget->setChecked({bob, galina});
        editor.form().chatNameEdit->setText("Обед 2");
        m_server->clearFrames();
        QTest::mouseClick(editor.form().createButton, Qt::LeftButton);

        // The message appears only after the server has answered the key request, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(prompt.seen().size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(m_server->framesOf("keys.public_key.fetch").size(), 1);
        const QString text = prompt.seen().first().text;
        QVERIFY2(text.contains(QStringLiteral("Галина Соколова")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Борис Петров")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ни разу не входили")));
        // Checked after the message has appeared, when the outcome of the click is already known.
        // An earlier check would pass simply because the save had not been sent yet.
        QVERIFY(m_server->framesOf("chatSave").isEmpty());
        QCOMPARE(editor.form().chatNameEdit->text(), QStringLiteral("Обед 2"));
        QCOMPARE(editor.form().contactSelectionWidget->getChecked().size(), 2);
        QVERIFY(editor.form().createButton->isEnabled());

        // Without her (the picker filled again: carol instead of galina).
        editor.init();
        editor.form().contactSelectionWidget->setChecked({bob, carol});
        editor.form().chatNameEdit->setText("Обед 2");
        QTest::mouseClick(editor.form().createButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("chatSave").size(), 1, QuorvelTest::kEventWait);
        const QJsonObject users = m_server->framesOf("chatSave").first().json.value("users").toObject();
        // Alice did not tick herself, yet her id 1 is among the members sent.
        QCOMPARE(sortedKeys(users), QStringList({"1", "2", "3"}));
        // Still the one message from the first attempt: the second save went through without a new
        // one.
        QCOMPARE(prompt.seen().size(), 1);
    }

    // Each row sends one chatSave and lists the name and number of key versions the server should
    // hold afterwards, and what carol should hear. The chats start without a key version, so an
    // accepted save leaves 1 and a refused one leaves 0.
    void serverChecks_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("chatId");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<int>("expectedVersions");
        QTest::addColumn<bool>("carolTold");
        QTest::addColumn<QString>("carolStatus");

        QTest::newRow("the owner renames and adds a member")
            << "alice" << 100 << QStringList {"1", "2", "3"} << "Новая команда"
            << "Новая команда" << 1 << true << "";
        // Bob belongs to chat 100 but does not own it, so the old name stays, no key version is
        // added and carol hears nothing.
        QTest::newRow("another member may not change the chat")
            << "bob" << 100 << QStringList {"1", "2", "3"} << "Захват"
            << "Команда" << 0 << false << "";
        // Bob owns chat 101 and leaves only himself in it, which the server accepts although the
        // editor asks for three members. Carol, now left out, gets an update with the status
        // "delete".
        QTest::newRow("the owner takes a member out") << "bob" << 101 << QStringList {"2"} << "Один"
                                                      << "Один" << 1 << true << "delete";
        // A name made of spaces counts as empty on the server as well.
        QTest::newRow("an empty name changes nothing") << "alice" << 100 << QStringList {"1", "2"} << "   "
                                                       << "Команда" << 0 << false << "";
        // One unknown id refuses the whole request: user 1 is valid, but nothing is saved for that
        // user either.
        QTest::newRow("an unknown member changes nothing") << "alice" << 100 << QStringList {"1", "77"} << "X"
                                                           << "Команда" << 0 << false << "";
    }
    void serverChecks()
    {
        QFETCH(QString, login);
        QFETCH(int, chatId);
        QFETCH(QStringList, members);
        QFETCH(QString, name);
        QFETCH(QString, expectedName);
        QFETCH(int, expectedVersions);
        QFETCH(bool, carolTold);
        QFETCH(QString, carolStatus);

        SignedInClient sender;
        SignedInClient carol;
        QVERIFY(sender.signIn(*m_server, login, login + "-pass"));
        QVERIFY(carol.signIn(*m_server, "carol", "carol-pass"));
        QJsonObject carolUpdate;
        connect(carol.client.get(), &WSClient::chat_update, this,
                [&carolUpdate](QJsonObject *message) { carolUpdate = *message; });
        QJsonObject users;
        for (const QString &member : members)
            users.insert(member, QJsonObject {{"key", "d3JhcHBlZA=="}});
        // The message is sent directly, because the editor would stop some of these requests
        // before they reached the server.
        sender.client->sendServerMessage("chatSave",
                                         {{"chat_id", chatId}, {"chat_name", name}, {"users", users}});
        // The server must have the save before carol's request goes out. Otherwise her answer
        // could overtake the save and prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("chatSave").size(), 1, QuorvelTest::kEventWait);
        // A push of the save reaches carol before the answer to a later request of hers.
        QSignalSpy marker(carol.client.get(), &WSClient::user_public_key);
        carol.client->sendServerMessage("getPublicKey", {{"user_id", 1}, {"action_id", 0}});
        QVERIFY(marker.wait(QuorvelTest::kEventWait));

        const ChatRecord *record = m_server->organisation().chat(chatId);
        QCOMPARE(record->name, expectedName);
        QCOMPARE(record->keys.size(), expectedVersions);
        // Thanks to the marker, an empty update here means that nothing was sent to carol, not
        // that it is still on its way.
        QCOMPARE(!carolUpdate.isEmpty(), carolTold);
        QCOMPARE(carolUpdate.value("status").toString(), carolStatus);
        // The key is checked only where carol stays a member. In the row that removes her only the
        // status matters.
        if (carolTold && carolStatus.isEmpty())
            QCOMPARE(carolUpdate.value("group_key").toString(), QStringLiteral("d3JhcHBlZA=="));
    }
};

QUORVEL_TEST_MAIN(TestChatSave)
#include "tst_chatsave.moc"
