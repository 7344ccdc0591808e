/*
 * Checks how the dialog and group chat converters turn server JSON items into message records, and
 * how they keep the id of the oldest item read. A test builds an item from JSON text, hands it to
 * getMessage() as a live event or to getMessages() as a history page, and mostly compares the
 * record's one-line text. The converters look up people and keys in the fixture's store, so the
 * fixture has to exist first. Signed-in user and server parameters sit in a process-wide object
 * that some tests change. Records come back as raw pointers that the caller has to delete.
 */
#include "ConverterFixture.h"
#include "JsonAdapter.h"
#include "JsonChatAdapter.h"
#include "RecordText.h"
#include "SystemGkSentMessage.h"
#include "TestRunner.h"

#include <QLabel>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// An item whose time cannot be read makes no record, as invalidTimeSkips() shows, so rows about
// other fields borrow this valid one.
constexpr const char *kTime = "\"receivedtime\": 1700000000";

// Wraps a body, a list of JSON fields without braces, into an object. Both parts are filled in in
// one pass, so a %1 inside the body would stay as it is. The time comes first: a body with a
// receivedtime of its own, as in the row "time as text", holds the key twice and relies on the
// parser keeping the later value.
QString withTime(const QString &body)
{
    return QStringLiteral("{%1, %2}").arg(QLatin1String(kTime), body);
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the _data slot of the same name.
// init() and cleanup() also run around each data row, so rows share no fixture. A _data slot runs
// before init() and must not touch m_fixture; the ones here hold plain text and flags.
class TestConverters : public QObject
{
    Q_OBJECT

private:
    // Makes a new converter, which starts with an empty oldest id, over the fixture's chat or its
    // dialog. The converter is given pointers into m_fixture, so a test that drops the chat or the
    // fixture early has to mind what the converter may still read.
    std::unique_ptr<MessageConverter> converter(bool groupChat, bool favourites = false);

    std::unique_ptr<ConverterFixture> m_fixture;

private Q_SLOTS:
    void init();
    void cleanup();
    void itemKinds_data();
    void itemKinds();
    void invalidTimeSkips();
    void hiddenCallsOnlyHideDialogCalls_data();
    void hiddenCallsOnlyHideDialogCalls();
    void chatOwnerMayHandKeys();
    void pagesRunOldestFirstAndTrackTheOldestId();
    void liveEventSetsOldestIdOnlyWhenEmptyOrLower();
    void pageEndsAtFirstUndecryptable_data();
    void pageEndsAtFirstUndecryptable();
    void liveUndecryptableThrows_data();
    void liveUndecryptableThrows();
    void favouritesFlagReachesUserRecords();
    void noConversationConvertsNothing();
    void handOverOutlivesItsContacts();
    void hostileJson_data();
    void hostileJson();
};

// moc cannot read the raw string literals of the tables below.
#ifndef Q_MOC_RUN

std::unique_ptr<MessageConverter> TestConverters::converter(bool groupChat, bool favourites)
{
    if (groupChat)
        return std::make_unique<JsonChatAdapter>(m_fixture->chat(), favourites, &m_fixture->store);
    return std::make_unique<JsonAdapter>(m_fixture->dialog(), favourites, &m_fixture->store);
}

void TestConverters::init()
{
    m_fixture = std::make_unique<ConverterFixture>();
    // Without this, the HIDDEN_CALLS set by hiddenCallsOnlyHideDialogCalls() would carry over into
    // later tests, because the parameters are shared by the process.
    QuorvelSettings::Parameters::getInstance()->setServerInfo({});
}

void TestConverters::cleanup()
{
    // Dropping the fixture here, not in the next init(), keeps two from overlapping: make_unique
    // would build the new one before the assignment freed the old one.
    m_fixture.reset();
}

// A row gives the fields of one item and the recordText() expected from it; an empty text stands
// for "no record". In "text 5 from 2 Anna read [hi <b>]" come kind, id, sender id and name, state
// and opened text. $SEAL{...} marks text to be sealed for the item. Key version 3 is one the
// fixture's people and chat have, while other versions stand for a missing key.
void TestConverters::itemKinds_data()
{
    QTest::addColumn<bool>("groupChat");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    const bool dialog = false;
    const bool chat = true;
    QTest::newRow("text, read")
        << dialog
        << R"("msg_id": 5, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{hi <b>}", "readed": 1)"
        << "text 5 from 2 Anna read [hi <b>]";
    QTest::newRow("readed absent")
        << dialog << R"("msg_id": 5, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}")"
        << "text 5 from 2 Anna sent [x]";
    QTest::newRow("readed 0")
        << dialog
        << R"("msg_id": 5, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}", "readed": 0)"
        << "text 5 from 2 Anna sent [x]";
    // The read mark has to be a JSON number: "1" as text leaves the message at "sent". Ids and key
    // versions are more lenient, as the rows "msg_id as text" and "key version as digits" show.
    QTest::newRow("readed as text is not a number")
        << dialog
        << R"("msg_id": 5, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}", "readed": "1")"
        << "text 5 from 2 Anna sent [x]";
    QTest::newRow("msg_id as text")
        << dialog << R"("msg_id": "42", "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}")"
        << "text 42 from 2 Anna sent [x]";
    // Zero is no message id, so the item is dropped even though its text could be opened.
    QTest::newRow("msg_id 0 skipped")
        << dialog << R"("msg_id": 0, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}")"
        << "";
    // A history item names its kind in "type" and a live event in "command". With both present,
    // "type" decides; were "command" used, chat_msg would be looked up instead.
    QTest::newRow("type wins over command")
        << dialog
        << R"("msg_id": 5, "type": "msg", "command": "chat_msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}")"
        << "text 5 from 2 Anna sent [x]";
    QTest::newRow("command newmsg")
        << dialog << R"("msg_id": 5, "command": "newmsg", "from": 2, "key_version": 3, "msg": "$SEAL{x}")"
        << "text 5 from 2 Anna sent [x]";
    QTest::newRow("command dialog_gk_request")
        << dialog << R"("msg_id": 5, "command": "dialog_gk_request", "from": 2)"
        << "gkrequest 5 user 2 Anna cansend active";
    // The same word makes a gkrequest record as a command in the row above. The two fields have
    // separate vocabularies, so a word known in one may be unknown in the other.
    QTest::newRow("type dialog_gk_request is unknown")
        << dialog << R"("msg_id": 5, "type": "dialog_gk_request", "from": 2)"
        << "unknown 5 dialog_gk_request";
    QTest::newRow("no type word") << dialog << R"("msg_id": 5, "from": 2)"
                                  << "";
    // User 55 is not in the store, and a message without a known sender gives no record, not an
    // "unknown" one.
    QTest::newRow("sender unknown")
        << dialog << R"("msg_id": 5, "type": "msg", "from": 55, "key_version": 3, "msg": "$SEAL{x}")"
        << "";
    QTest::newRow("key version as digits")
        << dialog << R"("msg_id": 5, "type": "msg", "from": 2, "key_version": "3", "msg": "$SEAL{x}")"
        << "text 5 from 2 Anna sent [x]";
    QTest::newRow("chat-only member in a chat")
        << chat << R"("msg_id": 5, "type": "msg", "from": 7, "key_version": 3, "msg": "$SEAL{x}")"
        << "text 5 from 7 Gala sent [x]";
    QTest::newRow("text cut at a zero byte")
        << dialog << R"("msg_id": 5, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{ab\u0000cd}")"
        << "text 5 from 2 Anna sent [ab]";
    QTest::newRow("own subscribe request")
        << dialog << R"("msg_id": 5, "type": "subscribe_request", "from": 1)"
        << "subscribe 5 mine active";
    QTest::newRow("subscribe request without sender")
        << dialog << R"("msg_id": 5, "type": "subscribe_request")"
        << "";
    QTest::newRow("subscribe accepted") << dialog << R"("msg_id": 5, "type": "subscribe_accepted", "from": 2)"
                                        << "answer 5 accepted";
    QTest::newRow("subscribe canceled, own")
        << dialog << R"("msg_id": 5, "type": "subscribe_canceled", "from": 1)"
        << "answer 5 canceled mine";
    // The ttl shown is what is left: 60 - 15 = 45. An empty text here means "not revealed yet" and
    // is not taken for a failed decryption.
    QTest::newRow("sd hidden")
        << dialog
        << R"("msg_id": 5, "type": "newmsg_sd", "from": 2, "key_version": 3, "msg": "{\"text\": \"\", \"ttl\": 60, \"time_passed\": 15}")"
        << "sd 5 from 2 Anna [] ttl 45";
    // When msg cannot be parsed the record is still made, with no text and a lifetime of 30.
    QTest::newRow("sd msg not JSON") << dialog
                                     << R"("msg_id": 5, "type": "msg_sd", "from": 2, "msg": "not json")"
                                     << "sd 5 from 2 Anna [] ttl 30";
    // The ttl is accepted as text too, so "20" gives 20. The _started type adds "started" to the
    // record, which tells a revealed message from a hidden one.
    QTest::newRow("sd started, own")
        << dialog
        << R"("msg_id": 5, "type": "msg_sd_started", "from": 1, "key_version": 3, "msg": "{\"text\": \"$SEAL{boom}\", \"ttl\": \"20\"}")"
        << "sd 5 from 1 Me [boom] ttl 20 mine started";
    QTest::newRow("sd command newmsg_sd_text")
        << dialog
        << R"("msg_id": 5, "command": "newmsg_sd_text", "from": 2, "key_version": 3, "msg": "{\"text\": \"$SEAL{t}\", \"ttl\": 9}")"
        << "sd 5 from 2 Anna [t] ttl 9 started";
    // 2147483647 - (-2147483648) is 4294967295, too big for an int. The result has to stop at the
    // int maximum, not wrap round to -1.
    QTest::newRow("sd lifetime cannot overflow")
        << dialog
        << R"("msg_id": 5, "type": "msg_sd", "from": 2, "msg": "{\"ttl\": 2147483647, \"time_passed\": -2147483648}")"
        << "sd 5 from 2 Anna [] ttl 2147483647";
    // The mirror case: -2147483648 - 2147483647 is -4294967295, which has to stop at the int
    // minimum and not wrap round to 1.
    QTest::newRow("sd lifetime cannot underflow")
        << dialog
        << R"("msg_id": 5, "type": "msg_sd", "from": 2, "msg": "{\"ttl\": -2147483648, \"time_passed\": 2147483647}")"
        << "sd 5 from 2 Anna [] ttl -2147483648";
    QTest::newRow("gk request in a dialog") << dialog << R"("msg_id": 5, "type": "gk_request", "from": 1)"
                                            << "gkrequest 5 user 1 Me mine cansend active";
    // "cansend" is absent because in a chat just the owner may hand out keys, and the signed-in
    // user is not the owner here. chatOwnerMayHandKeys() covers the other side with the same item.
    QTest::newRow("chat gk request, user does not own the chat")
        << chat << R"("msg_id": 5, "type": "chat_gk_request", "from": 3)"
        << "gkrequest 5 user 3 Boris active";
    QTest::newRow("gk sent") << dialog << R"("msg_id": 5, "type": "gk_sent", "from": 2, "to": 3)"
                             << "gksent 5 Anna->Boris";
    // Both ends of a hand-over must be known. Sender 2 is, receiver 99 is not, so there is no
    // record.
    QTest::newRow("gk sent to a stranger")
        << dialog << R"("msg_id": 5, "type": "chat_gk_sent", "from": 2, "to": 99)"
        << "";
    QTest::newRow("contact update") << dialog << R"("msg_id": 5, "type": "contact_update")"
                                    << "contactupdate 5";
    QTest::newRow("contact delete, own") << dialog << R"("msg_id": 5, "type": "contact_delete", "from": 1)"
                                         << "contactdelete 5 mine";
    QTest::newRow("chat update") << chat << R"("msg_id": 5, "type": "chat_update")"
                                 << "chatupdate 5";
    QTest::newRow("call invite in a dialog")
        << dialog << R"("msg_id": 5, "type": "call_invite_id", "from": 1)"
        << "call 5 invite mine";
    QTest::newRow("call accept") << chat << R"("msg_id": 5, "type": "call_accept", "from": 2)"
                                 << "call 5 accept";
    QTest::newRow("call reject") << dialog << R"("msg_id": 5, "type": "call_reject", "from": 2)"
                                 << "call 5 reject";
    QTest::newRow("missing call in a dialog") << dialog << R"("msg_id": 5, "type": "missing_call", "from": 2)"
                                              << "call 5 missing";
    // The word exists for dialogs alone; a chat converter keeps it as an unknown record and does
    // not drop it.
    QTest::newRow("missing call in a chat") << chat << R"("msg_id": 5, "type": "missing_call", "from": 2)"
                                            << "unknown 5 missing_call";
    // The name comes through exactly as sent, path parts included, so code that uses it as a file
    // path cannot take it for a bare name. The size is given as text and read as the number 12.
    QTest::newRow("file")
        << dialog
        << R"("msg_id": 5, "type": "file_sent", "from": 2, "key_version": 3, "msg": "{\"name\": \"a/../b.txt\", \"size\": \"12\", \"key\": \"K1\"}")"
        << "file 5 from 2 Anna [a/../b.txt] 12 key K1 v3";
    // A msg that is not JSON gives an empty name, size 0 and an empty key. The empty key is why
    // the expected text has two spaces before "v3".
    QTest::newRow("file by live command in a chat")
        << chat
        << R"("msg_id": 5, "command": "chat_file_sent", "from": 3, "key_version": 3, "msg": "garbage")"
        << "file 5 from 3 Boris [] 0 key  v3";
    QTest::newRow("dialog file command in a chat is unknown")
        << chat << R"("msg_id": 5, "command": "dialog_file_sent", "from": 3, "key_version": 3)"
        << "unknown 5 dialog_file_sent";
    // Version 9 has no key. For a file this makes an "undecrypted" record even on the live path,
    // where a text message would throw; see liveUndecryptableThrows().
    QTest::newRow("file without its key version")
        << dialog << R"("msg_id": 5, "type": "file_sent", "from": 2, "key_version": 9, "msg": "{}")"
        << "undecrypted 5";
    // The word is stored raw, markup and all, so escaping is a matter for whatever shows it.
    QTest::newRow("unknown word kept") << dialog << R"("msg_id": 5, "type": "<script>")"
                                       << "unknown 5 <script>";
    QTest::newRow("time as text")
        << dialog << R"("msg_id": 5, "type": "chat_update", "receivedtime": "2024-03-05 14:07:00")"
        << "chatupdate 5";
}

// Runs one row through getMessage(), the live path, where a text that cannot be opened would throw
// and fail the row.
void TestConverters::itemKinds()
{
    QFETCH(bool, groupChat);
    QFETCH(QString, body);
    QFETCH(QString, expected);

    auto adapter = converter(groupChat);
    QJsonObject item = ConverterFixture::item(withTime(body));
    // A typing error in a row's JSON gives an empty object, which would make no record and let a
    // row that expects none pass for the wrong reason.
    QVERIFY(!item.isEmpty());
    std::unique_ptr<BaseMessage> record(adapter->getMessage(&item));
    QCOMPARE(recordText(record.get()), expected.isEmpty() ? QStringLiteral("null") : expected);
    // Building the row widget has no expected value; it checks that a record of this kind can be
    // shown at all. The widget goes before its record does.
    if (record)
        delete record->createWidget();
}

// Builds its JSON without withTime(), since the time is the field under test. The same item with a
// valid time does make a record.
void TestConverters::invalidTimeSkips()
{
    auto adapter = converter(false);
    QJsonObject item
        = ConverterFixture::item(R"({"msg_id": 5, "type": "chat_update", "receivedtime": "yesterday"})");
    QCOMPARE(adapter->getMessage(&item), nullptr);
}

void TestConverters::hiddenCallsOnlyHideDialogCalls_data()
{
    QTest::addColumn<bool>("groupChat");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("dialog invite") << false << "call_invite" << false;
    QTest::newRow("dialog missing call") << false << "missing_call" << true;
    QTest::newRow("chat invite") << true << "call_invite" << true;
}

// With calls hidden, a dialog drops the invite but keeps the missed call, and a chat keeps its
// invite, so the setting must not be applied by type alone.
void TestConverters::hiddenCallsOnlyHideDialogCalls()
{
    QFETCH(bool, groupChat);
    QFETCH(QString, type);
    QFETCH(bool, recorded);
    QuorvelSettings::Parameters::getInstance()->setServerInfo({{QStringLiteral("HIDDEN_CALLS"), true}});
    // If the key above does not switch the setting on, nothing is hidden: the rows that expect a
    // record would pass without testing anything, and the dialog row would fail.
    if (!QuorvelSettings::Parameters::getInstance()->getHiddenCalls())
        QSKIP("the server parameter for hidden calls has another name here");
    auto adapter = converter(groupChat);
    QJsonObject item = ConverterFixture::item(
        withTime(QStringLiteral("\"msg_id\": 5, \"from\": 2, \"type\": \"%1\"").arg(type)));
    std::unique_ptr<BaseMessage> record(adapter->getMessage(&item));
    QCOMPARE(record != nullptr, recorded);
}

void TestConverters::chatOwnerMayHandKeys()
{
    // Set before the conversion, because whether the user may send the key is worked out from the
    // signed-in id. With id 2 the request from 3 gains "cansend".
    QuorvelSettings::Parameters::getInstance()->setId(2); // Anna owns the chat
    auto adapter = converter(true);
    QJsonObject item
        = ConverterFixture::item(withTime(R"("msg_id": 5, "type": "chat_gk_request", "from": 3)"));
    std::unique_ptr<BaseMessage> record(adapter->getMessage(&item));
    QCOMPARE(recordText(record.get()), QStringLiteral("gkrequest 5 user 3 Boris cansend active"));
}

// The server sends a page newest first and getMessages() returns it oldest first. The oldest id is
// what the next page is asked from, so it may move down or stay, but must not go up.
void TestConverters::pagesRunOldestFirstAndTrackTheOldestId()
{
    auto adapter = converter(false);
    QCOMPARE(adapter->getOldestMessageId(), QString());
    // Both %1 in the pattern are replaced by the same id, so id 10 carries the text "m10" and a
    // mixed-up order shows in the text as well.
    auto page = [](std::initializer_list<int> ids) {
        QJsonArray items;
        for (int id : ids)
            items.append(ConverterFixture::item(withTime(
                QStringLiteral(
                    R"("msg_id": %1, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{m%1}")")
                    .arg(id))));
        return items;
    };
    QVector<BaseMessage *> records = adapter->getMessages(page({30, 20, 10}), false);
    QCOMPARE(recordTexts(records),
             QStringList({"text 10 from 2 Anna sent [m10]", "text 20 from 2 Anna sent [m20]",
                          "text 30 from 2 Anna sent [m30]"}));
    qDeleteAll(records);
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("10"));
    // Ids must be compared as numbers. As text "8" sorts after "10", so a text comparison would
    // leave the id at 10 here, and would let the 12 below replace the 8.
    records = adapter->getMessages(page({9, 8}), false);
    qDeleteAll(records);
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("8"));
    records = adapter->getMessages(page({12}), false);
    qDeleteAll(records);
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("8"));
    QVERIFY(adapter->getMessages(QJsonArray(), false).isEmpty());
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("8"));
    // Items that make no record still count as read: they are not asked for again.
    const QJsonArray skipped {ConverterFixture::item(withTime(R"("msg_id": 5, "type": "msg", "from": 55)"))};
    QVERIFY(adapter->getMessages(skipped, false).isEmpty());
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("5"));
    // clear() forgets the position, so the next history request starts from the newest message
    // again.
    adapter->clear();
    QCOMPARE(adapter->getOldestMessageId(), QString());
}

// The first live event fills the empty id with 40. The later 41 must not replace it, or the next
// history request would fetch 40 once more.
void TestConverters::liveEventSetsOldestIdOnlyWhenEmptyOrLower()
{
    auto adapter = converter(false);
    QJsonObject first = ConverterFixture::item(withTime(R"("msg_id": 40, "type": "chat_update")"));
    QJsonObject later = ConverterFixture::item(withTime(R"("msg_id": 41, "type": "chat_update")"));
    delete adapter->getMessage(&first);
    delete adapter->getMessage(&later);
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("40"));
}

// A row is the middle item, id 20, of a three-item page. Unlike in a self-destructing message,
// where it means "hidden", an empty text in a plain message counts as a failed decryption.
void TestConverters::pageEndsAtFirstUndecryptable_data()
{
    QTest::addColumn<QString>("middle");
    QTest::newRow("unknown key version")
        << R"("msg_id": 20, "type": "msg", "from": 2, "key_version": 8, "msg": "$SEAL{x}")";
    QTest::newRow("blob the key rejects")
        << R"("msg_id": 20, "type": "msg", "from": 2, "key_version": 3, "msg": "AAAA")";
    QTest::newRow("empty text")
        << R"("msg_id": 20, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{}")";
    QTest::newRow("sd text")
        << R"("msg_id": 20, "type": "msg_sd", "from": 2, "key_version": 3, "msg": "{\"text\": \"AAAA\"}")";
    QTest::newRow("file key version") << R"("msg_id": 20, "type": "file_sent", "from": 2, "key_version": 8)";
    // A key version is read as ids are: "+3" and " 3" once opened the text
    // with version 3's key.
    QTest::newRow("key version with a plus sign")
        << R"("msg_id": 20, "type": "msg", "from": 2, "key_version": "+3", "msg": "$SEAL{x}")";
    QTest::newRow("key version with a space")
        << R"("msg_id": 20, "type": "msg", "from": 2, "key_version": " 3", "msg": "$SEAL{x}")";
}

// The page is read from 30 down. 30 opens, 20 does not and becomes an "undecrypted" record, and 10
// is not converted although its key is there. The oldest id stays at 20, the last item read.
void TestConverters::pageEndsAtFirstUndecryptable()
{
    QFETCH(QString, middle);
    auto adapter = converter(false);
    const QJsonArray items {
        ConverterFixture::item(
            withTime(R"("msg_id": 30, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{m30}")")),
        ConverterFixture::item(withTime(middle)),
        ConverterFixture::item(
            withTime(R"("msg_id": 10, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{m10}")"))};
    const QVector<BaseMessage *> records = adapter->getMessages(items, false);
    QCOMPARE(recordTexts(records), QStringList({"undecrypted 20", "text 30 from 2 Anna sent [m30]"}));
    qDeleteAll(records);
    QCOMPARE(adapter->getOldestMessageId(), QStringLiteral("20"));
}

void TestConverters::liveUndecryptableThrows_data()
{
    QTest::addColumn<bool>("groupChat");
    QTest::addColumn<QString>("text");
    QTest::newRow("dialog")
        << false << "КРИТИЧЕСКАЯ ОШИБКА! Невозможно расшифровать сообщение во время добавления в чат!";
    QTest::newRow("chat") << true << "Невозможно расшифровать сообщение во время добавления в чат!";
}

// A live text that cannot be opened is reported by an exception, not by a record as on a page, and
// the two converters word it differently.
void TestConverters::liveUndecryptableThrows()
{
    QFETCH(bool, groupChat);
    QFETCH(QString, text);
    auto adapter = converter(groupChat);
    QJsonObject item = ConverterFixture::item(
        withTime(R"("msg_id": 20, "type": "msg", "from": 2, "key_version": 8, "msg": "$SEAL{x}")"));
    QString thrown;
    try {
        // If nothing is thrown, the text stays empty and the comparison below fails; the delete
        // frees the record in that case.
        delete adapter->getMessage(&item);
    } catch (const std::runtime_error &error) {
        thrown = QString::fromUtf8(error.what());
    }
    QCOMPARE(thrown, text);
    // The exception has to come before the id is noted, or 20 would count as read although no
    // record of it exists.
    QCOMPARE(adapter->getOldestMessageId(), QString());

    // A file of an unknown key version does not throw.
    QJsonObject file = ConverterFixture::item(
        withTime(R"("msg_id": 21, "type": "file_sent", "from": 2, "key_version": 8)"));
    std::unique_ptr<BaseMessage> record(adapter->getMessage(&file));
    QCOMPARE(recordText(record.get()), QStringLiteral("undecrypted 21"));
}

void TestConverters::favouritesFlagReachesUserRecords()
{
    auto adapter = converter(false, true);
    QJsonObject item = ConverterFixture::item(
        withTime(R"("msg_id": 5, "type": "msg", "from": 2, "key_version": 3, "msg": "$SEAL{x}")"));
    std::unique_ptr<BaseMessage> record(adapter->getMessage(&item));
    QCOMPARE(recordText(record.get()), QStringLiteral("text 5 from 2 Anna sent [x] fav"));
}

// Guards against a converter reading a conversation the store has deleted.
void TestConverters::noConversationConvertsNothing()
{
    auto adapter = converter(true);
    m_fixture->store.deleteChat(m_fixture->chat());
    // Objects released with deleteLater() would otherwise live on until an event loop runs, and
    // the converter could still find the chat.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QJsonObject item = ConverterFixture::item(withTime(R"("msg_id": 5, "type": "chat_update")"));
    QCOMPARE(adapter->getMessage(&item), nullptr);
}

// A hand-over row keeps the names taken at conversion when a contact goes.
void TestConverters::handOverOutlivesItsContacts()
{
    auto adapter = converter(false);
    QJsonObject item
        = ConverterFixture::item(withTime(R"("msg_id": 5, "type": "gk_sent", "from": 2, "to": 3)"));
    std::unique_ptr<BaseMessage> record(adapter->getMessage(&item));
    // The contacts go while the record and the converter live on, so what follows can use just
    // what the record copied. cleanup() later resets an empty pointer, which does nothing.
    m_fixture.reset();
    QCOMPARE(static_cast<SystemGkSentMessage *>(record.get())->getUserId(), 3);
    std::unique_ptr<QWidget> row(record->createWidget());
    QVERIFY(row->findChild<QLabel *>()->text().contains(QLatin1String("Anna")));
}

// A row is a whole page, not one item, and does not go through withTime(). It has to parse as a
// JSON array: fromJson() would turn anything else into an empty array and the loops would run over
// nothing.
void TestConverters::hostileJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not objects") << QByteArray(R"([1, "x", null, true, [], [{"msg_id": 1}]])");
    QTest::newRow("empty objects") << QByteArray(R"([{}, {}])");
    QTest::newRow("wrong types everywhere") << QByteArray(
        R"([{"msg_id": [], "type": {}, "receivedtime": null}, {"msg_id": 1e300, "type": "msg", "receivedtime": 1e300, "from": -1}])");
    QTest::newRow("huge numbers") << QByteArray(
        R"([{"msg_id": 9.9e99, "type": "msg", "receivedtime": 1700000000, "from": 1e99, "key_version": -1e99, "msg": "x"}])");
    QTest::newRow("nested msg garbage") << QByteArray(
        R"([{"msg_id": 3, "type": "msg_sd", "receivedtime": 1700000000, "from": 2, "key_version": 3, "msg": "{\"text\": {\"a\": 1}, \"ttl\": [1], \"time_passed\": \"x\"}"},
            {"msg_id": 4, "type": "file_sent", "receivedtime": 1700000000, "from": 2, "key_version": 3, "msg": "[1, 2]"},
            {"msg_id": 5, "type": "file_sent", "receivedtime": 1700000000, "from": 2, "key_version": 3, "msg": "{\"name\": 5, \"size\": -7, \"key\": []}"}])");
    QTest::newRow("text not base64") << QByteArray(
        R"([{"msg_id": 6, "type": "msg", "receivedtime": 1700000000, "from": 2, "key_version": 3, "msg": "%%%%***"}])");
    QTest::newRow("negative and text times") << QByteArray(
        R"([{"msg_id": 7, "type": "chat_update", "receivedtime": -99999999999}, {"msg_id": 8, "type": "chat_update", "receivedtime": "9999-99-99 99:99:99"}])");
    QTest::newRow("markup everywhere") << QByteArray(
        R"([{"msg_id": 9, "type": "<img src=x>", "receivedtime": 1700000000, "from": 2, "to": 3}])");
}

// Passes by getting through: there is no expected record. Both converters get the row twice, as a
// page and then item by item as live events.
void TestConverters::hostileJson()
{
    QFETCH(QByteArray, json);
    const QJsonArray items = QJsonDocument::fromJson(json).array();
    for (bool groupChat : {false, true}) {
        auto adapter = converter(groupChat);
        const QVector<BaseMessage *> page = adapter->getMessages(items, false);
        for (BaseMessage *record : page)
            delete record->createWidget();
        qDeleteAll(page);
        for (const QJsonValue &value : items) {
            // toObject() turns numbers, text and arrays into an empty object, so the live path is
            // tried with that as well.
            QJsonObject item = value.toObject();
            try {
                std::unique_ptr<BaseMessage> record(adapter->getMessage(&item));
                if (record)
                    delete record->createWidget();
            } catch (const std::runtime_error &) {
            }
        }
    }
}

#endif

QUORVEL_TEST_MAIN(TestConverters)
#include "tst_converters.moc"
