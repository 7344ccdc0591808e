// Over the real wire: a message bob writes in a conversation alice does not
// have in front of her is told to her screen reader by the conversation
// host: who wrote and where, its text only when her notifications show
// texts; what comes in a burst is said as one sentence.

#include "Announcer.h"
#include "ArrivalSpeech.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
#include "QuietRules.h"
#include "Settings.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// Each test works on a fresh server with alice and bob signed in as two separate clients: bob
// sends, and the test reads the last announcement made on the widget of alice's hub. Texts are
// sealed with this key, which the fixture also registers as version 1 of chat 100, so init() can
// check that alice's client received the same bytes before anything is sent. No test opens a
// conversation, so what bob sends arrives elsewhere. Server, clients and hub are rebuilt for each
// data row, so no unread count or announcement carries over.
const QByteArray kChatKey(32, '\x31');

// alice has bob in her book; chat 100 holds both, its key version 1 given to alice.
QJsonObject arrivalFixture()
{
    // The tests rely on these ids: 1 is alice as a recipient, 2 is bob in her contacts. Speech
    // uses the display name "Борис", not the login "bob".
    const QJsonObject organisation {
        {"users", QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис")}},
        {"chats",
         QJsonArray {QJsonObject {{"id", 100},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books", QJsonArray {addressBook("alice", {"bob"})}}};
    // Pairs 0 and 1 are why initTestCase() prepares two.
    return FixtureEditor(organisation)
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kChatKey}})
        .fixture();
}

// Base64 is plain ASCII, so fromLatin1 loses nothing, while the text itself goes in as UTF-8.
QString sealed(const QString &text)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), kChatKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

} // namespace

class TestArrivalElsewhereWire : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<SignedInClient> m_alice;
    std::unique_ptr<SignedInClient> m_bob;
    std::unique_ptr<ContactChatFlow> m_hub;

    // The cast is unchecked: it holds only while the hub's host widget is a Wnd_MsgHistory, and
    // m_hub must already be built.
    Wnd_MsgHistory *host() const { return static_cast<Wnd_MsgHistory *>(m_hub->hostWidget()); }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(arrivalFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<SignedInClient>(QStringLiteral("arrival-alice"));
        // The hub is built before alice signs in, so it is there for whatever the sign-in brings.
        // It gets raw pointers to her services, so m_alice has to outlive it.
        m_hub = std::make_unique<ContactChatFlow>(
            nullptr,
            ContactChatFlow::Services {m_alice->client.get(), m_alice->contacts.get(),
                                       m_alice->parameters.get(), m_alice->crypt.get(),
                                       m_alice->settings.get()});
        QVERIFY(m_alice->signIn(*m_server, QStringLiteral("alice"), QStringLiteral("alice-pass")));
        ZK_Chat *team = m_alice->contacts->findChatById(100);
        QVERIFY(team);
        // The key comes asynchronously; comparing it without this wait could run too early.
        QVERIFY(SignedInClient::await([&](auto done) { m_alice->crypt->getChatKey(team, done, this); }));
        QCOMPARE(team->groupKey(1), kChatKey);
        m_bob = std::make_unique<SignedInClient>(QStringLiteral("arrival-bob"));
        QVERIFY(m_bob->signIn(*m_server, QStringLiteral("bob"), QStringLiteral("bob-pass")));
    }

    void cleanup()
    {
        // init() can stop at a failed check before either client exists, hence the null tests.
        if (m_bob)
            m_bob->client->stop();
        if (m_alice)
            m_alice->client->stop();
        // The hub goes first because it was given pointers into m_alice; the server goes last,
        // after both clients have stopped.
        m_hub.reset();
        m_bob.reset();
        m_alice.reset();
        m_server.reset();
    }

    void chatTextIsToldAsNotificationsShowIt_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("sender and text")
            << int(QuorvelSettings::Settings::NotifySenderAndText)
            << QStringLiteral("Новое сообщение: Борис в «Команда»: Созвон в три");
        QTest::newRow("sender only") << int(QuorvelSettings::Settings::NotifySender)
                                     << QStringLiteral("Новое сообщение: Борис в «Команда»");
        // Same sentence as "sender only": the setting takes away the text, while sender and chat
        // are still spoken.
        QTest::newRow("nothing on screen") << int(QuorvelSettings::Settings::NotifyNothing)
                                           << QStringLiteral("Новое сообщение: Борис в «Команда»");
    }

    void chatTextIsToldAsNotificationsShowIt()
    {
        QFETCH(int, content);
        QFETCH(QString, spoken);
        m_alice->settings->setNotificationContent(QuorvelSettings::Settings::NotificationContent(content));
        // An empty start proves that the sentence awaited below comes from this one message.
        QVERIFY(Announcer::lastAnnouncement(host()).isEmpty());

        m_bob->client->sendChatMessage(100, sealed(QStringLiteral("Созвон в три")), 1);
        QTRY_COMPARE(m_alice->contacts->findChatById(100)->unreadCount(), 1);
        QTRY_COMPARE(Announcer::lastAnnouncement(host()), spoken);
    }

    // A muted chat is not told, save a text that mentions alice; under
    // "Не беспокоить" nothing is.
    void mutedChatToldOnlyOfMentions()
    {
        m_alice->settings->setNotificationContent(QuorvelSettings::Settings::NotifySender);
        QuietRules rules;
        // The host is handed the address of a local object, so the last line of the test takes it
        // back before rules is destroyed.
        host()->setQuietRules(&rules);
        ZK_Chat *team = m_alice->contacts->findChatById(100);
        rules.mute(team, QuietRules::Span::UntilOff);
        m_bob->client->sendChatMessage(100, sealed(QStringLiteral("шум")), 1);
        QTRY_COMPARE(team->unreadCount(), 1);
        // Silence cannot be polled for, so once the message is counted the test waits out the
        // gathering time plus 100 ms.
        QTest::qWait(ArrivalSpeech::kGatherMs + 100);
        QVERIFY(Announcer::lastAnnouncement(host()).isEmpty());

        m_bob->client->sendChatMessage(100, sealed(QStringLiteral("@alice, посмотри")), 1);
        QTRY_COMPARE(Announcer::lastAnnouncement(host()), QStringLiteral("Вас упомянули: Борис в «Команда»"));

        rules.startDoNotDisturb(QuietRules::Span::Hour);
        m_bob->client->sendChatMessage(100, sealed(QStringLiteral("@alice, срочно")), 1);
        // Noise, mention and urgent text make 3: muting and "Не беспокоить" do not stop the unread
        // count.
        QTRY_COMPARE(team->unreadCount(), 3);
        QTest::qWait(ArrivalSpeech::kGatherMs + 100);
        QCOMPARE(Announcer::lastAnnouncement(host()), QStringLiteral("Вас упомянули: Борис в «Команда»"));
        host()->setQuietRules(nullptr);
    }

    void burstIsOneSentence()
    {
        m_alice->settings->setNotificationContent(QuorvelSettings::Settings::NotifySenderAndText);
        m_bob->client->sendChatMessage(100, sealed(QStringLiteral("раз")), 1);
        m_bob->client->sendChatMessage(100, sealed(QStringLiteral("два")), 1);
        // This one goes to alice herself by user id, not to chat 100, so the burst spans two
        // conversations.
        m_bob->client->sendMessage(1, sealed(QStringLiteral("три")), 1);
        QTRY_COMPARE(m_alice->contacts->findChatById(100)->unreadCount(), 2);
        QTRY_COMPARE(m_alice->contacts->findUserById(2)->unreadCount(), 1);
        // 2 in the chat and 1 direct make 3. The two from the chat share one entry, the direct one
        // is just "Борис", and no text is read out although the setting allows it.
        QTRY_COMPARE(Announcer::lastAnnouncement(host()),
                     QStringLiteral("Новых сообщений: 3. Борис в «Команда»; Борис"));
        QVERIFY(!host()->arrivalSpeech()->isGathering());
    }
};

QUORVEL_TEST_MAIN(TestArrivalElsewhereWire)
#include "tst_arrival_elsewhere_wire.moc"
