// A server that hands out keys of its own: the client never takes the public
// key an answer names for the signed-in user, never lets a key answer or a
// hand-over replace or drop a key version it holds, and shows the messages
// that keys handed over by the other member made readable at once, in the
// conversation that is open.

#include "ChatEditWidget.h"
#include "ChatModel.h"
#include "ContactSelectionWidget.h"
#include "FixtureEditor.h"
#include "HandedOverKeys.h"
#include "KeyHandOver.h"
#include "ModelTexts.h"
#include "ReceivedGroupKeys.h"
#include "SignedInClient.h"
#include "SystemUndecryptedMessage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "Ui_ChatEditWidget.h"
#include "UserMessageWidget.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kAlice = 1;
constexpr int kBob = 2;
constexpr int kTeam = 100;
constexpr int kForeignPair = 2; // the server's own key pair

QJsonObject hostileFixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(kTeam, {{1, QByteArray(32, 'a')}})
        .fixture();
}

QByteArray letterKey(QChar letter)
{
    return QByteArray(32, letter.toLatin1());
}

// "1:a,2:-": versions with 32-byte keys of that letter; "-" a version held without a key.
ZKBaseChat::KeyTable heldTable(const QString &notation)
{
    ZKBaseChat::KeyTable table;
    for (const QString &entry : notation.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QChar letter = entry.section(QLatin1Char(':'), 1).at(0);
        const QByteArray key = letter == QLatin1Char('-') ? QByteArray() : letterKey(letter);
        table.insert(entry.section(QLatin1Char(':'), 0, 0).toInt(),
                     {QDateTime::currentDateTime(), !key.isEmpty(), key});
    }
    return table;
}

QString heldSpec(const ZKBaseChat::KeyTable &table)
{
    QList<int> versions = table.keys();
    std::sort(versions.begin(), versions.end());
    QStringList entries;
    for (const int version : versions) {
        const CLDeclarations::GKData &data = table.value(version);
        entries << QStringLiteral("%1:%2").arg(version).arg(data.valid ? QChar::fromLatin1(data.key.at(0))
                                                                       : QLatin1Char('-'));
    }
    return entries.join(QLatin1Char(','));
}

QString wrappedFor(const QByteArray &key, int pair)
{
    return QString::fromLatin1(PeerCrypto::wrapKey(key, TestKeys::pair(pair).publicPem));
}

// "1:x,3:c" wrapped for alice, as a hand-over carries them ({"1": {"date", "key"}}).
QJsonObject handOverKeys(const QString &notation)
{
    QJsonObject keys;
    const ZKBaseChat::KeyTable table = heldTable(notation);
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        keys.insert(QString::number(it.key()),
                    QJsonObject {{"date", 1700000000}, {"key", wrappedFor(it->key, 0)}});
    return keys;
}

// The same as a "group_key" answer carries them ({"1gk": {"group_key", "gdate"}}).
QJsonObject answerKeys(const QString &notation)
{
    QJsonObject keys;
    const ZKBaseChat::KeyTable table = heldTable(notation);
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        keys.insert(QStringLiteral("%1gk").arg(it.key()),
                    QJsonObject {{"group_key", wrappedFor(it->key, 0)}, {"gdate", 1700000000}});
    return keys;
}

// Counts the warnings about a refused key while it lives.
class RefusalCounter
{
public:
    RefusalCounter()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&RefusalCounter::handler);
    }
    ~RefusalCounter()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    RefusalCounter(const RefusalCounter &) = delete;
    RefusalCounter &operator=(const RefusalCounter &) = delete;
    int count() const { return m_count; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current && message.contains(QLatin1String("was refused")))
            ++s_current->m_count;
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline RefusalCounter *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    int m_count = 0;
};

// Counts the failed unwrappings logged while it lives, and those of them
// that ran on the GUI thread.
class UnwrapCounter
{
public:
    UnwrapCounter()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&UnwrapCounter::handler);
    }
    ~UnwrapCounter()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    UnwrapCounter(const UnwrapCounter &) = delete;
    UnwrapCounter &operator=(const UnwrapCounter &) = delete;
    int failed() const { return m_failed.loadAcquire(); }
    int onGuiThread() const { return m_onGuiThread.loadAcquire(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current && message.startsWith(QLatin1String("RSA_Decrypt failed"))) {
            s_current->m_failed.fetchAndAddOrdered(1);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                s_current->m_onGuiThread.fetchAndAddOrdered(1);
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline UnwrapCounter *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QAtomicInt m_failed;
    QAtomicInt m_onGuiThread;
};

// The part of the messaging hub's wiring that key hand-overs and dialogs use.
void wireHost(WSClient *client, Wnd_MsgHistory *host)
{
    QObject::connect(client, &WSClient::messageReceived, host, &Wnd_MsgHistory::messageReceived);
    QObject::connect(client, &WSClient::historyReceived, host, &Wnd_MsgHistory::historyReceived);
    QObject::connect(client, &WSClient::history_chat_recv, host, &Wnd_MsgHistory::chatHistoryReceived);
    QObject::connect(client, &WSClient::gk_sent, host, &Wnd_MsgHistory::sendGKMsg);
    QObject::connect(client, &WSClient::chat_gk_sent, host, &Wnd_MsgHistory::sendChatGKmsg);
    QObject::connect(host, &Wnd_MsgHistory::sgGetHistory, client, &WSClient::loadHistory);
    QObject::connect(host, &Wnd_MsgHistory::sgGetChatHistory, client, &WSClient::loadChatHistory);
    QObject::connect(host, &Wnd_MsgHistory::sgMarkReaded, client, &WSClient::sendReaded);
}

Wnd_MsgHistory::Services hostServicesOf(SignedInClient &rig)
{
    Wnd_MsgHistory::Services services;
    services.contacts = rig.contacts.get();
    services.crypt = rig.crypt.get();
    services.dialog.crypt = rig.crypt.get();
    services.dialog.contacts = rig.contacts.get();
    services.dialog.parameters = rig.parameters.get();
    services.dialog.linkOpen = [] { return true; };
    services.chat.client = rig.client.get();
    services.chat.crypt = rig.crypt.get();
    services.chat.contacts = rig.contacts.get();
    services.chat.parameters = rig.parameters.get();
    ChatFilesWidget::Services files;
    files.client = rig.client.get();
    files.settings = rig.settings.get();
    files.download = {{rig.settings.get(), rig.parameters.get()}, rig.contacts.get(), rig.crypt.get()};
    services.dialog.files = files;
    services.chat.files = files;
    return services;
}

int undecryptedRows(const ChatModel *model)
{
    int count = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row))
            count += dynamic_cast<const SystemUndecryptedMessage *>(message) ? 1 : 0;
    }
    return count;
}

} // namespace

class TestHostileKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<SignedInClient> m_alice;

    QString aliceSession() const { return m_server->sessionsOf(kAlice).value(0); }
    ZK_User *bobAtAlice() const { return m_alice->contacts->findUserById(kBob); }

    // Asks for the dialog's keys with the server's answer replaced by its own.
    bool askWithAnswer(const QJsonObject &answer, ZK_User *peer)
    {
        m_server->script(QStringLiteral("getGroupKey"), CommandScript::replyWith(answer, 1));
        return SignedInClient::await(
            [&](std::function<void()> done) { m_alice->crypt->getGroupKey(peer, done, this); });
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(3); }
    void init()
    {
        QString error;
        m_server = TestServer::started(hostileFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QuorvelSettings::Parameters::getInstance()->setId(kAlice);
        m_alice = std::make_unique<SignedInClient>();
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
    }
    void cleanup()
    {
        m_alice.reset();
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The server answers a key request for a dialog without a usable key and
    // names a public key of its own for alice: the new dialog key it then
    // stores must still be alice's alone to open.
    void foreignOwnPublicKeyIsIgnored_data()
    {
        QTest::addColumn<int>("peer");
        QTest::newRow("dialog with bob") << kBob;
        QTest::newRow("dialog with oneself") << kAlice;
    }
    void foreignOwnPublicKeyIsIgnored()
    {
        QFETCH(int, peer);
        ZK_User *record = m_alice->contacts->findUserById(peer);
        QVERIFY(record);
        const QByteArray ownKeyBefore = m_alice->contacts->ownRecord()->publicKey();
        const QString foreign = QString::fromLatin1(TestKeys::pair(kForeignPair).publicPem);
        const QString peerKey
            = QString::fromLatin1(TestKeys::pair(peer == kBob ? 1 : kForeignPair).publicPem);
        m_server->clearFrames();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("another public key for the signed-in user"));
        QVERIFY(askWithAnswer(QJsonObject {{"command", "group_key"},
                                           {"your_id", kAlice},
                                           {"from", kAlice},
                                           {"user_id", peer},
                                           {"chat_id", 0},
                                           {"group_keys", QJsonObject()},
                                           {"my_pub_key", foreign},
                                           {"user_pub_key", peerKey},
                                           {"currtime", QDateTime::currentSecsSinceEpoch()}},
                              record));

        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("saveGroupKey").size(), 1, QuorvelTest::kEventWait);
        const QJsonObject saved = m_server->framesOf("saveGroupKey").first().json;
        const QByteArray made = record->lastGroupKey();
        QCOMPARE(made.size(), 32);
        const QByteArray mine = saved.value("my_group_key").toString().toLatin1();
        QCOMPARE(PeerCrypto::unwrapKey(mine, TestKeys::pair(0).privatePem), made);
        QVERIFY(PeerCrypto::unwrapKey(mine, TestKeys::pair(kForeignPair).privatePem).isEmpty());
        if (peer == kAlice) {
            // The second copy of the dialog with oneself is alice's too.
            const QByteArray second = saved.value("user_group_key").toString().toLatin1();
            QCOMPARE(PeerCrypto::unwrapKey(second, TestKeys::pair(0).privatePem), made);
        }
        QCOMPARE(m_alice->contacts->ownRecord()->publicKey(), ownKeyBefore);
    }

    // The contact list names a key of the server's for alice's own record:
    // her copy of a new chat's key is still wrapped with her own.
    void chatSaveWrapsTheOwnCopyWithTheOwnKey()
    {
        m_server->organisation().editUser(kAlice)->publicKey = TestKeys::pair(kForeignPair).publicPem;
        // The third member has a key too: the form names one without a key and saves nothing.
        m_server->organisation().editUser(3)->publicKey = TestKeys::pair(kForeignPair).publicPem;
        QSignalSpy listed(m_alice->client.get(), &WSClient::contactListReceived);
        m_alice->client->getContactList();
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        // The own record keeps the key of the account's own pair, whatever the list names.
        QCOMPARE(m_alice->contacts->ownRecord()->publicKey(), TestKeys::pair(0).publicPem);

        m_server->clearFrames();
        ChatEditWidget editor(nullptr, m_alice->contacts.get(), m_alice->crypt.get(),
                              m_alice->settings.get());
        connect(&editor, &ChatEditWidget::saveChat, m_alice->client.get(), &WSClient::saveChat);
        editor.init();
        editor.form().contactSelectionWidget->setChecked({bobAtAlice(), m_alice->contacts->findUserById(3)});
        editor.form().chatNameEdit->setText(QStringLiteral("Трое"));
        QTest::mouseClick(editor.form().createButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("chatSave").size(), 1, QuorvelTest::kEventWait);

        const QJsonObject users = m_server->framesOf("chatSave").first().json.value("users").toObject();
        const QByteArray own
            = users.value(QString::number(kAlice)).toObject().value("key").toString().toLatin1();
        const QByteArray bobs
            = users.value(QString::number(kBob)).toObject().value("key").toString().toLatin1();
        const QByteArray key = PeerCrypto::unwrapKey(bobs, TestKeys::pair(1).privatePem);
        QCOMPARE(key.size(), 32);
        QCOMPARE(PeerCrypto::unwrapKey(own, TestKeys::pair(0).privatePem), key);
        QVERIFY(PeerCrypto::unwrapKey(own, TestKeys::pair(kForeignPair).privatePem).isEmpty());
    }

    // Key answers and unrequested hand-overs only add versions: a version held
    // with a valid key keeps its key, none is dropped. An answer's other key
    // for a held version is refused and logged once; a hand-over's is not
    // even unwrapped (it could not count).
    void heldKeysStay_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("refusals");
        QTest::newRow("gk_sent: another key for a held version") << "gk_sent"
                                                                 << "1:a,2:b"
                                                                 << "1:x"
                                                                 << "1:a,2:b" << 0;
        QTest::newRow("gk_sent: held versions not carried stay") << "gk_sent"
                                                                 << "1:a,2:b"
                                                                 << "3:c"
                                                                 << "1:a,2:b,3:c" << 0;
        QTest::newRow("gk_sent: a version held without a key takes it") << "gk_sent"
                                                                        << "1:a,2:-"
                                                                        << "2:b"
                                                                        << "1:a,2:b" << 0;
        QTest::newRow("chat_gk_sent: another key for a held version") << "chat_gk_sent"
                                                                      << "1:a"
                                                                      << "1:x,2:b"
                                                                      << "1:a,2:b" << 0;
        QTest::newRow("dialog answer: another key, held versions missing") << "dialog answer"
                                                                           << "1:a,2:b,3:c"
                                                                           << "2:x"
                                                                           << "1:a,2:b,3:c" << 1;
        QTest::newRow("chat answer: another key, a new version") << "chat answer"
                                                                 << "1:a,2:b"
                                                                 << "2:x,3:c"
                                                                 << "1:a,2:b,3:c" << 1;
    }
    void heldKeysStay()
    {
        QFETCH(QString, road);
        QFETCH(QString, held);
        QFETCH(QString, offered);
        QFETCH(QString, expected);
        QFETCH(int, refusals);

        Wnd_MsgHistory host(hostServicesOf(*m_alice));
        wireHost(m_alice->client.get(), &host);
        const bool chat = road.startsWith(QLatin1String("chat"));
        ZKBaseChat *record = chat ? static_cast<ZKBaseChat *>(m_alice->contacts->findChatById(kTeam))
                                  : static_cast<ZKBaseChat *>(bobAtAlice());
        record->setGroupKeys(heldTable(held));

        RefusalCounter counter;
        // Sent twice: the second time changes nothing and logs nothing.
        for (int round = 0; round < 2; ++round) {
            if (road == QLatin1String("gk_sent") || road == QLatin1String("chat_gk_sent")) {
                QSignalSpy delivered(m_alice->client.get(),
                                     chat ? &WSClient::chat_gk_sent : &WSClient::gk_sent);
                QSignalSpy applied(host.handedOverKeys(), &HandedOverKeys::applied);
                m_server->push(aliceSession(),
                               {{"command", road},
                                {"from", kBob},
                                {"to", kAlice},
                                {"chat_id", chat ? kTeam : 0},
                                {"msg_id", 900 + round},
                                {"receivedtime", QDateTime::currentSecsSinceEpoch()},
                                {"keys", handOverKeys(offered)}});
                QVERIFY(delivered.wait(QuorvelTest::kEventWait));
                QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, QuorvelTest::kEventWait);
            } else {
                const QJsonObject answer {{"command", "group_key"},
                                          {"your_id", kAlice},
                                          {"from", kAlice},
                                          {"user_id", chat ? 0 : kBob},
                                          {"chat_id", chat ? kTeam : 0},
                                          {"group_keys", answerKeys(offered)},
                                          {"my_pub_key", QString::fromLatin1(TestKeys::pair(0).publicPem)},
                                          {"user_pub_key", QString::fromLatin1(TestKeys::pair(1).publicPem)},
                                          {"currtime", QDateTime::currentSecsSinceEpoch()}};
                m_server->script(chat ? QStringLiteral("getChatKey") : QStringLiteral("getGroupKey"),
                                 CommandScript::replyWith(answer, 1));
                QVERIFY(SignedInClient::await([&](std::function<void()> done) {
                    if (chat)
                        m_alice->crypt->getChatKey(static_cast<ZK_Chat *>(record), done, this);
                    else
                        m_alice->crypt->getGroupKey(bobAtAlice(), done, this);
                }));
            }
            QCOMPARE(heldSpec(record->groupKeys()), expected);
        }
        QCOMPARE(counter.count(), refusals);
    }

    // A key answer carries a copy of every version, held ones too. A copy
    // that gave the held key is not unwrapped again in the session; any
    // other copy is, so another key for a held version is still refused.
    void answersUnwrapACheckedCopyOnce_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("unwraps");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("refusals");
        QTest::newRow("dialog: the same copies again") << false << "1:a,2:b"
                                                       << "1:C1,2:C2" << 0 << "1:a,2:b" << 0;
        QTest::newRow("chat: the same copies again") << true << "1:a,2:b"
                                                     << "1:C1,2:C2" << 0 << "1:a,2:b" << 0;
        QTest::newRow("dialog: a new version beside them") << false << "1:a,2:b"
                                                           << "1:C1,2:C2,3:c" << 1 << "1:a,2:b,3:c" << 0;
        QTest::newRow("dialog: a version the first answer brought") << false << "1:a"
                                                                    << "1:C1,2:C2" << 0 << "1:a,2:b" << 0;
        QTest::newRow("dialog: the held key wrapped anew") << false << "1:a,2:b"
                                                           << "1:a,2:C2" << 1 << "1:a,2:b" << 0;
        QTest::newRow("dialog: another key for a held version") << false << "1:a,2:b"
                                                                << "1:C1,2:x" << 1 << "1:a,2:b" << 1;
        QTest::newRow("chat: another key for a held version") << true << "1:a,2:b"
                                                              << "1:x,2:C2" << 1 << "1:a,2:b" << 1;
        QTest::newRow("dialog: one version's copy for another") << false << "1:a,2:b"
                                                                << "1:C1,2:C1" << 1 << "1:a,2:b" << 1;
        QTest::newRow("dialog: the session's decoded key went") << false << "1:a,2:b"
                                                                << "forget;1:C1,2:C2" << 2 << "1:a,2:b" << 0;
    }
    void answersUnwrapACheckedCopyOnce()
    {
        QFETCH(bool, chat);
        QFETCH(QString, held);
        QFETCH(QString, second);
        QFETCH(int, unwraps);
        QFETCH(QString, expected);
        QFETCH(int, refusals);

        ZKBaseChat *record = chat ? static_cast<ZKBaseChat *>(m_alice->contacts->findChatById(kTeam))
                                  : static_cast<ZKBaseChat *>(bobAtAlice());
        record->setGroupKeys(heldTable(held));
        // The copies of the first answer, sent again as they were ("C1", "C2")
        // or next to copies wrapped anew (a letter).
        const QString first = wrappedFor(letterKey('a'), 0);
        const QString firstTwo = wrappedFor(letterKey('b'), 0);
        const auto keysOf = [&](const QString &notation) {
            QJsonObject keys;
            for (const QString &entry : notation.split(QLatin1Char(','))) {
                const QString name = entry.section(QLatin1Char(':'), 0, 0);
                const QString copy = entry.section(QLatin1Char(':'), 1);
                const QString wrapped = copy == QLatin1String("C1") ? first
                    : copy == QLatin1String("C2")                   ? firstTwo
                                                                    : wrappedFor(letterKey(copy.at(0)), 0);
                keys.insert(name + QStringLiteral("gk"),
                            QJsonObject {{"group_key", wrapped}, {"gdate", 1700000000}});
            }
            return keys;
        };
        const auto answer = [&](const QJsonObject &keys) {
            const QJsonObject reply {{"command", "group_key"},
                                     {"your_id", kAlice},
                                     {"from", kAlice},
                                     {"user_id", chat ? 0 : kBob},
                                     {"chat_id", chat ? kTeam : 0},
                                     {"group_keys", keys},
                                     {"my_pub_key", QString::fromLatin1(TestKeys::pair(0).publicPem)},
                                     {"user_pub_key", QString::fromLatin1(TestKeys::pair(1).publicPem)},
                                     {"currtime", QDateTime::currentSecsSinceEpoch()}};
            m_server->script(chat ? QStringLiteral("getChatKey") : QStringLiteral("getGroupKey"),
                             CommandScript::replyWith(reply, 1));
            return SignedInClient::await([&](std::function<void()> done) {
                if (chat)
                    m_alice->crypt->getChatKey(static_cast<ZK_Chat *>(record), done, this);
                else
                    m_alice->crypt->getGroupKey(bobAtAlice(), done, this);
            });
        };

        // The first copies of held versions are unwrapped and compared.
        const int before = m_alice->crypt->groupKeyUnwraps();
        QVERIFY(answer(keysOf(QStringLiteral("1:C1,2:C2"))));
        QCOMPARE(m_alice->crypt->groupKeyUnwraps() - before, 2);
        QCOMPARE(heldSpec(record->groupKeys()), QStringLiteral("1:a,2:b"));

        QString carried = second;
        if (carried.startsWith(QLatin1String("forget;"))) {
            // What a sign-out does with the session's key.
            ZK_Crypt::forgetDecodedKeys();
            carried = carried.section(QLatin1Char(';'), 1);
        }
        RefusalCounter counter;
        const int again = m_alice->crypt->groupKeyUnwraps();
        QVERIFY(answer(keysOf(carried)));
        QCOMPARE(m_alice->crypt->groupKeyUnwraps() - again, unwraps);
        QCOMPARE(heldSpec(record->groupKeys()), expected);
        QCOMPARE(counter.count(), refusals);
    }

    // bob's dialog with alice is open and shows her message as unreadable:
    // he has no copy of the key it was written under. alice hands the keys
    // over; bob's open page shows the message without him doing anything.
    void openDialogShowsHandedOverKeysAtOnce()
    {
        const QByteArray oldKey = PeerCrypto::randomBytes(32);
        const int version = m_server->organisation().addDialogKey(
            kAlice, kBob, PeerCrypto::wrapKey(oldKey, TestKeys::pair(0).publicPem), QByteArray(),
            QDateTime::currentDateTimeUtc());
        m_server->messages().addDialogMessage(
            kAlice, kBob, QStringLiteral("msg"),
            QString::fromLatin1(
                ZK_Crypt::encrypt(QByteArray("до ключа"), oldKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                    .toBase64()),
            version);

        QuorvelSettings::Parameters::getInstance()->setId(kBob);
        SignedInClient bob;
        QVERIFY(bob.signIn(*m_server, "bob", "bob-pass"));
        Wnd_MsgHistory host(hostServicesOf(bob));
        wireHost(bob.client.get(), &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        ZK_User *aliceAtBob = bob.contacts->findUserById(kAlice);
        host.openChat(aliceAtBob, true);
        const auto pane
            = [&]() -> UserMessageWidget * { return host.dialogPane(host.findUserIndex(aliceAtBob)); };
        QTRY_VERIFY_WITH_TIMEOUT(pane() && !pane()->model()->isLoading()
                                     && undecryptedRows(pane()->model()) == 1,
                                 QuorvelTest::kEventWait);
        // bob made a key of his own for what he writes next.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("saveGroupKey").size(), 1, QuorvelTest::kEventWait);
        QVERIFY(plainTextsOf(pane()->model()).isEmpty());

        // alice holds every version, bob's new one too, and hands them over.
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { m_alice->crypt->getGroupKey(bobAtAlice(), done, this); }));
        QVERIFY(bobAtAlice()->groupKeys().value(version).valid);
        bobAtAlice()->setPublicKey(TestKeys::pair(1).publicPem);
        const auto wrapped = KeyHandOver::wrapFor(*m_alice->crypt, bobAtAlice(), bobAtAlice()->groupKeys());
        QVERIFY(wrapped && wrapped->contains(version));
        QSignalSpy handedOver(bob.client.get(), &WSClient::gk_sent);
        m_alice->client->sendDialogGKToUser(kBob, *wrapped);
        QVERIFY(handedOver.wait(QuorvelTest::kEventWait));

        const auto texts = [&] { return pane() ? plainTextsOf(pane()->model()) : QStringList(); };
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList {QStringLiteral("до ключа")}, QuorvelTest::kEventWait);
        QCOMPARE(undecryptedRows(pane()->model()), 0);
        QCOMPARE(host.tabs()->currentWidget(), pane());
        QCOMPARE(aliceAtBob->groupKey(version), oldKey);
    }

    // One hand-over of 1,000 versions that do not unwrap once cost 1,000
    // RSA-4096 private operations on the GUI thread (3.2 s frozen). What
    // one event may unwrap is bounded, versions held already are not
    // unwrapped at all, and the unwrapping runs on a worker; the one real
    // key among them still arrives.
    void bigHandOverIsBoundedAndOffTheGuiThread_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("gk_sent") << "gk_sent";
        QTest::newRow("chat_gk_sent") << "chat_gk_sent";
    }
    void bigHandOverIsBoundedAndOffTheGuiThread()
    {
        QFETCH(QString, road);
        const bool chat = road == QLatin1String("chat_gk_sent");
        Wnd_MsgHistory host(hostServicesOf(*m_alice));
        wireHost(m_alice->client.get(), &host);
        ZKBaseChat *record = chat ? static_cast<ZKBaseChat *>(m_alice->contacts->findChatById(kTeam))
                                  : static_cast<ZKBaseChat *>(bobAtAlice());
        record->setGroupKeys(heldTable(QStringLiteral("1:a,2:b")));

        // Versions 1..1000 of the size of a wrapped key, below the modulus:
        // each costs a whole private operation and then fails. Version 1001
        // is a real key; versions 1 and 2 are held.
        constexpr int kJunk = 1000;
        QJsonObject keys;
        for (int version = 1; version <= kJunk; ++version) {
            QByteArray junk = PeerCrypto::randomBytes(512);
            junk[0] = 0;
            keys.insert(QString::number(version),
                        QJsonObject {{"date", 1700000000}, {"key", QString::fromLatin1(junk.toBase64())}});
        }
        keys.insert(QString::number(kJunk + 1),
                    QJsonObject {{"date", 1700000000}, {"key", wrappedFor(letterKey('z'), 0)}});

        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.crypto.info=true"));
        UnwrapCounter counter;
        QSignalSpy applied(host.handedOverKeys(), &HandedOverKeys::applied);
        m_server->push(aliceSession(),
                       {{"command", road},
                        {"from", kBob},
                        {"to", kAlice},
                        {"chat_id", chat ? kTeam : 0},
                        {"msg_id", 990},
                        {"receivedtime", QDateTime::currentSecsSinceEpoch()},
                        {"keys", keys}});
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, 120000);
        QLoggingCategory::setFilterRules(QString());

        QVERIFY(record->groupKeys().value(kJunk + 1).valid);
        QCOMPARE(record->groupKey(kJunk + 1), letterKey('z'));
        QCOMPARE(record->groupKey(1), letterKey('a'));
        QCOMPARE(counter.onGuiThread(), 0);
        QVERIFY2(counter.failed() <= ReceivedGroupKeys::kMaxUnwrapsPerEvent - 1,
                 qPrintable(QString::number(counter.failed())));
        QVERIFY(counter.failed() > 0);
    }

    // The same versions that do not unwrap, handed over again and again,
    // cost the worker a private operation each at every event (about 4 s for
    // 1,000). A copy that failed is not tried again in the session; another
    // copy of the same version is, and so are versions the copy held back.
    void failedCopiesAreNotTriedAgain()
    {
        Wnd_MsgHistory host(hostServicesOf(*m_alice));
        wireHost(m_alice->client.get(), &host);
        ZK_User *bob = bobAtAlice();
        bob->setGroupKeys(heldTable(QStringLiteral("1:a")));
        // Versions 2..31 wrapped for another key pair (the server's own copy).
        QJsonObject keys;
        for (int version = 2; version <= 31; ++version)
            keys.insert(
                QString::number(version),
                QJsonObject {{"date", 1700000000}, {"key", wrappedFor(letterKey('j'), kForeignPair)}});
        const auto handOver = [&](const QJsonObject &carried) {
            QSignalSpy applied(host.handedOverKeys(), &HandedOverKeys::applied);
            m_server->push(aliceSession(),
                           {{"command", "gk_sent"},
                            {"from", kBob},
                            {"to", kAlice},
                            {"msg_id", 991},
                            {"receivedtime", QDateTime::currentSecsSinceEpoch()},
                            {"keys", carried}});
            return applied.wait(120000);
        };

        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.crypto.info=true"));
        const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        int firstTime = 0;
        {
            UnwrapCounter counter;
            QVERIFY(handOver(keys));
            firstTime = counter.failed();
        }
        QCOMPARE(firstTime, 30);
        {
            UnwrapCounter counter;
            QVERIFY(handOver(keys));
            QVERIFY(handOver(keys));
            QCOMPARE(counter.failed(), 0);
        }
        // The member's own copy of version 31 comes after all, and a new version 32.
        keys.insert(QStringLiteral("31"),
                    QJsonObject {{"date", 1700000000}, {"key", wrappedFor(letterKey('m'), 0)}});
        keys.insert(QStringLiteral("32"),
                    QJsonObject {{"date", 1700000000}, {"key", wrappedFor(letterKey('n'), 0)}});
        {
            UnwrapCounter counter;
            QVERIFY(handOver(keys));
            QCOMPARE(counter.failed(), 0);
        }
        QCOMPARE(bob->groupKey(31), letterKey('m'));
        QCOMPARE(bob->groupKey(32), letterKey('n'));
        QCOMPARE(bob->groupKey(1), letterKey('a'));
        QVERIFY(!bob->groupKeys().value(2).valid);
    }
};

QUORVEL_TEST_MAIN(TestHostileKeys)
#include "tst_hostilekeys.moc"
