// Over the real wire, the Chats section as the workspace shows it (the
// panel beside the conversation host): a chat's information page opened from
// its row in the panel, with keys alone, takes the keyboard as the chat's own
// menu does, and its way back gives the keyboard to that row.

#include "AccessibleEvents.h"
#include "ChatSection.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "FixtureEditor.h"
#include "Parameters.h"
#include "PopupKeys.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

// alice has bob in her book; chat 100 is hers, with its key given to her.
QJsonObject panelPagesFixture()
{
    const auto person = [](int id, const char *login, const char *name) {
        return QJsonObject {{"id", id},
                            {"login", login},
                            {"name", QString::fromUtf8(name)},
                            {"password", QStringLiteral("%1-pass").arg(login)}};
    };
    const QJsonObject organisation {
        {"users", QJsonArray {person(1, "alice", "Алиса"), person(2, "bob", "Борис")}},
        {"chats",
         QJsonArray {QJsonObject {{"id", 100},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books",
         QJsonArray {
             QJsonObject {{"owner", "alice"},
                          {"contacts", QJsonArray {QJsonObject {{"user", "bob"}, {"auth", "authed"}}}}}}}};
    return FixtureEditor(organisation)
        .withKeyPair("alice", TestKeys::pair(0))
        .withChatKeys(100, {{1, QByteArray(32, '\x31')}})
        .fixture();
}

} // namespace

class TestPanelPagesWire : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<QuorvelSettings::Settings> m_settings;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<ZK_Crypt> m_crypt;
    std::unique_ptr<WSClient> m_client;

    ContactChatFlow::Services services() const
    {
        return {m_client.get(), m_store.get(), m_parameters.get(), m_crypt.get(), m_settings.get()};
    }

    // Down (or Up) through the panel's list until the row whose name starts so has the keyboard.
    static bool rowTo(const QString &start)
    {
        const QString wanted = QStringLiteral("ListItem '") + start;
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
            for (int press = 0; press < 12; ++press) {
                if (AccessibilityAudit::focusedControl().startsWith(wanted))
                    return true;
                QTest::keyClick(QApplication::focusWidget(), key);
            }
        }
        return AccessibilityAudit::focusedControl().startsWith(wanted);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(1);
        QString error;
        m_server = TestServer::started(panelPagesFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        m_settings = std::make_unique<QuorvelSettings::Settings>(m_parameters.get());
    }

    // Each road starts just signed in, as a user meets it: no chat's key
    // asked for yet.
    void init()
    {
        m_store = std::make_unique<ContactList>();
        m_crypt = std::make_unique<ZK_Crypt>(m_parameters.get(), m_store.get());
        m_client
            = std::make_unique<WSClient>(m_settings.get(), m_parameters.get(), m_crypt.get(), m_store.get());
        QSignalSpy auth(m_client.get(), &WSClient::auth);
        m_client->start(m_server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy listed(m_client.get(), &WSClient::contactListReceived);
        m_client->sendLogin(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        QVERIFY(m_store->findChatById(100));
        AccessibleEvents::listen();
    }

    void cleanup()
    {
        QAccessible::installUpdateHandler(nullptr);
        m_client->stop();
        m_client.reset();
        m_crypt.reset();
        m_store.reset();
    }

    // "Информация о чате" from the chat's row, by the menu key: with the
    // chat's conversation on show, or with none shown yet, its key asked of
    // the server only now or known already (asking for the row's menu opens
    // its conversation, at once when the key is known, and its editor takes
    // the keyboard). The keyboard is on the page's "К чату" (not left on the
    // row behind the page), told last to assistive tools; Space there gives
    // it back to the row, told as such.
    void chatInformationFromTheRow_data()
    {
        QTest::addColumn<bool>("chatOpen");
        QTest::addColumn<bool>("keyKnown");
        QTest::newRow("the chat on show") << true << true;
        QTest::newRow("no conversation shown yet, its key asked") << false << false;
        QTest::newRow("no conversation shown yet, its key known") << false << true;
    }
    void chatInformationFromTheRow()
    {
        QFETCH(bool, chatOpen);
        QFETCH(bool, keyKnown);
        if (keyKnown && !chatOpen) {
            bool known = false;
            m_crypt->getChatKey(
                m_store->findChatById(100), [&known] { known = true; }, this);
            QTRY_VERIFY(known);
        }
        ContactChatFlow hub(nullptr, services());
        ChatSection chats(hub, ContactListWidgetV2::Chats);
        chats.load();
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(chats.leftStack());
        layout->addWidget(chats.rightStack(), 1);
        chats.setActive(true);
        window.resize(1000, 650);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *rows = hub.listWidget()->findChild<QListView *>();
        QVERIFY(rows);
        rows->setFocus(Qt::TabFocusReason);
        QVERIFY(rowTo(QStringLiteral("Команда")));
        const QString row = AccessibilityAudit::focusedControl();
        if (chatOpen) {
            QTest::keyClick(rows, Qt::Key_Return);
            QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("EditableText 'Сообщение'"));
            rows->setFocus(Qt::BacktabFocusReason);
            QTRY_COMPARE(AccessibilityAudit::focusedControl(), row);
        }

        AccessibleEvents::heard().clear();
        QWidget *shown = chats.rightStack()->currentWidget();
        PopupKeys::Driver keys({QStringLiteral("Информация о чате")});
        PopupKeys::menuKey();
        // The menu key opens no conversation behind the menu.
        QCOMPARE(chats.rightStack()->currentWidget(), shown);
        QTRY_VERIFY2(keys.done(), qPrintable(keys.failure()));
        QVERIFY2(keys.failure().isEmpty(), qPrintable(keys.failure()));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(PopupKeys::activeAgain(&window));
        const QString back = QStringLiteral("Button 'К чату'");
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), back);
        QVERIFY(QApplication::focusWidget()->isVisible());
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), back);
        QTest::qWait(50);
        QCOMPARE(AccessibilityAudit::focusedControl(), back);
        // Nor did the editor have the keyboard on the way (a screen reader
        // said "Сообщение" before the menu).
        QCOMPARE(AccessibleEvents::namesOf(QAccessible::Focus, QAccessible::EditableText), QStringList());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), row);
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), row);
        // The conversation is back in place of the page.
        QCOMPARE(chats.rightStack()->currentWidget(), hub.hostWidget());
        QTest::qWait(50);
        QCOMPARE(AccessibilityAudit::focusedControl(), row);
    }
};

QUORVEL_TEST_MAIN(TestPanelPagesWire)
#include "tst_panel_pages_wire.moc"
