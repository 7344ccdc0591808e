// alice's whole workspace on the process-wide services against our server,
// bob a second client: the dialog picked in Contacts and the group chat in
// Chats, typed and sent with Return, answered, counted on the Chats badge
// while another conversation is current, and reopened from the history.

#include "AppSectionController.h"
#include "AppSectionInfo.h"
#include "ApplicationEngineFixture.h"
#include "ChatModel.h"
#include "ChatSection.h"
#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DoubleWidget.h"
#include "FixtureEditor.h"
#include "ModelTexts.h"
#include "Parameters.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// Version 1 of the key of chat 100. bob later writes under it, while alice's own text must not use
// it.
const QByteArray kDemoChatKey(32, '\x5a');

// No key is set for the dialog between alice and bob, so opening that dialog in the test has to
// create one and send it to the server.
QJsonObject conversationsFixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kDemoChatKey}})
        .fixture();
}

// Builds message text the way the server passes it on, for bob, who has no pane of his own and
// answers through his client directly.
QString sealed(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

// Takes "msg" out of an event that reached bob; the caller must already have fetched the key of
// the event's version.
QString opened(const QJsonObject &event, const QByteArray &key)
{
    return QString::fromUtf8(
        ZK_Crypt::decrypt(QByteArray::fromBase64(event.value("msg").toString().toLatin1()), key));
}

// Clicks the row of the panel's current view whose text is name.
bool clickRow(ContactListWidgetV2 *list, const QString &name)
{
    // The proxy is read on every call, because the panel shows other rows after a change of
    // section. Top-level rows are searched, the first match is selected through the panel's own
    // method and no mouse event is involved; false means that no row has this text.
    const QAbstractItemModel *model = list->currentProxy();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name) {
            list->selectedIndex(index);
            return true;
        }
    }
    return false;
}

void typeAndSend(QWidget *pane, const QString &text)
{
    // Finds the editor by type among the pane's descendants, so the same helper serves the dialog
    // and the group chat. The text is inserted in one go, and the Return key is the event that
    // sends it.
    auto *editor = pane->findChild<ZKTextEdit *>();
    QVERIFY(editor);
    editor->setFocus();
    editor->insertPlainText(text);
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

class TestConversationsEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
        // Created before the test function first asks for the process-wide services, and kept
        // until cleanupTestCase().
        m_application = std::make_unique<ApplicationEngineFixture>();
    }
    void cleanupTestCase() { m_application.reset(); }

    // The stages build on one another: the keys made by the first texts are used for the answers,
    // and the four texts sent on the way are exactly the history expected at the end. A stage
    // cannot be moved or dropped without adjusting those lists.
    void aliceAndBob()
    {
        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(conversationsFixture(), &error);
        QVERIFY2(server, qPrintable(error));
        SignedInClient bob;
        QVERIFY(bob.signIn(*server, "bob", "bob-pass"));

        // alice on the process-wide link, store and crypto service, as the program runs.
        WSClient *link = WSClient::getInstance();
        // Set up before start() so that an early signal is not missed; the spy for the contact
        // list precedes sendLogin() for the same reason.
        QSignalSpy auth(link, &WSClient::auth);
        link->start(server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy listed(link, &WSClient::contactListReceived);
        link->sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        auto workspace = std::make_unique<DoubleWidget>();
        workspace->resize(1100, 700);
        workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(workspace.get()));
        // Typing relies on setFocus(), and a widget receives the focus only while its window is
        // the active one.
        QApplication::setActiveWindow(workspace.get());
        ContactChatFlow &hub = workspace->hub();
        // An unchecked cast: it holds as long as the hub's host widget is a Wnd_MsgHistory.
        auto *host = static_cast<Wnd_MsgHistory *>(hub.hostWidget());
        ContactList *store = ContactList::getInstance();
        ZK_User *bobRecord = store->findUserById(2);
        ZK_Chat *team = store->findChatById(100);
        QVERIFY(bobRecord && team);

        // Contacts: alice picks bob; opening the dialog makes its key.
        workspace->controller()->setCurrent(workspace->contactsSection()->id());
        QVERIFY(clickRow(hub.listWidget(), QStringLiteral("Борис")));
        // An index below zero means that no pane is open for this user. The pane appears some time
        // after the click, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(host->findUserIndex(bobRecord) >= 0, QuorvelTest::kEventWait);
        QCOMPARE(workspace->contactsSection()->rightStack()->currentWidget(), host);
        UserMessageWidget *dialog = host->dialogPane(host->findUserIndex(bobRecord));
        // Waits until the new dialog key has reached the server, so that bob can fetch it once the
        // text arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!server->framesOf("saveGroupKey").isEmpty(), QuorvelTest::kEventWait);
        QJsonObject atBob;
        connect(bob.client.get(), &WSClient::messageReceived, this, [&atBob](QJsonObject *m) { atBob = *m; });
        typeAndSend(dialog, QStringLiteral("привет, Борис"));
        QTRY_VERIFY_WITH_TIMEOUT(!atBob.isEmpty(), QuorvelTest::kEventWait);
        ZK_User *aliceAtBob = bob.contacts->findUserById(1);
        // bob must fetch the key before groupKey() can return it for the version named in the
        // event.
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { bob.crypt->getGroupKey(aliceAtBob, done, this); }));
        QCOMPARE(opened(atBob, aliceAtBob->groupKey(atBob.value("key_version").toInt())),
                 QStringLiteral("привет, Борис"));

        // Chats: the group chat, typed the same way; bob reads it with the chat key.
        workspace->controller()->setCurrent(workspace->chatsSection()->id());
        QVERIFY(clickRow(hub.listWidget(), QStringLiteral("Команда")));
        QTRY_VERIFY_WITH_TIMEOUT(host->findChatIndex(team) >= 0, QuorvelTest::kEventWait);
        ChatWidget *chat = host->chatPane(host->findChatIndex(team));
        QJsonObject inChat;
        connect(bob.client.get(), &WSClient::chat_message, this, [&inChat](QJsonObject *m) { inChat = *m; });
        typeAndSend(chat, QStringLiteral("всем привет"));
        QTRY_VERIFY_WITH_TIMEOUT(!inChat.isEmpty(), QuorvelTest::kEventWait);
        // alice owns the chat: her text goes under a key version she made,
        // never under the one the server set up.
        ZK_Chat *teamAtBob = bob.contacts->findChatById(100);
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { bob.crypt->getChatKey(teamAtBob, done, this); }));
        // The version comes from the event itself, so the check follows whatever key alice really
        // used. The key must be present and must not be the fixture's.
        const QByteArray chatKey = teamAtBob->groupKey(inChat.value("key_version").toInt());
        QVERIFY(!chatKey.isEmpty() && chatKey != kDemoChatKey);
        QCOMPARE(opened(inChat, chatKey), QStringLiteral("всем привет"));

        // bob answers in the dialog while the chat is current: her pane decrypts it, the badge counts it.
        bob.client->sendMessage(1, sealed(QStringLiteral("и тебе привет"), aliceAtBob->lastGroupKey()),
                                aliceAtBob->maxKeyVersion());
        // The dialog's pane is not the current one at this point, so its model is what gets
        // checked: the text has to be decrypted there without the pane being shown.
        QTRY_VERIFY_WITH_TIMEOUT(plainTextsOf(dialog->model()).contains(QStringLiteral("и тебе привет")),
                                 QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(workspace->chatsSection()->info()->indicatorText(), QStringLiteral("1"),
                                  QuorvelTest::kEventWait);

        // ...and in the chat while the dialog is current.
        workspace->onNotificationMessageClicked(bobRecord);
        QTRY_COMPARE(host->tabs()->currentIndex(), host->findUserIndex(bobRecord));
        // Sent under version 1, the fixture's key, although alice wrote under another version. Her
        // pane has to choose the key by the message's version and not take the latest.
        bob.client->sendChatMessage(100, sealed(QStringLiteral("и в чате привет"), kDemoChatKey), 1);
        QTRY_VERIFY_WITH_TIMEOUT(plainTextsOf(chat->model()).contains(QStringLiteral("и в чате привет")),
                                 QuorvelTest::kEventWait);
        // A lower bound is enough: whether the earlier dialog message is still part of the number
        // is left open here.
        QTRY_VERIFY_WITH_TIMEOUT(workspace->chatsSection()->info()->indicatorText().toInt() >= 1,
                                 QuorvelTest::kEventWait);

        // Reopened, both conversations load their history from the server.
        hub.reset();
        QCOMPARE(host->findUserIndex(bobRecord), -1);
        workspace->chatsSection()->openChat(bobRecord);
        QTRY_VERIFY_WITH_TIMEOUT(host->findUserIndex(bobRecord) >= 0, QuorvelTest::kEventWait);
        dialog = host->dialogPane(host->findUserIndex(bobRecord));
        // Compares the complete list, so a missing, doubled or reordered record fails. It is
        // polled because the history arrives after the pane has opened.
        QTRY_COMPARE_WITH_TIMEOUT(
            plainTextsOf(dialog->model()),
            (QStringList {QStringLiteral("привет, Борис"), QStringLiteral("и тебе привет")}),
            QuorvelTest::kEventWait);
        workspace->chatsSection()->openChat(team);
        QTRY_VERIFY_WITH_TIMEOUT(host->findChatIndex(team) >= 0, QuorvelTest::kEventWait);
        chat = host->chatPane(host->findChatIndex(team));
        // The two texts were encrypted under different key versions, so loading this history needs
        // both keys.
        QTRY_COMPARE_WITH_TIMEOUT(
            plainTextsOf(chat->model()),
            (QStringList {QStringLiteral("всем привет"), QStringLiteral("и в чате привет")}),
            QuorvelTest::kEventWait);

        // Pictures are saved only when the variable names a folder, so an ordinary run skips the
        // block.
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (!folder.isEmpty()) {
            workspace->grab().save(folder + QStringLiteral("/chats-section.png"));
            workspace->controller()->setCurrent(workspace->contactsSection()->id());
            // Lets the change of section be laid out and painted before the window is grabbed.
            QCoreApplication::processEvents();
            workspace->grab().save(folder + QStringLiteral("/contacts-section.png"));
        }
        // The windows go before the connection stops, and the local server is destroyed last, when
        // the function returns.
        workspace.reset();
        link->stop();
    }
};

QUORVEL_TEST_MAIN(TestConversationsEndToEnd)
#include "tst_e2e_conversations.moc"
