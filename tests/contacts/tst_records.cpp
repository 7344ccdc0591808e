/*
 * Checks the record classes by themselves: names, unread counts, message times, group key tables,
 * and how users, groups and chats read and write JSON. A test builds a record, changes it through
 * a setter or update(), and compares the fields and the number of signals sent. Chats also need a
 * ContactList, which they ask for members and owner. Records given to a store are created with new
 * because it deletes them, whereas chats that are only built against a store live on the stack and
 * are declared after it, so they go first.
 */
#include "CLDeclarations.h"
#include "ContactList.h"
#include "TestRunner.h"
#include "ZKBaseChat.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_SearchItem.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace CLDeclarations;

namespace {

// Gives an empty object when the text is not a JSON object, so a malformed literal behaves like a
// message without fields.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Builds a table entry with a fixed date. The valid flag can be set even for empty bytes, which is
// how emptyKeyIsNeverValid() offers a contradictory entry.
GKData key(const QByteArray &bytes, bool valid = true)
{
    return GKData {QDateTime(QDate(2024, 1, 1), QTime(12, 0)), valid, bytes};
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameIsTrimmedAndAlwaysAnnounced();
    void unreadCountAnnouncedOnlyOnChange();
    void lastMessageTimeFromText();
    void emptyKeyTable();
    void addGroupKey_data();
    void addGroupKey();
    void setGroupKeyReplacesOneVersion();
    void emptyKeyIsNeverValid();
    void statusAndAuthWords_data();
    void statusAndAuthWords();
    void userUpdateAnnouncesOnlyChanges();
    void userUpdateKeepsAbsentFields();
    void groupUpdate_data();
    void groupUpdate();
    void groupMembers();
    void chatMembersFromStore();
    void chatUpdateKeepsAbsentFields();
    void chatPicture_data();
    void chatPicture();
    void chatOwnerUnknown();
    void jsonForms();
};

void TestRecords::nameIsTrimmedAndAlwaysAnnounced()
{
    // The constructor trims spaces and tabs just as setName() does, so the name is already "Work"
    // before the spy starts.
    ZK_Group group(1, QStringLiteral("  Work \t"));
    QCOMPARE(group.name(), QStringLiteral("Work"));
    QSignalSpy names(&group, &ZKModelAbstract::sgNameChanged);
    group.setName(QStringLiteral(" Work "));
    group.setName(QStringLiteral("Work"));
    // Neither call changes the stored name, yet both are announced, and the signal carries the
    // trimmed text. A listener cannot take the signal as proof of a change.
    QCOMPARE(names.count(), 2);
    QCOMPARE(names.at(1).at(1).toString(), QStringLiteral("Work"));
}

void TestRecords::unreadCountAnnouncedOnlyOnChange()
{
    ZKBaseChat chat(1, QStringLiteral("c"));
    QSignalSpy counts(&chat, &ZKBaseChat::sgUnreadCountChanged);
    // A new chat starts at 0, so this sets the value it already has and sends nothing. Of the
    // three calls only the step from 0 to 3 is announced.
    chat.setUnreadCount(0);
    chat.setUnreadCount(3);
    chat.setUnreadCount(3);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.at(0).at(1).toInt(), 3);
}

void TestRecords::lastMessageTimeFromText()
{
    ZKBaseChat chat(1, QStringLiteral("c"));
    QSignalSpy times(&chat, &ZKBaseChat::sgLastMessageTimeChanged);
    // Month, day and time parts are accepted without leading zeros.
    chat.setLastMessageTime(QStringLiteral("2024-1-5 9:3:7"));
    QCOMPARE(chat.lastMessageTime(), QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)));
    chat.setLastMessageTime(chat.lastMessageTime()); // same time: nothing
    // Unreadable text does not keep the old time but makes it invalid. That is a change too, so it
    // accounts for the second signal.
    chat.setLastMessageTime(QStringLiteral("not a date"));
    QVERIFY(!chat.lastMessageTime().isValid());
    QCOMPARE(times.count(), 2);
}

// Version 0 means that no key is held, and asking an empty table for a key gives empty bytes, not
// an error.
void TestRecords::emptyKeyTable()
{
    ZKBaseChat chat(1, QStringLiteral("c"));
    QCOMPARE(chat.maxKeyVersion(), 0);
    QVERIFY(chat.lastGroupKey().isEmpty());
    QVERIFY(chat.groupKey(1).isNull());
}

void TestRecords::addGroupKey_data()
{
    QTest::addColumn<int>("held"); // versions 1..held are in the table
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("added");

    const QByteArray k(32, 'k');
    // A key is added only if its version is above the highest one held. An empty table reports 0,
    // so version 0 is refused and 1 is the first that fits.
    QTest::newRow("version 0 on an empty table") << 0 << 0 << k << false;
    QTest::newRow("version 1 on an empty table") << 0 << 1 << k << true;
    QTest::newRow("the newest version again") << 5 << 5 << k << false;
    QTest::newRow("an older version") << 5 << 3 << k << false;
    QTest::newRow("a newer version") << 5 << 6 << k << true;
    // The version would fit, but an empty key is refused with a warning and the table stays at 5.
    QTest::newRow("a newer version with an empty key") << 5 << 6 << QByteArray() << false;
}

void TestRecords::addGroupKey()
{
    QFETCH(int, held);
    QFETCH(int, version);
    QFETCH(QByteArray, key);
    QFETCH(bool, added);

    ZKBaseChat chat(1, QStringLiteral("c"));
    // Fills versions 1 to held with distinct keys: version 1 is 32 times '1', version 5 is 32
    // times '5'. The :: is needed because the fetched variable key hides the helper of that name.
    for (int v = 1; v <= held; ++v)
        chat.setGroupKey(v, ::key(QByteArray(32, char('0' + v))));
    const QDateTime before = QDateTime::currentDateTime();
    // The expected warning is declared before the call. Qt Test also fails the row if the message
    // does not come, so this checks that the refusal is reported.
    if (key.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("empty key for version"));
    chat.addGroupKey(version, key);

    // A refused key must leave no entry behind, so size and highest version both stay at held.
    QCOMPARE(chat.groupKeys().size(), held + (added ? 1 : 0));
    QCOMPARE(chat.maxKeyVersion(), added ? version : held);
    if (added) {
        const GKData stored = chat.groupKeys().value(version);
        QVERIFY(stored.valid);
        QCOMPARE(stored.key, key);
        // addGroupKey() stamps the entry with the current time; the second of slack allows for a
        // coarser clock.
        QVERIFY(stored.date >= before.addSecs(-1));
        QCOMPARE(chat.lastGroupKey(), key);
    }
}

void TestRecords::setGroupKeyReplacesOneVersion()
{
    ZKBaseChat chat(1, QStringLiteral("c"));
    for (int v = 1; v <= 5; ++v)
        chat.setGroupKey(v, key(QByteArray(32, char('0' + v))));
    // Unlike addGroupKey(), this setter accepts a version below the newest. It overwrites entry 3,
    // while the last key is still that of version 5 and the table keeps five entries.
    chat.setGroupKey(3, key(QByteArray(32, 'x')));
    QCOMPARE(chat.groupKey(3), QByteArray(32, 'x'));
    QCOMPARE(chat.lastGroupKey(), QByteArray(32, '5'));
    QCOMPARE(chat.groupKeys().size(), 5);

    // A whole table replaces the old one; an empty one empties it.
    chat.setGroupKeys({{7, key(QByteArray(32, '7'))}});
    // The new table holds version 7 alone, so versions 1 to 5 are not merged into it.
    QCOMPARE(chat.maxKeyVersion(), 7);
    QVERIFY(chat.groupKey(5).isNull());
    chat.setGroupKeys({});
    QCOMPARE(chat.maxKeyVersion(), 0);
}

// Guards against a version whose key failed to decode being used as a key.
void TestRecords::emptyKeyIsNeverValid()
{
    ZKBaseChat chat(1, QStringLiteral("c"));
    chat.setGroupKey(1, key(QByteArray(), true));
    QVERIFY(!chat.groupKeys().value(1).valid);
    // The entry is kept with its valid flag cleared, so the version still counts for
    // maxKeyVersion() even though it has no usable key.
    QCOMPARE(chat.maxKeyVersion(), 1);

    // The whole-table setter applies the same rule entry by entry: version 2 stays valid and 3
    // does not.
    chat.setGroupKeys({{2, key(QByteArray(32, 'a'))}, {3, key(QByteArray(), true)}});
    QVERIFY(chat.groupKeys().value(2).valid);
    QVERIFY(!chat.groupKeys().value(3).valid);
}

void TestRecords::statusAndAuthWords_data()
{
    // The column holds a QJsonValue and not a string, so that a row can pass a value that is not
    // text.
    QTest::addColumn<QJsonValue>("auth");
    QTest::addColumn<int>("authType");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("presence");

    QTest::newRow("wire words") << QJsonValue("readonly") << int(Readonly) << "online" << int(Online);
    // Words are matched with their exact letter case. Anything else falls back to Undefined and
    // Offline without an error.
    QTest::newRow("letter case differs")
        << QJsonValue("Authed") << int(Undefined) << "ONLINE" << int(Offline);
    QTest::newRow("chat is no auth word") << QJsonValue("chat") << int(Undefined) << "away" << int(Offline);
    QTest::newRow("auth not text") << QJsonValue(1) << int(Undefined) << "" << int(Offline);
    QTest::newRow("deleted") << QJsonValue("deleted") << int(Deleted) << "offline" << int(Offline);
}

void TestRecords::statusAndAuthWords()
{
    QFETCH(QJsonValue, auth);
    QFETCH(int, authType);
    QFETCH(QString, status);
    QFETCH(int, presence);

    ZK_User user(QJsonObject {{"id", 1}, {"auth", auth}, {"status", status}});
    QCOMPARE(int(user.authType()), authType);
    QCOMPARE(int(user.status()), presence);
    // The condition relies on Undefined having the value 0. For the other types the word written
    // must equal the word read.
    QCOMPARE(authTypeToString(user.authType()), authType ? auth.toString() : QStringLiteral("undefined"));
    // A number outside the known auth types also gives a word, so callers need no range check
    // first.
    QCOMPARE(authTypeToString(AuthType(7)), QStringLiteral("undefined"));
}

void TestRecords::userUpdateAnnouncesOnlyChanges()
{
    ZK_User user(QJsonObject {{"id", 8}});
    QSignalSpy auth(&user, &ZK_User::sgAuthTypeChanged);
    QSignalSpy status(&user, &ZK_User::sgStatusChanged);
    QSignalSpy names(&user, &ZKModelAbstract::sgNameChanged);
    QSignalSpy times(&user, &ZKBaseChat::sgLastMessageTimeChanged);
    const QJsonObject json
        = parse(R"({"name": "Ann", "auth": "authed", "status": "online", "last_time_msg": 1700000000})");

    // The user starts with undefined auth and offline, so the first update changes auth type,
    // status and time, and each is announced once.
    user.update(json);
    QCOMPARE(auth.count(), 1);
    QCOMPARE(auth.at(0).at(1).value<AuthType>(), Authed);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(1).value<Status>(), Online);
    QCOMPARE(times.count(), 1);

    user.update(json);
    QCOMPARE(auth.count(), 1);
    QCOMPARE(status.count(), 1);
    QCOMPARE(times.count(), 1);
    // The same message again is silent except for the name, which is announced whenever it is set.
    QCOMPARE(names.count(), 2);
}

void TestRecords::userUpdateKeepsAbsentFields()
{
    // Ids arrive as text here and must become the numbers 8 and 7.
    ZK_User user(parse(
        R"({"id": "8", "name": "Ann", "group_id": "7", "pub_key": "PEM", "email": "a@b", "login": "ann"})"));
    QCOMPARE(user.id(), 8);
    QCOMPARE(user.groupId(), 7);
    QVERIFY(user.isValidKey());

    // The id in an update is ignored: the user stays 8 although the message says 9. Fields the
    // message does not name keep their values.
    user.update(parse(R"({"id": 9, "status": "online"})"));
    QCOMPARE(user.id(), 8);
    QCOMPARE(user.groupId(), 7);
    QCOMPARE(user.name(), QStringLiteral("Ann"));
    QCOMPARE(user.login(), QStringLiteral("ann"));
    QCOMPARE(user.email(), QStringLiteral("a@b"));

    // A field that is present but null or empty does overwrite, unlike an absent one: the name
    // becomes empty and the key no longer counts as valid.
    user.update(parse(R"({"name": null, "pub_key": ""})"));
    QCOMPARE(user.name(), QString());
    QVERIFY(!user.isValidKey());
    QVERIFY(!ZK_User(QJsonObject {{"id", 3}}).isValidKey());
}

// Groups treat gaps the other way round from users: a null name keeps the old one, an absent name
// empties it, and an absent id sets the id to 0. A partial message therefore damages a group but
// not a user.
void TestRecords::groupUpdate_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("id and name") << QByteArray(R"({"id": "4", "name": " New "})") << 4 << "New";
    QTest::newRow("null name keeps the name") << QByteArray(R"({"id": 3, "name": null})") << 3 << "Old";
    QTest::newRow("absent name empties it") << QByteArray(R"({"id": 3})") << 3 << "";
    QTest::newRow("absent id gives 0") << QByteArray(R"({"name": "Old"})") << 0 << "Old";
}

void TestRecords::groupUpdate()
{
    QFETCH(QByteArray, json);
    QFETCH(int, id);
    QFETCH(QString, name);

    ZK_Group group(3, QStringLiteral("Old"));
    group.update(QJsonDocument::fromJson(json).object());
    QCOMPARE(group.id(), id);
    QCOMPARE(group.name(), name);
}

void TestRecords::groupMembers()
{
    ZK_Group group(1, QStringLiteral("g"));
    ZK_User a(QJsonObject {{"id", 1}});
    ZK_User b(QJsonObject {{"id", 2}});
    QSignalSpy changes(&group, &ZK_Group::sgMembersChanged);
    group.addMember(&a);
    // Adding the same member again is ignored and not announced, so one removal at the end is
    // enough to empty the group.
    group.addMember(&a);
    QCOMPARE(changes.count(), 1);
    // Removing someone who is not a member still sends the signal, so it may come without any
    // change to the list.
    group.removeMemder(&b);
    QCOMPARE(changes.count(), 2);
    group.removeMemder(&a);
    QVERIFY(group.members().isEmpty());
}

void TestRecords::chatMembersFromStore()
{
    ContactList store;
    auto *three = new ZK_User(QJsonObject {{"id", 3}, {"auth", "authed"}});
    auto *four = new ZK_User(QJsonObject {{"id", 4}, {"auth", "authed"}});
    store.addUser(three);
    store.addUser(four);
    QSignalSpy requests(&store, &ContactList::requestContactForChat);

    // The constructor resolves the members through the store, accepting ids as numbers or text. 99
    // is unknown, so the chat is registered as waiting and one request goes out.
    ZK_Chat first(parse(R"({"id": 1, "name": "c", "users": [3, "4", 99]})"), &store);
    QCOMPARE(first.members(), (QList<ZKModelAbstract *> {three, four}));
    QCOMPARE(first.memberRole(three), QStringLiteral("in"));
    ZK_Chat second(parse(R"({"id": 2, "name": "d", "users": [99]})"), &store);
    // Two chats wait for 99, but the second finds a request already pending and does not send
    // another.
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toInt(), 99);
    QCOMPARE(store.getAwaitingContact().values(99).size(), 2);

    // Unlike a group, a chat lists a member twice when it is added twice. The role belongs to the
    // record, so the later role replaces "in".
    first.addMember(three, QStringLiteral("online"));
    QCOMPARE(first.members().count(three), 2);
    QCOMPARE(first.memberRole(three), QStringLiteral("online"));

    // "users" is present but null, which empties the list; leaving the key out would keep the
    // members.
    first.update(parse(R"({"users": null})"));
    QVERIFY(first.members().isEmpty());
}

void TestRecords::chatUpdateKeepsAbsentFields()
{
    ContactList store;
    auto *owner = new ZK_User(parse(R"({"id": 2, "name": "Anna", "login": "anna", "auth": "authed"})"));
    store.addUser(owner);
    // "info" is JSON written inside a string, so its quotes are escaped and it has to be parsed a
    // second time to reach chat_icon.
    ZK_Chat chat(
        parse(
            R"({"id": 5, "name": "Team", "owner": 2, "users": [2], "info": "{\"chat_icon\": \"data:x\"}"})"),
        &store);
    QSignalSpy updates(&chat, &ZK_Chat::sgChatUpdate);
    // Only the time is sent, as text this time, where the user test sends a number. Name, owner,
    // members and picture must all outlast it, and the update is announced once.
    chat.update(parse(R"({"last_time_msg": "2024-01-05 09:03:07"})"));
    QCOMPARE(updates.count(), 1);
    QCOMPARE(chat.lastMessageTime(), QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)));
    QCOMPARE(chat.name(), QStringLiteral("Team"));
    QCOMPARE(chat.ownerName(), QStringLiteral("anna"));
    QCOMPARE(chat.ownerDisplayName(), QStringLiteral("Anna"));
    QCOMPARE(chat.members(), QList<ZKModelAbstract *> {owner});
    QCOMPARE(chat.iconData(), QByteArray("data:x"));
}

void TestRecords::chatPicture_data()
{
    QTest::addColumn<QJsonValue>("info");
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<int>("announced");

    // The picture changes only if "info" is text that parses as JSON and has a chat_icon. In the
    // first three rows one of these fails, so the old picture stays and nothing is announced.
    QTest::newRow("info without chat_icon") << QJsonValue("{\"x\": 1}") << QByteArray("data:old") << 0;
    QTest::newRow("info not JSON") << QJsonValue("no json") << QByteArray("data:old") << 0;
    QTest::newRow("info not text") << QJsonValue(QJsonObject {{"chat_icon", "data:new"}})
                                   << QByteArray("data:old") << 0;
    // An empty chat_icon is a value, not a gap: it removes the picture and counts as a change.
    QTest::newRow("empty chat_icon") << QJsonValue("{\"chat_icon\": \"\"}") << QByteArray() << 1;
    QTest::newRow("new chat_icon") << QJsonValue("{\"chat_icon\": \"data:new\"}") << QByteArray("data:new")
                                   << 1;
}

void TestRecords::chatPicture()
{
    QFETCH(QJsonValue, info);
    QFETCH(QByteArray, icon);
    QFETCH(int, announced);

    ContactList store;
    ZK_Chat chat(QJsonObject {{"id", 1}, {"name", "c"}}, &store);
    // Set before the spy is created, so this first picture is not counted among the announcements.
    chat.setIconData("data:old");
    QSignalSpy icons(&chat, &ZKIconListItem::sgIconDataChanged);
    chat.update(QJsonObject {{"info", info}});
    QCOMPARE(chat.iconData(), icon);
    QCOMPARE(icons.count(), announced);
}

void TestRecords::chatOwnerUnknown()
{
    ContactList store;
    auto *chatOnly = new ZK_User(QJsonObject {{"id", 42}, {"login", "x"}});
    // The owner is known to the store only as a chat-only user. The chat keeps owner id 42, but
    // both owner names stay empty because that user is not a contact.
    store.addContactForChat(chatOnly);
    ZK_Chat chat(parse(R"({"id": 1, "name": "c", "owner": 42})"), &store);
    QCOMPARE(chat.ownerId(), 42);
    QCOMPARE(chat.ownerName(), QString());
    QCOMPARE(chat.ownerDisplayName(), QString());
}

void TestRecords::jsonForms()
{
    ZK_User user(
        parse(R"({"id": 2, "name": "Anna", "login": "anna", "auth": "ignore", "info_public": {"a": 1}})"));
    user.setUnreadCount(4);
    const QJsonObject userJson = user.toJson();
    QCOMPARE(userJson.value("type").toString(), QStringLiteral("user"));
    // The auth word is read from "auth" but written under "authed", so toJson() output is not an
    // input message for a user.
    QCOMPARE(userJson.value("authed").toString(), QStringLiteral("ignore"));
    QCOMPARE(userJson.value("unread_num").toInt(), 4);
    QCOMPARE(userJson.value("info_public").toObject().value("a").toInt(), 1);
    QVERIFY(!userJson.contains("icon"));

    ContactList store;
    ZK_Chat chat(parse(R"({"id": 7, "name": "Team"})"), &store);
    // The length is given because the text contains a zero byte: 8 + 1 + 4 = 13. The JSON form
    // must stop at that byte and give "data:abc".
    chat.setIconData(QByteArray("data:abc\0tail", 13));
    // Parses the written string again, so the test also proves that it is valid JSON.
    const QJsonObject chatJson = QJsonDocument::fromJson(chat.toJsonString().toUtf8()).object();
    QCOMPARE(chatJson.value("type").toString(), QStringLiteral("chat"));
    QCOMPARE(chatJson.value("chat_name").toString(), QStringLiteral("Team"));
    QCOMPARE(chatJson.value("icon").toString(), QStringLiteral("data:abc"));
    QCOMPARE(chatJson.value("id").toInt(), 7);

    // A search hit takes a textual id and trims its name like the other records.
    ZK_SearchItem hit(parse(R"({"id": "12", "name": " Found ", "login": "ignored"})"));
    QCOMPARE(hit.id(), 12);
    QCOMPARE(hit.name(), QStringLiteral("Found"));
    QCOMPARE(hit.toJson().value("type").toString(), QStringLiteral("searchItem"));
}

// As Q_OBJECT is used in a .cpp file, the moc output must be included below the class.
QUORVEL_TEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
