// People who never talked: alice (the administrator) and someone new to her
// list, each a real hub with its panes against our server. The newcomer
// writes first; alice sees the dialog with its badge in Chats, asks for
// authorisation from the pane's menu, the newcomer authorises from the
// request row that appears in the open pane, and both write and read each
// other without reopening anything. A subscription step the server drops is
// told in the pane.

#include "AccountCommands.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DemoOrganisation.h"
#include "FixtureEditor.h"
#include "ModelTexts.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kAliceId = 1;
constexpr int kZhannaId = 9;

// The demo organisation: alice holds zhanna as removed, zhanna has no book.
QJsonObject firstContactFixture()
{
    return FixtureEditor(DemoOrganisation::fixture())
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("zhanna", TestKeys::pair(1))
        .fixture();
}

// One person's program: link, store and crypto, the hub with its list and
// conversation host side by side in a window.
struct FirstContactPerson
{
    explicit FirstContactPerson(const QString &name)
        : client(name)
    {
        window.setWindowTitle(name);
        window.resize(900, 600);
        hub = std::make_unique<ContactChatFlow>(
            &window,
            ContactChatFlow::Services {client.client.get(), client.contacts.get(), client.parameters.get(),
                                       client.crypt.get(), client.settings.get()});
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(hub->listWidget(), 1);
        layout->addWidget(hub->hostWidget(), 2);
        window.show();
    }

    Wnd_MsgHistory *host() const { return static_cast<Wnd_MsgHistory *>(hub->hostWidget()); }
    ZK_User *contact(int id) const { return client.contacts->findUserById(id); }

    // The dialog pane with that contact, opened when it is not.
    UserMessageWidget *dialogWith(int id)
    {
        ZK_User *user = contact(id);
        if (!user)
            return nullptr;
        if (host()->findUserIndex(user) < 0)
            hub->openConversation(user);
        if (!QTest::qWaitFor([&] { return host()->findUserIndex(user) >= 0; }, QuorvelTest::kEventWait))
            return nullptr;
        return host()->dialogPane(host()->findUserIndex(user));
    }

    SignedInClient client;
    QWidget window;
    std::unique_ptr<ContactChatFlow> hub;
};

void sendTyped(UserMessageWidget *pane, const QString &text)
{
    ZKTextEdit *editor = pane->editor();
    editor->setFocus();
    editor->insertPlainText(text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// The pane's settings menu as a click fills it, and the action with that command.
QAction *menuCommandOf(UserMessageWidget *pane, UserMessageWidget::MenuCommand command)
{
    pane->rebuildSettingsMenu();
    for (QAction *action : pane->settingsMenu()->actions()) {
        if (action->data().toInt() == command && !action->menu())
            return action;
    }
    return nullptr;
}

// The row of that contact in the list's Chats view, with its unread count.
bool chatsRowShows(ContactListWidgetV2 *list, const QString &name)
{
    list->setMode(ContactListWidgetV2::Chats);
    const QAbstractItemModel *model = list->currentProxy();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return true;
    }
    return false;
}

// A button of the request row (a clickable label).
QWidget *requestRowButton(UserMessageWidget *pane, const char *name)
{
    return pane->view()->findChild<QWidget *>(QLatin1String(name));
}

} // namespace

class TestFirstContactEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    // A new account through the server's own roads; its id, 0 on failure.
    int newcomer(const QString &road, const QString &login, const QString &password)
    {
        const QString hash2 = PeerCrypto::passwordText(password);
        RawClient raw;
        if (road == QLatin1String("created by the administrator")) {
            if (!raw.signIn(m_server->url(), QStringLiteral("s-admin"), QStringLiteral("alice"),
                            QStringLiteral("alice-demo")))
                return 0;
            raw.send(QStringLiteral("admin.CreateUser"),
                     {{"actionId", 1},
                      {"login", login},
                      {"name", QStringLiteral("Нина Белова")},
                      {"email", login + QStringLiteral("@demo.test")},
                      {"password", hash2},
                      {"ou_id", 4}});
            if (raw.take(QStringLiteral("admin.CreateUser")).value("status").toString()
                != QLatin1String("ok"))
                return 0;
        } else {
            if (!raw.open(m_server->url(),
                          {QStringLiteral("s-register"), QString(), QStringLiteral("first-code")})
                || raw.take(QStringLiteral("auth")).isEmpty())
                return 0;
            raw.send(QStringLiteral("registerUser"),
                     {{"code", m_server->accounts().newRegistrationCode()},
                      {"login", login},
                      {"name", QStringLiteral("Нина Белова")},
                      {"pass", hash2}});
            if (!raw.take(QStringLiteral("regist_user")).value("errors").toObject().isEmpty())
                return 0;
        }
        const UserRecord *user = m_server->organisation().userByLogin(login);
        return user ? user->id : 0;
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(firstContactFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup() { m_server.reset(); }

    // Bug guarded: the second person could never answer: the first message
    // left no entry in alice's list, the request reached the open pane only
    // after reopening, and the server dropped the request or its answer.
    // Regression: an administrator's rename reached other users' lists and
    // open conversations only after they signed in again.
    void renameReachesOpenConversations_data()
    {
        QTest::addColumn<bool>("byAdministrator");
        QTest::newRow("the administrator renames a user") << true;
        QTest::newRow("a user renames themself") << false;
    }
    void renameReachesOpenConversations()
    {
        QFETCH(bool, byAdministrator);
        constexpr int kBobId = 2;
        const QString newName = QStringLiteral("Борис Новиков");
        FirstContactPerson zhanna(QStringLiteral("rename-zhanna"));
        QVERIFY(zhanna.client.signIn(*m_server, QStringLiteral("zhanna"), QStringLiteral("zhanna-demo")));
        UserMessageWidget *pane = zhanna.dialogWith(kBobId);
        QVERIFY(pane);
        auto *header = pane->findChild<QLabel *>(QStringLiteral("un"));
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("Борис Петров"));

        RawClient raw;
        if (byAdministrator) {
            QVERIFY(raw.signIn(m_server->url(), QStringLiteral("s-admin"), QStringLiteral("alice"),
                               QStringLiteral("alice-demo")));
            raw.send(QStringLiteral("admin.ChangeUser"),
                     {{"actionId", 1}, {"id", kBobId}, {"name", newName}});
            QCOMPARE(raw.take(QStringLiteral("admin.ChangeUser")).value("status").toString(),
                     QStringLiteral("ok"));
        } else {
            QVERIFY(raw.signIn(m_server->url(), QStringLiteral("s-bob"), QStringLiteral("bob"),
                               QStringLiteral("bob-demo")));
            raw.send(QStringLiteral("saveAccountProps"), {{"name", newName}});
            QCOMPARE(raw.take(QStringLiteral("account_props")).value("status").toString(),
                     QStringLiteral("saved"));
        }

        // Without signing in again: the record, the open pane's header and the list.
        QTRY_COMPARE_WITH_TIMEOUT(zhanna.contact(kBobId)->name(), newName, QuorvelTest::kEventWait);
        QTRY_COMPARE(header->text(), newName);
        ContactListWidgetV2 *list = zhanna.hub->listWidget();
        list->setMode(ContactListWidgetV2::Contacts);
        const QAbstractItemModel *model = list->currentProxy();
        QStringList shown;
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                shown << index.data().toString();
                walk(index);
            }
        };
        walk(QModelIndex());
        QVERIFY2(shown.contains(newName), qPrintable(shown.join(", ")));
        QVERIFY(!shown.contains(QStringLiteral("Борис Петров")));
    }

    void bothWriteAndReadEachOther_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("created by the administrator") << "created by the administrator";
        QTest::newRow("registered with a code") << "registered with a code";
        QTest::newRow("demo users who never talked") << "demo";
    }

    void bothWriteAndReadEachOther()
    {
        QFETCH(QString, road);
        int peerId = kZhannaId;
        QString login = QStringLiteral("zhanna");
        QString password = QStringLiteral("zhanna-demo");
        if (road != QLatin1String("demo")) {
            login = QStringLiteral("nina");
            password = QStringLiteral("nina-pass-1");
            peerId = newcomer(road, login, password);
            QVERIFY(peerId > 0);
        }

        FirstContactPerson alice(QStringLiteral("first-contact-alice"));
        QVERIFY(alice.client.signIn(*m_server, QStringLiteral("alice"), QStringLiteral("alice-demo")));
        FirstContactPerson peer(QStringLiteral("first-contact-peer"));
        QVERIFY(peer.client.signIn(*m_server, login, password));
        const QString peerName = m_server->organisation().userById(peerId)->name;

        // The badge: the unread total of alice's store, before and after the first message.
        const auto unreadTotal = [&alice] {
            int total = 0;
            for (const ZK_User *user : alice.client.contacts->contacts())
                total += user->unreadCount();
            for (const ZK_Chat *chat : alice.client.contacts->chats())
                total += chat->unreadCount();
            return total;
        };
        const int unreadBefore = unreadTotal();
        int badge = unreadBefore;
        connect(alice.client.contacts.get(), &ContactList::sgUpdateUnread, this,
                [&badge](int sum) { badge = sum; });

        // The newcomer writes first, from a pane opened on alice.
        UserMessageWidget *peerPane = peer.dialogWith(kAliceId);
        QVERIFY(peerPane);
        // The pane writes once it made the dialog's key.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.contact(kAliceId)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        QVERIFY(peerPane->editor()->isEnabled());
        sendTyped(peerPane, QStringLiteral("Здравствуйте, я новенькая"));

        // alice: a dialog in Chats with its badge, though she never held the writer.
        QTRY_VERIFY_WITH_TIMEOUT(alice.contact(peerId) && alice.contact(peerId)->unreadCount() == 1,
                                 QuorvelTest::kEventWait);
        QVERIFY(chatsRowShows(alice.hub->listWidget(), peerName));
        QTRY_COMPARE_WITH_TIMEOUT(badge, unreadBefore + 1, QuorvelTest::kEventWait);
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        const auto screenshot = [&folder, &road](QWidget &window, const QString &name) {
            if (!folder.isEmpty())
                window.grab().save(
                    QStringLiteral("%1/%2-%3.png").arg(folder, QString(road).replace(' ', '-'), name));
        };
        screenshot(alice.window, QStringLiteral("alice-chats"));

        // She opens it: the text is readable, the editor waits for authorisation.
        UserMessageWidget *alicePane = alice.dialogWith(peerId);
        QVERIFY(alicePane);
        QTRY_VERIFY_WITH_TIMEOUT(
            plainTextsOf(alicePane->model()).contains(QStringLiteral("Здравствуйте, я новенькая")),
            QuorvelTest::kEventWait);
        QCOMPARE(alicePane->editor()->placeholderText(), QStringLiteral("Требуется авторизация"));

        // She asks from the pane's menu; the request row appears in the open pane of the newcomer.
        QAction *request = menuCommandOf(alicePane, UserMessageWidget::CommandRequestAuth);
        QVERIFY(request);
        request->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(alicePane->editor()->placeholderText(),
                                  QStringLiteral("Запрос авторизации отправлен"), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(requestRowButton(peerPane, "acceptButton"), QuorvelTest::kEventWait);
        screenshot(peer.window, QStringLiteral("peer-request-row"));
        QTest::mouseClick(requestRowButton(peerPane, "acceptButton"), Qt::LeftButton);

        // Authorised: alice writes, the newcomer reads; and the other way again.
        QTRY_VERIFY_WITH_TIMEOUT(alicePane->editor()->isEnabled() && alicePane->callAllowed(),
                                 QuorvelTest::kEventWait);
        QVERIFY(alicePane->subscriptionNotice()->isHidden());
        QVERIFY(alicePane->editor()->placeholderText().isEmpty());
        sendTyped(alicePane, QStringLiteral("Добро пожаловать!"));
        QTRY_VERIFY_WITH_TIMEOUT(
            plainTextsOf(peerPane->model()).contains(QStringLiteral("Добро пожаловать!")),
            QuorvelTest::kEventWait);
        sendTyped(peerPane, QStringLiteral("Спасибо!"));
        QTRY_VERIFY_WITH_TIMEOUT(plainTextsOf(alicePane->model()).contains(QStringLiteral("Спасибо!")),
                                 QuorvelTest::kEventWait);
        QCOMPARE(alice.contact(peerId)->authType(), CLDeclarations::Authed);
        QCOMPARE(peer.contact(kAliceId)->authType(), CLDeclarations::Authed);

        screenshot(alice.window, QStringLiteral("alice-after"));
        screenshot(peer.window, QStringLiteral("peer-after"));
    }

    // Bug guarded: a subscription step the server refused or ignored left
    // the pane as it was, with no word of it.
    void anUnconfirmedStepIsTold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("request ignored")
            << "subscribeRequest"
            << "Сервер не подтвердил запрос авторизации. Отправьте его ещё раз позже.";
        QTest::newRow("answer ignored") << "subscribeAccept"
                                        << "Сервер не подтвердил ваш ответ на запрос авторизации. Попросите "
                                           "собеседника отправить запрос ещё раз.";
    }

    void anUnconfirmedStepIsTold()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        FirstContactPerson alice(QStringLiteral("unconfirmed-alice"));
        QVERIFY(alice.client.signIn(*m_server, QStringLiteral("alice"), QStringLiteral("alice-demo")));
        FirstContactPerson zhanna(QStringLiteral("unconfirmed-zhanna"));
        QVERIFY(zhanna.client.signIn(*m_server, QStringLiteral("zhanna"), QStringLiteral("zhanna-demo")));
        alice.host()->subscriptionWatch().setBound(QuorvelTest::kEventWait / 4);
        zhanna.host()->subscriptionWatch().setBound(QuorvelTest::kEventWait / 4);
        m_server->script(command, CommandScript::ignore());

        UserMessageWidget *alicePane = alice.dialogWith(kZhannaId);
        UserMessageWidget *zhannaPane = zhanna.dialogWith(kAliceId);
        QVERIFY(alicePane && zhannaPane);
        QAction *request = menuCommandOf(alicePane, UserMessageWidget::CommandRequestAuth);
        QVERIFY(request);
        request->trigger();
        UserMessageWidget *told = alicePane;
        if (command == QLatin1String("subscribeAccept")) {
            QTRY_VERIFY_WITH_TIMEOUT(requestRowButton(zhannaPane, "acceptButton"), QuorvelTest::kEventWait);
            QTest::mouseClick(requestRowButton(zhannaPane, "acceptButton"), Qt::LeftButton);
            told = zhannaPane;
        }
        QTRY_VERIFY_WITH_TIMEOUT(told->subscriptionNotice()->isVisible(), QuorvelTest::kEventWait);
        QCOMPARE(told->subscriptionNotice()->text(), text);

        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (!folder.isEmpty())
            told->window()->grab().save(folder + QStringLiteral("/unconfirmed-%1.png").arg(command));
    }
};

QUORVEL_TEST_MAIN(TestFirstContactEndToEnd)
#include "tst_e2e_first_contact.moc"
