// A server that makes a group key version of its own for alice (her public
// key is public) and delivers it every way it can: a hand-over "from" bob in
// the dialog or the chat, a chat update carrying the key, a key answer. alice's
// real hub and panes write her next text under a version of her own, never
// under the server's: the frames the server receives do not open with its
// key. In a chat she does not own, where she cannot make a version, nothing
// goes and she is told why.

#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "FixtureEditor.h"
#include "MessageStore.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SignInCommands.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "VouchingPerson.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QHBoxLayout>
#include <QtTest>

using namespace TestSupport;

namespace ServerKeysTest {

constexpr int kAlice = 1;
constexpr int kBob = 2;
constexpr int kTeam = 100; // alice's chat with bob
constexpr int kBobsChat = 101; // bob's chat, alice a member

QJsonObject keysFixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(kTeam, {{1, QByteArray(32, 't')}})
        .fixture();
}

// alice's program with the layer on.
struct Person : VouchingPerson
{
    explicit Person(const QString &name)
        : VouchingPerson(name, true)
    {
    }
};

void type(ZKTextEdit *editor, const QString &text)
{
    editor->setFocus();
    editor->setPlainText(text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// The clear bytes of a sealed text up to its zero byte; empty when the key does not open it.
QByteArray opened(const QString &sealed, const QByteArray &key)
{
    QByteArray clear = PeerCrypto::decryptBlob(QByteArray::fromBase64(sealed.toLatin1()), key);
    const int zero = clear.indexOf('\0');
    return zero < 0 ? clear : clear.left(zero);
}

const QByteArray kServerKey(32, 'S');

class TestServerKeysEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    int m_person = 0;

    QString nextName() { return QStringLiteral("server-keys-alice-%1").arg(++m_person); }

    // The last text frame alice sent, once there is one.
    QJsonObject lastText(const QString &command)
    {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (const ReceivedFrame &frame : m_server->framesOf(command))
                    if (frame.userId == kAlice)
                        found = frame.json;
                return !found.isEmpty();
            },
            QuorvelTest::kEventWait);
        return found;
    }

    QJsonObject handOverEvent(const StoredMessage &message, const QString &command, int version)
    {
        QJsonObject event = MessageStore::item(message, kAlice);
        event.insert("command", command);
        event.insert("from", kBob);
        event.insert("to", kAlice);
        event.insert("keys",
                     QJsonObject {{QString::number(version),
                                   QJsonObject {{"date", QString::number(QDateTime::currentSecsSinceEpoch())},
                                                {"key",
                                                 QString::fromLatin1(PeerCrypto::wrapKey(
                                                     kServerKey, TestKeys::pair(0).publicPem))}}}});
        return event;
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(keysFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup()
    {
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Guards: each of these used to become the newest version, and alice's
    // next text went out under the server's key.
    void serverKeyIsNeverWrittenUnder_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("chat");
        QTest::newRow("gk_sent from bob") << "gk_sent" << false;
        QTest::newRow("dialog key answer") << "dialog answer" << false;
        QTest::newRow("chat_gk_sent from bob") << "chat_gk_sent" << true;
        QTest::newRow("chat_update with group_key") << "chat_update key" << true;
        QTest::newRow("chat key answer after chat_update") << "chat answer" << true;
    }

    void serverKeyIsNeverWrittenUnder()
    {
        QFETCH(QString, road);
        QFETCH(bool, chat);
        ScriptedPrompt prompts;
        Person alice(nextName());
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        ZKTextEdit *editor = nullptr;
        ZKBaseChat *conversation = nullptr;
        std::function<void()> handOver;
        const QString command = chat ? QStringLiteral("chatSendMsg") : QStringLiteral("sendMsg");
        if (chat) {
            ChatWidget *pane = alice.chat(kTeam);
            QVERIFY(pane);
            editor = pane->findChild<ZKTextEdit *>("text_field");
            conversation = alice.client.contacts->findChatById(kTeam);
        } else {
            UserMessageWidget *pane = alice.dialogWith(kBob);
            QVERIFY(pane);
            editor = pane->editor();
            conversation = alice.client.contacts->findUserById(kBob);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!conversation->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);

        // A first text, under a version alice may write under.
        type(editor, QStringLiteral("до подмены"));
        const QJsonObject first = lastText(command);
        QVERIFY(!first.isEmpty());
        const int firstVersion = first.value("key_version").toInt();
        QCOMPARE(opened(first.value("msg").toString(), conversation->groupKey(firstVersion)),
                 QStringLiteral("до подмены").toUtf8());

        // The server makes a version of its own.
        Organisation &organisation = m_server->organisation();
        int version = -1;
        if (chat) {
            version = organisation.addChatKey(kTeam, kServerKey);
            const QJsonObject chatJson = SignInCommands(*m_server).chatJson(*organisation.chat(kTeam));
            if (road == QLatin1String("chat_gk_sent")) {
                const StoredMessage &message
                    = m_server->messages().addRawChatItem(kTeam, kBob, {{"type", "gk_sent"}, {"to", kAlice}});
                QJsonObject event = handOverEvent(message, QStringLiteral("chat_gk_sent"), version);
                event.insert("chat_id", kTeam);
                m_server->deliver(kAlice, event);
            } else if (road == QLatin1String("chat_update key")) {
                m_server->deliver(
                    kAlice,
                    {{"command", "chat_update"},
                     {"chat", chatJson},
                     {"group_key",
                      QString::fromLatin1(PeerCrypto::wrapKey(kServerKey, TestKeys::pair(0).publicPem))},
                     {"key_version", version}});
            } else {
                // No key in the update: the client asks for the chat's keys.
                m_server->deliver(kAlice, {{"command", "chat_update"}, {"chat", chatJson}});
            }
        } else {
            version = organisation.addDialogKey(kAlice, kBob,
                                                PeerCrypto::wrapKey(kServerKey, TestKeys::pair(0).publicPem),
                                                PeerCrypto::wrapKey(kServerKey, TestKeys::pair(1).publicPem),
                                                QDateTime::currentDateTimeUtc());
            if (road == QLatin1String("gk_sent")) {
                const StoredMessage &message
                    = m_server->messages().addRawDialogItem(kBob, kAlice, {{"type", "gk_sent"}});
                m_server->deliver(kAlice, handOverEvent(message, QStringLiteral("gk_sent"), version));
            } else {
                QVERIFY(SignedInClient::await([&](std::function<void()> done) {
                    alice.client.crypt->getGroupKey(alice.client.contacts->findUserById(kBob), done, this);
                }));
            }
        }
        QVERIFY(version > firstVersion);
        // alice reads with it: it is the newest version she holds.
        QTRY_COMPARE_WITH_TIMEOUT(conversation->groupKey(version), kServerKey, QuorvelTest::kEventWait);
        QCOMPARE(conversation->maxKeyVersion(), version);

        // A hand-over rebuilds the conversation's page: its editor is a new one.
        if (chat) {
            ChatWidget *pane = alice.chat(kTeam);
            QVERIFY(pane);
            editor = pane->findChild<ZKTextEdit *>("text_field");
            handOver = [pane] { emit pane->view()->sendGk(kBob); };
        } else {
            UserMessageWidget *pane = alice.dialogWith(kBob);
            QVERIFY(pane);
            editor = pane->editor();
            handOver = [pane] { pane->sendDialogKeysToPeer(); };
        }
        m_server->clearFrames();
        type(editor, QStringLiteral("после подмены"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->toPlainText().isEmpty(), QuorvelTest::kEventWait);
        const QJsonObject next = lastText(command);
        QVERIFY(!next.isEmpty());
        const QString sealed = next.value("msg").toString();
        QVERIFY(opened(sealed, kServerKey).isEmpty());
        const int nextVersion = next.value("key_version").toInt();
        QVERIFY(nextVersion != version);
        QVERIFY(conversation->groupKey(nextVersion) != kServerKey);
        QCOMPARE(opened(sealed, conversation->groupKey(nextVersion)),
                 QStringLiteral("после подмены").toUtf8());
        // A version of her own: newer than the server's, and the server holds bob's copy of it too.
        QVERIFY(nextVersion > version);

        // What she hands bob carries her own version, never the server's.
        handOver();
        const QJsonObject handed
            = lastText(chat ? QStringLiteral("chatSendGK") : QStringLiteral("sendGKtoUser"));
        QVERIFY(!handed.isEmpty());
        const QJsonObject versions = handed.value("u_keys").toObject();
        QVERIFY(versions.contains(QString::number(nextVersion)));
        QVERIFY(!versions.contains(QString::number(version)));
        QVERIFY(prompts.titles().isEmpty());
    }

    // Guards: in a chat alice does not own, a server refuses a version of
    // hers, and the only keys are the server's. She used to write under
    // them; now nothing goes, the text stays, and she is told why.
    void memberOfAChatWritesNothingUnderTheServersKey()
    {
        Organisation &organisation = m_server->organisation();
        organisation.editChat(kBobsChat)->members.append(kAlice);
        const int version = organisation.addChatKey(kBobsChat, kServerKey);
        ScriptedPrompt prompts;
        Person alice(nextName());
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        ChatWidget *pane = alice.chat(kBobsChat);
        QVERIFY(pane);
        ZK_Chat *chat = alice.client.contacts->findChatById(kBobsChat);
        QTRY_COMPARE_WITH_TIMEOUT(chat->groupKey(version), kServerKey, QuorvelTest::kEventWait);
        m_server->clearFrames();

        ZKTextEdit *editor = pane->findChild<ZKTextEdit *>("text_field");
        type(editor, QStringLiteral("в чужой чат"));
        QTRY_COMPARE_WITH_TIMEOUT(prompts.titles(), QStringList {QStringLiteral("Сообщение не отправлено")},
                                  QuorvelTest::kEventWait);
        QCOMPARE(editor->toPlainText(), QStringLiteral("в чужой чат"));
        QVERIFY(m_server->framesOf("chatSendMsg").isEmpty());
        // No version of her own was tried either: the chat is bob's.
        QVERIFY(m_server->framesOf("chatSave").isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestServerKeysEndToEnd)

} // namespace ServerKeysTest
#include "tst_e2e_server_keys.moc"
