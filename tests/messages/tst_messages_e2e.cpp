// Real clients against our own server over verified TLS: history pages with
// every item kind through the converters, paging a group chat into the view
// until it stops, a second client's live message, and a revealed
// self-destructing message that counts down and goes.

#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "JsonAdapter.h"
#include "JsonChatAdapter.h"
#include "Parameters.h"
#include "RecordText.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QtTest>

using namespace TestSupport;

namespace {

// 32 bytes, the key length of AES-256, which seal() uses. fixture() installs it as version 1 of
// chat 100, so a test can seal chat history without asking a client for the key.
const QByteArray kChatKey(32, '\x5a');

// Takes the shared organisation and gives alice and bob their key pairs and chat 100 its key. It
// uses the test key pairs 0 and 1, so initTestCase() has to prepare them before init() calls this.
QJsonObject fixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kChatKey}})
        .fixture();
}

// One complete client without a window. The parts hold raw pointers to one another, so they are
// built in the order of their dependencies and declared in that same order: members are destroyed
// in reverse, which takes the client down first and the parameters last.
struct ClientRig
{
    explicit ClientRig(const QString &name)
    {
        // The application name belongs to the process, so with two rigs the second name stands in
        // the end. It is set first so that a rig's settings are built under the rig's own name.
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-messages-") + name);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
    }

    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
};

// Turns plain text into what the server stores: UTF-8, encrypted, then Base64. The key has to
// match the key version sent with the message, or the converter cannot open it.
QString seal(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

// The msg of a self-destructing message or a file is itself JSON, carried as a text inside the
// item, so the object is written out compactly here.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Kinds of records, without ids: "text", "call", ...
QStringList kinds(const QVector<BaseMessage *> &records)
{
    QStringList out;
    for (const BaseMessage *record : records)
        out << recordText(record).section(QLatin1Char(' '), 0, 0);
    return out;
}

} // namespace

// Each test talks to a server of its own, started in init() and dropped in cleanup(). The rigs are
// locals of the tests, so the clients are gone before their server is.
class TestMessagesEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // Connects, waits for the server's auth signal, and only then logs in. The contact list is the
    // sign of a finished login, so a caller can look up users and chats right after true. A wait
    // that runs out gives false.
    bool signIn(ClientRig &rig, const QString &login, const QString &password)
    {
        QSignalSpy auth(rig.client.get(), &WSClient::auth);
        rig.client->start(m_server->address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        QSignalSpy ready(rig.client.get(), &WSClient::contactListReceived);
        rig.client->sendLogin(login, password);
        return ready.wait(QuorvelTest::kEventWait);
    }

    // Makes a call with a "done" callback wait for its answer while events go on being handled.
    // The flag also covers a callback that runs at once, before the wait begins. False means the
    // time ran out.
    template<class Request> bool await(Request request)
    {
        bool done = false;
        request([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // The converters and rows read the signed-in user of the process.
        QuorvelSettings::Parameters::getInstance()->setId(1);
    }
    void cleanup() { m_server.reset(); }

    // Stores 18 items, of which 16 make records and two hostile ones do not, and reads them back
    // the way the chat pane does.
    void dialogPageWithEveryKind()
    {
        ClientRig alice("alice");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        ZK_User *bob = alice.contacts->findUserById(2);
        // lastGroupKey() and maxKeyVersion() below are read from the contact, so the key has to be
        // fetched first.
        QVERIFY(await([&](std::function<void()> done) { alice.crypt->getGroupKey(bob, done, this); }));
        const QByteArray key = bob->lastGroupKey();
        const int version = bob->maxKeyVersion();

        MessageStore &store = m_server->messages();
        store.addDialogMessage(2, 1, "msg", seal("привет <b>", key), version);
        store.addDialogMessage(2, 1, "msg_sd",
                               jsonText({{"text", seal("тайна", key)}, {"ttl", 30}, {"time_passed", 0}}),
                               version);
        const QList<QJsonObject> raw {
            {{"type", "gk_request"}, {"from", 2}},
            {{"type", "gk_sent"}, {"from", 1}, {"to", 2}},
            {{"type", "subscribe_request"}, {"from", 2}},
            {{"type", "subscribe_accepted"}, {"from", 1}},
            {{"type", "subscribe_canceled"}, {"from", 2}},
            {{"type", "contact_update"}},
            {{"type", "contact_delete"}, {"from", 2}},
            {{"type", "call_invite"}, {"from", 1}},
            {{"type", "call_accept"}, {"from", 2}},
            {{"type", "call_reject"}, {"from", 2}},
            {{"type", "missing_call"}, {"from", 2}},
            {{"type", "file_sent"},
             {"from", 2},
             {"key_version", version},
             {"msg", jsonText({{"name", "отчёт.pdf"}, {"size", 1234}, {"key", "abc"}})}},
            {{"type", "chat_update"}},
            {{"type", "something_new"}, {"from", 2}},
            // Hostile values: skipped, never a crash.
            {{"type", "msg"}, {"from", 2}, {"msg", QJsonArray {1, 2}}, {"msg_id", "x"}},
            {{"type", "msg_sd"}, {"from", 99}, {"msg", "{{{"}},
        };
        // Works out the two ends: from 1 goes to 2, otherwise the receiver is 1. An item without
        // "from" counts as sent by user 2.
        for (const QJsonObject &item : raw)
            store.addRawDialogItem(item.value("from").toInt(2), item.value("from").toInt(2) == 1 ? 2 : 1,
                                   item);

        // Page by page, as the pane asks, until the server has nothing older.
        JsonAdapter converter(bob, false, alice.contacts.get());
        QVector<BaseMessage *> records;
        int pages = 0;
        for (;;) {
            QJsonArray history;
            QSignalSpy page(alice.client.get(), &WSClient::historyReceived);
            // Connected before the request goes out, so the answer cannot be missed.
            auto connection = connect(
                alice.client.get(), &WSClient::historyReceived, this,
                [&history](QJsonObject *message) { history = message->value("history").toArray(); });
            // Empty on the first round, which asks for the newest page; afterwards it is the id
            // the last page ended at.
            alice.client->loadHistory(2, converter.getOldestMessageId());
            QVERIFY(page.wait(QuorvelTest::kEventWait));
            // The lambda writes to the history of this round, which is gone at the end of it, so
            // the connection must not outlive the round.
            disconnect(connection);
            if (history.isEmpty())
                break;
            // Later answers hold older messages, so they go in front and the whole stays oldest
            // first.
            records = converter.getMessages(history, false) + records;
            // Stops the test if the oldest id should fail to move and the same page came back
            // again and again. The empty last answer leaves the loop earlier and is not counted.
            QVERIFY(++pages < 10);
        }
        QCOMPARE(pages, 2);
        QCOMPARE(kinds(records),
                 QStringList({"text", "sd", "gkrequest", "gksent", "subscribe", "answer", "answer",
                              "contactupdate", "contactdelete", "call", "call", "call", "call", "file",
                              "chatupdate", "unknown"}));
        // Takes what follows the first "[", which skips the id, and shows that markup in a text
        // survives unchanged.
        QCOMPARE(recordText(records.first()).section(QLatin1Char('['), 1), QStringLiteral("привет <b>]"));
        for (BaseMessage *record : records)
            delete record->createWidget();
        qDeleteAll(records);
    }

    // The view, the model and the converter drive one another here: scrolling makes the view ask,
    // the model decides whether a request may go out, the converter supplies the id to ask from,
    // and the answer goes back into the view.
    void chatPagesIntoTheViewUntilPagingStops()
    {
        ClientRig alice("alice");
        ClientRig bob("bob");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        QVERIFY(signIn(bob, "bob", "bob-pass"));
        ZK_Chat *chat = alice.contacts->findChatById(100);
        QVERIFY(await([&](std::function<void()> done) { alice.crypt->getChatKey(chat, done, this); }));

        MessageStore &store = m_server->messages();
        // The sender changes after five messages: 0 to 4 come from user 1, 5 to 9 from user 2, and
        // so on. The version 1 matches kChatKey in the fixture.
        for (int i = 0; i < 34; ++i)
            store.addChatMessage(100, 1 + (i / 5) % 2, seal(QStringLiteral("сообщение %1").arg(i), kChatKey),
                                 1);
        store.addRawChatItem(100, 2, {{"type", "chat_gk_request"}, {"from", 2}});
        store.addRawChatItem(100, 1, {{"type", "call_invite"}, {"from", 1}});
        store.addRawChatItem(100, 2, {{"type", "missing_call"}, {"from", 2}});

        JsonChatAdapter converter(chat, false, alice.contacts.get());
        ChatModel model(ChatView::GroupChat);
        ChatView view(1, ChatView::GroupChat, &model);
        view.resize(800, 500);
        view.show();
        int requests = 0;
        connect(&view, &ChatView::needToLoadMoreMessages, this, [&] {
            // Checks and marks in one call, so a view that asks again while a page is on its way
            // sends no second request from the same id.
            if (model.checkAndSetReadyToLoad()) {
                ++requests;
                alice.client->loadChatHistory(100, converter.getOldestMessageId());
            }
        });
        // An answer without items is passed on as well; the loop below waits for the model to stop
        // loading, so it needs to learn that the history has ended.
        connect(alice.client.get(), &WSClient::history_chat_recv, this, [&](QJsonObject *message) {
            view.loadMoreMessages(converter.getMessages(message->value("history").toArray(), false));
        });
        // Marks the model as loading before the first request, which is sent by hand, just as the
        // handler above does for its own.
        model.checkAndSetReadyToLoad();
        alice.client->loadChatHistory(100, QString());
        ++requests;
        // A reader scrolls to the top whenever the view can scroll.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (model.canLoad() && !model.isLoading() && view.scrollBar()->isVisible()) {
                    // A scroll bar already at 0 would not signal a second setValue(0), so it is
                    // moved to the bottom first to make the jump to the top a real change.
                    view.scrollBar()->setValue(view.scrollBar()->maximum());
                    view.scrollBar()->setValue(0);
                }
                return !model.canLoad();
            }(),
            QuorvelTest::kEventWait);
        // One request was made by hand, so at least three came from the view.
        QVERIFY(requests >= 4);
        // A row can hold several messages, so they are counted one by one. Exactly 34 means that
        // paging neither lost nor repeated a text; the three raw items are not of kind User.
        int texts = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            for (const BaseMessage *m : model.messagesAt(row))
                texts += m->kind() == BaseMessage::User;
        QCOMPARE(texts, 34);

        // A second client's live message lands at the bottom.
        connect(alice.client.get(), &WSClient::chat_message, this,
                [&](QJsonObject *message) { view.addMessage(converter.getMessage(message)); });
        ZK_Chat *chatAtBob = bob.contacts->findChatById(100);
        QVERIFY(await([&](std::function<void()> done) { bob.crypt->getChatKey(chatAtBob, done, this); }));
        // Made after the handler above: Qt calls slots in the order they were connected, so the
        // message is already in the view when the spy sees the signal.
        QSignalSpy delivered(alice.client.get(), &WSClient::chat_message);
        bob.client->sendChatMessage(100, seal("свежее", chatAtBob->lastGroupKey()),
                                    chatAtBob->maxKeyVersion());
        QVERIFY(delivered.wait(60000));
        QVERIFY(
            recordText(model.messagesAt(model.rowCount() - 1).last()).contains(QStringLiteral("[свежее]")));
        // Lets pending layout and scrolling work finish before the position is compared.
        QCoreApplication::processEvents();
        QCOMPARE(view.scrollBar()->value(), view.scrollBar()->maximum());
    }

    // Follows one message from bob through its states at alice: hidden, revealed, counting down,
    // gone. Both sides fetch the dialog key first, bob to seal and alice to open.
    void revealedSelfDestructingMessageGoes()
    {
        ClientRig alice("alice");
        ClientRig bob("bob");
        QVERIFY(signIn(alice, "alice", "alice-pass"));
        QVERIFY(signIn(bob, "bob", "bob-pass"));
        ZK_User *bobAtAlice = alice.contacts->findUserById(2);
        QVERIFY(await([&](std::function<void()> done) { alice.crypt->getGroupKey(bobAtAlice, done, this); }));
        ZK_User *aliceAtBob = bob.contacts->findUserById(1);
        QVERIFY(await([&](std::function<void()> done) { bob.crypt->getGroupKey(aliceAtBob, done, this); }));

        JsonAdapter converter(bobAtAlice, false, alice.contacts.get());
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(800, 500);
        view.show();
        connect(alice.client.get(), &WSClient::messageSDReceived, this,
                [&](QJsonObject *event) { view.addMessage(converter.getMessage(event)); });
        connect(alice.client.get(), &WSClient::showSDtext, this,
                [&](QJsonObject *event) { view.updateMessage(converter.getMessage(event)); });
        connect(&view, &ChatView::showSdMessage, this, [&](int id) { alice.client->showSDMessage(2, id); });

        // A lifetime of 2 keeps the countdown well inside the test's waiting time.
        bob.client->sendSDMessage(1, seal("исчезну", aliceAtBob->lastGroupKey()), 2,
                                  aliceAtBob->maxKeyVersion());
        // The message is in row 1. Row 0 came with it and goes with it too, as the count ends at
        // 0.
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, QuorvelTest::kEventWait);
        auto *hidden = static_cast<UserSdMessage *>(model.messagesAt(1).first());
        QCOMPARE(hidden->sdInfo().text, QString());
        Q_EMIT view.showSdMessage(hidden->id()); // what the row's "Показать" does
        // The record is looked up afresh, not through "hidden", because showSDtext brings a new
        // record to updateMessage() and the old pointer may no longer be valid.
        QTRY_COMPARE(static_cast<UserSdMessage *>(model.messagesAt(1).first())->sdInfo().text,
                     QStringLiteral("исчезну"));
        QVERIFY(static_cast<UserSdMessage *>(model.messagesAt(1).first())->isCounting());
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 0, QuorvelTest::kEventWait);
        // Later pages carry it as started with the time used up.
        const QJsonObject stored
            = MessageStore::item(m_server->messages().dialogHistory(1, 2, 0, 1).first(), 1);
        QCOMPARE(stored.value("type").toString(), QStringLiteral("msg_sd_started"));
    }
};

QUORVEL_TEST_MAIN(TestMessagesEndToEnd)
#include "tst_messages_e2e.moc"
