// Over the real wire, the Chats section as the workspace shows it (the
// panel beside the conversation host): a chat's information page opened from
// its row in the panel, with keys alone, takes the keyboard as the chat's own
// menu does, and its way back gives the keyboard to that row; so do Escape
// there and on a contact's security code page; the group chat page left with
// Escape or "Отмена" gives it back to what opened it.

#include "AccessibleEvents.h"
#include "ChatSection.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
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
    const QJsonObject organisation {
        {"users", QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис")}},
        {"chats",
         QJsonArray {QJsonObject {{"id", 100},
                                  {"name", "Команда"},
                                  {"owner", "alice"},
                                  {"members", QJsonArray {"alice", "bob"}}}}},
        {"books", QJsonArray {addressBook("alice", {"bob"})}}};
    return FixtureEditor(organisation)
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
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

    // The Chats section in a window of its own, shown and active.
    struct Workspace
    {
        explicit Workspace(const ContactChatFlow::Services &services)
            : hub(nullptr, services)
            , chats(hub, ContactListWidgetV2::Chats)
        {
            chats.load();
            auto *layout = new QHBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(chats.leftStack());
            layout->addWidget(chats.rightStack(), 1);
            chats.setActive(true);
            window.resize(1000, 650);
            window.show();
            window.activateWindow();
        }
        QListView *rows() const { return hub.listWidget()->findChild<QListView *>(); }

        ContactChatFlow hub;
        ChatSection chats;
        QWidget window;
    };

    // The row's menu by the menu key, and the entry chosen with keys.
    static void rowMenuEntry(QWidget *window, const QString &entry)
    {
        PopupKeys::Driver keys({entry});
        PopupKeys::menuKey();
        QTRY_VERIFY2(keys.done(), qPrintable(keys.failure()));
        QVERIFY2(keys.failure().isEmpty(), qPrintable(keys.failure()));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(PopupKeys::activeAgain(window));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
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

    // Escape on a page opened from a row's menu goes back as the page's own
    // way back does, and the keyboard is on the row again, told as such.
    // Regression: Escape reached the window, which closed the conversation,
    // and the keyboard was left on whatever Qt chose next.
    void escapeFromAnInformationPage_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        QTest::newRow("chat information") << "Команда"
                                          << "Информация о чате"
                                          << "Button 'К чату'";
        QTest::newRow("a contact's security code") << "Борис"
                                                   << "Код безопасности"
                                                   << "Button 'К диалогу'";
    }
    void escapeFromAnInformationPage()
    {
        QFETCH(QString, row);
        QFETCH(QString, entry);
        QFETCH(QString, page);
        Workspace workspace(services());
        QVERIFY(QTest::qWaitForWindowActive(&workspace.window));
        workspace.rows()->setFocus(Qt::TabFocusReason);
        QVERIFY(rowTo(row));
        const QString rowControl = AccessibilityAudit::focusedControl();
        rowMenuEntry(&workspace.window, entry);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), page);

        AccessibleEvents::heard().clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), rowControl);
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), rowControl);
        // The page gave way to its conversation, which stays open.
        QCOMPARE(workspace.chats.rightStack()->currentWidget(), workspace.hub.hostWidget());
        QTest::qWait(50);
        QCOMPARE(AccessibilityAudit::focusedControl(), rowControl);
    }

    // Enter on the row of the chat already on show (the keyboard came back
    // to the row from its information page, or by Shift+Tab from its
    // editor) gives the keyboard to the chat's editor, told as such, as a
    // first opening does; Tab from the row goes on into the conversation.
    // Regression: the keyboard stayed on a row the list had rebuilt with
    // nothing told, and Tab then stayed on the hidden tab list of the
    // conversations.
    void enterOnTheRowOfTheChatOnShow_data()
    {
        QTest::addColumn<bool>("fromInformation");
        QTest::newRow("back from its information page") << true;
        QTest::newRow("Shift+Tab from its editor") << false;
    }
    void enterOnTheRowOfTheChatOnShow()
    {
        QFETCH(bool, fromInformation);
        const QString editor = QStringLiteral("EditableText 'Сообщение'");
        const QString row = QStringLiteral("ListItem 'Команда");
        Workspace workspace(services());
        QVERIFY(QTest::qWaitForWindowActive(&workspace.window));
        workspace.rows()->setFocus(Qt::TabFocusReason);
        QVERIFY(rowTo(QStringLiteral("Команда")));
        if (fromInformation) {
            rowMenuEntry(&workspace.window, QStringLiteral("Информация о чате"));
            QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("Button 'К чату'"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        } else {
            QTest::keyClick(workspace.rows(), Qt::Key_Return);
            QTRY_COMPARE(AccessibilityAudit::focusedControl(), editor);
            workspace.rows()->setFocus(Qt::BacktabFocusReason);
        }
        QTRY_VERIFY(AccessibilityAudit::focusedControl().startsWith(row));
        QTest::qWait(50);

        AccessibleEvents::heard().clear();
        QTest::keyClick(workspace.rows(), Qt::Key_Return);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), editor);
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), editor);

        workspace.rows()->setFocus(Qt::BacktabFocusReason);
        QTRY_VERIFY(AccessibilityAudit::focusedControl().startsWith(row));
        QStringList walked;
        for (int press = 0; press < 12 && AccessibilityAudit::focusedControl() != editor; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << AccessibilityAudit::focusedControl();
        }
        QVERIFY2(AccessibilityAudit::focusedControl() == editor,
                 qPrintable(walked.join(QStringLiteral(" | "))));
        QVERIFY2(!walked.constFirst().startsWith(row), qPrintable(walked.join(QStringLiteral(" | "))));
    }

    // The group chat page left with Escape or its "Отмена": the keyboard is
    // back on what opened it, the panel's "Создать групповой чат" or the
    // chat's row whose menu asked to edit it, told as such. Regression: it
    // went to the conversation's last control or to a pane.
    void groupPageGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("fromRow");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("new chat, Escape") << false << true;
        QTest::newRow("new chat, Cancel") << false << false;
        QTest::newRow("a chat's row, Escape") << true << true;
        QTest::newRow("a chat's row, Cancel") << true << false;
    }
    void groupPageGivesTheKeyboardBack()
    {
        QFETCH(bool, fromRow);
        QFETCH(bool, byEscape);
        Workspace workspace(services());
        QVERIFY(QTest::qWaitForWindowActive(&workspace.window));
        workspace.rows()->setFocus(Qt::TabFocusReason);
        QVERIFY(rowTo(QStringLiteral("Команда")));
        QString opener = AccessibilityAudit::focusedControl();
        if (fromRow) {
            rowMenuEntry(&workspace.window, QStringLiteral("Редактировать чат"));
        } else {
            // Shift+Tab from the list to the panel's button.
            for (int press = 0; press < 6
                 && !AccessibilityAudit::focusedControl().contains(QStringLiteral("'Создать групповой чат'"));
                 ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            opener = AccessibilityAudit::focusedControl();
            QCOMPARE(opener, QStringLiteral("Button 'Создать групповой чат'"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        }
        QWidget *editor = workspace.chats.chatEditor();
        QVERIFY(editor);
        QTRY_COMPARE(workspace.chats.rightStack()->currentWidget(), editor);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(),
                     QStringLiteral("EditableText 'Название группового чата'"));

        AccessibleEvents::heard().clear();
        if (byEscape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            auto *cancel = editor->findChild<QWidget *>(QStringLiteral("cancelButton"));
            QVERIFY(cancel);
            for (int press = 0;
                 press < 12 && QApplication::focusWidget() && QApplication::focusWidget() != cancel; ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), cancel);
            QTest::keyClick(cancel, Qt::Key_Space);
        }
        QTRY_VERIFY(workspace.chats.rightStack()->currentWidget() != editor);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), opener);
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), opener);
        QTest::qWait(50);
        QCOMPARE(AccessibilityAudit::focusedControl(), opener);
    }
};

QUORVEL_TEST_MAIN(TestPanelPagesWire)
#include "tst_panel_pages_wire.moc"
