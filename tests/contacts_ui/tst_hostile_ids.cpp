// Introductions with made-up ids once made contacts: a "contact_update" with
// "id" 1.5 made a record with id 0, one with -4 a record with id -4, and both
// showed as rows in Chats and Contacts. Only a positive whole id makes,
// changes or finds a record of the contact store, whichever road the server
// takes: events, the contact list, the unread counts.

#include "CLWv2ChatsProxyModel.h"
#include "CLWv2ContactsProxyModel.h"
#include "CLWv2GroupsProxyModel.h"
#include "ChatModel.h"
#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "UserMessageWidget.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// The ids are shared by the fixture, the events and the checks. The path "info/chat/100" further
// down spells kTeam out as text and has to change with it.
constexpr int kTeam = 100;
constexpr int kFriends = 10;

// alice's book holds bob; she owns the contact group "Друзья" and is in the
// chat "Команда" with bob.
QJsonObject idsFixture()
{
    const QJsonObject organisation {
        {"users", QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис")}},
        {"groups", QJsonArray {QJsonObject {{"id", kFriends}, {"owner", "alice"}, {"name", "Друзья"}}}},
        {"chats",
         QJsonArray {QJsonObject {{"id", kTeam},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books", QJsonArray {addressBook("alice", {"bob"})}}};
    // Only alice gets a key pair, since she is the one who signs in; pair(0) is the one that
    // initTestCase() has prepared.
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
    // QCOMPARE needs this comparison, and prints both sides through toString() below. A new member
    // has to be added to both of them and to counts(), or a difference in it goes unnoticed.
    bool operator==(const Counts &other) const
    {
        return contacts == other.contacts && chats == other.chats && groups == other.groups
            && contactRows == other.contactRows && chatRows == other.chatRows && groupRows == other.groupRows;
    }
};

// The text is allocated by QTest::toString() and freed by QCOMPARE, which finds this overload
// through the namespace of Counts.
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

// Runs a whole client against a test server. Each test starts signed in as alice (user 1) with a
// fresh server, store and panel, lets the server send an id or a count, waits until the client has
// dealt with it, and then compares the store and the panel's rows with what they held before.
// Signals of the client do the waiting; no test sleeps for a fixed time.
class TestHostileIds : public QObject
{
    Q_OBJECT

private:
    // Declared in the order init() builds them, as later ones are given raw pointers to earlier
    // ones. cleanup() resets them in exactly the reverse order, and a new member has to find its
    // place in both.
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
        // Users known only as chat members are counted along with the contacts, so a made-up
        // record shows up whichever of the two lists it lands in.
        counted.contacts = m_contacts->contacts().size() + m_contacts->onlyForChatUsers().size();
        counted.chats = m_contacts->chats().size();
        counted.groups = m_contacts->groups().size();
        // Rows are counted in the proxies of all three modes, whichever mode the panel is in.
        counted.contactRows = panel->contactsProxy()->rowCount();
        counted.chatRows = panel->chatsProxy()->rowCount();
        counted.groupRows = panel->groupsProxy()->rowCount();
        return counted;
    }

    // Records whose id no server could have given (group 0 is the store's own).
    QStringList madeUpRecords() const
    {
        // Collects descriptions instead of a number, so a failed comparison with the empty list
        // tells which record is wrong.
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
        // Group 0 is legitimate, so its id alone proves nothing; its number does. If 1.5 were cut
        // to 0 and made a group, this would report "2 groups 0", and if the store's own were
        // deleted, "0 groups 0".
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

    // The first session of user 1, alice, who signs in once per test; events are pushed to it.
    QString session() const { return m_server->sessionsOf(1).value(0); }

    // Sends the event and waits until the client has handled it.
    template<class Signal> bool pushAndWait(const QJsonObject &event, Signal signal)
    {
        // The spy has to exist before the push, or a signal sent early would be missed. wait()
        // runs the event loop and returns false if the time runs out, so callers wrap this in
        // QVERIFY.
        QSignalSpy handled(m_client.get(), signal);
        m_server->push(session(), event);
        return handled.wait(QuorvelTest::kEventWait);
    }

    bool reloadContactList()
    {
        // Besides loading the list anew, this serves as a round trip: once the answer is here, the
        // server has dealt with the requests sent before it.
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->getContactList();
        return listed.wait(QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    // The keys are prepared once for the class, not for each test.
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
        // Each spy is set up before the call that leads to its signal. Logging in has to wait for
        // auth, which comes after the connection is started.
        QSignalSpy auth(m_client.get(), &WSClient::auth);
        m_client->start(m_server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        // Nothing here asks for the contact list; it is expected to follow the login by itself.
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        // The tests use these three records without checking for null, so a fixture that didn't
        // arrive is caught here.
        QVERIFY(m_contacts->findUserById(2));
        QVERIFY(m_contacts->findChatById(kTeam));
        QVERIFY(m_contacts->findGroupById(kFriends));
    }
    void cleanup()
    {
        // The client is stopped while the hub and the store it works with still exist; only then
        // does the taking down start.
        m_client->stop();
        m_hub.reset();
        m_client.reset();
        m_crypt.reset();
        m_contacts.reset();
        m_settings.reset();
        m_parameters.reset();
        m_server.reset();
        // Widgets and records released with deleteLater() are freed now, so they can't react
        // during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // road: how the server introduces the id; change: what a valid id does to
    // the records of that road's kind (the first rows show the roads work).
    void madeUpIdsMakeNoRecord_data()
    {
        QTest::addColumn<QString>("road");
        // The column holds a QJsonValue to keep the JSON type: 7 and "7" are different rows, as
        // are 0 and null.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<int>("change");
        // These seven rows expect a change. Without them, a client that ignored the events
        // altogether would pass every other row.
        QTest::newRow("contact_update: 7") << "contact_update" << QJsonValue(7) << 1;
        QTest::newRow("contact_update: \"7\"") << "contact_update" << QJsonValue("7") << 1;
        QTest::newRow("chat_update: 300") << "chat_update" << QJsonValue(300) << 1;
        QTest::newRow("create_group: 30") << "create_group" << QJsonValue(30) << 1;
        QTest::newRow("delete_group: its own id") << "delete_group" << QJsonValue(kFriends) << -1;
        QTest::newRow("contact list user: 8") << "list user" << QJsonValue(8) << 1;
        QTest::newRow("contact list chat: 301") << "list chat" << QJsonValue(301) << 1;

        // Several values turn into a plausible int when read carelessly: 1.5 may be cut to 1 or
        // read as 0, true may count as 1, and 3.6e34 is far beyond the range of int. -2^31 is the
        // lowest int there is.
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
        // Undefined stands for an absent member: the test function then sends the contact with no
        // "id" at all.
        QTest::newRow("contact_update: no id") << "contact_update" << QJsonValue(QJsonValue::Undefined) << 0;
        for (const auto &[name, value] :
             {std::pair {"1.5", QJsonValue(1.5)}, std::pair {"-4", QJsonValue(-4)}}) {
            // Two values over five roads make ten rows. The part after the space in "list user"
            // names the kind of entry, which the test function cuts out again.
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
        // Taking this id would put a second group 0 beside the store's own.
        QTest::newRow("create_group: 0") << "create_group" << QJsonValue(0) << 0;
    }
    void madeUpIdsMakeNoRecord()
    {
        QFETCH(QString, road);
        QFETCH(QJsonValue, id);
        QFETCH(int, change);
        // Stays empty for Undefined, so that with() below adds nothing to the object.
        QJsonObject withId;
        if (!id.isUndefined())
            withId.insert("id", id);
        // Puts the id under test into a copy of the given object, which lets each road write out
        // only its other members.
        const auto with = [&withId](QJsonObject object) {
            for (auto it = withId.begin(); it != withId.end(); ++it)
                object.insert(it.key(), it.value());
            return object;
        };

        // Measured after the login, so the fixture's own records are part of both sides and only
        // the difference matters.
        const Counts before = counts();
        Counts expected = before;
        if (road == QLatin1String("contact_update")) {
            // The signal is required for made-up ids too: the client has to report the event as
            // handled even when no record comes of it.
            QVERIFY(pushAndWait(
                {{"command", "contact_update"},
                 {"contact", with({{"name", "Подставной"}, {"login", "fake"}, {"auth", "authed"}})}},
                &WSClient::getContactResult));
            // A contact has a row in both Contacts and Chats. With id 7 the contacts and both row
            // counts rise by one; with 1.5 change is 0 and all stay.
            expected.contacts += change;
            expected.contactRows += change;
            expected.chatRows += change;
        } else if (road == QLatin1String("chat_update")) {
            QVERIFY(pushAndWait(
                {{"command", "chat_update"},
                 {"chat", with({{"name", "Подставной чат"}, {"owner", 1}, {"users", QJsonArray {1, 2}}})}},
                &WSClient::chat_update));
            // A chat has a row in Chats alone.
            expected.chats += change;
            expected.chatRows += change;
        } else if (road == QLatin1String("create_group") || road == QLatin1String("delete_group")) {
            // For these two roads the road is also the command. One object serves both, so a
            // delete_group event carries a name as well.
            const bool create = road == QLatin1String("create_group");
            QVERIFY(pushAndWait(with({{"command", road}, {"name", "Подставная группа"}}),
                                create ? &WSClient::create_group : &WSClient::delete_group));
            expected.groups += change;
            expected.groupRows += change;
        } else {
            // "list chat" gives "chat", and with an "s" added "chats", the key of that array in
            // the contact list.
            const QString kind = road.section(QLatin1Char(' '), 1);
            // A group needs no more than a name; the other kinds replace the entry with one that
            // has their members.
            QJsonObject entry = with({{"name", "Подставной"}});
            if (kind == QLatin1String("user"))
                entry = with({{"name", "Подставной"}, {"login", "fake"}, {"auth", "authed"}});
            else if (kind == QLatin1String("chat"))
                entry = with({{"name", "Подставной чат"}, {"owner", 1}, {"users", QJsonArray {1, 2}}});
            // The entry travels in a contact list and not in an event of its own, so the list has
            // to be requested again before anything can be checked.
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
        // Equal counts alone would miss a good record traded for a bad one, so the ids are looked
        // through as well and the fixture's records are looked up.
        QCOMPARE(counts(), expected);
        QCOMPARE(madeUpRecords(), QStringList());
        QVERIFY(m_contacts->findUserById(2));
        QVERIFY(m_contacts->findChatById(kTeam));
        // Matters most for the delete_group rows with 1.5 and 0, where the store's own group must
        // survive.
        QVERIFY(m_contacts->findGroupById(0));
    }

    // A "contact_update" naming the signed-in user renamed the own record
    // (and set its login and key to the server's choice).
    void introductionLeavesTheOwnRecordAlone()
    {
        // The pointer is kept to show below that the record is still the same object, not a new
        // one with the same id.
        ZK_User *me = m_contacts->findUserById(1);
        QVERIFY(me);
        const QString name = me->name();
        const QString login = me->login();
        const QByteArray key = me->publicKey();
        // Every member besides the id differs from alice's values, so a single one taken over is
        // enough to fail a comparison below.
        QVERIFY(pushAndWait({{"command", "contact_update"},
                             {"contact",
                              QJsonObject {{"id", 1},
                                           {"name", "Подменённое имя"},
                                           {"login", "mallory"},
                                           {"auth", "authed"},
                                           {"pub_key", "not alice's key"}}}},
                            &WSClient::getContactResult));
        QCOMPARE(m_contacts->findUserById(1), me);
        QCOMPARE(me->name(), name);
        QCOMPARE(me->login(), login);
        QCOMPARE(me->publicKey(), key);
        // Another user's introduction still changes their record.
        QVERIFY(
            pushAndWait({{"command", "contact_update"},
                         {"contact", QJsonObject {{"id", 2}, {"name", "Борис Новый"}, {"auth", "authed"}}}},
                        &WSClient::getContactResult));
        QCOMPARE(m_contacts->findUserById(2)->name(), QStringLiteral("Борис Новый"));
    }

    // The members of a chat: an id no user can have is nobody to ask the
    // server for (the answer would introduce a made-up contact).
    void madeUpMemberIdsAskForNobody()
    {
        // The store only announces that it lacks a chat member. The test connects that signal to
        // the client's request, so that a wish for a contact becomes a frame the server can
        // record.
        connect(m_contacts.get(), &ContactList::requestContactForChat, m_client.get(),
                &WSClient::getContactFromServer);
        // Drops what the login sent; the frames counted below then belong to this event.
        m_server->clearFrames();
        // Users 1 and 2 are known and need no request. Of the rest only 9 is a possible id, so it
        // alone should be asked for.
        QVERIFY(pushAndWait({{"command", "chat_update"},
                             {"chat",
                              QJsonObject {{"id", kTeam},
                                           {"name", "Команда"},
                                           {"owner", 1},
                                           {"users", QJsonArray {1, 2, -4, 1.5, 0, "x", 3.6e34, 9}}}}},
                            &WSClient::chat_update));
        // A round trip: the server has read whatever was asked before it.
        QVERIFY(reloadContactList());
        // Going through QVariant gives text for a number and for a string alike, so a made-up id
        // is listed in whatever form it was sent.
        QStringList asked;
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("getContact")))
            asked << frame.json.value("contact_id").toVariant().toString();
        // Comparing the whole list also rules out asking for 9 twice.
        QCOMPARE(asked, QStringList {QStringLiteral("9")});
    }

    // Every command of the server that carries an id or a count, with values
    // no id or count can be. Events with made-up message ids (1.5, -4, 0,
    // 2^53+1, texts, null, an object) each raised the unread count without
    // making a row, and read marks went out with the made-up id; counts of
    // -3 or 2^31-1 were taken as sent (a negative badge, an int overflow in
    // the sum). Whatever the command, such a value makes or renames no
    // record, makes no row, counts nothing unread and marks nothing read.
    void everyCommandTakesOnlyWholeIdsAndCounts_data()
    {
        // Each row is an event that is valid as it stands, plus the one place in it to spoil. As
        // the other members stay right, a refusal can only be due to that value.
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QString>("field"); // where the made-up value goes: member names joined by '/'
        // One set of members serves every dialog command. The message id 7001 is looked for later
        // in the dialog's model and among its read marks.
        const auto dialogEvent = [](const char *command) {
            return QJsonObject {{"command", command},
                                {"from", 2},
                                {"to", 1},
                                {"msg_id", 7001},
                                {"type", "msg"},
                                {"msg", "AAAA"},
                                {"key_version", 1},
                                {"receivedtime", QDateTime::currentSecsSinceEpoch()}};
        };
        // Chat events use 7002, so a message that gets through can be told from one of the dialog.
        const auto chatEvent = [](const char *command) {
            return QJsonObject {{"command", command}, {"chat_id", kTeam},
                                {"from", 2},          {"to", 1},
                                {"msg_id", 7002},     {"msg", "AAAA"},
                                {"key_version", 1},   {"receivedtime", QDateTime::currentSecsSinceEpoch()}};
        };
        for (const char *command :
             {"newmsg", "newmsg_sd", "dialog_file_sent", "missing_call", "subscribe_request",
              "subscribe_accepted", "subscribe_canceled", "contact_delete", "dialog_gk_request", "gk_sent",
              "remove_dialog_msg_by_id"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: msg_id").arg(QLatin1String(command))))
                << dialogEvent(command) << "msg_id";
        }
        for (const char *command :
             {"chat_msg", "chat_file_sent", "chat_gk_request", "chat_gk_sent", "remove_chat_msg_by_id"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: msg_id").arg(QLatin1String(command))))
                << chatEvent(command) << "msg_id";
        }
        QTest::newRow("newmsg: from") << dialogEvent("newmsg") << "from";
        QTest::newRow("chat_msg: chat_id") << chatEvent("chat_msg") << "chat_id";
        // A "0" in a path means the first element of an array, here the id 7001; other parts are
        // member names.
        QTest::newRow("chat.messages.wasRead: msg_ids")
            << QJsonObject {{"command", "chat.messages.wasRead"},
                            {"payload", QJsonObject {{"user_id", 2}, {"msg_ids", QJsonArray {7001}}}}}
            << "payload/msg_ids/0";
        QTest::newRow("unread_updated: count")
            << QJsonObject {{"command", "unread_updated"}, {"type", "user"}, {"id", 2}, {"count", 5}}
            << "count";
        QTest::newRow("unread_updated: id")
            << QJsonObject {{"command", "unread_updated"}, {"type", "chat"}, {"id", kTeam}, {"count", 5}}
            << "id";
        // The key "2" is bob's id and the 5 his count, so it is the count that gets replaced.
        QTest::newRow("unreaded: a dialog's count")
            << QJsonObject {{"command", "unreaded"}, {"info", QJsonObject {{"user", QJsonObject {{"2", 5}}}}}}
            << "info/user/2";
        QTest::newRow("unreaded: a chat's count")
            << QJsonObject {{"command", "unreaded"},
                            {"info", QJsonObject {{"chat", QJsonObject {{QString::number(kTeam), 5}}}}}}
            << "info/chat/100";
        QTest::newRow("status: id") << QJsonObject {{"command", "status"}, {"id", 2}, {"status", "away"}}
                                    << "id";
        QTest::newRow("update_group: id")
            << QJsonObject {{"command", "update_group"}, {"id", kFriends}, {"name", "Переименована"}} << "id";
        QTest::newRow("move_user_to_group: user_id")
            << QJsonObject {{"command", "move_user_to_group"}, {"user_id", 2}, {"group_id", kFriends}}
            << "user_id";
        QTest::newRow("chat_update: owner") << QJsonObject {{"command", "chat_update"},
                                                            {"chat",
                                                             QJsonObject {{"id", kTeam},
                                                                          {"name", "Команда"},
                                                                          {"owner", 1},
                                                                          {"users", QJsonArray {1, 2}}}}}
                                            << "chat/owner";
        QTest::newRow("chat_removed: chat_id")
            << QJsonObject {{"command", "chat_removed"}, {"chat_id", kTeam}} << "chat_id";
        // If this were taken, bob's key would change; the test compares it after every value.
        QTest::newRow("public_key: user_id") << QJsonObject {{"command", "public_key"},
                                                             {"user_id", 2},
                                                             {"public_key", "not bob's key"},
                                                             {"action_id", 1}}
                                             << "user_id";
        QTest::newRow("chat_history_cleared: chat_id")
            << QJsonObject {{"command", "chat_history_cleared"}, {"chat_id", kTeam}} << "chat_id";
        QTest::newRow("history_deleted: user_id")
            << QJsonObject {{"command", "history_deleted"}, {"from", 1}, {"user_id", 2}} << "user_id";
        // Bob's own id makes this an introduction that would rename him if it got through, which
        // the comparison of names would show.
        QTest::newRow("contact_update: id")
            << QJsonObject {{"command", "contact_update"},
                            {"contact", QJsonObject {{"id", 2}, {"name", "Подставной"}, {"auth", "authed"}}}}
            << "contact/id";
    }
    void everyCommandTakesOnlyWholeIdsAndCounts()
    {
        QFETCH(QJsonObject, event);
        QFETCH(QString, field);
        auto *host = qobject_cast<Wnd_MsgHistory *>(m_hub->hostWidget());
        QVERIFY(host);
        // Both pointers are used until the end of the test, and compared with fresh lookups after
        // each value.
        ZK_User *bob = m_contacts->findUserById(2);
        ZK_Chat *team = m_contacts->findChatById(kTeam);
        // Both conversations open, the window not in front: what comes
        // counts as unread, makes rows and waits to be marked read.
        m_hub->openConversation(bob);
        m_hub->openConversation(team);
        // Each opens once its keys are asked for.
        QTRY_VERIFY_WITH_TIMEOUT(host->findUserIndex(bob) >= 0 && host->findChatIndex(team) >= 0,
                                 QuorvelTest::kEventWait);
        // The panes are kept for their models and for the read marks they still have to send.
        UserMessageWidget *dialog = host->dialogPane(host->findUserIndex(bob));
        ChatWidget *chat = host->chatPane(host->findChatIndex(team));
        QVERIFY(dialog && chat);
        // A round trip before the starting values are taken: requests made by opening the
        // conversations are behind it, and clearFrames() below removes them.
        QVERIFY(reloadContactList());
        const Counts before = counts();
        const QStringList names {bob->name(), team->name(), m_contacts->findGroupById(kFriends)->name()};
        const QByteArray bobKey = bob->publicKey();
        // Collects the announced totals over all values, so each pass through the loop checks the
        // earlier ones again too.
        QSignalSpy totals(m_contacts.get(), &ContactList::sgUpdateUnread);
        m_server->clearFrames();

        // The value the event carries where the made-up ones go.
        const QStringList path = field.split(QLatin1Char('/'));
        // Follows the path through the event: "payload/msg_ids/0" goes from the payload object to
        // the array and on to 7001.
        QJsonValue real = event.value(path.at(0));
        for (int i = 1; i < path.size(); ++i)
            real
                = path.at(i) == QLatin1String("0") ? real.toArray().at(0) : real.toObject().value(path.at(i));
        const QString digits = QString::number(real.toInt());
        // Guards the data rows: a mistyped path finds nothing, which reads as 0, and would
        // otherwise leave the real value in place unnoticed.
        QVERIFY(real.toInt() > 0);
        const bool count = field == QLatin1String("count") || field.startsWith(QLatin1String("info/"));
        // A lenient reader would take many of these for a real id: for 7001, the texts "07001", "
        // 7001" and "+7001" all convert to it. 2^53 + 1 has no exact double and becomes 2^53, a
        // whole number but not the one written.
        QList<std::pair<QString, QJsonValue>> madeUp {
            {"1.5", QJsonValue(1.5)},
            {"-4", QJsonValue(-4)},
            {"0", QJsonValue(0)},
            {"2^53 + 1", QJsonValue(9007199254740993.0)},
            {"its digits after a zero", QJsonValue(QLatin1Char('0') + digits)},
            {"its digits after a space", QJsonValue(QLatin1Char(' ') + digits)},
            {"its digits after a plus", QJsonValue(QLatin1Char('+') + digits)},
            {"text \"x\"", QJsonValue("x")},
            {"null", QJsonValue(QJsonValue::Null)},
            {"object", QJsonValue(QJsonObject {{"id", 2}})}};
        // The index 2 is the place of "0" in the list above, so the order there matters.
        if (count) {
            // 0 is a count, and 2^31 - 1 a whole number, but no count.
            madeUp.removeAt(2);
            // Both fit an int and are whole, so a check of the type alone would let them through;
            // they have to fail as counts.
            madeUp.append({"-3", QJsonValue(-3)});
            madeUp.append({"2^31 - 1", QJsonValue(2147483647.0)});
        }
        // The values follow one another in the same client with nothing reset in between, so
        // anything one of them leaves behind also fails the passes after it.
        for (const auto &[name, value] : qAsConst(madeUp)) {
            QJsonObject poisoned = event;
            // value() returns copies, so a nested value can't be changed in place: the inner
            // object is altered first and then put back into each level around it. Paths of up to
            // three parts are handled.
            if (path.size() == 1) {
                poisoned.insert(path.at(0), value);
            } else {
                QJsonObject outer = poisoned.value(path.at(0)).toObject();
                if (path.size() == 2) {
                    outer.insert(path.at(1), value);
                } else if (path.at(2) == QLatin1String("0")) {
                    // The array is replaced by one that holds just the made-up value, so no good
                    // id travels along with it.
                    outer.insert(path.at(1), QJsonArray {value});
                } else {
                    // For "info/user/2", inner is the "user" object, whose member "2" gets the
                    // value.
                    QJsonObject inner = outer.value(path.at(1)).toObject();
                    inner.insert(path.at(2), value);
                    outer.insert(path.at(1), inner);
                }
                poisoned.insert(path.at(0), outer);
            }
            // Not sent with pushAndWait(), because a refused event need not raise a signal to wait
            // for. The status event behind it serves as the mark.
            m_server->push(session(), poisoned);
            // Handled in order: once the next event is in, so is this one.
            QVERIFY(pushAndWait({{"command", "status"}, {"id", 2}, {"status", "online"}}, &WSClient::status));
            // Names the field and the value, such as "msg_id = 1.5", as one data row covers many
            // values and its name alone wouldn't tell which failed.
            const QByteArray row = QStringLiteral("%1 = %2").arg(field, name).toUtf8();
            QVERIFY2(counts() == before, row.constData());
            QVERIFY2(madeUpRecords().isEmpty(), row.constData());
            // Comparing pointers shows that the record was neither removed nor replaced, which
            // equal counts could hide.
            QCOMPARE(m_contacts->findUserById(2), bob);
            QCOMPARE(m_contacts->findChatById(kTeam), team);
            // Checked after every value, since a message counts as unread here even if it made no
            // row.
            QVERIFY2(bob->unreadCount() == 0 && team->unreadCount() == 0,
                     QByteArray(row + ": unread " + QByteArray::number(bob->unreadCount()) + " and "
                                + QByteArray::number(team->unreadCount()))
                         .constData());
            // The first argument of the signal is the total; it has to be 0 each time it was
            // announced, not just at the end.
            for (const QList<QVariant> &total : qAsConst(totals))
                QVERIFY2(total.value(0).toInt() == 0, row.constData());
            QVERIFY2((QStringList {bob->name(), team->name(), m_contacts->findGroupById(kFriends)->name()})
                         == names,
                     row.constData());
            QVERIFY2(bob->publicKey() == bobKey, row.constData());
            // The real ids are looked for because a text like "07001" read leniently would end up
            // as exactly that message.
            QVERIFY2(!dialog->model()->contains(7001) && !chat->model()->contains(7002), row.constData());
            // Read marks waiting to be sent are checked apart from those already sent: a made-up
            // id here would only reach the server later.
            for (const int id : dialog->pendingReadIds() + chat->pendingReadMarks())
                QVERIFY2(id > 0 && id != 7001 && id != 7002, row.constData());
            // The frames were cleared before the loop, so a single read mark sent for either
            // conversation fails the test.
            QVERIFY2(m_server->framesOf(QStringLiteral("sendReaded")).isEmpty()
                         && m_server->framesOf(QStringLiteral("sendReadedChat")).isEmpty(),
                     row.constData());
        }
    }

    // The pushed unread count of a conversation: its id and count go through
    // the same readers (they were plain toInt() calls).
    void unreadCountForMadeUpIds_data()
    {
        // The count pushed is 5 in every row; only the id varies, and unread is what bob should
        // have afterwards.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<int>("unread");
        QTest::newRow("its id") << QJsonValue(2) << 5;
        // Each of the next three ids could be mistaken for bob's 2: 2.5 by cutting the fraction,
        // -2 by losing the sign, and 4294967298 by keeping only the low 32 bits.
        QTest::newRow("2.5") << QJsonValue(2.5) << 0;
        QTest::newRow("-2") << QJsonValue(-2) << 0;
        QTest::newRow("2 + 2^32") << QJsonValue(4294967298.0) << 0;
    }
    void unreadCountForMadeUpIds()
    {
        QFETCH(QJsonValue, id);
        QFETCH(int, unread);
        // No conversation is opened here, so bob's count starts at 0 and nothing but the pushed
        // event sets it.
        ZK_User *bob = m_contacts->findUserById(2);
        m_server->push(session(),
                       {{"command", "unread_updated"}, {"type", "user"}, {"id", id}, {"count", 5}});
        // Handled in order: once the next event is in, so is the count.
        QVERIFY(pushAndWait({{"command", "status"}, {"id", 2}, {"status", "online"}}, &WSClient::status));
        // The first row has to reach 5, which proves that the zeros of the others come from their
        // ids and not from an event that never arrived.
        QCOMPARE(bob->unreadCount(), unread);
    }
};

QUORVEL_TEST_MAIN(TestHostileIds)
#include "tst_hostile_ids.moc"
