// The group-chat pane over the real wire: alice's pane on her own client
// against our server, bob's messages injected by the server as it delivers
// them, the conference service of tests for rooms.
#include "ChatInfoWidget.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ConferenceEndpoint.h"
#include "ConferenceRoomRequest.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "GroupChatFixture.h"
#include "GroupChatRig.h"
#include "GroupPaneWiring.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "QZKLabel.h"
#include "RecordText.h"
#include "ScriptedPrompt.h"
#include "Settings.h"
#include "SystemUndecryptedMessage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include <algorithm>

using namespace TestSupport;

namespace {

// Two different keys, so a text unsealed with one of them proves which key version it was sealed
// with.
const QByteArray kKey1(32, '\x11');
const QByteArray kKey2(32, '\x22');

// Chat 100: owner alice, with bob and carol, key versions 1 and 2.
// Chat 102: owner bob, with alice. The conference service is the test one.
QJsonObject fixture(const QString &conference)
{
    QJsonObject json = GroupChatFixture::withCarolInChat100();
    QJsonArray chats = json.value("chats").toArray();
    // The dollar sign and the backslash in the name matter: headerAndQuote() expects them
    // unchanged in the header, conferenceRequest() expects them replaced in the room name.
    chats.append(QJsonObject {
        {"id", 102}, {"name", "Bob's $room\\x"}, {"owner", "bob"}, {"members", QJsonArray {"bob", "alice"}}});
    // toArray() gave a copy, so the extended list has to be put back into the object.
    json.insert("chats", chats);
    // Points the conference address at the endpoint of initTestCase(), which therefore has to be
    // listening before this runs.
    json.insert("server_info", QJsonObject {{"BBB_URL", conference}});
    return FixtureEditor(json)
        .withChatKeys(100, {{1, kKey1}, {2, kKey2}})
        .withChatKeys(102, {{1, kKey1}})
        .fixture();
}

// The form in which a message text travels and is stored: UTF-8, encrypted with the chat key, then
// Base64. unseal() undoes the steps in reverse order.
QString seal(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(PeerCrypto::encryptBlob(text.toUtf8(), key).toBase64());
}

QString unseal(const QString &text, const QByteArray &key)
{
    return QString::fromUtf8(PeerCrypto::decryptBlob(QByteArray::fromBase64(text.toLatin1()), key));
}

// Looks at the type of the records rather than their text, so the check does not depend on the
// wording shown to the user.
bool hasUndecryptable(const ChatModel *model)
{
    for (int row = 0; row < model->rowCount(); ++row)
        for (const BaseMessage *message : model->messagesAt(row))
            if (dynamic_cast<const SystemUndecryptedMessage *>(message))
                return true;
    return false;
}

// The high and low surrogate of one character, U+1F600. It takes two QChars, which lets
// sending_data() place the length limit in the middle of a character.
QString pair()
{
    return QString(QChar(0xD83D)) + QChar(0xDE00);
}

} // namespace

// The conference endpoint lives for the whole run, while the server and alice's client are new for
// each test. A test opens a pane with openPane(), which wires it to the client as the host would,
// then acts on the pane or injects messages with postAsBob(). Results are read on both ends: the
// records in the pane's model, and the frames and messages the server has received.
class ChatWidgetTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ConferenceEndpoint> m_conference;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<GroupChatRig> m_alice;
    // GroupPaneWiring::wire() keeps a pointer to this flag and reads it at each event, so a test
    // can change it after the pane has been opened.
    bool m_seen = false;

    // Looks the record up in alice's store at each call, the same record the pane is built on.
    ZK_Chat *chat(int id) const { return m_alice->contacts->findChatById(id); }

    bool fetchKeys(int chatId)
    {
        bool done = false;
        m_alice->crypt->getChatKey(
            chat(chatId), [&done] { done = true; }, this);
        // Runs the event loop until the answer has come; false means that it did not come in time.
        return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
    }

    // A pane as the host opens it: keys fetched, first page in.
    std::unique_ptr<ChatWidget> openPane(int chatId, bool withKeys = true)
    {
        // Fetching first means that the pane already finds a group key when it is built. With
        // withKeys false the pane starts blocked, as withoutKeyTheTextStays() needs.
        if (withKeys && !fetchKeys(chatId))
            return nullptr;
        // Set up before the pane exists, so the answer to its first history request cannot be
        // missed.
        QSignalSpy firstPage(m_alice->client.get(), &WSClient::history_chat_recv);
        auto pane = std::make_unique<ChatWidget>(chat(chatId), m_alice->services());
        // Signals emitted before this point reach nobody, so the wiring has to be in place before
        // the pane asks for its first page.
        GroupPaneWiring::wire(pane.get(), m_alice->client.get(), &m_seen);
        // The size decides how many messages are in sight, on which readMarksFollowWhatIsSeen()
        // relies: 45 messages must not all fit.
        pane->resize(700, 600);
        if (!firstPage.wait(QuorvelTest::kEventWait))
            return nullptr;
        return pane;
    }

    // The server delivers a message of bob's, as after his "chatSendMsg".
    int postAsBob(int chatId, const QString &text, int version, const QByteArray &key)
    {
        // Stored before it is delivered, as the id comes from the store. User 2 is bob. The
        // version is only a label here and need not belong to the key, so a test can name a
        // version that does not exist.
        const StoredMessage message
            = m_server->messages().addChatMessage(chatId, 2, seal(text, key), version);
        // Each member gets an event built for that member, bob included.
        for (const int member : m_server->organisation().chat(chatId)->members) {
            QJsonObject event = MessageStore::item(message, member);
            event.insert("command", "chat_msg");
            m_server->deliver(member, event);
        }
        return message.id;
    }

    // The frames of one command that the server has received. Tests call clearFrames() first when
    // the frames caused by openPane() would spoil a count.
    QList<QJsonObject> frames(const QString &command) const
    {
        QList<QJsonObject> out;
        for (const ReceivedFrame &frame : m_server->framesOf(command))
            out << frame.json;
        return out;
    }

    // Every id sent as read, in order, and the sizes of the batches.
    QList<int> marked(QList<int> *sizes = nullptr) const
    {
        // Ids are neither sorted nor made unique, so a message marked twice shows up twice in the
        // result.
        QList<int> ids;
        for (const QJsonObject &frame : frames("sendReadedChat")) {
            const QJsonArray batch = frame.value("msg_ids").toArray();
            if (sizes)
                *sizes << batch.size();
            for (const QJsonValue &id : batch)
                ids << id.toInt();
        }
        return ids;
    }

    // The pane on screen in the active window.
    static void look(ChatWidget *pane)
    {
        pane->show();
        QApplication::setActiveWindow(pane);
        // Inside this helper a failed QVERIFY marks the test as failed but returns only from
        // look(), not from the calling test.
        QVERIFY(QTest::qWaitForWindowActive(pane));
    }

    QList<StoredMessage> sentByAlice(int chatId) const
    {
        QList<StoredMessage> out;
        // Keeps alice's own texts (user 1) and leaves out records of other types. The history is
        // read newest first; prepending turns it round, so index 0 is the message sent first.
        for (const StoredMessage &message : m_server->messages().chatHistory(chatId, 0, 1000))
            if (message.from == 1 && message.type == QLatin1String("msg"))
                out.prepend(message);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Three pairs, as the fixture uses pair(0) to pair(2) for alice, bob and carol.
        TestKeys::prepare(3);
        m_conference = std::make_unique<ConferenceEndpoint>();
        QVERIFY(m_conference->listen());
    }

    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(m_conference->address()), &error);
        QVERIFY2(m_server, qPrintable(error));
        // This instance outlives the single test, so the id is set each time. It is the same user
        // 1 that sentByAlice() filters on.
        QuorvelSettings::Parameters::getInstance()->setId(1);
        m_alice = std::make_unique<GroupChatRig>("alice");
        // signIn() returns only after the contact list has arrived, which is why chat(100) can be
        // looked up straight away.
        QVERIFY(GroupChatSteps::signIn(m_alice->client.get(), m_server->address(), "alice"));
        QVERIFY(chat(100));
        m_seen = false;
        // The endpoint is shared by all tests, so requests left by an earlier one would be counted
        // here.
        m_conference->clearRequests();
    }

    void cleanup()
    {
        // The client goes first, while the server it is connected to still exists.
        m_alice.reset();
        m_server.reset();
    }

    // The limit counts QChars, not characters: 4096 fit into one message and 4097 make two, of
    // 4096 and 1.
    void sending_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("short, trimmed")
            << QStringLiteral("  Привет, <b>мир</b>  \n") << QStringList {"Привет, <b>мир</b>"};
        QTest::newRow("exactly 4096") << QString(4096, 'a') << QStringList {QString(4096, 'a')};
        QTest::newRow("4097") << QString(4097, 'b') << QStringList {QString(4096, 'b'), "b"};
        // The pair occupies positions 4096 and 4097, so a plain cut at 4096 would tear it apart.
        // The first part ends one QChar earlier and the pair moves to the second.
        QTest::newRow("pair at the cut")
            << QString(4095, 'c') + pair() + "d" << QStringList {QString(4095, 'c'), pair() + "d"};
        // The length is given in bytes (4 for the first word, 1 for the NUL, 10 for the second
        // word), because a conversion without it would stop at the NUL.
        QTest::newRow("NUL ends the text") << QString::fromUtf8("до\0после", 15) << QStringList {"до"};
    }

    void sending()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        auto pane = openPane(100);
        QVERIFY(pane);
        auto *editor = pane->findChild<ZKTextEdit *>("text_field");
        QVERIFY(editor);
        QVERIFY(pane->findChild<QWidget *>("messanger_footer")->isEnabled());
        editor->setPlainText(typed);
        pane->show();
        // Goes through the key handling of the editor, whereas other tests call sendMessageEnter()
        // directly.
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(editor->toPlainText().isEmpty());
        // Waits for the number of parts first; the loop below then indexes the stored list by the
        // expected one and checks their order too.
        QTRY_COMPARE(sentByAlice(100).size(), sent.size());
        const QList<StoredMessage> stored = sentByAlice(100);
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(stored.at(i).keyVersion, 2); // the newest version
            QCOMPARE(unseal(stored.at(i).text, kKey2), sent.at(i));
        }
        // Shown only once the server delivered it back.
        QTRY_VERIFY(GroupChatSteps::records(pane->model()).join('\n').contains(sent.first().left(20)));
    }

    void blanksOnlyClearTheEditor()
    {
        auto pane = openPane(100);
        auto *editor = pane->findChild<ZKTextEdit *>("text_field");
        editor->setPlainText(QStringLiteral("  \n\t \n"));
        pane->sendMessageEnter();
        QVERIFY(editor->toPlainText().isEmpty());
        // That nothing is sent cannot be polled for, so a wrongly sent frame gets some time to
        // arrive before the check.
        QTest::qWait(200);
        QVERIFY(frames("chatSendMsg").isEmpty());
    }

    void withoutKeyTheTextStays()
    {
        auto pane = openPane(100, false);
        QVERIFY(chat(100)->lastGroupKey().isEmpty());
        auto *footer = pane->findChild<QWidget *>("messanger_footer");
        auto *editor = pane->findChild<ZKTextEdit *>("text_field");
        QVERIFY(!footer->isEnabled());
        QCOMPARE(editor->placeholderText(), QStringLiteral("Идёт запрос ключа у владельца чата"));
        // The blocked pane asks for the keys by itself; no test step triggers this request.
        QTRY_COMPARE(frames("requestChatGKs").size(), 1);
        QCOMPARE(frames("requestChatGKs").first().value("chat_id").toInt(), 100);

        editor->setPlainText(QStringLiteral("важное"));
        // Called directly, since a disabled footer takes no key presses. The attempt must neither
        // lose the text, nor send it, nor ask for the keys a second time.
        pane->sendMessageEnter();
        QCOMPARE(editor->toPlainText(), QStringLiteral("важное"));
        QTest::qWait(200);
        QVERIFY(frames("chatSendMsg").isEmpty());
        QCOMPARE(frames("requestChatGKs").size(), 1);

        QVERIFY(fetchKeys(100)); // the keys arrive: sgUnblockPanel
        QVERIFY(footer->isEnabled());
        QVERIFY(editor->placeholderText().isEmpty());
        // The text kept from the refused attempt is sent now, without having been typed again.
        pane->sendMessageEnter();
        QVERIFY(editor->toPlainText().isEmpty());
        QTRY_COMPARE(sentByAlice(100).size(), 1);
    }

    void withLinkDownTheTextStays()
    {
        auto pane = openPane(100);
        auto *editor = pane->findChild<ZKTextEdit *>("text_field");
        m_alice->client->stop();
        // The link counts as closed only some time after stop(), so the test waits before it tries
        // to send.
        QTRY_VERIFY(!m_alice->client->isLinkOpen());
        editor->setPlainText(QStringLiteral("потом"));
        pane->sendMessageEnter();
        QCOMPARE(editor->toPlainText(), QStringLiteral("потом"));
    }

    void unknownVersionIsFetchedOnce()
    {
        auto pane = openPane(100);
        look(pane.get());
        const QByteArray key3 = PeerCrypto::randomBytes(32);
        const int version = m_server->organisation().addChatKey(100, key3);
        // Drops the "getChatKey" frame of openPane(), so the count of 1 below belongs to the
        // message alone.
        m_server->clearFrames();
        const int id = postAsBob(100, QStringLiteral("с новым ключом"), version, key3);
        // Alice holds versions 1 and 2 only. The message can appear only after the pane has
        // fetched the keys and tried it again.
        QTRY_VERIFY(
            GroupChatSteps::records(pane->model()).join('\n').contains(QStringLiteral("с новым ключом")));
        QCOMPARE(frames("getChatKey").size(), 1);
        // Read once, however many times it was tried.
        QTRY_COMPARE(marked(), QList<int> {id});
        // Leaves time for a second mark, which would turn the list into two equal ids.
        QTest::qWait(200);
        QCOMPARE(marked(), QList<int> {id});
    }

    // Still undecryptable after the keys came: shown as such, read once seen.
    void twiceFailingShowsUndecryptable()
    {
        auto pane = openPane(100);
        look(pane.get());
        m_server->clearFrames();
        // Version 9 exists nowhere: the retry fails too.
        const int id = postAsBob(100, QStringLiteral("никогда"), 9, PeerCrypto::randomBytes(32));
        QTRY_VERIFY(hasUndecryptable(pane->model()));
        // The failed retry must not start another fetch, or a message with an unknown version
        // would keep asking.
        QCOMPARE(frames("getChatKey").size(), 1);
        QTRY_COMPARE(marked(), QList<int> {id});
        // The mark also has to take effect on the server: alice's unread count for the chat falls
        // to zero.
        QTRY_COMPARE(m_server->messages().unreadChat(1, 100), 0);
    }

    // Read marks follow what alice has seen: nothing while the pane is
    // hidden, the ones in sight once it shows in the active window, the
    // rest when she goes to the newest; in batches of at most twenty.
    void readMarksFollowWhatIsSeen()
    {
        auto pane = openPane(100);
        QTRY_COMPARE(frames("historyChatLoad").size(), 1);
        QList<int> ids;
        for (int i = 0; i < 45; ++i)
            ids << postAsBob(100, QStringLiteral("m%1").arg(i), 1, kKey1);
        // Messages arrive in the order they were posted, so once the last one shows, the others
        // are in as well.
        QTRY_VERIFY(GroupChatSteps::records(pane->model()).join('\n').contains(QStringLiteral("m44")));
        QTest::qWait(200);
        QVERIFY(frames("sendReadedChat").isEmpty());
        // Nothing is queued either: messages that were not seen must not be marked later merely
        // because they had arrived.
        QVERIFY(pane->pendingReadMarks().isEmpty());

        look(pane.get());
        pane->markUnread(); // the host activates the tab
        QTRY_VERIFY(!marked().isEmpty());
        QTest::qWait(200);
        const QList<int> inSight = marked();
        // Fewer than all, because the pane is too low for 45 messages; the newest has to be among
        // those in sight.
        QVERIFY2(inSight.size() < 45, qPrintable(QString::number(inSight.size())));
        QVERIFY(inSight.contains(ids.last()));

        pane->view()->goToNewest();
        QTRY_COMPARE(marked().size(), 45);
        QList<int> sizes;
        // Ids grow in the order of posting, so the sorted marks equal the posted ids only if each
        // message was marked exactly once.
        QList<int> all = marked(&sizes);
        std::sort(all.begin(), all.end());
        QCOMPARE(all, ids);
        for (const int size : qAsConst(sizes))
            QVERIFY(size <= ChatWidget::kReadMarkBatch);
        QVERIFY(pane->pendingReadMarks().isEmpty());
    }

    void seenMessageSendsItsMark()
    {
        auto pane = openPane(100);
        look(pane.get());
        // Here the host's word that the chat is seen is tested: the flag travels with the event
        // into messageReceive(), and the mark goes out as a batch of one.
        m_seen = true;
        const int id = postAsBob(100, QStringLiteral("вижу"), 1, kKey1);
        QTRY_COMPARE(frames("sendReadedChat").size(), 1);
        QCOMPARE(frames("sendReadedChat").first().value("msg_ids").toArray(), (QJsonArray {id}));
    }

    void historyPagesAndTopReaches()
    {
        // Put into the store without being delivered, so the pane can get these messages only
        // through history pages.
        for (int i = 0; i < 25; ++i)
            m_server->messages().addChatMessage(100, 2, seal(QStringLiteral("h%1").arg(i), kKey1), 1);
        auto pane = openPane(100);
        QTRY_COMPARE(frames("historyChatLoad").size(), 1);
        // Without "msg_id" the request asks for the newest page; later requests name the oldest
        // message already held.
        QVERIFY(!frames("historyChatLoad").first().contains("msg_id"));
        QTRY_VERIFY(GroupChatSteps::records(pane->model()).join('\n').contains(QStringLiteral("h24")));
        // What of the page is in sight is read once seen.
        look(pane.get());
        QTRY_VERIFY(!frames("sendReadedChat").isEmpty());
        // The first page holds 10 messages, so no more than that can be marked before older ones
        // are loaded.
        QVERIFY(frames("sendReadedChat").first().value("msg_ids").toArray().size() <= 10);

        // Reaching the top again and again while pages arrive: the same oldest
        // id is never asked for twice, and paging ends with the history.
        for (int round = 0; round < 4; ++round) {
            // The second signal comes while the first request is still unanswered, so it would
            // repeat the same id if the pane did not remember it.
            emit pane->view()->needToLoadMoreMessages();
            emit pane->view()->needToLoadMoreMessages();
            QTest::qWait(400);
        }
        // "h0" is part of no other text, as "h10" and "h20" do not contain it, so finding it means
        // that the oldest message has been loaded.
        QTRY_VERIFY(GroupChatSteps::records(pane->model()).join('\n').contains(QStringLiteral("h0")));
        QStringList asked;
        // Skips the first request, which has no id.
        for (const QJsonObject &frame : frames("historyChatLoad").mid(1))
            asked << frame.value("msg_id").toVariant().toString();
        QVERIFY(!asked.isEmpty());
        // A set drops duplicates, so equal sizes mean that no id was asked for twice.
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), asked.size());
        QVERIFY(asked.size() <= 3); // pages of 10, 10, 5, then nothing older
    }

    // The numbers are the data of the menu actions, by which chatMenuItemClicked() tells the
    // entries apart. An owner gets 1 and 2 (edit, delete), a member gets 3 (leave) in their place;
    // the rest is the same for both.
    void menuEntries_data()
    {
        QTest::addColumn<int>("chatId");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<int>>("data");
        QTest::newRow("owner") << 100 << QStringList {"Редактировать чат",  "Удалить чат",
                                                      "Очистить переписку", "Пометить как прочитанное",
                                                      "Информация о чате",  "Файлы чата"}
                               << QList<int> {1, 2, 4, 7, 5, 6};
        QTest::newRow("member") << 102
                                << QStringList {"Покинуть чат", "Очистить переписку",
                                                "Пометить как прочитанное", "Информация о чате", "Файлы чата"}
                                << QList<int> {3, 4, 7, 5, 6};
    }

    void menuEntries()
    {
        QFETCH(int, chatId);
        QFETCH(QStringList, entries);
        QFETCH(QList<int>, data);
        auto pane = openPane(chatId);
        pane->show();
        QTest::mouseClick(pane->findChild<QZKLabel *>("btn_combo_box"), Qt::LeftButton);
        // Opening may take a turn of the event loop, so visibility is polled before the entries
        // are read.
        QTRY_VERIFY(pane->settingsMenu()->isVisible());
        QStringList texts;
        QList<int> values;
        for (QAction *action : pane->settingsMenu()->actions()) {
            texts << action->text();
            values << action->data().toInt();
        }
        QCOMPARE(texts, entries);
        QCOMPARE(values, data);
        // A second click rebuilds the menu, no entry twice.
        pane->settingsMenu()->hide();
        QTest::mouseClick(pane->findChild<QZKLabel *>("btn_combo_box"), Qt::LeftButton);
        QCOMPARE(pane->settingsMenu()->actions().size(), entries.size());
        pane->settingsMenu()->hide();
    }

    // The information panel is made when it is first opened: it shows the
    // chat as it is then, and follows later changes.
    void infoPanelOpenedLaterShowsTheChatAsItIsNow()
    {
        auto pane = openPane(100);
        QVERIFY(pane);
        pane->show();
        ZK_Chat *record = chat(100);
        const QString original = record->name();
        record->update({{"name", "Переименован до открытия"}});

        // The action is not taken from the menu: only its data is set, and 5 stands for the
        // information entry as in menuEntries_data().
        QAction info;
        info.setData(5);
        pane->chatMenuItemClicked(&info);
        QVERIFY(pane->infoPanel()->isVisible());
        auto *name = pane->infoPanel()->findChild<QLabel *>(QStringLiteral("nameChat"));
        QVERIFY(name);
        // The rename happened before the panel existed, so the text can only come from reading the
        // chat at the time of opening.
        QCOMPARE(name->text(), QStringLiteral("Переименован до открытия"));

        record->update({{"name", "Переименован при открытой панели"}});
        // Holds at once, as the chat's update signal reaches the panel within update().
        QCOMPARE(name->text(), QStringLiteral("Переименован при открытой панели"));
        pane->closeChatInfo();
        QVERIFY(pane->conversationArea()->isVisible());
        record->update({{"name", original}});
    }

    void menuActions()
    {
        auto pane = openPane(100);
        QAction action;
        QSignalSpy edit(pane.get(), &ChatWidget::sgEditChatRequest);
        action.setData(1);
        pane->chatMenuItemClicked(&action);
        QCOMPARE(edit.count(), 1);

        action.setData(7); // mark as read: an empty list
        pane->chatMenuItemClicked(&action);
        QTRY_COMPARE(frames("sendReadedChat").size(), 1);
        QCOMPARE(frames("sendReadedChat").first().value("msg_ids").toArray(), QJsonArray());

        action.setData(5);
        pane->show();
        pane->chatMenuItemClicked(&action);
        QVERIFY(pane->infoPanel()->isVisible());
        // The panel takes the place of the conversation rather than covering it, so one of the two
        // is hidden.
        QVERIFY(!pane->conversationArea()->isVisible());
        pane->closeChatInfo();
        action.setData(6);
        pane->chatMenuItemClicked(&action);
        QVERIFY(pane->filesPanel()->isVisible());
        // Emits the signal of the panel's own way back, which must bring the conversation into
        // view again.
        emit pane->filesPanel()->clickBack();
        QVERIFY(pane->conversationArea()->isVisible());

        // A number that no entry has must be ignored; the edit count staying at 1 shows that it
        // did not fall through to the first action.
        action.setData(42);
        pane->chatMenuItemClicked(&action); // nothing
        QCOMPARE(edit.count(), 1);
    }

    // An empty command means that no request may follow. Deleting as owner of chat 100 and leaving
    // chat 102 ask under different titles but send the same command.
    void questions_data()
    {
        QTest::addColumn<int>("chatId");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("delete, yes") << 100 << 2 << QStringLiteral("Да") << QStringLiteral("removeChatById")
                                     << QStringLiteral("Удалить чат");
        QTest::newRow("delete, no") << 100 << 2 << QStringLiteral("Нет") << QString()
                                    << QStringLiteral("Удалить чат");
        QTest::newRow("leave, yes") << 102 << 3 << QStringLiteral("Да") << QStringLiteral("removeChatById")
                                    << QStringLiteral("Покинуть чат");
        QTest::newRow("leave, no") << 102 << 3 << QStringLiteral("Нет") << QString()
                                   << QStringLiteral("Покинуть чат");
        QTest::newRow("clear, yes") << 100 << 4 << QStringLiteral("Да") << QStringLiteral("clearChatHistory")
                                    << QStringLiteral("Очистить переписку");
    }

    void questions()
    {
        QFETCH(int, chatId);
        QFETCH(int, choice);
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(QString, title);
        auto pane = openPane(chatId);
        ScriptedPrompt prompt;
        // The answer is scripted before the question is opened, so it is ready when the prompt
        // appears.
        prompt.clickNext(button);
        QAction action;
        action.setData(choice);
        pane->chatMenuItemClicked(&action);
        QCOMPARE(prompt.titles(), QStringList {title});
        if (command.isEmpty()) {
            QTest::qWait(300);
            // Checking this one command is enough, as both rows answered with no concern deleting
            // or leaving.
            QVERIFY(frames("removeChatById").isEmpty());
        } else {
            QTRY_COMPARE(frames(command).size(), 1);
            QCOMPARE(frames(command).first().value("chat_id").toInt(), chatId);
        }
    }

    void paneGoneDuringQuestion()
    {
        auto pane = openPane(100);
        ScriptedPrompt prompt;
        prompt.clickNext("Да");
        QAction action;
        action.setData(2);
        pane->chatMenuItemClicked(&action);
        // The pane is destroyed between the question and its answer, so the answer finds no pane
        // and must neither crash nor send the request.
        pane.reset(); // the answer comes on a later turn
        QTest::qWait(300);
        QVERIFY(frames("removeChatById").isEmpty());
    }

    void paneGoneDuringKeyWait()
    {
        auto pane = openPane(100);
        const QByteArray key3 = PeerCrypto::randomBytes(32);
        const int version = m_server->organisation().addChatKey(100, key3);
        m_server->clearFrames();
        postAsBob(100, QStringLiteral("поздно"), version, key3);
        // Waits only until the server has the request, so the pane can be destroyed while its
        // message is still waiting for the key.
        QTRY_COMPARE(frames("getChatKey").size(), 1);
        pane.reset();
        // The key belongs to the chat record, not to the pane, and is stored although the pane
        // that asked has gone.
        QTRY_VERIFY(chat(100)->groupKey(version) == key3); // the answer came and went nowhere
    }

    void chatGoneTakesThePane()
    {
        auto pane = openPane(100);
        // release() gives up ownership, because the pane is expected to delete itself with its
        // chat; a unique_ptr still holding it would delete it twice. The QPointer turns null when
        // the pane is destroyed.
        QPointer<ChatWidget> guard(pane.release());
        m_alice->contacts->deleteChat(chat(100));
        QTRY_VERIFY(!guard);
    }

    void handOverAfterFetchingTheKey()
    {
        auto pane = openPane(100);
        ZK_User *bob = m_alice->contacts->findUserById(2);
        // With no public key at hand nothing can be wrapped for bob, so the pane has to fetch his
        // key first: one "getPublicKey", then the hand-over.
        bob->setPublicKey(QByteArray());
        m_server->clearFrames();
        emit pane->view()->sendGk(2);
        QTRY_COMPARE(frames("chatSendGK").size(), 1);
        QCOMPARE(frames("getPublicKey").size(), 1);
        const QJsonObject frame = frames("chatSendGK").first();
        QCOMPARE(frame.value("chat_id").toInt(), 100);
        QCOMPARE(frame.value("to").toInt(), 2);
        const QJsonObject keys = frame.value("u_keys").toObject();
        // Both versions are handed over, so bob can also read messages sealed with the older key.
        QCOMPARE(keys.keys(), (QStringList {"1", "2"}));
        // Opened with bob's private key, pair(1), which proves that the copy was wrapped for him
        // and holds the key of that version.
        QCOMPARE(PeerCrypto::unwrapKey(keys.value("1").toObject().value("key").toString().toLatin1(),
                                       TestKeys::pair(1).privatePem),
                 kKey1);
        QCOMPARE(PeerCrypto::unwrapKey(keys.value("2").toObject().value("key").toString().toLatin1(),
                                       TestKeys::pair(1).privatePem),
                 kKey2);
        // The server stored bob's copies and told him.
        QTRY_COMPARE(frames("chatSendGK").size(), 1);
    }

    // User 99 does not belong to the chat. The other rows concern carol, whose key on the server
    // is broken or empty, so asking for it does not help.
    void noHandOver_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<QByteArray>("serverKey");
        QTest::newRow("not a member") << 99 << QByteArray();
        QTest::newRow("key still unusable")
            << 3 << QByteArray("-----BEGIN RSA PUBLIC KEY-----\nbroken\n-----END RSA PUBLIC KEY-----\n");
        QTest::newRow("no key at all") << 3 << QByteArray("");
    }

    void noHandOver()
    {
        QFETCH(int, userId);
        QFETCH(QByteArray, serverKey);
        auto pane = openPane(100);
        // Both copies are changed: the local one is emptied to force a fetch, and the server's
        // record decides what that fetch brings.
        if (ZK_User *carol = m_alice->contacts->findUserById(3))
            carol->setPublicKey(QByteArray());
        if (UserRecord *record = m_server->organisation().editUser(3))
            record->publicKey = serverKey;
        m_server->clearFrames();
        emit pane->view()->sendGk(userId);
        QTest::qWait(500);
        QVERIFY(frames("chatSendGK").isEmpty());
    }

    void conferenceRequest()
    {
        auto pane = openPane(102);
        pane->show();
        auto *button = pane->findChild<QZKLabel *>("conf_btn_chat");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(m_conference->requests().size(), 1);
        const ConferenceEndpoint::Request request = m_conference->requests().first();
        QCOMPARE(request.id, ConferenceRoomRequest::chatRoomId(102));
        // The room name differs from the chat name: the dollar sign is dropped and the backslash
        // becomes a slash.
        QCOMPARE(request.name, QStringLiteral("Bob's room/x"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    }

    // Both 200 and 201 with a link lead to an invitation in the chat. An empty body, an error
    // status or an HTML page must not lead to a message.
    void conferenceReplies_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("200") << int(ConferenceEndpoint::Answer::Link) << true;
        QTest::newRow("201") << int(ConferenceEndpoint::Answer::Created) << true;
        QTest::newRow("empty 200") << int(ConferenceEndpoint::Answer::Empty) << false;
        QTest::newRow("404") << int(ConferenceEndpoint::Answer::NotFound) << false;
        QTest::newRow("html") << int(ConferenceEndpoint::Answer::Html) << false;
    }

    void conferenceReplies()
    {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        // Every level of our own categories (Qt's accessibility log would name the shown text).
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.debug=true"));
        // Static, because a message handler is a plain function pointer and the lambda may
        // therefore capture nothing. The list survives from row to row, hence the clear() below.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
        auto pane = openPane(100);
        m_conference->scriptNext(ConferenceEndpoint::Answer(answer));
        pane->show();
        QTest::mouseClick(pane->findChild<QZKLabel *>("conf_btn_chat"), Qt::LeftButton);
        QTRY_COMPARE(m_conference->requests().size(), 1);
        if (sent) {
            // The invitation goes out as an ordinary message of alice's, sealed with the newest
            // key, and its text ends with the link of the room.
            QTRY_COMPARE(sentByAlice(100).size(), 1);
            QCOMPARE(unseal(sentByAlice(100).first().text, kKey2),
                     ConferenceRoomRequest::invitationText()
                         + m_conference->linkFor(ConferenceRoomRequest::chatRoomId(100)));
        } else {
            QTest::qWait(500);
            QVERIFY(sentByAlice(100).isEmpty());
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // With no lines collected the loop below would check nothing and still pass.
        QVERIFY(!lines.isEmpty());
        for (const QString &line : qAsConst(lines))
            QVERIFY2(!line.contains(QLatin1String("meet.demo.test")), qPrintable(line));
    }

    void noConferenceButtonWithoutAddress()
    {
        // The address is emptied before the pane is built, since the check is made on a newly made
        // pane that must come without the button.
        m_alice->parameters->setServerInfo(QJsonObject {{"BBB_URL", ""}});
        auto pane = openPane(100);
        QVERIFY(!pane->findChild<QZKLabel *>("conf_btn_chat"));
    }

    void headerAndQuote()
    {
        auto pane = openPane(102);
        QCOMPARE(pane->findChild<QZKLabel *>("chat_name")->text(), QStringLiteral("Bob's $room\\x"));
        QCOMPARE(pane->findChild<QZKLabel *>("chat_num_users")->text(), QStringLiteral("2 собеседников"));
        // Changes the name and the number of members in one update; both labels have to follow
        // without the pane being opened again.
        chat(102)->update({{"name", "Новое"}, {"users", QJsonArray {2, 1, 3}}});
        QCOMPARE(pane->findChild<QZKLabel *>("chat_name")->text(), QStringLiteral("Новое"));
        QCOMPARE(pane->findChild<QZKLabel *>("chat_num_users")->text(), QStringLiteral("3 собеседников"));

        auto *editor = pane->findChild<ZKTextEdit *>("text_field");
        editor->setPlainText(QStringLiteral("мой ответ"));
        // The quote goes above the text already typed, separated by a line break, so a
        // half-written answer is not lost.
        emit pane->view()->reply(QStringLiteral("> цитата"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("> цитата\nмой ответ"));

        QSignalSpy call(pane.get(), &ChatWidget::sgInitChatCall);
        pane->show();
        // The pane only announces the wish to call through its signal; one click must give exactly
        // one.
        QTest::mouseClick(pane->findChild<QZKLabel *>("call_btn_chat"), Qt::LeftButton);
        QCOMPARE(call.count(), 1);
    }
};

QUORVEL_TEST_MAIN(ChatWidgetTest)
#include "tst_chat_widget.moc"
