#include "CLWv2ChatsProxyModel.h"
#include "CLWv2ContactsProxyModel.h"
#include "CLWv2GroupsProxyModel.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DemoOrganisation.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
#include "Parameters.h"
#include "SearchProxyModel.h"
#include "Settings.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZKBaseChat.h"
#include "ZKSearchLineEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QListView>
#include <QtTest>

using namespace TestSupport;

namespace {

QStringList serverPanelRows(const QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// alice's book holds bob (authorised) and carol (requested); dave is no
// contact of hers and is found only by the server search.
QJsonObject panelFixture()
{
    const QJsonObject organisation {
        {"server_info", QJsonObject {{"SEARCH_LENGTH", 2}}},
        {"users",
         QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис"),
                     fixtureUser(3, "carol", "Карина"), fixtureUser(4, "dave", "Дарья Каменева")}},
        {"chats",
         QJsonArray {QJsonObject {{"id", 100},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books",
         QJsonArray {QJsonObject {{"owner", "alice"},
                                  {"contacts",
                                   QJsonArray {QJsonObject {{"user", "bob"}, {"auth", "authed"}},
                                               QJsonObject {{"user", "carol"}, {"auth", "requested"}}}}}}}};
    return FixtureEditor(organisation).withKeyPair("alice", TestKeys::pair(0)).fixture();
}

QStringList g_serverInfoLines;

void captureServerInfo(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtInfoMsg)
        g_serverInfoLines << text;
}

} // namespace

class TestPanelServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(1); }

    void panelFollowsTheServer()
    {
        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(panelFixture(), &error);
        QVERIFY2(server, qPrintable(error));

        QuorvelSettings::Parameters parameters(QDir::tempPath() + QStringLiteral("/no-update"));
        QuorvelSettings::Settings settings(&parameters);
        ContactList contacts;
        ZK_Crypt crypt(&parameters, &contacts);
        WSClient client(&settings, &parameters, &crypt, &contacts);
        ContactChatFlow hub(nullptr, {&client, &contacts, &parameters, &crypt, &settings});
        ContactListWidgetV2 *panel = hub.listWidget();

        QSignalSpy auth(&client, &WSClient::auth);
        client.start(server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy listed(&client, &WSClient::contactListReceived);
        client.sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));

        // The viewer's book: bob and carol, not dave, never alice herself.
        QCOMPARE(serverPanelRows(panel->contactsProxy()),
                 (QStringList {QStringLiteral("Борис"), QStringLiteral("Карина")}));
        QCOMPARE(contacts.findUserById(3)->authType(), CLDeclarations::Requested);
        QVERIFY(!contacts.findUserById(4));

        // Typing sends one search per change once the text is long enough; the answer adds its section.
        panel->setMode(ContactListWidgetV2::Chats);
        panel->searchLine()->insert(QStringLiteral("к"));
        panel->searchLine()->insert(QStringLiteral("а"));
        QTRY_COMPARE(server->framesOf(QStringLiteral("search")).size(), 1);
        QCOMPARE(server->framesOf(QStringLiteral("search")).first().json.value("text").toString(),
                 QStringLiteral("ка"));
        QTRY_VERIFY(serverPanelRows(panel->searchProxy()).contains(QStringLiteral("Дарья Каменева")));
        QCOMPARE(serverPanelRows(panel->searchProxy()),
                 (QStringList {QStringLiteral("Найдено локально"), QStringLiteral("Карина"),
                               QStringLiteral("Найдено Глобально"), QStringLiteral("Дарья Каменева")}));
        panel->searchLine()->clear();
        QCOMPARE(panel->mode(), ContactListWidgetV2::Chats);

        // A pushed unread count moves the dialog ahead of those without.
        const QString session = settings.session();
        const int carolBefore = serverPanelRows(panel->chatsProxy()).indexOf(QStringLiteral("Карина"));
        QVERIFY(carolBefore > 1);
        server->push(session,
                     QJsonObject {{"command", "unread_updated"}, {"type", "user"}, {"id", 3}, {"count", 2}});
        QTRY_COMPARE(serverPanelRows(panel->chatsProxy()).indexOf(QStringLiteral("Карина")), 1);

        // A reconnect (the session's own login) reloads the list: the panel keeps its mode and one set of
        // connections.
        client.stop();
        auth.clear();
        client.start(server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        listed.clear();
        client.sendFakeRelogin();
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        QCOMPARE(panel->mode(), ContactListWidgetV2::Chats);
        g_serverInfoLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureServerInfo);
        contacts.findUserById(2)->setUnreadCount(7);
        qInstallMessageHandler(previous);
        QCOMPARE(g_serverInfoLines.filter(QStringLiteral("setNewItemData")).size(), 1);
        QCOMPARE(serverPanelRows(panel->chatsProxy()).at(1), QStringLiteral("Борис"));
        client.stop();
    }

    // A message that arrives while a row is pressed moves no row from under
    // the pointer: the release opens the row that was pressed, and the list
    // takes its new order after the click.
    void pressedRowOpensThoughAMessageArrives()
    {
        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(panelFixture(), &error);
        QVERIFY2(server, qPrintable(error));
        SignedInClient alice;
        ContactChatFlow hub(nullptr,
                            {alice.client.get(), alice.contacts.get(), alice.parameters.get(),
                             alice.crypt.get(), alice.settings.get()});
        ContactListWidgetV2 *panel = hub.listWidget();
        panel->resize(340, 640);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QVERIFY(alice.signIn(*server, QStringLiteral("alice"), QStringLiteral("alice-pass")));
        panel->setMode(ContactListWidgetV2::Chats);
        SignedInClient bob(QStringLiteral("panel-bob"));
        QVERIFY(bob.signIn(*server, QStringLiteral("bob"), QStringLiteral("bob-pass")));

        // The row just above the team chat; bob's text there would move the chat above it.
        const QStringList before = serverPanelRows(panel->chatsProxy());
        const int chatRow = before.indexOf(QStringLiteral("Команда"));
        QVERIFY2(chatRow >= 2, qPrintable(before.join(u',')));
        const QString pressedName = before.at(chatRow - 1);
        QListView *view = panel->listView();
        const QPoint point = view->visualRect(panel->chatsProxy()->index(chatRow - 1, 0)).center();
        QSignalSpy opened(panel, &ContactListWidgetV2::sgOpenChat);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, point);

        bob.client->sendChatMessage(100, QStringLiteral("AAAA"), 1);
        QTRY_VERIFY(alice.contacts->findChatById(100)->unreadCount() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(view->indexAt(point).data().toString(), pressedName);

        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<ZKBaseChat *>()->name(), pressedName);
        // Released, the list takes the message's order; the pressed row stays selected.
        QTRY_COMPARE(serverPanelRows(panel->chatsProxy()).indexOf(QStringLiteral("Команда")), 1);
        QCOMPARE(view->currentIndex().data().toString(), pressedName);
        alice.client->stop();
        bob.client->stop();
    }

    // The demo organisation of scripts/run as its administrator sees it. With
    // QUORVEL_SCREENSHOTS set to a folder, the panel is drawn there in each mode.
    void demoAdministrator()
    {
        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(server, qPrintable(error));
        QuorvelSettings::Parameters parameters(QDir::tempPath() + QStringLiteral("/no-update"));
        QuorvelSettings::Settings settings(&parameters);
        ContactList contacts;
        ZK_Crypt crypt(&parameters, &contacts);
        WSClient client(&settings, &parameters, &crypt, &contacts);
        ContactChatFlow hub(nullptr, {&client, &contacts, &parameters, &crypt, &settings});
        ContactListWidgetV2 *panel = hub.listWidget();
        panel->resize(340, 640);
        panel->show();

        QSignalSpy auth(&client, &WSClient::auth);
        client.start(server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy listed(&client, &WSClient::contactListReceived);
        client.sendLogin(QStringLiteral("alice"), QStringLiteral("alice-demo"));
        QVERIFY(listed.wait(120000));
        QCOMPARE(parameters.getSearchLength(), 2);

        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        const auto shoot = [&](const QString &name) {
            if (folder.isEmpty())
                return;
            QCoreApplication::processEvents(); // the view lays its rows out late
            panel->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        };
        // Nine contacts in her book, the deleted one hidden.
        QCOMPARE(panel->contactsProxy()->rowCount(), 8);
        shoot(QStringLiteral("demo-contacts"));
        panel->setMode(ContactListWidgetV2::Groups);
        QCOMPARE(serverPanelRows(panel->groupsProxy()),
                 (QStringList {QStringLiteral("Без группы"), QStringLiteral("Коллеги"),
                               QStringLiteral("Бухгалтерия"), QStringLiteral("Новый отдел")}));
        panel->selectedIndex(panel->groupsProxy()->index(2, 0));
        QCOMPARE(panel->groupsProxy()->rowCount(), 7);
        shoot(QStringLiteral("demo-groups"));
        panel->setMode(ContactListWidgetV2::Chats);
        QCOMPARE(serverPanelRows(panel->chatsProxy()).first(), QStringLiteral("Favorites"));
        for (const char *chat : {"Демо-команда", "Отчёт за квартал", "Обед"})
            QVERIFY(serverPanelRows(panel->chatsProxy()).contains(QString::fromUtf8(chat)));
        shoot(QStringLiteral("demo-chats"));
        // Kirill is no contact of hers: only the server finds him.
        panel->searchLine()->insert(QStringLiteral("ки"));
        QTRY_VERIFY(serverPanelRows(panel->searchProxy()).contains(QStringLiteral("Кирилл Новиков")));
        QVERIFY(serverPanelRows(panel->searchProxy()).contains(QStringLiteral("Найдено Глобально")));
        shoot(QStringLiteral("demo-search"));
        client.stop();
    }
};

QUORVEL_TEST_MAIN(TestPanelServer)
#include "tst_panel_server.moc"
