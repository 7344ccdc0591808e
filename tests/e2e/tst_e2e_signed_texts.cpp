// Texts between two real clients (alice and bob, each with the hub and its
// panes) carry their writer's signature after the zero byte. A hostile
// server that hands alice's own text back to her as bob's, replays bob's
// text, writes one under a key version of its own with a signature that
// fails or none at all after bob signed, or shows alice's chat text under
// bob's name gets a row that says the text is not authentic, and a
// notification that says the same. A client with the layer off (an older
// one) reads the signed texts as plain ones and is read as before.

#include "AppSystemTray.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "ConversationCommands.h"
#include "DemoDialog.h"
#include "FixtureEditor.h"
#include "MessageSpeech.h"
#include "MessageStore.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SignedBlock.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"
#include "VouchingPerson.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QtTest>

using namespace TestSupport;

namespace SignedTextsTest {

constexpr int kAlice = 1;
constexpr int kBob = 2;
constexpr int kTeam = 100;

const QString kNotAuthentic = QStringLiteral("Подлинность сообщения не подтверждена");
const QByteArray kServerKey(32, 'S');

QJsonObject fixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(kTeam, {{1, QByteArray(32, 't')}})
        .fixture();
}

using Person = VouchingPerson;

void type(ZKTextEdit *editor, const QString &text)
{
    editor->setFocus();
    editor->setPlainText(text);
    QTest::keyClick(editor, Qt::Key_Return);
}

void screenshot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The texts of the history's rows, by message id (server ids only).
QMap<int, QString> texts(const ChatModel *model)
{
    QMap<int, QString> out;
    for (int row = 0; row < model->rowCount(); ++row)
        for (const BaseMessage *message : model->messagesAt(row))
            if (const auto *text = dynamic_cast<const UserSimpleMessage *>(message); text && text->id() > 0)
                out.insert(text->id(), text->text());
    return out;
}

// The ids of the rows marked as not authentic.
QList<int> markedIds(const ChatModel *model)
{
    QList<int> out;
    for (int row = 0; row < model->rowCount(); ++row)
        for (const BaseMessage *message : model->messagesAt(row))
            if (const auto *text = dynamic_cast<const UserSimpleMessage *>(message);
                text && text->isNotAuthentic())
                out << text->id();
    return out;
}

// The newest stored text from one user to another.
StoredMessage newestText(TestServer &server, int from, int to)
{
    for (const StoredMessage &message : server.messages().dialogHistory(from, to, 0, 100))
        if (message.from == from && message.type == QLatin1String("msg"))
            return message;
    return {};
}

class TestSignedTextsEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    int m_person = 0;

    QString nextName(const char *who)
    {
        return QStringLiteral("signed-%1-%2").arg(QLatin1String(who)).arg(++m_person);
    }

    // The server's own dialog key version, handed to alice "from" bob.
    int serverVersionForAlice()
    {
        Organisation &organisation = m_server->organisation();
        const int version = organisation.addDialogKey(
            kAlice, kBob, PeerCrypto::wrapKey(kServerKey, TestKeys::pair(0).publicPem),
            PeerCrypto::wrapKey(kServerKey, TestKeys::pair(1).publicPem), QDateTime::currentDateTimeUtc());
        QJsonObject event = MessageStore::item(
            m_server->messages().addRawDialogItem(kBob, kAlice, {{"type", "gk_sent"}}), kAlice);
        event.insert("command", "gk_sent");
        event.insert("keys",
                     QJsonObject {{QString::number(version),
                                   QJsonObject {{"date", QDateTime::currentSecsSinceEpoch()},
                                                {"key",
                                                 QString::fromLatin1(PeerCrypto::wrapKey(
                                                     kServerKey, TestKeys::pair(0).publicPem))}}}});
        m_server->deliver(kAlice, event);
        return version;
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup()
    {
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Both ways, with the layer on both sides and with either side an
    // older client: every text reads as it was typed. Where both sign,
    // bob's signed text vouches for the key version he made, and alice's
    // reply goes under it without a version of her own.
    void textsReadBothWays_data()
    {
        QTest::addColumn<bool>("aliceSigns");
        QTest::addColumn<bool>("bobSigns");
        QTest::newRow("both sign") << true << true;
        QTest::newRow("bob an older client") << true << false;
        QTest::newRow("alice an older client") << false << true;
    }

    void textsReadBothWays()
    {
        QFETCH(bool, aliceSigns);
        QFETCH(bool, bobSigns);
        ScriptedPrompt prompts;
        Person alice(nextName("alice"), aliceSigns);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        Person bob(nextName("bob"), bobSigns);
        QVERIFY(bob.client.signIn(*m_server, "bob", "bob-pass"));
        UserMessageWidget *atAlice = alice.dialogWith(kBob);
        QVERIFY(atAlice);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.client.contacts->findUserById(kBob)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);
        UserMessageWidget *atBob = bob.dialogWith(kAlice);
        QVERIFY(atBob);
        QTRY_VERIFY_WITH_TIMEOUT(!bob.client.contacts->findUserById(kAlice)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);

        const QString fromBob = QStringLiteral("Привет от Бориса");
        type(atBob->editor(), fromBob);
        QTRY_COMPARE_WITH_TIMEOUT(texts(atAlice->model()).values(), QStringList {fromBob},
                                  QuorvelTest::kEventWait);
        const StoredMessage bobs = newestText(*m_server, kBob, kAlice);
        // What an older client reads is the text up to its zero byte; after it, the block or nothing.
        const QByteArray clear
            = PeerCrypto::decryptBlob(QByteArray::fromBase64(bobs.text.toLatin1()),
                                      alice.client.contacts->findUserById(kBob)->groupKey(bobs.keyVersion));
        QCOMPARE(clear.left(clear.indexOf('\0') < 0 ? clear.size() : clear.indexOf('\0')), fromBob.toUtf8());
        QCOMPARE(clear.contains('\0'), bobSigns);
        if (bobSigns) {
            QVERIFY(clear.size() - clear.indexOf('\0') - 1 < SignedBlock::kMaxSize);
        }

        m_server->clearFrames();
        const QString fromAlice = QStringLiteral("Привет, Борис");
        type(atAlice->editor(), fromAlice);
        QTRY_VERIFY_WITH_TIMEOUT(texts(atBob->model()).values().contains(fromAlice), QuorvelTest::kEventWait);
        QCOMPARE(texts(atBob->model()).values(), (QStringList {fromBob, fromAlice}));
        QCOMPARE(texts(atAlice->model()).values(), (QStringList {fromBob, fromAlice}));
        const StoredMessage alices = newestText(*m_server, kAlice, kBob);
        if (aliceSigns && bobSigns) {
            // bob's signature vouched for his version: alice writes under it.
            QCOMPARE(alices.keyVersion, bobs.keyVersion);
            QVERIFY(m_server->framesOf("saveGroupKey").isEmpty());
        }
        QVERIFY(prompts.titles().isEmpty());
    }

    // Regression: in the demo's dialog (a key version the server made,
    // bob without a key when alice signed in) alice's first text was refused
    // with a box, since she held no key of bob's to wrap her own version for
    // him, and bob's signed reply showed as not authentic. bob signs in for
    // the first time (his client makes his key pair) before or after alice
    // opens the dialog; both texts read as written on both sides. While he
    // has no key at all, her version is hers alone (he asks for it later).
    void firstTextsWithAContactNewToKeys_data()
    {
        QTest::addColumn<int>("bobSignsIn"); // 0 before alice opens the dialog, 1 after, 2 not yet
        QTest::newRow("bob signed in before alice opens the dialog") << 0;
        QTest::newRow("bob signs in after") << 1;
        QTest::newRow("bob has not signed in yet") << 2;
    }

    void firstTextsWithAContactNewToKeys()
    {
        QFETCH(int, bobSignsIn);
        QString error;
        m_server
            = TestServer::started(FixtureEditor(Organisation::readFixtureFile(QStringLiteral(
                                                    QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
                                      .withKeyPair("alice", TestKeys::pair(0))
                                      .fixture(),
                                  &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DemoDialog::seed(*m_server, QStringLiteral("alice"), QStringLiteral("bob"), nullptr));
        ScriptedPrompt prompts;
        Person alice(nextName("alice"), true);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(!alice.client.contacts->findUserById(kBob)->isValidKey());
        std::unique_ptr<Person> bob;
        const auto bobSignsInNow = [&] {
            bob = std::make_unique<Person>(nextName("bob"), true);
            return bob->client.signIn(*m_server, "bob", "bob-pass")
                && QTest::qWaitFor(
                       [&] { return !m_server->organisation().userById(kBob)->publicKey.isEmpty(); },
                       QuorvelTest::kEventWait);
        };
        if (bobSignsIn == 0)
            QVERIFY(bobSignsInNow());
        UserMessageWidget *atAlice = alice.dialogWith(kBob);
        QVERIFY(atAlice);
        if (bobSignsIn == 1)
            QVERIFY(bobSignsInNow());

        const QString fromAlice = QStringLiteral("Привет, Борис");
        type(atAlice->editor(), fromAlice);
        QTRY_VERIFY_WITH_TIMEOUT(newestText(*m_server, kAlice, kBob).keyVersion > 0, QuorvelTest::kEventWait);
        QCOMPARE(prompts.titles(), QStringList());
        const StoredMessage sent = newestText(*m_server, kAlice, kBob);
        const KeyVersion version = m_server->organisation().dialogKeys(kAlice, kBob).value(sent.keyVersion);
        QCOMPARE(version.copies.value(kBob).isEmpty(), bobSignsIn == 2);
        if (bobSignsIn == 2)
            return;
        UserMessageWidget *atBob = bob->dialogWith(kAlice);
        QVERIFY(atBob);
        QTRY_VERIFY_WITH_TIMEOUT(texts(atBob->model()).values().contains(fromAlice), QuorvelTest::kEventWait);

        const QString fromBob = QStringLiteral("Привет, Алиса");
        type(atBob->editor(), fromBob);
        QTRY_VERIFY_WITH_TIMEOUT(texts(atAlice->model()).values().contains(fromBob), QuorvelTest::kEventWait);
        QVERIFY(!texts(atAlice->model()).values().contains(kNotAuthentic));
        QVERIFY(!texts(atBob->model()).values().contains(kNotAuthentic));
        QCOMPARE(prompts.titles(), QStringList());
    }

    // bob signs in for the first time after alice's list came: her client
    // holds no key of his, and carol, in his chat too, has never signed in.
    // bob still writes in the chat he owns (carol stays in it without a copy
    // of the key). alice reads his text at once as an older client's, asks
    // for his key and judges the text when it comes: his own text holds
    // (an unsigned one after it is then a downgrade), a forgery under his
    // name is marked. A key that never comes leaves the text as an older
    // client's, never a forgery.
    void chatTextOfAWriterWhoseKeyComesLater_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("bob's own text") << "bob";
        QTest::newRow("a forgery under bob's name") << "server";
        QTest::newRow("bob's key never comes") << "no key";
    }

    void chatTextOfAWriterWhoseKeyComesLater()
    {
        QFETCH(QString, writer);
        constexpr int kBobsChat = 101;
        QString error;
        m_server
            = TestServer::started(FixtureEditor(Organisation::readFixtureFile(QStringLiteral(
                                                    QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
                                      .withKeyPair("alice", TestKeys::pair(0))
                                      .fixture(),
                                  &error);
        QVERIFY2(m_server, qPrintable(error));
        Organisation &organisation = m_server->organisation();
        organisation.editChat(kBobsChat)->members.append(kAlice);
        // The chat's first version, made by the server, as the demo's are.
        KeyVersion first;
        first.date = QDateTime::currentDateTimeUtc();
        first.copies.insert(kAlice, PeerCrypto::wrapKey(kServerKey, TestKeys::pair(0).publicPem));
        organisation.editChat(kBobsChat)->keys.insert(1, first);
        ScriptedPrompt prompts;
        Person alice(nextName("alice"), true);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(!alice.client.contacts->findUserById(kBob)->isValidKey());
        ChatWidget *chatAtAlice = alice.chat(kBobsChat);
        QVERIFY(chatAtAlice);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.client.contacts->findChatById(kBobsChat)->groupKey(1).isEmpty(),
                                 QuorvelTest::kEventWait);
        const ChatModel *model = chatAtAlice->model();

        std::unique_ptr<Person> bob;
        if (writer != QLatin1String("no key")) {
            bob = std::make_unique<Person>(nextName("bob"), true);
            QVERIFY(bob->client.signIn(*m_server, "bob", "bob-pass"));
            QTRY_VERIFY_WITH_TIMEOUT(!organisation.userById(kBob)->publicKey.isEmpty(),
                                     QuorvelTest::kEventWait);
            organisation.editChat(kBobsChat)->keys[1].copies.insert(
                kBob, PeerCrypto::wrapKey(kServerKey, organisation.userById(kBob)->publicKey));
        }
        const auto serverWrites = [&](const QByteArray &clear) {
            const StoredMessage *stored = m_server->conversations().chatText(
                kBobsChat, kBob, QString::fromLatin1(PeerCrypto::encryptBlob(clear, kServerKey).toBase64()),
                1);
            return stored ? stored->id : 0;
        };

        if (writer == QLatin1String("bob")) {
            ChatWidget *chatAtBob = bob->chat(kBobsChat);
            QVERIFY(chatAtBob);
            const QString fromBob = QStringLiteral("Привет, я новенький");
            type(chatAtBob->findChild<ZKTextEdit *>("text_field"), fromBob);
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->framesOf("chatSendMsg").isEmpty(), QuorvelTest::kEventWait);
            QTRY_VERIFY_WITH_TIMEOUT(texts(model).values().contains(fromBob), QuorvelTest::kEventWait);
            QTRY_VERIFY_WITH_TIMEOUT(!alice.client.crypt->contactKeys()->rememberedKey(kBob).isEmpty(),
                                     QuorvelTest::kEventWait);
            QVERIFY(markedIds(model).isEmpty());
            QVERIFY(organisation.chat(kBobsChat)->members.contains(3));
            // His text was judged once the key came: an unsigned one after it is a downgrade.
            const int unsigned_ = serverWrites(QByteArrayLiteral("Без подписи от имени Бориса"));
            QVERIFY(unsigned_ > 0);
            QTRY_COMPARE_WITH_TIMEOUT(markedIds(model), QList<int> {unsigned_}, QuorvelTest::kEventWait);
            QCOMPARE(texts(model).values().count(fromBob), 1);
        } else {
            QByteArray clear = QStringLiteral("Подделка от имени Бориса").toUtf8();
            SignedBlock::Fields fields;
            fields.sender = kBob;
            fields.conversation = SignedBlock::chatConversation(kBobsChat);
            fields.keyVersion = 1;
            fields.keyDigest = QCryptographicHash::hash(kServerKey, QCryptographicHash::Sha256);
            fields.nonce = PeerCrypto::randomBytes(SignedBlock::kNonceSize);
            fields.time = QDateTime::currentSecsSinceEpoch();
            clear += '\0' + SignedBlock::encode(fields, PeerCrypto::randomBytes(512));
            const int forged = serverWrites(clear);
            QVERIFY(forged > 0);
            QTRY_VERIFY_WITH_TIMEOUT(texts(model).contains(forged), QuorvelTest::kEventWait);
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->framesOf("keys.public_key.fetch").isEmpty(),
                                     QuorvelTest::kEventWait);
            if (writer == QLatin1String("server")) {
                QTRY_COMPARE_WITH_TIMEOUT(markedIds(model), QList<int> {forged}, QuorvelTest::kEventWait);
                QCOMPARE(texts(model).value(forged), kNotAuthentic);
                screenshot(alice.window, QStringLiteral("not-authentic-after-the-key"));
            } else {
                // The answer names no key: nothing to judge the text by.
                QTest::qWait(300);
                QVERIFY(alice.client.crypt->contactKeys()->rememberedKey(kBob).isEmpty());
                QCOMPARE(texts(model).value(forged), QStringLiteral("Подделка от имени Бориса"));
                QVERIFY(markedIds(model).isEmpty());
            }
        }
        QCOMPARE(prompts.titles(), QStringList());
    }

    // Regression: with only versions the server set up, "Отправить ключи"
    // sent an empty hand-over, and both windows said access was restored.
    // Now nothing goes and alice is told why.
    void nothingToHandOverIsSaid()
    {
        QVERIFY(DemoDialog::seed(*m_server, QStringLiteral("alice"), QStringLiteral("bob"), nullptr));
        ScriptedPrompt prompts;
        Person alice(nextName("alice"), true);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *atAlice = alice.dialogWith(kBob);
        QVERIFY(atAlice);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.client.contacts->findUserById(kBob)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);
        emit atAlice->view()->sendGk(0); // the key-request row's "Отправить ключи"
        QTRY_COMPARE_WITH_TIMEOUT(prompts.titles(), QStringList {QStringLiteral("Ключи не переданы")},
                                  QuorvelTest::kEventWait);
        QVERIFY(m_server->framesOf("sendGKtoUser").isEmpty());
    }

    // Guards: each of these showed as bob's plain text.
    void forgeriesAreShownNotAuthentic_data()
    {
        QTest::addColumn<QString>("forgery");
        QTest::newRow("alice's text back to her as bob's") << "reflection";
        QTest::newRow("bob's text again under a new id") << "replay";
        QTest::newRow("unsigned from bob after he signed") << "downgrade";
        QTest::newRow("a signature that fails") << "bad signature";
        QTest::newRow("alice's chat text under bob's name") << "chat";
    }

    void forgeriesAreShownNotAuthentic()
    {
        QFETCH(QString, forgery);
        ScriptedPrompt prompts;
        Person alice(nextName("alice"), true);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        Person bob(nextName("bob"), true);
        QVERIFY(bob.client.signIn(*m_server, "bob", "bob-pass"));
        UserMessageWidget *atAlice = alice.dialogWith(kBob);
        QVERIFY(atAlice);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.client.contacts->findUserById(kBob)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);
        UserMessageWidget *atBob = bob.dialogWith(kAlice);
        QVERIFY(atBob);
        QTRY_VERIFY_WITH_TIMEOUT(!bob.client.contacts->findUserById(kAlice)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);
        ZK_User *bobAtAlice = alice.client.contacts->findUserById(kBob);
        const ChatModel *model = atAlice->model();

        QString original;
        StoredMessage forged;
        if (forgery == QLatin1String("chat")) {
            ChatWidget *team = alice.chat(kTeam);
            QVERIFY(team);
            original = QStringLiteral("Текст Алисы в чате");
            type(team->findChild<ZKTextEdit *>("text_field"), original);
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->framesOf("chatSendMsg").isEmpty(), QuorvelTest::kEventWait);
            const QJsonObject sent = m_server->framesOf("chatSendMsg").last().json;
            model = team->model();
            QTRY_COMPARE_WITH_TIMEOUT(texts(model).values(), QStringList {original}, QuorvelTest::kEventWait);
            const StoredMessage *stored = m_server->conversations().chatText(
                kTeam, kBob, sent.value("msg").toString(), sent.value("key_version").toInt());
            QVERIFY(stored);
            forged = *stored;
        } else if (forgery == QLatin1String("reflection")) {
            original = QStringLiteral("Текст Алисы Борису");
            type(atAlice->editor(), original);
            QTRY_VERIFY_WITH_TIMEOUT(texts(atBob->model()).values().contains(original),
                                     QuorvelTest::kEventWait);
            // What the demo's hostile command does.
            QVERIFY(DemoDialog::reflect(*m_server, QStringLiteral("bob"), QStringLiteral("alice")));
            forged = m_server->messages().dialogHistory(kAlice, kBob, 0, 1).first();
        } else {
            original = QStringLiteral("Текст Бориса");
            type(atBob->editor(), original);
            QTRY_COMPARE_WITH_TIMEOUT(texts(model).values(), QStringList {original}, QuorvelTest::kEventWait);
            const StoredMessage bobs = newestText(*m_server, kBob, kAlice);
            const StoredMessage *stored = nullptr;
            if (forgery == QLatin1String("replay")) {
                stored = m_server->conversations().dialogText(kBob, kAlice, bobs.text, bobs.keyVersion);
            } else {
                const int version = serverVersionForAlice();
                QTRY_COMPARE_WITH_TIMEOUT(bobAtAlice->groupKey(version), kServerKey, QuorvelTest::kEventWait);
                // A hand-over rebuilds the dialog's page.
                atAlice = alice.dialogWith(kBob);
                QVERIFY(atAlice);
                model = atAlice->model();
                QTRY_COMPARE_WITH_TIMEOUT(texts(model).values(), QStringList {original},
                                          QuorvelTest::kEventWait);
                QByteArray clear = QStringLiteral("Подделка от имени Бориса").toUtf8();
                if (forgery == QLatin1String("bad signature")) {
                    SignedBlock::Fields fields;
                    fields.sender = kBob;
                    fields.conversation = SignedBlock::dialogConversation(kAlice, kBob);
                    fields.keyVersion = version;
                    fields.keyDigest = QCryptographicHash::hash(kServerKey, QCryptographicHash::Sha256);
                    fields.nonce = PeerCrypto::randomBytes(SignedBlock::kNonceSize);
                    fields.time = QDateTime::currentSecsSinceEpoch();
                    clear += '\0' + SignedBlock::encode(fields, PeerCrypto::randomBytes(512));
                }
                stored = m_server->conversations().dialogText(
                    kBob, kAlice, QString::fromLatin1(PeerCrypto::encryptBlob(clear, kServerKey).toBase64()),
                    version);
            }
            QVERIFY(stored);
            forged = *stored;
        }
        const int forgedId = forged.id;
        QVERIFY(forgedId > 0);
        QTRY_VERIFY_WITH_TIMEOUT(texts(model).contains(forgedId), QuorvelTest::kEventWait);
        QCOMPARE(texts(model).value(forgedId), kNotAuthentic);
        // Marked apart from a text of those words; what a screen reader says is the notice.
        QCOMPARE(markedIds(model), QList<int> {forgedId});
        for (int row = 0; row < model->rowCount(); ++row)
            for (BaseMessage *message : model->messagesAt(row))
                if (message->id() == forgedId)
                    QVERIFY(MessageSpeech::describe(message, kAlice).name.endsWith(kNotAuthentic));
        screenshot(alice.window, QStringLiteral("not-authentic-") + QString(forgery).replace(' ', '-'));
        // The genuine text keeps reading as it was; the forged words show nowhere.
        QCOMPARE(texts(model).values().count(original), 1);
        QVERIFY(!texts(model).values().contains(QStringLiteral("Подделка от имени Бориса")));

        // A notification of it says the same.
        AppSystemTray tray(alice.client.contacts.get(), alice.client.parameters.get());
        tray.setContentChoice([] { return AppSystemTray::Content::SenderAndText; });
        QJsonObject event = MessageStore::item(forged, kAlice);
        event.insert("command", forgery == QLatin1String("chat") ? "chat_msg" : "newmsg");
        const std::optional<AppSystemTray::Notice> notice = tray.noticeFor(event);
        QVERIFY(notice);
        QCOMPARE(notice->text, kNotAuthentic);
    }

    // Regression: the nonces seen lasted one session, so after a restart the
    // server could hand bob's old signed text to alice again under a new id
    // and her client took it as a new text of his. The text is replayed
    // before she opens the dialog (only its notice can tell), and again
    // with the dialog open.
    void replayAfterARestartIsNotAuthentic()
    {
        ScriptedPrompt prompts;
        const QString aliceName = nextName("alice");
        auto alice = std::make_unique<Person>(aliceName, true);
        QVERIFY(alice->client.signIn(*m_server, "alice", "alice-pass"));
        Person bob(nextName("bob"), true);
        QVERIFY(bob.client.signIn(*m_server, "bob", "bob-pass"));
        UserMessageWidget *atAlice = alice->dialogWith(kBob);
        QVERIFY(atAlice);
        QTRY_VERIFY_WITH_TIMEOUT(!alice->client.contacts->findUserById(kBob)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);
        UserMessageWidget *atBob = bob.dialogWith(kAlice);
        QVERIFY(atBob);
        QTRY_VERIFY_WITH_TIMEOUT(!bob.client.contacts->findUserById(kAlice)->lastGroupKey().isEmpty(),
                                 QuorvelTest::kEventWait);
        const QString original = QStringLiteral("Перевести 100 рублей");
        type(atBob->editor(), original);
        QTRY_COMPARE_WITH_TIMEOUT(texts(atAlice->model()).values(), QStringList {original},
                                  QuorvelTest::kEventWait);
        const StoredMessage bobs = newestText(*m_server, kBob, kAlice);

        // alice quits and starts again: a new crypto service from what was stored.
        alice.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alice = std::make_unique<Person>(aliceName, true);
        QVERIFY(alice->client.signIn(*m_server, "alice", "alice-pass"));
        ZK_User *bobAtAlice = alice->client.contacts->findUserById(kBob);
        bool keysCame = false;
        alice->client.crypt->getGroupKey(bobAtAlice, [&] { keysCame = true; });
        QTRY_VERIFY_WITH_TIMEOUT(keysCame, QuorvelTest::kEventWait);
        QVERIFY(!bobAtAlice->groupKey(bobs.keyVersion).isEmpty());

        const StoredMessage *replayed
            = m_server->conversations().dialogText(kBob, kAlice, bobs.text, bobs.keyVersion);
        QVERIFY(replayed);
        const int replayedId = replayed->id;
        AppSystemTray tray(alice->client.contacts.get(), alice->client.parameters.get());
        tray.setContentChoice([] { return AppSystemTray::Content::SenderAndText; });
        QJsonObject event = MessageStore::item(*replayed, kAlice);
        event.insert("command", "newmsg");
        const std::optional<AppSystemTray::Notice> notice = tray.noticeFor(event);
        QVERIFY(notice);
        QCOMPARE(notice->text, kNotAuthentic);

        atAlice = alice->dialogWith(kBob);
        QVERIFY(atAlice);
        QTRY_VERIFY_WITH_TIMEOUT(texts(atAlice->model()).contains(replayedId), QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(texts(atAlice->model()).value(bobs.id), original, QuorvelTest::kEventWait);
        QCOMPARE(markedIds(atAlice->model()), QList<int> {replayedId});
        QVERIFY(prompts.titles().isEmpty());
    }

    // Regression: the mention check read the text before its verdict, so a
    // forged text naming alice marked the chat as mentioning her. A text of
    // bob's own (an older client's) still does.
    void onlyAnAuthenticTextMentions_data()
    {
        QTest::addColumn<bool>("forged");
        QTest::addColumn<int>("mentions");
        QTest::newRow("bob's own text") << false << 1;
        QTest::newRow("alice's text under bob's name") << true << 0;
    }

    void onlyAnAuthenticTextMentions()
    {
        QFETCH(bool, forged);
        QFETCH(int, mentions);
        ScriptedPrompt prompts;
        Person alice(nextName("alice"), true);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        Person bob(nextName("bob"), false);
        QVERIFY(bob.client.signIn(*m_server, "bob", "bob-pass"));
        const QString text = QStringLiteral("@alice посмотри отчёт");
        ZK_Chat *teamAtAlice = alice.client.contacts->findChatById(kTeam);
        QVERIFY(teamAtAlice);
        // alice has had the chat open: she holds its keys.
        ChatWidget *teamPane = alice.chat(kTeam);
        QVERIFY(teamPane);
        QTRY_VERIFY_WITH_TIMEOUT(!teamAtAlice->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        if (forged) {
            type(teamPane->findChild<ZKTextEdit *>("text_field"), text);
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->framesOf("chatSendMsg").isEmpty(), QuorvelTest::kEventWait);
        }
        // alice looks at another conversation: what comes to the chat counts as unread.
        QVERIFY(alice.dialogWith(kBob));
        const int unread = teamAtAlice->unreadCount();
        if (forged) {
            const QJsonObject sent = m_server->framesOf("chatSendMsg").last().json;
            QVERIFY(m_server->conversations().chatText(kTeam, kBob, sent.value("msg").toString(),
                                                       sent.value("key_version").toInt()));
        } else {
            ChatWidget *team = bob.chat(kTeam);
            QVERIFY(team);
            type(team->findChild<ZKTextEdit *>("text_field"), text);
        }
        QTRY_COMPARE_WITH_TIMEOUT(teamAtAlice->unreadCount(), unread + 1, QuorvelTest::kEventWait);
        QCOMPARE(teamAtAlice->unreadMentions(), mentions);
        QVERIFY(prompts.titles().isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestSignedTextsEndToEnd)

} // namespace SignedTextsTest
#include "tst_e2e_signed_texts.moc"
