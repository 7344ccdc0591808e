// Over the real wire: bob writes to alice in a chat she muted and in their
// dialog; the tray notifies and counts only what is not silenced (a mention
// of her comes through the mute), holds everything under "Не беспокоить" and
// shows that in its icon, and the rules are the account's, kept in the
// owner-only settings file.

#include "AppSystemTray.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
#include "QWidgetClick.h"
#include "QuietRules.h"
#include "Settings.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QtTest>

using namespace TestSupport;

namespace {

const QByteArray kChatKey(32, '\x31');

QString sealed(const QString &text)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), kChatKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

QJsonObject quietFixture()
{
    const QJsonObject organisation {
        {"users", QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис")}},
        {"chats",
         QJsonArray {QJsonObject {{"id", 100},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books", QJsonArray {addressBook("alice", {"bob"})}}};
    return FixtureEditor(organisation)
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kChatKey}})
        .fixture();
}

} // namespace

class TestQuietWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void trayHoldsWhatIsSilenced()
    {
        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(quietFixture(), &error);
        QVERIFY2(server, qPrintable(error));
        SignedInClient alice(QStringLiteral("quiet-alice"));
        // The conversation host counts what arrives unseen.
        ContactChatFlow hub(nullptr,
                            {alice.client.get(), alice.contacts.get(), alice.parameters.get(),
                             alice.crypt.get(), alice.settings.get()});
        QVERIFY(alice.signIn(*server, QStringLiteral("alice"), QStringLiteral("alice-pass")));
        SignedInClient bob(QStringLiteral("quiet-bob"));
        QVERIFY(bob.signIn(*server, QStringLiteral("bob"), QStringLiteral("bob-pass")));

        // The rules as the shell keeps them: the account's, in its settings file.
        QuorvelSettings::Settings *settings = alice.settings.get();
        const auto keep = [settings](QuietRules &rules) {
            rules.setStore([settings] { return settings->quietRules(1); },
                           [settings](const QStringList &list) { settings->setQuietRules(1, list); });
        };
        QuietRules rules;
        keep(rules);
        // The tray as the main window wires it.
        AppSystemTray tray(alice.contacts.get(), alice.parameters.get());
        tray.setCapabilities({true, false});
        tray.setNotificationDuration(600000);
        tray.setContentChoice([] { return AppSystemTray::Content::Sender; });
        tray.setQuietRules(&rules);
        for (auto signal : {&WSClient::messageReceived, &WSClient::chat_message})
            connect(alice.client.get(), signal, &tray,
                    [&tray](QJsonObject *message) { tray.showNotification(message); });
        connect(alice.contacts.get(), &ContactList::sgUpdateUnread, &tray, &AppSystemTray::setUnreadCount);
        const auto unreadOf = [&](ZKBaseChat *record) { return record->unreadCount(); };
        ZK_Chat *team = alice.contacts->findChatById(100);
        ZK_User *bobRecord = alice.contacts->findUserById(2);
        QVERIFY(team && bobRecord);
        QVERIFY(SignedInClient::await([&](auto done) { alice.crypt->getChatKey(team, done, this); }));

        // A muted chat: its message counts in the chat, not in the tray, and shows nothing.
        rules.mute(team, QuietRules::Span::Hour);
        bob.client->sendChatMessage(100, QStringLiteral("AAAA"), 1);
        QTRY_COMPARE(unreadOf(team), 1);
        QCOMPARE(tray.popups().size(), 0);
        QCOMPARE(tray.unreadCount(), 0);

        // The dialog is not muted: a notification and a count.
        bob.client->sendMessage(1, QStringLiteral("AAAA"), 1);
        QTRY_COMPARE(tray.popups().size(), 1);
        QTRY_COMPARE(tray.unreadCount(), 1);

        // A mention of alice comes through the chat's mute: a notification, a count, the row's "@".
        bob.client->sendChatMessage(100, sealed(QStringLiteral("@alice, глянь отчёт")), 1);
        QTRY_COMPARE(tray.popups().size(), 2);
        QTRY_COMPARE(team->unreadMentions(), 1);
        QCOMPARE(team->unreadCount(), 2);
        QCOMPARE(tray.unreadCount(), 2);
        // Someone else's login, or alice's inside another word, is no mention of her.
        bob.client->sendChatMessage(100, sealed(QStringLiteral("@alicia и mail@alice")), 1);
        QTRY_COMPARE(team->unreadCount(), 3);
        QCOMPARE(team->unreadMentions(), 1);
        QCOMPARE(tray.popups().size(), 2);

        // "Не беспокоить" holds everything, and the icon says so.
        const QImage plain = tray.currentPicture().toImage();
        QAction *untilOff = tray.doNotDisturbMenu()->actions().at(2);
        QCOMPARE(untilOff->text(), QStringLiteral("Пока не выключу"));
        untilOff->trigger();
        QVERIFY(rules.doNotDisturb());
        QCOMPARE(tray.unreadCount(), 0);
        QVERIFY(tray.currentPicture().toImage() != plain);
        QVERIFY(tray.toolTip().contains(QStringLiteral("Не беспокоить")));
        // With QUORVEL_SCREENSHOTS set to a folder, the icon is drawn there to look at.
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty())
            tray.currentPicture().save(folder + QStringLiteral("/tray-do-not-disturb.png"));
        bob.client->sendMessage(1, QStringLiteral("AAAA"), 1);
        QTRY_COMPARE(bobRecord->unreadCount(), 2);
        // Nor does a mention.
        bob.client->sendChatMessage(100, sealed(QStringLiteral("@alice ответь")), 1);
        QTRY_COMPARE(team->unreadMentions(), 2);
        QTest::qWait(100);
        QCOMPARE(tray.popups().size(), 2);
        QCOMPARE(tray.unreadCount(), 0);

        // Off again: the dialog and the mentions count, the rest of the chat is still muted.
        tray.doNotDisturbMenu()->actions().last()->trigger();
        QVERIFY(!rules.doNotDisturb());
        QCOMPARE(tray.unreadCount(), 4);

        // Remembered: the account's rules come back from its owner-only file.
        QuietRules again;
        keep(again);
        QVERIFY(again.isMuted(team));
        QVERIFY(!again.isMuted(bobRecord));
        QCOMPARE(QFile(settings->fileName()).permissions() & 0x0077, QFileDevice::Permissions());

        // The hour over, the chat counts again.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3601);
        rules.setClock([later] { return later; });
        QVERIFY(!rules.isMuted(team));
        QCOMPARE(tray.unreadCount(), 6);
        alice.client->stop();
        bob.client->stop();
    }
};

QUORVEL_TEST_MAIN(TestQuietWire)
#include "tst_quiet_wire.moc"
