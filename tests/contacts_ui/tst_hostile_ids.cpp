// Introductions with made-up ids once made contacts: a "contact_update" with
// "id" 1.5 made a record with id 0, one with -4 a record with id -4, and both
// showed as rows in Chats and Contacts. Only a positive whole id makes,
// changes or finds a record of the contact store, whichever road the server
// takes: events, the contact list, the unread counts.

#include "CLWv2ChatsProxyModel.h"
#include "CLWv2ContactsProxyModel.h"
#include "CLWv2GroupsProxyModel.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "FixtureEditor.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

constexpr int kTeam = 100;
constexpr int kFriends = 10;

// alice's book holds bob; she owns the contact group "Друзья" and is in the
// chat "Команда" with bob.
QJsonObject idsFixture()
{
    const QJsonObject organisation {
        {"users",
         QJsonArray {
             QJsonObject {{"id", 1}, {"login", "alice"}, {"name", "Алиса"}, {"password", "alice-pass"}},
             QJsonObject {{"id", 2}, {"login", "bob"}, {"name", "Борис"}, {"password", "bob-pass"}}}},
        {"groups", QJsonArray {QJsonObject {{"id", kFriends}, {"owner", "alice"}, {"name", "Друзья"}}}},
        {"chats",
         QJsonArray {QJsonObject {{"id", kTeam},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books",
         QJsonArray {
             QJsonObject {{"owner", "alice"},
                          {"contacts", QJsonArray {QJsonObject {{"user", "bob"}, {"auth", "authed"}}}}}}}};
    return FixtureEditor(organisation).withKeyPair("alice", TestKeys::pair(0)).fixture();
}

// What the store and the panel hold, by kind.
struct Counts
{
    int contacts = 0;
    int chats = 0;
    int groups = 0;
    int contactRows = 0;
    int chatRows = 0;
    int groupRows = 0;
    bool operator==(const Counts &other) const
    {
        return contacts == other.contacts && chats == other.chats && groups == other.groups
            && contactRows == other.contactRows && chatRows == other.chatRows && groupRows == other.groupRows;
    }
};

char *toString(const Counts &counts)
{
    return QTest::toString(QStringLiteral("contacts %1 (rows %2), chats %3 (rows %4), groups %5 (rows %6)")
                               .arg(counts.contacts)
                               .arg(counts.contactRows)
                               .arg(counts.chats)
                               .arg(counts.chatRows)
                               .arg(counts.groups)
                               .arg(counts.groupRows));
}

} // namespace

class TestHostileIds : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<QuorvelSettings::Settings> m_settings;
    std::unique_ptr<ContactList> m_contacts;
    std::unique_ptr<ZK_Crypt> m_crypt;
    std::unique_ptr<WSClient> m_client;
    std::unique_ptr<ContactChatFlow> m_hub;

    Counts counts() const
    {
        ContactListWidgetV2 *panel = m_hub->listWidget();
        Counts counted;
        counted.contacts = m_contacts->contacts().size() + m_contacts->onlyForChatUsers().size();
        counted.chats = m_contacts->chats().size();
        counted.groups = m_contacts->groups().size();
        counted.contactRows = panel->contactsProxy()->rowCount();
        counted.chatRows = panel->chatsProxy()->rowCount();
        counted.groupRows = panel->groupsProxy()->rowCount();
        return counted;
    }

    // Records whose id no server could have given (group 0 is the store's own).
    QStringList madeUpRecords() const
    {
        QStringList found;
        for (const ZK_User *user : m_contacts->contacts())
            if (user->id() <= 0)
                found << QStringLiteral("contact %1").arg(user->id());
        for (const ZK_User *user : m_contacts->onlyForChatUsers())
            if (user->id() <= 0)
                found << QStringLiteral("chat member %1").arg(user->id());
        for (const ZK_Chat *chat : m_contacts->chats())
            if (chat->id() <= 0)
                found << QStringLiteral("chat %1").arg(chat->id());
        int ownGroups = 0;
        for (const ZK_Group *group : m_contacts->groups()) {
            if (group->id() < 0)
                found << QStringLiteral("group %1").arg(group->id());
            ownGroups += group->id() == 0 ? 1 : 0;
        }
        if (ownGroups != 1)
            found << QStringLiteral("%1 groups 0").arg(ownGroups);
        return found;
    }

    QString session() const { return m_server->sessionsOf(1).value(0); }

    // Sends the event and waits until the client has handled it.
    template<class Signal> bool pushAndWait(const QJsonObject &event, Signal signal)
    {
        QSignalSpy handled(m_client.get(), signal);
        m_server->push(session(), event);
        return handled.wait(QuorvelTest::kEventWait);
    }

    bool reloadContactList()
    {
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->getContactList();
        return listed.wait(QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(1); }

    void init()
    {
        QString error;
        m_server = TestServer::started(idsFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        m_settings = std::make_unique<QuorvelSettings::Settings>(m_parameters.get());
        m_contacts = std::make_unique<ContactList>();
        m_crypt = std::make_unique<ZK_Crypt>(m_parameters.get(), m_contacts.get());
        m_client = std::make_unique<WSClient>(m_settings.get(), m_parameters.get(), m_crypt.get(),
                                              m_contacts.get());
        m_hub = std::make_unique<ContactChatFlow>(
            nullptr,
            ContactChatFlow::Services {m_client.get(), m_contacts.get(), m_parameters.get(), m_crypt.get(),
                                       m_settings.get()});
        QSignalSpy auth(m_client.get(), &WSClient::auth);
        m_client->start(m_server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        QVERIFY(m_contacts->findUserById(2));
        QVERIFY(m_contacts->findChatById(kTeam));
        QVERIFY(m_contacts->findGroupById(kFriends));
    }
    void cleanup()
    {
        m_client->stop();
        m_hub.reset();
        m_client.reset();
        m_crypt.reset();
        m_contacts.reset();
        m_settings.reset();
        m_parameters.reset();
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // road: how the server introduces the id; change: what a valid id does to
    // the records of that road's kind (the first rows show the roads work).
    void madeUpIdsMakeNoRecord_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<int>("change");
        QTest::newRow("contact_update: 7") << "contact_update" << QJsonValue(7) << 1;
        QTest::newRow("contact_update: \"7\"") << "contact_update" << QJsonValue("7") << 1;
        QTest::newRow("chat_update: 300") << "chat_update" << QJsonValue(300) << 1;
        QTest::newRow("create_group: 30") << "create_group" << QJsonValue(30) << 1;
        QTest::newRow("delete_group: its own id") << "delete_group" << QJsonValue(kFriends) << -1;
        QTest::newRow("contact list user: 8") << "list user" << QJsonValue(8) << 1;
        QTest::newRow("contact list chat: 301") << "list chat" << QJsonValue(301) << 1;

        const QList<std::pair<const char *, QJsonValue>> madeUp {{"1.5", QJsonValue(1.5)},
                                                                 {"-4", QJsonValue(-4)},
                                                                 {"0", QJsonValue(0)},
                                                                 {"3.6e34", QJsonValue(3.6e34)},
                                                                 {"-2^31", QJsonValue(-2147483648.0)},
                                                                 {"text \"-4\"", QJsonValue("-4")},
                                                                 {"text \"1.5\"", QJsonValue("1.5")},
                                                                 {"text \"x\"", QJsonValue("x")},
                                                                 {"true", QJsonValue(true)},
                                                                 {"null", QJsonValue(QJsonValue::Null)},
                                                                 {"object", QJsonValue(QJsonObject {})}};
        for (const auto &[name, value] : madeUp)
            QTest::newRow(qPrintable(QStringLiteral("contact_update: %1").arg(QLatin1String(name))))
                << "contact_update" << value << 0;
        QTest::newRow("contact_update: no id") << "contact_update" << QJsonValue(QJsonValue::Undefined) << 0;
        for (const auto &[name, value] :
             {std::pair {"1.5", QJsonValue(1.5)}, std::pair {"-4", QJsonValue(-4)}}) {
            for (const char *road : {"chat_update", "create_group", "list user", "list chat", "list group"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(road), QLatin1String(name))))
                    << road << value << 0;
        }
        // Group 0 is "Без группы", the store's own; 1.5 once read as 0.
        for (const auto &[name, value] :
             {std::pair {"1.5", QJsonValue(1.5)}, std::pair {"0", QJsonValue(0)}}) {
            QTest::newRow(qPrintable(QStringLiteral("delete_group: %1").arg(QLatin1String(name))))
                << "delete_group" << value << 0;
        }
        QTest::newRow("create_group: 0") << "create_group" << QJsonValue(0) << 0;
    }
    void madeUpIdsMakeNoRecord()
    {
        QFETCH(QString, road);
        QFETCH(QJsonValue, id);
        QFETCH(int, change);
        QJsonObject withId;
        if (!id.isUndefined())
            withId.insert("id", id);
        const auto with = [&withId](QJsonObject object) {
            for (auto it = withId.begin(); it != withId.end(); ++it)
                object.insert(it.key(), it.value());
            return object;
        };

        const Counts before = counts();
        Counts expected = before;
        if (road == QLatin1String("contact_update")) {
            QVERIFY(pushAndWait(
                {{"command", "contact_update"},
                 {"contact", with({{"name", "Подставной"}, {"login", "fake"}, {"auth", "authed"}})}},
                &WSClient::getContactResult));
            expected.contacts += change;
            expected.contactRows += change;
            expected.chatRows += change;
        } else if (road == QLatin1String("chat_update")) {
            QVERIFY(pushAndWait(
                {{"command", "chat_update"},
                 {"chat", with({{"name", "Подставной чат"}, {"owner", 1}, {"users", QJsonArray {1, 2}}})}},
                &WSClient::chat_update));
            expected.chats += change;
            expected.chatRows += change;
        } else if (road == QLatin1String("create_group") || road == QLatin1String("delete_group")) {
            const bool create = road == QLatin1String("create_group");
            QVERIFY(pushAndWait(with({{"command", road}, {"name", "Подставная группа"}}),
                                create ? &WSClient::create_group : &WSClient::delete_group));
            expected.groups += change;
            expected.groupRows += change;
        } else {
            const QString kind = road.section(QLatin1Char(' '), 1);
            QJsonObject entry = with({{"name", "Подставной"}});
            if (kind == QLatin1String("user"))
                entry = with({{"name", "Подставной"}, {"login", "fake"}, {"auth", "authed"}});
            else if (kind == QLatin1String("chat"))
                entry = with({{"name", "Подставной чат"}, {"owner", 1}, {"users", QJsonArray {1, 2}}});
            m_server->slipIntoContactLists({{kind + QLatin1Char('s'), QJsonArray {entry}}});
            QVERIFY(reloadContactList());
            if (kind == QLatin1String("user")) {
                expected.contacts += change;
                expected.contactRows += change;
                expected.chatRows += change;
            } else if (kind == QLatin1String("chat")) {
                expected.chats += change;
                expected.chatRows += change;
            } else {
                expected.groups += change;
                expected.groupRows += change;
            }
        }
        QCOMPARE(counts(), expected);
        QCOMPARE(madeUpRecords(), QStringList());
        QVERIFY(m_contacts->findUserById(2));
        QVERIFY(m_contacts->findChatById(kTeam));
        QVERIFY(m_contacts->findGroupById(0));
    }

    // The members of a chat: an id no user can have is nobody to ask the
    // server for (the answer would introduce a made-up contact).
    void madeUpMemberIdsAskForNobody()
    {
        connect(m_contacts.get(), &ContactList::requestContactForChat, m_client.get(),
                &WSClient::getContactFromServer);
        m_server->clearFrames();
        QVERIFY(pushAndWait({{"command", "chat_update"},
                             {"chat",
                              QJsonObject {{"id", kTeam},
                                           {"name", "Команда"},
                                           {"owner", 1},
                                           {"users", QJsonArray {1, 2, -4, 1.5, 0, "x", 3.6e34, 9}}}}},
                            &WSClient::chat_update));
        // A round trip: the server has read whatever was asked before it.
        QVERIFY(reloadContactList());
        QStringList asked;
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("getContact")))
            asked << frame.json.value("contact_id").toVariant().toString();
        QCOMPARE(asked, QStringList {QStringLiteral("9")});
    }

    // The pushed unread count of a conversation: its id and count go through
    // the same readers (they were plain toInt() calls).
    void unreadCountForMadeUpIds_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<int>("unread");
        QTest::newRow("its id") << QJsonValue(2) << 5;
        QTest::newRow("2.5") << QJsonValue(2.5) << 0;
        QTest::newRow("-2") << QJsonValue(-2) << 0;
        QTest::newRow("2 + 2^32") << QJsonValue(4294967298.0) << 0;
    }
    void unreadCountForMadeUpIds()
    {
        QFETCH(QJsonValue, id);
        QFETCH(int, unread);
        ZK_User *bob = m_contacts->findUserById(2);
        m_server->push(session(),
                       {{"command", "unread_updated"}, {"type", "user"}, {"id", id}, {"count", 5}});
        // Handled in order: once the next event is in, so is the count.
        QVERIFY(pushAndWait({{"command", "status"}, {"id", 2}, {"status", "online"}}, &WSClient::status));
        QCOMPARE(bob->unreadCount(), unread);
    }
};

QUORVEL_TEST_MAIN(TestHostileIds)
#include "tst_hostile_ids.moc"
