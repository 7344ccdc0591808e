// The Settings section with a screen reader and the keyboard alone: the menu,
// the profile, security (with the active sessions), language and calls pages,
// and the search-code and invitation dialogs of the profile.

#include "AccountWidget.h"
#include "Announcer.h"
#include "ContactList.h"
#include "EmailForInviteDialog.h"
#include "FocusMark.h"
#include "ISettingsSectionCallback.h"
#include "Parameters.h"
#include "ScriptedPrompt.h"
#include "SectionAccess.h"
#include "SecurityWidget.h"
#include "Settings.h"
#include "SettingsSection.h"
#include "SettingsWidget.h"
#include "TestRunner.h"
#include "UserSearchCode.h"
#include "WSClient.h"
#include "ZK_User.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <memory>

using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;
using namespace SectionAccess;

namespace {

// The parameters and the user record made in init() both carry this id, and that record is set as
// the store's own user, so the two have to change together.
constexpr int kOwnId = 1;
// The session the settings hold. showSessions() gives its first eight characters, "Tok3nOfT", as
// the id of one session, which marks that one as the current session.
const QString kToken = QStringLiteral("Tok3nOfTheCurrentSession0123456789");

// The section is built with a callback, but no test here looks at settingsUpdated(), so it does
// nothing. The object is a plain member of the test, so the pointer handed over stays valid until
// cleanup() has dropped the section.
struct NoCallback : ISettingsSectionCallback
{
    void settingsUpdated() override { }
};

} // namespace

// Drives a real SettingsSection without a server: no test starts the link, server answers are
// handed straight to the pages, and the frames the client produces are caught in m_frames. init()
// builds all the objects anew for each test function and data row, and cleanup() takes them down
// in reverse order.
class TestSettingsAccess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Parameters> m_parameters;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<TestSupport::ScriptedPrompt> m_prompt;
    std::unique_ptr<WSClient> m_link;
    NoCallback m_callback;
    std::unique_ptr<SettingsSection> m_section;
    std::unique_ptr<QWidget> m_frame;
    // Frames caught from the link, oldest first, written as command=json. init() empties the list
    // before the new link gets its sink.
    QStringList m_frames;

    // The menu entry of a page, pressed as a screen reader presses it.
    void openPage(const QString &entry)
    {
        // SECTION_FIND declares the variable named first and looks the entry up by role and name,
        // so an entry with a wrong role or name is not found. A failed QVERIFY returns from this
        // helper alone: the calling test runs on, already marked as failed.
        SECTION_FIND(button, m_section->menu(), QAccessible::PageTab, entry);
        act(button, QAccessibleActionInterface::pressAction());
        QVERIFY(button->state().selected);
        // Gives the page change a few turns of the event loop before the caller looks at the page.
        QTest::qWait(10);
    }

    // Hands the security page a session list in the form of a server answer. The first entry
    // carries the start of kToken and is the current session; the second, "zzzzzzzz", is the one
    // that sessionsReadAndDeactivate() ends.
    void showSessions()
    {
        m_section->securityPage()->onSessionList(
            {{"status", "ok"},
             {"payload",
              QJsonArray({QJsonObject {{"session_id", kToken.left(8)},
                                       {"ip", "127.0.0.1"},
                                       {"device_os", "MacOS"},
                                       {"last_change", "2026-12-14 10:30:00"}},
                          QJsonObject {{"session_id", "zzzzzzzz"},
                                       {"ip", "10.0.0.2"},
                                       {"device_os", "Linux"},
                                       {"last_change", "2026-12-13 18:02:00"}}})}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Accessibility and the focus mark are switched on before init() builds the first widgets.
        AccessibilityAudit::activate();
        FocusMark::install();
        QCoreApplication::setApplicationVersion(QStringLiteral("v3.8.7"));
        // As the application sets it for the Russian interface.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void init()
    {
        // The order follows need: the settings take the parameters, the link takes both and the
        // store, and the section takes the link and all three. They hold raw pointers to one
        // another, so none of them may be replaced while the section lives.
        m_parameters = std::make_unique<Parameters>(m_dir.filePath(QStringLiteral("no-update")));
        m_parameters->setId(kOwnId);
        m_parameters->setServerInfo({{"USERNAME_LENGTH", 3}, {"ENABLE_ADMIN_INVITE", true}});
        m_settings = std::make_unique<Settings>(m_parameters.get());
        m_settings->setCurrentServer(QStringLiteral("localhost:1"));
        m_settings->setSession(kToken);
        m_store = std::make_unique<ContactList>();
        auto *own = new ZK_User(QJsonObject {{"id", kOwnId}, {"name", "Алиса"}, {"login", "alice"}});
        m_store->addUser(own);
        m_store->setMyUser(own);
        m_prompt = std::make_unique<TestSupport::ScriptedPrompt>();
        m_frames.clear();
        m_link = std::make_unique<WSClient>(m_settings.get(), m_parameters.get(), nullptr, m_store.get());
        // The sink captures this and appends to m_frames, so the link must be gone before the test
        // object is.
        m_link->setFrameSink([this](const QString &frame) { m_frames << frame; });
        m_section = std::make_unique<SettingsSection>(
            &m_callback, m_link.get(),
            SettingsSection::Services {m_store.get(), m_settings.get(), m_parameters.get()});
        m_section->setVisibleAdminTools(true);
        m_section->setActive(true);
        m_frame = std::make_unique<QWidget>();
        // addWidget() makes the menu and the pages children of the frame. The stretch of 1 gives
        // the pages the width that the menu leaves of the 1100 px.
        auto *layout = new QHBoxLayout(m_frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_section->menu());
        layout->addWidget(m_section->pages(), 1);
        m_frame->resize(1100, 760);
        m_frame->show();
        // The tests read focus and visibility, which need a window that is really on show.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void cleanup()
    {
        // The frame goes first, while the section still exists: the section's menu and pages are
        // its children by now and are deleted with it. After that each object goes before the ones
        // it was given pointers to.
        m_frame.reset();
        m_section.reset();
        m_link.reset();
        m_prompt.reset();
        m_store.reset();
        m_settings.reset();
        m_parameters.reset();
    }

    // The menu's entries are the tabs of the pages: the one of the page on
    // show is selected; a press opens the page.
    void menuEntriesOpenTheirPages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        QTest::newRow("security") << "Безопасность"
                                  << "SecurityWidget";
        QTest::newRow("language") << "Язык"
                                  << "ChoiceOfLanguageWidget";
        QTest::newRow("calls") << "Звонки"
                               << "CallsSettingsWidget";
        QTest::newRow("account") << "Аккаунт"
                                 << "AccountWidget";
    }
    void menuEntriesOpenTheirPages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        openPage(entry);
        QCOMPARE(m_section->pages()->currentWidget()->objectName(), page);
        // The other three entries must be offered as selectable tabs and yet not be selected. For
        // the row "calls" the loop skips "Звонки" and checks "Аккаунт", "Безопасность" and "Язык".
        for (const QString other : {"Аккаунт", "Безопасность", "Язык", "Звонки"}) {
            if (other == entry)
                continue;
            SECTION_FIND(button, m_section->menu(), QAccessible::PageTab, other);
            QVERIFY(button->state().selectable);
            QVERIFY2(!button->state().selected, qPrintable(other));
        }
    }

    // A tab with focus opens its page on Enter, Return or Space.
    void menuEntriesOpenByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void menuEntriesOpenByKeys()
    {
        QFETCH(int, key);
        // Starts on another page, so that the language page found at the end was opened by the
        // key.
        openPage(QStringLiteral("Аккаунт"));
        SECTION_FIND(tab, m_section->menu(), QAccessible::PageTab, QStringLiteral("Язык"));
        auto *button = qobject_cast<QWidget *>(tab->object());
        QVERIFY(button);
        // A widget has the keyboard focus only in the active window, so the window is activated
        // and waited for before the focus is given and checked.
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        // Qt::Key_Enter is the key of the numeric pad, which comes with KeypadModifier; Return and
        // Space are sent without a modifier.
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_COMPARE(m_section->pages()->currentWidget()->objectName(),
                     QStringLiteral("ChoiceOfLanguageWidget"));
        QVERIFY(tab->state().selected);
    }

    // Every control of every page has a role, a name and its action, and
    // Tab visits them all, from the menu through the page and back.
    void everyPageWalks_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("profile") << "Аккаунт" << QStringList {"Выбрать фото профиля", "Login",
                                                              "Отображаемое имя",     "Старый пароль",
                                                              "Новый пароль",         "Подтверждения пароля",
                                                              "Адрес сервера",        "Создать код",
                                                              "Пригласить",           "Выход"};
        QTest::newRow("security") << "Безопасность"
                                  << QStringList {
                                         "Автосворачивание",     "Текущий пароль", "Пароль под принуждением",
                                         "Обновлять приложение", "Очистить",       "Активные сессии"};
        QTest::newRow("language") << "Язык" << QStringList {"Русский"};
        QTest::newRow("calls") << "Звонки"
                               << QStringList {"Звонки через стример", "Предпочитаемое устройство ввода",
                                               "Предпочитаемое устройство вывода", "Совместимость звонков"};
    }
    void everyPageWalks()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, controls);
        openPage(entry);
        if (entry == QLatin1String("Безопасность"))
            showSessions();
        SECTION_NO_PROBLEMS(m_frame.get());
        tabInto(m_frame.get());
        // tabInto() has brought the focus into the frame, and the walk goes on from there. The
        // four menu entries must turn up in it whichever page is open.
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(m_frame.get());
        SECTION_WALK_OK(walk);
        const QStringList visited = visitedNames(walk);
        for (const char *name : {"Аккаунт", "Безопасность", "Язык", "Звонки"})
            QVERIFY2(visited.contains(name), qPrintable(walk.report()));
        const QStringList labels = visitedLabels(walk);
        // A control counts as reached by its accessible name or by its label. On failure the
        // message gives the missing control and the whole walk.
        for (const QString &control : controls)
            QVERIFY2(visited.contains(control) || labels.contains(control),
                     qPrintable(control + QLatin1Char('\n') + walk.report()));
        const AccessibilityAudit::TabWalk back
            = AccessibilityAudit::walkTab(m_frame.get(), AccessibilityAudit::Direction::Backward);
        SECTION_WALK_OK(back);
        // Both directions must make the same number of stops: a control reached forwards and
        // skipped backwards shows up here. The order of the stops is not compared.
        QCOMPARE(back.visited.size(), walk.visited.size());
    }

    // The active sessions: each row says its device, address and last
    // action; the menu key opens its menu, whose entry deactivates it.
    void sessionsReadAndDeactivate()
    {
        openPage(QStringLiteral("Безопасность"));
        showSessions();
        auto *list = m_section->securityPage()->findChild<QListWidget *>(QStringLiteral("listSesson"));
        QVERIFY(list);
        QAccessibleInterface *listIface = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(listIface->role(), QAccessible::List);
        QVERIFY(!listIface->text(QAccessible::Name).isEmpty());
        // The row's name is made from the answer's fields: "2026-12-13 18:02:00" is read out as
        // "13.12.2026 18:02", day first, without seconds and with the hour unchanged.
        SECTION_FIND(row, m_frame.get(), QAccessible::ListItem,
                     QStringLiteral("Linux, 10.0.0.2, 13.12.2026 18:02"));
        Q_UNUSED(row)
        list->setFocus(Qt::TabFocusReason);
        // Row 0 is the other device although the answer names the current session first: the frame
        // expected at the end terminates "zzzzzzzz".
        list->setCurrentRow(0);
        QMenu *menu = nullptr;
        // Queued before the menu is asked for: if the menu runs an event loop of its own,
        // sendEvent() below returns only once it has closed, and a timer that is already waiting
        // can still press the keys. Down moves to an entry and Return triggers it.
        QTimer::singleShot(0, this, [&menu, list] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu)
                QTest::keyClick(menu, Qt::Key_Down);
            if (menu)
                QTest::keyClick(menu, Qt::Key_Return);
            Q_UNUSED(list)
        });
        // The Keyboard reason makes this the event of the menu key, not of a right click. It goes
        // to the viewport, the part of a scroll area that receives such events.
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(8, 8),
                                   list->mapToGlobal(QPoint(8, 8)));
        QApplication::sendEvent(list->viewport(), &keyboard);
        QTRY_VERIFY(menu);
        QTRY_VERIFY(m_frames.contains(QStringLiteral(R"(terminate_session={"session_list":["zzzzzzzz"]})")));
    }

    // A setting changed with the keyboard alone: Tab to the automatic
    // folding, Space turns it on, Tab to the save button that appears, Space
    // saves; the stored setting changes and the saved message is spoken.
    void keyboardChangesASetting()
    {
        // The test checks a flip from whatever the settings hold, not a fixed state.
        const bool before = m_settings->getAutoCollapse();
        openPage(QStringLiteral("Безопасность"));
        keepPicture(m_frame.get(), QStringLiteral("security-no-focus"));
        tabInto(m_frame.get());
        auto *box = m_section->securityPage()->findChild<QWidget *>(QStringLiteral("autoFoldingGroupBox"));
        auto *save = m_section->securityPage()->findChild<QWidget *>(QStringLiteral("saveBtn"));
        QVERIFY(box && save);
        // At most 20 presses, so a broken Tab order ends in the failed comparison below and not in
        // an endless loop.
        for (int i = 0; i < 20 && QApplication::focusWidget() != box; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QAccessibleInterface *boxIface = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(boxIface->text(QAccessible::Name), QStringLiteral("Автосворачивание"));
        QCOMPARE(bool(boxIface->state().checked), before);
        keepPicture(m_frame.get(), QStringLiteral("security-focus"));
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(bool(boxIface->state().checked), !before);
        QTRY_VERIFY(save->isVisible());
        // Renewed before each Tab, so when the loop stops on the save button this holds the
        // control just before it. That control must have the focus again once the button has gone.
        QWidget *cameFrom = QApplication::focusWidget();
        for (int i = 0; i < 20 && QApplication::focusWidget() != save; ++i) {
            cameFrom = QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), save);
        QCOMPARE(QAccessible::queryAccessibleInterface(save)->text(QAccessible::Name),
                 QStringLiteral("Сохранить"));
        QTest::keyClick(save, Qt::Key_Space);
        QTRY_COMPARE(m_settings->getAutoCollapse(), !before);
        QCOMPARE(Announcer::lastAnnouncement(m_frame.get()), QStringLiteral("Настройки сохранены."));
        // The button goes once saved: the keyboard goes back where it came
        // from, not on to the next field (Qt's choice, "Current password").
        QVERIFY(!save->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), cameFrom);
    }

    // Sign-out from the profile, pressed through its action as a screen
    // reader presses it: the server is told.
    void signOut()
    {
        openPage(QStringLiteral("Аккаунт"));
        SECTION_FIND(exit, m_frame.get(), QAccessible::Button, QStringLiteral("Выход"));
        // Starts from no frames, so a logout frame found later comes from this press.
        m_frames.clear();
        // It asks first.
        m_prompt->clickNext(QStringLiteral("Выйти"));
        // Pressed after the answer has been queued, because the question comes up in the course of
        // the press.
        act(exit, QAccessibleActionInterface::pressAction());
        // A frame begins with its command and "=", so the anchored pattern does not match the word
        // inside the payload of another frame.
        QTRY_VERIFY2(!m_frames.filter(QRegularExpression(QStringLiteral("^logout="))).isEmpty(),
                     qPrintable(m_frames.join(QLatin1Char('\n'))));
    }

    // The profile's dialogs: every control named, Tab round them, Escape
    // closes them.
    void profileDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("search code") << "UserSearchCode"
                                     << QStringList {"Код поиска пользователя", "Скопировать", "Назад"};
        QTest::newRow("invitation") << "EmailForInviteDialog"
                                    << QStringList {"Email", "Язык письма", "Отмена"};
    }
    void profileDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, controls);
        AccountWidget *page = m_section->accountPage();
        QDialog *box = nullptr;
        if (dialog == QLatin1String("UserSearchCode")) {
            // The page makes its dialogs itself, this one when a server answer arrives and the
            // invitation on request. Both are then found as children of the page.
            page->responseUserSearchCode(
                {{"command", "getNewUserSearchCode"},
                 {"payload", QJsonObject {{"code", "K7Q2M9XW4HTA"}, {"expired_at", "2026-12-15 14:00:00"}}}});
            box = page->findChild<UserSearchCode *>();
        } else {
            page->trySendInvite();
            box = page->findChild<EmailForInviteDialog *>();
        }
        QVERIFY(box);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        SECTION_NO_PROBLEMS(box);
        tabInto(box);
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(box);
        SECTION_WALK_OK(walk);
        for (const QString &control : controls)
            QVERIFY2(visitedNames(walk).contains(control) || visitedLabels(walk).contains(control),
                     qPrintable(control + QLatin1Char('\n') + walk.report()));
        // Escape may hide the dialog or delete it as well. The guard turns null on deletion, so
        // both endings pass and the raw pointer is not used after the key.
        QPointer<QDialog> guard(box);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
        QTRY_VERIFY(!guard || !guard->isVisible());
    }
};

QUORVEL_TEST_MAIN(TestSettingsAccess)
#include "tst_settings_access.moc"
