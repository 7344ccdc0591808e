/*
 * Runs the contact and chat hub with its two sections as alice against a test server and checks
 * both directions: signals of the panel have to become frames on the wire, and events from the
 * server have to change the store, the lists and the badges. The server, store, link and hub are
 * built once and shared, so the order of the tests matters: a later one finds the contacts, chats
 * and states that earlier ones left. Only the recorded frames and calls are cleared in between.
 * Other users act through raw clients, and chosen events are pushed straight into alice's session.
 */
#include "AppSectionInfo.h"
#include "ChatSection.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
#include "IContactChatCallback.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZKGroupDialog.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Version 1 of the key of chat 100. Its 32 bytes differ from those of the key that chatUpdates
// stores as version 7, so the two cannot be mistaken for each other.
const QByteArray kChatKey(32, '\x31');

// alice (with a key pair) has bob in her group "Друзья" and carol in her
// book; dave is no contact of hers. Chat 100 is hers, chat 101 bob's.
QJsonObject hubFixture()
{
    // dave, erin and fay are left out of alice's book on purpose: they are added by
    // subscriptionCycle, contactUpdates and awaitedChatMemberIsNoContact. A test that made one of
    // them a contact earlier would spoil those.
    const QJsonObject organisation {
        {"users",
         QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис"),
                     fixtureUser(3, "carol", "Карина"), fixtureUser(4, "dave", "Денис"),
                     fixtureUser(5, "erin", "Эрин"), fixtureUser(6, "fay", "Фая")}},
        {"groups",
         QJsonArray {QJsonObject {
             {"id", 10}, {"owner", "alice"}, {"name", "Друзья"}, {"members", QJsonArray {"bob"}}}}},
        {"chats",
         QJsonArray {QJsonObject {{"id", 100},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}},
                     QJsonObject {{"id", 101},
                                  {"name", "У Бориса"},
                                  {"owner", "bob"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books",
         QJsonArray {QJsonObject {{"owner", "alice"},
                                  {"contacts",
                                   QJsonArray {QJsonObject {{"user", "bob"}, {"auth", "authed"}},
                                               QJsonObject {{"user", "carol"}, {"auth", "authed"}}}}}}}};
    // alice gets the pair with index 0, and chatUpdates wraps a key with the public half of that
    // same pair. Chat 101 is given no key.
    return FixtureEditor(organisation)
        .withKeyPair("alice", TestKeys::pair(0))
        .withChatKeys(100, {{1, kChatKey}})
        .fixture();
}

// Records what the hub tells the section activated last.
class RecordingCallback : public IContactChatCallback
{
public:
    // A call without a chat is recorded as -1, so it still shows up when a test expects an empty
    // list.
    void onContactUpdated(ZKBaseChat *chat) override { contacts.append(chat ? chat->id() : -1); }
    void onChatUpdated(ZKBaseChat *chat) override { chats.append(chat ? chat->id() : -1); }

    // Order and repeats are kept, so comparing with {100} proves exactly one call and not just
    // that there was one.
    QList<int> contacts;
    QList<int> chats;
};

// The names come in the store's order and with repeats, so comparing two results also shows a
// group that was moved or doubled.
QStringList groupNames(const ContactList &store)
{
    QStringList names;
    for (const ZK_Group *group : store.groups())
        names << group->name();
    return names;
}

} // namespace

class TestHub : public QObject
{
    Q_OBJECT

private:
    // The order matters: objects further down are given plain pointers to those above them, and
    // members are destroyed from the last to the first.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<QuorvelSettings::Settings> m_settings;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<ZK_Crypt> m_crypt;
    std::unique_ptr<WSClient> m_client;
    std::unique_ptr<ContactChatFlow> m_hub;
    std::unique_ptr<ChatSection> m_contacts;
    std::unique_ptr<ChatSection> m_chats;
    // Some tests point the hub's activeCallback at this object, so it has to stay at one address
    // as long as the hub lives.
    RecordingCallback m_recorder;
    // Read from the settings after the login; push needs it to reach alice's connection.
    QString m_session;

    // There is one panel for both sections. It belongs to the hub and moves to the section that is
    // active.
    ContactListWidgetV2 *list() const { return m_hub->listWidget(); }

    ContactChatFlow::Services services() const
    {
        // The values have to follow the order of the fields in Services. The pointers are lent,
        // not handed over: a second hub is built from the same ones at the end.
        return {m_client.get(), m_store.get(), m_parameters.get(), m_crypt.get(), m_settings.get()};
    }

    // Sends the event to alice through the server and waits until her link has
    // handled it: a message of no command of the link follows it on the wire.
    void push(const QJsonObject &event)
    {
        // The spy is set up before anything is sent, so the signal cannot be missed.
        QSignalSpy handled(m_client.get(), &WSClient::response);
        m_server->push(m_session, event);
        // Frames on one connection keep their order, so once this one is reported the event before
        // it has been dealt with. Without it, a test that expects no change could pass before the
        // event had even arrived.
        m_server->push(m_session, {{"command", "test.sentinel"}});
        QVERIFY(handled.wait(QuorvelTest::kEventWait));
    }

    // Every frame alice sent with that command since the last clearFrames.
    int framesOf(const QString &command) const { return m_server->framesOf(command).size(); }

    // Waits for the server's answer to a request of alice's link.
    void sync()
    {
        // Used where a test needs a round trip on alice's own link, for instance before it counts
        // the frames she has sent.
        QSignalSpy info(m_client.get(), &WSClient::sgAnyDataReceived);
        m_client->send(QStringLiteral("getServerInfo"));
        QVERIFY(info.wait(QuorvelTest::kEventWait));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before hubFixture, which takes the pair with index 0.
        TestKeys::prepare(1);
        QString error;
        m_server = TestServer::started(hubFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        m_settings = std::make_unique<QuorvelSettings::Settings>(m_parameters.get());
        m_store = std::make_unique<ContactList>();
        m_crypt = std::make_unique<ZK_Crypt>(m_parameters.get(), m_store.get());
        m_client
            = std::make_unique<WSClient>(m_settings.get(), m_parameters.get(), m_crypt.get(), m_store.get());
        // The hub and both sections exist before the link starts, so they are already connected
        // when the login brings the first contact list.
        m_hub = std::make_unique<ContactChatFlow>(nullptr, services());
        m_contacts = std::make_unique<ChatSection>(*m_hub, ContactListWidgetV2::Contacts);
        m_chats = std::make_unique<ChatSection>(*m_hub, ContactListWidgetV2::Chats);
        m_contacts->load();
        m_chats->load();

        // The login may be sent only after the link has reported auth, so the test waits for that
        // first and for the contact list afterwards.
        QSignalSpy auth(m_client.get(), &WSClient::auth);
        m_client->start(m_server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        // The session is known only after the login. The next line makes sure that the list has
        // really filled the store, as many tests use bob without checking.
        m_session = m_settings->session();
        QVERIFY(m_store->findUserById(2));
    }

    void cleanupTestCase()
    {
        // The link stops first, so no event comes in while the rest is taken down. The sections
        // were built on the hub and therefore go before it.
        m_client->stop();
        m_chats.reset();
        m_contacts.reset();
        m_hub.reset();
    }

    void init()
    {
        // Frame counts such as framesOf("contactAdd") thus start from zero in each test and in
        // each data row.
        m_server->clearFrames();
        // Assigned in place: the hub may still point at this object from an earlier test, and its
        // address stays the same.
        m_recorder = RecordingCallback();
    }

    void sectionsDescribeThemselves()
    {
        QCOMPARE(m_contacts->info()->title(), QStringLiteral("Контакты"));
        QCOMPARE(m_contacts->info()->icon(),
                 QStringLiteral("image://icons/style/newStyle/pics/panel/contacts_new_active.png"));
        QCOMPARE(m_chats->info()->title(), QStringLiteral("Чаты"));
        QCOMPARE(m_chats->info()->tooltip(), QStringLiteral("Чаты"));
        // Holds only as long as no dialog or editor has been shown in this section, so the test
        // has to run before those that open one.
        QCOMPARE(m_chats->rightStack()->currentWidget(), m_chats->emptyPage());
    }

    void activationMovesThePanel()
    {
        m_contacts->setActive(true);
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(m_hub->activeCallback, static_cast<IContactChatCallback *>(m_contacts.get()));
        QCOMPARE(list()->parentWidget(), m_contacts->leftStack());
        QCOMPARE(list()->mode(), ContactListWidgetV2::Contacts);
        m_contacts->setActive(false);
        // The panel is taken out of the stack on leaving, which frees it for the other section.
        QCOMPARE(m_contacts->leftStack()->count(), 0);
        // The section left last stays the one the hub calls back.
        QCOMPARE(m_hub->activeCallback, static_cast<IContactChatCallback *>(m_contacts.get()));
        m_chats->setActive(true);
        QCOMPARE(list()->parentWidget(), m_chats->leftStack());
        QCOMPARE(list()->mode(), ContactListWidgetV2::Chats);
        // The host widget may not have been made yet. When it exists, it has to follow the active
        // section just like the panel.
        if (QWidget *host = m_hub->hostWidget())
            QCOMPARE(host->parentWidget(), m_chats->rightStack());
        m_chats->setActive(false);
    }

    // dave is added, asked once, and his dialog opens in the active section.
    void subscriptionCycle()
    {
        RawClient dave;
        QVERIFY(dave.signIn(m_server->url(), "s-dave", "dave", "dave-pass"));
        // Only true while no earlier test has opened a dialog; this one has to stay ahead of them.
        QVERIFY(!m_hub->chatShown);
        m_contacts->setActive(true);
        // The first signal sends contactAdd, and the server's answer then sets off
        // subscribeRequest. The second signal comes while the first is still pending and must send
        // nothing, hence one frame of each kind below.
        Q_EMIT list()->sgAddContact(4, true);
        Q_EMIT list()->sgAddContact(4, true);
        // Once dave has the request, the chain of add, answer and request is through, so the
        // counts after this line are final.
        QCOMPARE(dave.take("subscribe_request", 15000).value("from").toInt(), 1);
        QCOMPARE(framesOf("contactAdd"), 1);
        QCOMPARE(framesOf("subscribeRequest"), 1);
        // The entry leaves the pending list when the request goes out and does not wait for dave's
        // reply.
        QVERIFY(m_hub->pendingSubscriptions().isEmpty());
        ZK_User *added = m_store->findUserById(4);
        QVERIFY(added);
        // Added as temporary, then waiting for dave's answer.
        QTRY_COMPARE_WITH_TIMEOUT(added->authType(), CLDeclarations::Requested, QuorvelTest::kEventWait);
        QVERIFY(m_hub->chatShown);
        m_contacts->setActive(false);
    }

    void onlyTheActiveSectionActs()
    {
        m_contacts->setActive(true);
        // The panel already shows the Chats list, so its mode cannot be what holds the Chats
        // section back; only its being inactive can.
        list()->setMode(ContactListWidgetV2::Chats);
        ZK_User *bob = m_store->findUserById(2);
        // The Chats section is inactive: it selects and opens nothing.
        m_chats->openChat(bob);
        QVERIFY(list()->listView()->selectionModel()->selectedIndexes().isEmpty());
        m_contacts->setActive(false);
        // A click in the shared panel reaches both sections; the active Chats section opens it.
        m_chats->setActive(true);
        Q_EMIT list()->sgOpenChat(bob);
        // Both sections hear the signal, but exactly one row ends up selected.
        QCOMPARE(list()->listView()->selectionModel()->selectedIndexes().size(), 1);
        QVERIFY(m_hub->chatShown);
        // Escape drops the selection in the list, so the row of the dialog just left is no longer
        // marked.
        m_hub->onPressEscape();
        QVERIFY(list()->listView()->selectionModel()->selectedIndexes().isEmpty());
        m_chats->setActive(false);
    }

    void unreadBadge()
    {
        m_store->findChatById(100)->setUnreadCount(3);
        m_store->findUserById(2)->setUnreadCount(1);
        // Setting the counts alone is not enough, the sum has to be made as well. Chats and
        // dialogs are added together: 3 + 1 = 4, shown on the Chats section only.
        m_store->countSumUnread();
        QCOMPARE(m_chats->info()->indicatorText(), QStringLiteral("4"));
        QCOMPARE(m_contacts->info()->indicatorText(), QString());
        m_store->findChatById(100)->setUnreadCount(0);
        m_store->findUserById(2)->setUnreadCount(0);
        m_store->countSumUnread();
        // A sum of zero gives an empty text and not "0", so the badge disappears.
        QCOMPARE(m_chats->info()->indicatorText(), QString());
        // The link can also report a number of its own. It replaces the text without the store's
        // counts being touched.
        Q_EMIT m_client->setUnreadCount(1);
        QCOMPARE(m_chats->info()->indicatorText(), QStringLiteral("1"));
        // The signal takes a pointer, and the object only has to live until the emit returns.
        QJsonObject logout {{"command", "logout"}};
        Q_EMIT m_client->logout(&logout);
        QCOMPARE(m_chats->info()->indicatorText(), QString());
    }

    // The workspace is built after sign-in, once the counts are in: the
    // Chats badge starts from them.
    void badgeOfASectionBuiltAfterTheCounts()
    {
        m_store->findChatById(100)->setUnreadCount(5);
        m_store->findUserById(2)->setUnreadCount(2);
        // countSumUnread is not called before this, so the 5 + 2 = 7 has to come from building the
        // section and not from a signal of the store.
        ChatSection chats(*m_hub, ContactListWidgetV2::Chats);
        ChatSection contacts(*m_hub, ContactListWidgetV2::Contacts);
        QCOMPARE(chats.info()->indicatorText(), QStringLiteral("7"));
        QCOMPARE(contacts.info()->indicatorText(), QString());
        m_store->findChatById(100)->setUnreadCount(0);
        m_store->findUserById(2)->setUnreadCount(0);
        // The new section also has to follow later changes: with both counts at zero its text
        // becomes empty.
        m_store->countSumUnread();
        QCOMPARE(chats.info()->indicatorText(), QString());
    }

    void panelRequestsReachTheServer_data()
    {
        // The number is an index into the array of calls in the test below. A new row needs its
        // entry at the same place there.
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("fields");
        // Users 9 and chats or groups 99 do not exist, so the server has nothing to change and the
        // later tests keep their data. Only the frame matters here.
        QTest::newRow("delete contact") << 0 << "contactDelete" << QJsonObject {{"contact_id", 9}};
        QTest::newRow("delete history") << 1 << "deleteHistory" << QJsonObject {{"user_id", 9}};
        QTest::newRow("move to group")
            << 2 << "moveUserToGroup" << QJsonObject {{"userId", 9}, {"groupId", 99}};
        QTest::newRow("delete group") << 3 << "deleteGroup" << QJsonObject {{"groupId", 99}};
        QTest::newRow("delete chat") << 4 << "removeChatById" << QJsonObject {{"chat_id", 99}};
        QTest::newRow("clear chat") << 5 << "clearChatHistory" << QJsonObject {{"chat_id", 99}};
        QTest::newRow("subscribe") << 6 << "subscribeRequest" << QJsonObject {{"to", 9}};
        QTest::newRow("search") << 7 << "search" << QJsonObject {{"text", "zz"}};
    }

    void panelRequestsReachTheServer()
    {
        QFETCH(int, request);
        QFETCH(QString, command);
        QFETCH(QJsonObject, fields);
        // Stored as functions so that nothing is emitted until the one for this row is called.
        const std::function<void()> requests[] = {
            [this] { Q_EMIT list()->deleteContact(9); },
            [this] { Q_EMIT list()->sgDeleteHistoryUser(9); },
            [this] { Q_EMIT list()->sgMoveUserToGroup(9, 99); },
            [this] { Q_EMIT list()->sgDeleteGroup(99); },
            [this] { Q_EMIT list()->sgDeleteChat(99); },
            [this] { Q_EMIT list()->sgClearChat(99); },
            [this] { Q_EMIT list()->sgUserSubscribeRequest(9); },
            [this] { Q_EMIT list()->sgGetGlobalSearch(QStringLiteral("zz")); },
        };
        requests[request]();
        // The frame reaches the server a little later than the signal, so the count is polled.
        // Exactly 1 also rules out that both sections send the same request.
        QTRY_COMPARE(framesOf(command), 1);
        const QJsonObject sent = m_server->framesOf(command).first().json;
        // Only the fields named in the row are compared; a frame may carry others besides.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            QCOMPARE(sent.value(it.key()).toVariant(), it.value().toVariant());
    }

    void groupListOffersTheOtherGroups()
    {
        QStringList offered;
        // Called back while the signal is being emitted, so the list is complete as soon as the
        // emit returns.
        const auto collect = [&offered](int id, const QString &name) {
            offered << QStringLiteral("%1 %2").arg(id).arg(name);
        };
        // bob's group 10 is given as the current one and left out. It is the only group at this
        // point, so just the choice of no group with id 0 remains.
        Q_EMIT list()->sgGetGroupList(10, collect);
        QCOMPARE(offered, QStringList {QStringLiteral("0 Без группы")});
        offered.clear();
        // 77 is no group, so nothing is left out and group 10 is offered after the choice of none.
        Q_EMIT list()->sgGetGroupList(77, collect);
        QCOMPARE(offered, (QStringList {QStringLiteral("0 Без группы"), QStringLiteral("10 Друзья")}));
    }

    // The group dialog names a group; the server's answers change the store.
    void contactGroupsOverTheWire()
    {
        QSignalSpy created(m_hub.get(), &ContactChatFlow::widgetCreated);
        // A null group means a new one; the hub hands the dialog out through widgetCreated instead
        // of returning it.
        m_hub->showGroupEditBox(nullptr);
        QCOMPARE(created.count(), 1);
        auto *dialog = qobject_cast<ZKGroupDialog *>(created.first().first().value<QWidget *>());
        QVERIFY(dialog);
        // The dialog deletes itself at some time after closing. The guard then turns null, where a
        // plain pointer would be left dangling.
        QPointer<ZKGroupDialog> guard(dialog);
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Проект"));
        dialog->saveButtonClicked();
        // Saving may have closed and deleted the dialog already, so it is closed only if it is
        // still there.
        if (guard)
            dialog->close();
        // The dialog does not write to the store. The name shows up only once the server has
        // answered the request.
        QTRY_VERIFY(groupNames(*m_store).contains(QStringLiteral("Проект")));
        QTRY_VERIFY(!guard);
        // A new group is added at the end of the store's list.
        ZK_Group *project = m_store->groups().last();
        // The id is copied, because the last checks need it after the group has left the store and
        // project may no longer be used.
        const int projectId = project->id();

        // The panel's request for a known group opens the dialog to rename it.
        created.clear();
        Q_EMIT list()->sgGroupEditBox(project->id());
        QCOMPARE(created.count(), 1);
        dialog = qobject_cast<ZKGroupDialog *>(created.first().first().value<QWidget *>());
        // The guard now watches the second dialog; the first one is known to be gone.
        guard = dialog;
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Проект X"));
        dialog->saveButtonClicked();
        if (guard)
            dialog->close();
        QTRY_COMPARE(project->name(), QStringLiteral("Проект X"));
        // An id the store does not know opens nothing. The spy was cleared before the rename, so
        // the count stays at 1.
        Q_EMIT list()->sgGroupEditBox(4242);
        QCOMPARE(created.count(), 1);

        // bob moves from "Друзья" to the new group, then falls back with its removal.
        ZK_User *bob = m_store->findUserById(2);
        Q_EMIT list()->sgMoveUserToGroup(2, project->id());
        // The group changes only with the server's answer. Then both sides have to agree: bob's
        // own group id and the member lists of the new and the old group.
        QTRY_COMPARE(bob->groupId(), project->id());
        QVERIFY(project->members().contains(bob));
        QVERIFY(!m_store->findGroupById(10)->members().contains(bob));
        Q_EMIT list()->sgDeleteGroup(projectId);
        QTRY_VERIFY(!m_store->findGroupById(projectId));
        // bob came from group 10 but falls to 0, no group, when his current one is deleted.
        QCOMPARE(bob->groupId(), 0);
        // Puts bob back where the fixture had him, for the tests that follow.
        m_client->moveUserToGroup(2, 10);
        QTRY_COMPARE(bob->groupId(), 10);
        QVERIFY(m_store->findGroupById(10)->members().contains(bob));
    }

    void unknownGroupsChangeNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("update") << "update_group";
        QTest::newRow("delete") << "delete_group";
    }

    void unknownGroupsChangeNothing()
    {
        QFETCH(QString, command);
        const QStringList before = groupNames(*m_store);
        // One event is pushed for each command. An update must not create the group, and a delete
        // must not take away another one.
        push({{"command", command}, {"id", 4242}, {"name", "Нет такой"}});
        QCOMPARE(groupNames(*m_store), before);
    }

    void contactUpdates()
    {
        // Takes the place of the section as the one called back. It stays there after this test,
        // until a section is activated again.
        m_hub->activeCallback = &m_recorder;
        // A known contact takes the new values; "last_time_msg" 0 keeps the time the list sorts by.
        ZK_User *carol = m_store->findUserById(3);
        // A whole day back, so a time wrongly set to now or to zero would be plain to see.
        const QDateTime earlier = QDateTime::currentDateTime().addDays(-1);
        carol->setLastMessageTime(earlier);
        push({{"command", "contact_update"},
              {"contact", QJsonObject {{"id", 3}, {"name", "Карина Л."}, {"last_time_msg", 0}}}});
        QCOMPARE(carol->name(), QStringLiteral("Карина Л."));
        QCOMPARE(carol->lastMessageTime(), earlier);

        // A new person joins the contacts; nobody is called back or asked.
        push({{"command", "contact_update"},
              {"contact", QJsonObject {{"id", 5}, {"name", "Эрин"}, {"auth", "authed"}}}});
        // erin comes in already authorised and was never added through the panel, so she is not
        // pending and no request may go out to her.
        QVERIFY(m_store->findUserById(5));
        // A message without a contact changes nothing.
        push({{"command", "contact_update"}, {"contact", QJsonValue()}});
        // Covers the three events above together: the changed contact, the new one and the empty
        // message.
        QCOMPARE(m_recorder.contacts, QList<int>());
        QCOMPARE(framesOf("subscribeRequest"), 0);
    }

    void awaitedChatMemberIsNoContact()
    {
        // Notes that chat 101 is waiting for the data of user 6, so the next contact_update for
        // that id belongs to the chat and not to the contact list.
        ZK_Chat *chat = m_store->findChatById(101);
        m_store->createRequestContactForChat(chat, 6);
        m_hub->activeCallback = &m_recorder;
        // fay is awaited by the chat: he becomes its member, even while his add is pending.
        Q_EMIT list()->sgAddContact(6, true);
        push({{"command", "contact_update"}, {"contact", QJsonObject {{"id", 6}, {"name", "Фая"}}}});
        // The store keeps people known only from chats apart from the contacts: fay is found there
        // and as a member of the chat, but not by findUserById.
        QVERIFY(!m_store->findUserById(6));
        QVERIFY(m_store->findOnlyForChatUser(6));
        QVERIFY(chat->members().contains(m_store->findOnlyForChatUser(6)));
        // The update was used for the chat, so the add from the panel has not been answered by it
        // and stays open until the reset.
        QCOMPARE(m_hub->pendingSubscriptions(), QList<int> {6});
        QCOMPARE(m_recorder.contacts, QList<int>());
        m_hub->reset();
        QVERIFY(m_hub->pendingSubscriptions().isEmpty());
    }

    void pendingAuthorisedContactStaysPending()
    {
        m_hub->activeCallback = &m_recorder;
        Q_EMIT list()->sgAddContact(3, true);
        // First the add has to reach the server. The sync after the existing note then waits for a
        // further round trip, by which time its answer is in.
        QTRY_VERIFY(!m_server->framesOf("contactAdd").isEmpty());
        // carol is already authorised: the answer asks nobody.
        sync();
        // The entry is removed when a request is sent. As carol needs none, it stays, which also
        // keeps a second add from being sent.
        QCOMPARE(m_hub->pendingSubscriptions(), QList<int> {3});
        QCOMPARE(framesOf("subscribeRequest"), 0);
        QCOMPARE(m_recorder.contacts, QList<int>());
        // While it is pending, adding again sends nothing; a logout forgets it.
        Q_EMIT list()->sgAddContact(3, true);
        sync();
        // Still the one frame from the first add. The sync before it makes sure that a second one
        // would have been seen.
        QCOMPARE(framesOf("contactAdd"), 1);
        // The second call covers a reset with nothing left to forget.
        m_hub->reset();
        m_hub->reset();
        QVERIFY(m_hub->pendingSubscriptions().isEmpty());
    }

    void contactDeletions()
    {
        RawClient bob;
        QVERIFY(bob.signIn(m_server->url(), "s-bob-del", "bob", "bob-pass"));
        // Anything but a user's removal is ignored.
        push({{"command", "contact_delete"}, {"msg", "group"}, {"from", 1}, {"to", 3}});
        QCOMPARE(m_store->findUserById(3)->authType(), CLDeclarations::Authed);
        // bob removes alice: he stays, now only a temporary contact of hers.
        bob.send("contactDelete", {{"contact_id", 1}});
        // The server passes bob's removal on to alice. It marks him as temporary, unlike her own
        // removal of carol below, which marks the record as deleted.
        QTRY_COMPARE(m_store->findUserById(2)->authType(), CLDeclarations::Temporary);
        // alice removes carol while searching: the record is marked deleted.
        list()->setMode(ContactListWidgetV2::Search);
        // The record stays in the store with its new state, so findUserById still returns it.
        m_client->contactDelete(3);
        QTRY_COMPARE(m_store->findUserById(3)->authType(), CLDeclarations::Deleted);
        list()->setMode(ContactListWidgetV2::Contacts);
    }

    // A known chat's update changes its own row in place: the list keeps the
    // row the keyboard is on, the selection and its number of rows, and the
    // row shows the new name. A chat the store did not know gets a row.
    void chatUpdateKeepsTheListsPlace()
    {
        ContactListWidgetV2 *panel = list();
        const ContactListWidgetV2::Mode before = panel->mode();
        panel->setMode(ContactListWidgetV2::Chats);
        QListView *view = panel->listView();
        QAbstractItemModel *rows = view->model();
        // Compares the type as well as the id, so a contact's row with the same number is not
        // taken for the chat. The persistent index follows its row when others move and becomes
        // invalid when the row is removed.
        const auto rowOf = [rows](int id) {
            for (int row = 0; row < rows->rowCount(); ++row) {
                const QModelIndex index = rows->index(row, 0);
                if (index.data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::ChatItem
                    && index.data(ContactListWidgetV2::IdRole).toInt() == id)
                    return QPersistentModelIndex(index);
            }
            // An invalid index stands for a chat without a row; the checks after the deletion rely
            // on it.
            return QPersistentModelIndex();
        };
        const QPersistentModelIndex team = rowOf(100);
        QVERIFY(team.isValid());
        QVERIFY(rowOf(101).isValid());
        // The update is about chat 101, while the current row is that of chat 100: it is the
        // neighbouring row that must not be disturbed.
        view->setCurrentIndex(team);
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList {team});
        const int count = rows->rowCount();

        push({{"command", "chat_update"}, {"chat", QJsonObject {{"id", 101}, {"name", "У Бориса, новое"}}}});
        QCOMPARE(m_store->findChatById(101)->name(), QStringLiteral("У Бориса, новое"));
        QCOMPARE(rowOf(101).data(Qt::DisplayRole).toString(), QStringLiteral("У Бориса, новое"));
        QCOMPARE(rows->rowCount(), count);
        // This tells a change in place from a rebuilt list. A model that was reset would show the
        // right names and the same number of rows, but this index would no longer be valid.
        QVERIFY(team.isValid());
        QCOMPARE(view->currentIndex(), QModelIndex(team));
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList {team});
        // The update brought no key: the chat's keys are asked for, as ever.
        QTRY_COMPARE(framesOf("getChatKey"), 1);

        push({{"command", "chat_update"},
              {"chat",
               QJsonObject {{"id", 105}, {"name", "Ещё один"}, {"owner", 2}, {"users", QJsonArray {1, 2}}}}});
        // The store does not know chat 105, so here the list has to grow, by exactly one row.
        QVERIFY(rowOf(105).isValid());
        QCOMPARE(rowOf(105).data(Qt::DisplayRole).toString(), QStringLiteral("Ещё один"));
        QCOMPARE(rows->rowCount(), count + 1);
        // Deleting it brings the list back to its old length and leaves no trace of the chat for
        // the tests that follow.
        push({{"command", "chat_update"}, {"status", "delete"}, {"chat", QJsonObject {{"id", 105}}}});
        QVERIFY(!rowOf(105).isValid());
        QCOMPARE(rows->rowCount(), count);
        panel->setMode(before);
        // Waits until the server has seen the key requests sent above. The next test counts
        // getChatKey from zero, and a late frame would be added to its number.
        sync();
    }

    void chatUpdates()
    {
        m_hub->activeCallback = &m_recorder;
        ZK_Chat *team = m_store->findChatById(100);
        // Not the key the chat already has, so finding it under version 7 shows that it came from
        // this event.
        const QByteArray fresh(32, '\x42');
        // Wrapped with alice's public key, so her link can unwrap it with the private half.
        const QByteArray wrapped = PeerCrypto::wrapKey(fresh, TestKeys::pair(0).publicPem);
        // A key wrapped for alice is stored under its version.
        push({{"command", "chat_update"},
              {"chat", QJsonObject {{"id", 100}, {"name", "Команда 2"}}},
              {"group_key", QString::fromLatin1(wrapped)},
              {"key_version", 7}});
        QCOMPARE(team->name(), QStringLiteral("Команда 2"));
        // What is stored is the unwrapped key. As the event brought it, no key request may follow.
        QCOMPARE(team->groupKey(7), fresh);
        QCOMPARE(framesOf("getChatKey"), 0);
        QCOMPARE(m_recorder.chats, QList<int> {100});

        // Without a version, or with a key alice cannot unwrap, the chat's keys are fetched instead.
        push({{"command", "chat_update"},
              {"chat", QJsonObject {{"id", 100}}},
              {"group_key", QString::fromLatin1(wrapped)}});
        // The key itself could be unwrapped, but with no version there is nothing to store it
        // under.
        QTRY_COMPARE(framesOf("getChatKey"), 1);
        push({{"command", "chat_update"},
              {"chat", QJsonObject {{"id", 100}}},
              {"group_key", "bm90IGEga2V5"},
              {"key_version", 9}});
        // The count runs on from the event before, so 2 means one further request. Nothing may be
        // stored under version 9.
        QTRY_COMPARE(framesOf("getChatKey"), 2);
        QVERIFY(team->groupKey(9).isEmpty());

        // A new chat of bob's joins the store without calling back; one of alice's calls back.
        m_recorder.chats.clear();
        push({{"command", "chat_update"},
              {"chat",
               QJsonObject {{"id", 102}, {"name", "Новый"}, {"owner", 2}, {"users", QJsonArray {1, 2}}}}});
        QVERIFY(m_store->findChatById(102));
        // The event carries no time, so a new chat is dated to the moment it arrives. The 60
        // seconds leave room for a slow run.
        QVERIFY(m_store->findChatById(102)->lastMessageTime().secsTo(QDateTime::currentDateTime()) < 60);
        push({{"command", "chat_update"},
              {"chat", QJsonObject {{"id", 103}, {"name", "Мой"}, {"owner", 1}, {"users", QJsonArray {1}}}}});
        // Chat 102 came first and is missing here, so owner 2 caused no call, while owner 1, alice
        // herself, did.
        QCOMPARE(m_recorder.chats, QList<int> {103});

        // Deleting: an unknown chat is not made; a known one leaves without a call back.
        push({{"command", "chat_update"},
              {"status", "delete"},
              {"chat", QJsonObject {{"id", 104}, {"name", "x"}}}});
        QVERIFY(!m_store->findChatById(104));
        // The chat leaves the store at once, but the object is deleted later. That is why the
        // lookup is checked directly and this pointer is polled.
        QPointer<ZK_Chat> mine = m_store->findChatById(103);
        push({{"command", "chat_update"}, {"status", "delete"}, {"chat", QJsonObject {{"id", 103}}}});
        QVERIFY(!m_store->findChatById(103));
        // The 103 is the call from its creation; the deletion has added none.
        QCOMPARE(m_recorder.chats, QList<int> {103});
        QTRY_VERIFY(!mine);
        // A message without a chat object changes nothing.
        push({{"command", "chat_update"}, {"status", "delete"}});
        QVERIFY(m_store->findChatById(100));
    }

    void presenceOverTheWire()
    {
        // bob's session from contactDeletions ended with that test, so he starts out offline here.
        ZK_User *bob = m_store->findUserById(2);
        QCOMPARE(bob->status(), CLDeclarations::Offline);
        auto session = std::make_unique<RawClient>();
        QVERIFY(session->signIn(m_server->url(), "s-bob-presence", "bob", "bob-pass"));
        QTRY_COMPARE(bob->status(), CLDeclarations::Online);
        // Dropping the connection is enough to go offline; no logout is sent. bob has no other
        // session at this point.
        session.reset();
        QTRY_COMPARE(bob->status(), CLDeclarations::Offline);
        // A status for somebody the store does not know has to be passed over. That push returns
        // shows that the link goes on handling messages.
        push({{"command", "status"}, {"id", 4242}, {"status", "online"}});
    }

    // The group-chat editor is made when a section first shows it, once, and
    // only for the active section; its way back shows the section's own pages.
    void chatEditorMadeWhenFirstShown()
    {
        // No earlier test may have opened the editor, as it would then exist already.
        QVERIFY(!m_chats->chatEditor());
        QVERIFY(!m_contacts->chatEditor());
        // Both sections are inactive here, so the signal reaches them but neither may make an
        // editor.
        Q_EMIT list()->sgAddChat();
        QVERIFY(!m_chats->chatEditor());

        m_chats->setActive(true);
        Q_EMIT list()->sgAddChat();
        QPointer<QWidget> editor = m_chats->chatEditor();
        QVERIFY(editor);
        QVERIFY(!m_contacts->chatEditor());
        QCOMPARE(m_chats->rightStack()->currentWidget(), editor.data());
        // Called by name through the meta-object, as the pointer is only a QWidget. The result is
        // false when there is no such method, so it is checked.
        QVERIFY(QMetaObject::invokeMethod(editor, "back"));
        QVERIFY(m_chats->rightStack()->currentWidget() != editor);
        Q_EMIT list()->sgEditChatRequest(100);
        // Editing chat 100 uses the editor made for the new chat: the pointer is the same and the
        // widget was only brought back into view.
        QCOMPARE(m_chats->chatEditor(), editor.data());
        QCOMPARE(m_chats->rightStack()->currentWidget(), editor.data());
        QVERIFY(QMetaObject::invokeMethod(editor, "back"));
        m_chats->setActive(false);
    }

    // A hub that is gone leaves no handler on the link or the store.
    void destroyedHubHandlesNothing()
    {
        // A second hub on the same link and store, so both hubs listen to the same signals until
        // this one goes.
        auto other = std::make_unique<ContactChatFlow>(nullptr, services());
        auto section = std::make_unique<ChatSection>(*other, ContactListWidgetV2::Chats);
        section->load();
        section->setActive(true);
        QPointer<ContactListWidgetV2> otherList = other->listWidget();
        // The section goes before the hub it was built on, as in cleanupTestCase.
        section.reset();
        other.reset();
        // The panel belongs to its hub and has to go with it.
        QVERIFY(!otherList);
        const int groups = m_store->groups().size();
        push({{"command", "create_group"}, {"id", 500}, {"name", "Один раз"}});
        // Exactly one more group: the hub still alive has handled the event. A handler left behind
        // by the other would have added a second one.
        QCOMPARE(m_store->groups().size(), groups + 1);
        // From here on the signals of the store and of the link fire once more. A handler that
        // outlived its hub or section would run on destroyed objects.
        m_store->countSumUnread();
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->getContactList();
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
    }
};

QUORVEL_TEST_MAIN(TestHub)
#include "tst_hub.moc"
