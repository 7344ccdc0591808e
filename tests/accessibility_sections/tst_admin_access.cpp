// Administration with a screen reader and the keyboard alone, against our
// server: the simple view's user list, a new user's page and the invitation;
// the full view's tabs, unit tree and group list.

#include "AdminCommands.h"
#include "AdminQmlTypes.h"
#include "AdminRig.h"
#include "AdminSection.h"
#include "AdministrationWidget.h"
#include "Announcer.h"
#include "AppModule.h"
#include "DemoOrganisation.h"
#include "Director.h"
#include "FixtureEditor.h"
#include "FocusMark.h"
#include "GroupWidget.h"
#include "Invite.h"
#include "SectionAccess.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "UnitWidget.h"
#include "UserWidget.h"

#include <QHBoxLayout>
#include <QStackedWidget>

using namespace TestSupport;
using namespace SectionAccess;

namespace {

QJsonObject adminFixture()
{
    return FixtureEditor(DemoOrganisation::fixture()).withKeyPair("alice", TestKeys::pair(0)).fixture();
}

// "Role 'name'" of the object of each focus event as it leaves for the
// platform (installed below the QML bridge, which tells a page's own event
// as its focused item's).
QStringList s_focusTold;
// The name of each notification that came into view (what Orca speaks), as
// it was then.
QStringList s_noticesShown;

void recordFocusTold(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    if (event->type() == QAccessible::Focus && iface)
        s_focusTold << QStringLiteral("%1 '%2'").arg(roleName(iface->role()), iface->text(QAccessible::Name));
    if (event->type() == QAccessible::ObjectShow && iface && iface->role() == QAccessible::Notification)
        s_noticesShown << iface->text(QAccessible::Name);
}

// The full view beside its unit and group pages in one window, each page
// shown by the view's create button as the section shows its pages.
struct FullViewWindow
{
    logic::ou::Director director;
    QWidget window;
    AdministrationWidget *view = nullptr;
    QStackedWidget *pages = nullptr;

    bool open()
    {
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        if (!loaded.wait(QuorvelTest::kEventWait))
            return false;
        view = new AdministrationWidget(&director, false, &window);
        view->setMinimumWidth(360);
        pages = new QStackedWidget(&window);
        auto *units = new UnitWidget(&director, pages);
        auto *groups = new GroupWidget(&director, pages);
        pages->addWidget(units);
        pages->addWidget(groups);
        QStackedWidget *right = pages;
        QObject::connect(view, &AdministrationWidget::addUnit, units, [right, units] {
            right->setCurrentWidget(units);
            units->setEmptyUnit();
            units->setMainPage();
            units->takeKeyboard();
        });
        QObject::connect(view, &AdministrationWidget::addGroup, groups, [right, groups] {
            right->setCurrentWidget(groups);
            groups->setEmptyGroup();
            groups->setMainPage();
            groups->takeKeyboard();
        });
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        layout->addWidget(pages, 1);
        window.resize(1200, 760);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QTest::qWait(300);
        return view->rootObject() != nullptr;
    }
};

} // namespace

class TestAdminAccess : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<AdminRig> m_alice;

    // The "data loaded" message closes by itself after a moment; a walk
    // while it shows stays on it, as a person's Tab does.
    static void messagesClosed(QWidget *page)
    {
        auto *quick = qobject_cast<QQuickWidget *>(page);
        QObject *ok = quick && quick->rootObject()
            ? quick->rootObject()->findChild<QObject *>(QStringLiteral("okPopup"))
            : nullptr;
        if (ok)
            QTRY_VERIFY_WITH_TIMEOUT(!ok->property("visible").toBool(), QuorvelTest::kEventWait);
    }

    std::unique_ptr<AdminSection> openSection(QWidget &window)
    {
        auto section = std::make_unique<AdminSection>();
        const IAppSectionHandler::Data data = section->load();
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        data.leftWidget->setMinimumWidth(320);
        layout->addWidget(data.leftWidget);
        layout->addWidget(data.rightWidget, 1);
        window.resize(1200, 760);
        window.show();
        QSignalSpy loaded(section->director(), &logic::ou::Director::endResetData);
        section->setActive(true);
        if (!loaded.wait(QuorvelTest::kEventWait))
            return nullptr;
        // The user list is built a slice at a time: the section is open once it
        // shows and its controls are made (on a busy machine well after it shows).
        AdministrationWidget *view = section->administrationView();
        if (!QTest::qWaitFor([view] { return view->rootObject() != nullptr; }, QuorvelTest::kEventWait))
            return nullptr;
        QTest::qWait(900);
        const bool made = QTest::qWaitFor(
            [&window] {
                return SectionAccess::find(&window, QAccessible::Button,
                                           QStringLiteral("Создать пользователя"));
            },
            QuorvelTest::kEventWait);
        return made ? std::move(section) : nullptr;
    }

    // Tab (from where focus is) until the control said as "Role 'name'" has it.
    static bool tabTo(const QString &control)
    {
        for (int press = 0; press < 40 && AccessibilityAudit::focusedControl() != control; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return AccessibilityAudit::focusedControl() == control;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(&recordFocusTold);
        TestKeys::prepare(1);
        Quorvel::AppModule::registerQmlTypes();
        AdminQmlTypes::registerQmlTypes();
        AccessibilityAudit::activate();
        FocusMark::install();
    }
    void init()
    {
        QString error;
        m_server = TestServer::started(adminFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<AdminRig>("alice");
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-demo"));
    }
    void cleanup()
    {
        m_alice.reset();
        m_server.reset();
    }

    // The user list: the search, the invite and create buttons and the
    // list, named; Tab round them; the list's rows say name and login.
    void userListAndNewUser()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        SECTION_NO_PROBLEMS(&window);
        SECTION_FIND(search, &window, QAccessible::EditableText, QStringLiteral("Поиск"));
        SECTION_FIND(invite, &window, QAccessible::Button, QStringLiteral("Пригласить пользователя"));
        SECTION_FIND(create, &window, QAccessible::Button, QStringLiteral("Создать пользователя"));
        SECTION_FIND(list, &window, QAccessible::List, QStringLiteral("Пользователи"));
        Q_UNUSED(search)
        Q_UNUSED(invite)
        QVERIFY(list->childCount() > 0);
        QVERIFY2(list->child(0)->role() == QAccessible::ListItem, qPrintable(listing(&window)));
        QVERIFY(!list->child(0)->text(QAccessible::Name).isEmpty());
        messagesClosed(section->rightPane()->currentWidget());
        tabInto(&window);
        AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&window);
        SECTION_WALK_OK(walk);
        // The list's stop is its current row.
        QVERIFY2(visitedNames(walk).mid(0, 3)
                     == (QStringList {"Поиск", "Пригласить пользователя", "Создать пользователя"}),
                 qPrintable(walk.report()));
        QVERIFY2(walk.visited.size() > 3 && walk.visited.at(3).role == QAccessible::ListItem,
                 qPrintable(walk.report()));

        // A new user's page: its fields and boxes named, Tab through them.
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        act(create, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        QTest::qWait(300);
        // The new user's data typed: the save button takes part in Tab.
        for (const char *field : {"nameField", "loginField", "emailField", "passwordField"}) {
            QQuickItem *item = userPage->rootObject()->findChild<QQuickItem *>(QLatin1String(field));
            QVERIFY(item);
            item->forceActiveFocus();
            QTest::keyClicks(userPage,
                             QLatin1String(field) == QLatin1String("emailField")
                                 ? QStringLiteral("petr@demo.ru")
                                 : QLatin1String(field) == QLatin1String("passwordField")
                                 ? QStringLiteral("Petr-orbit-lamp-42")
                                 : QStringLiteral("petr"));
        }
        SECTION_NO_PROBLEMS(&window);
        messagesClosed(userPage);
        tabInto(&window);
        walk = AccessibilityAudit::walkTab(&window);
        SECTION_WALK_OK(walk);
        for (const char *name : {"Отображаемое имя", "Логин", "E-mail", "Пароль", "Активный", "Админ"})
            QVERIFY2(visitedNames(walk).contains(name), qPrintable(name + QLatin1Char('\n') + walk.report()));
        SECTION_FIND(active, &window, QAccessible::CheckBox, QStringLiteral("Активный"));
        QVERIFY(active->state().checkable);
        QVERIFY2(visitedNames(walk).contains(QStringLiteral("Сохранить")), qPrintable(walk.report()));

        // Saved with its press action: the server has the user.
        m_server->clearFrames();
        SECTION_FIND(save, &window, QAccessible::Button, QStringLiteral("Сохранить"));
        act(save, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(m_server->organisation().userByLogin(QStringLiteral("petr")),
                                 QuorvelTest::kEventWait);
    }

    // A new user saved with the keyboard: the keyboard stays on the page
    // that shows the stored user (its first field), told as such; it was
    // nowhere once the page was built again for the stored user.
    void savingANewUserKeepsTheKeyboard()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        messagesClosed(section->rightPane()->currentWidget());
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        SECTION_FIND(create, &window, QAccessible::Button, QStringLiteral("Создать пользователя"));
        act(create, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        QTest::qWait(300);
        for (const char *field : {"nameField", "loginField", "emailField", "passwordField"}) {
            QQuickItem *item = userPage->rootObject()->findChild<QQuickItem *>(QLatin1String(field));
            QVERIFY(item);
            item->forceActiveFocus();
            QTest::keyClicks(userPage,
                             QLatin1String(field) == QLatin1String("emailField")
                                 ? QStringLiteral("olga@demo.ru")
                                 : QLatin1String(field) == QLatin1String("passwordField")
                                 ? QStringLiteral("Olga-orbit-lamp-42")
                                 : QStringLiteral("olga"));
        }
        QVERIFY(tabTo(QStringLiteral("Button 'Сохранить'")));
        s_focusTold.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->organisation().userByLogin(QStringLiteral("olga")),
                                 QuorvelTest::kEventWait);
        QTest::qWait(1500);
        QVERIFY2(QApplication::focusWidget(), qPrintable(s_focusTold.join(QStringLiteral(" | "))));
        const QString focused = AccessibilityAudit::focusedControl();
        QVERIFY2(!focused.isEmpty() && !focused.startsWith(QStringLiteral("Client")),
                 qPrintable(focused + QStringLiteral(" / told: ") + s_focusTold.join(QStringLiteral(" | "))));
        QCOMPARE(focused, QStringLiteral("EditableText 'Отображаемое имя'"));
        QCOMPARE(s_focusTold.value(s_focusTold.size() - 1), focused);
    }

    // The invitation: named code, buttons and address field; Tab stays in
    // the dialog; Escape closes it.
    void invitation()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QSignalSpy code(section->director()->invite(), &logic::Invite::codeChanged);
        SECTION_FIND(invite, &window, QAccessible::Button, QStringLiteral("Пригласить пользователя"));
        act(invite, QAccessibleActionInterface::pressAction());
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        QObject *popup = userPage->rootObject()->findChild<QObject *>(QStringLiteral("inviteDialog"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::qWait(300);
        SECTION_NO_PROBLEMS(&window);
        SECTION_FIND(dialog, &window, QAccessible::Dialog, QStringLiteral("Пригласить пользователя"));
        Q_UNUSED(dialog)
        const QString codeName = QStringLiteral("Код приглашения: ") + section->director()->invite()->code();
        SECTION_FIND(codeText, &window, QAccessible::StaticText, codeName);
        Q_UNUSED(codeText)
        // Tab stays in the dialog.
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&window);
        if (!walk.unaccessible.isEmpty() || !walk.cameBack)
            qWarning().noquote() << walk.report();
        QVERIFY(walk.unaccessible.isEmpty() && walk.cameBack);
        // Focus came into the dialog on its first control.
        QCOMPARE(visitedNames(walk).first(), QStringLiteral("Закрыть"));
        for (const char *name : {"Скопировать в буфер", "Перегенерировать", "E-mail", "Закрыть"})
            QVERIFY2(visitedNames(walk).contains(QString::fromUtf8(name)), name);
        QTest::keyClick(userPage, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("opened").toBool());
    }

    // The invitation opened with the keyboard from the user list's button
    // and closed with Escape or its "Закрыть": the keyboard is back on the
    // button, in the list's pane (the dialog lives in the page beside it),
    // not on the page behind the dialog.
    void invitationGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Escape") << false;
        QTest::newRow("Закрыть") << true;
    }
    void invitationGivesTheKeyboardBack()
    {
        QFETCH(bool, closeButton);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        messagesClosed(userPage);
        const QString inviteButton = QStringLiteral("Button 'Пригласить пользователя'");
        tabInto(&window);
        QVERIFY2(tabTo(inviteButton), qPrintable(AccessibilityAudit::focusedControl()));
        QSignalSpy code(section->director()->invite(), &logic::Invite::codeChanged);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        QObject *popup = userPage->rootObject()->findChild<QObject *>(QStringLiteral("inviteDialog"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("Button 'Закрыть'"));
        if (closeButton) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        } else {
            QVERIFY(tabTo(QStringLiteral("Button 'Скопировать в буфер'")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), inviteButton);
        QVERIFY(QApplication::focusWidget() == section->administrationView());
        // Nothing later moves it.
        QTest::qWait(100);
        QCOMPARE(AccessibilityAudit::focusedControl(), inviteButton);
        // Space opens it again from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // A unit's and a group's create pages in the full view with keys
    // alone: the create button's Space puts the keyboard in the page's first
    // field, named by its label; Escape leaves the page unsaved (typed in or
    // not) and the keyboard is back on the create button, told last to
    // assistive tools.
    void creatingByKeyboard_data()
    {
        QTest::addColumn<QString>("tab"); // empty: the first, "Отделы"
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("firstField");
        QTest::addColumn<QString>("typed");
        const QString unit = QStringLiteral("Создать отдел");
        const QString unitName = QStringLiteral("Наименование ветки:");
        const QString group = QStringLiteral("Создать группу");
        const QString groupName = QStringLiteral("Наименование");
        QTest::newRow("unit, Escape") << QString() << unit << unitName << QString();
        QTest::newRow("unit, typed, Escape") << QString() << unit << unitName << "Store";
        QTest::newRow("group, Escape") << "Группы" << group << groupName << QString();
    }
    void creatingByKeyboard()
    {
        QFETCH(QString, tab);
        QFETCH(QString, create);
        QFETCH(QString, firstField);
        QFETCH(QString, typed);
        FullViewWindow full;
        QVERIFY(full.open());
        tabInto(&full.window);
        if (!tab.isEmpty()) {
            QVERIFY2(tabTo(QStringLiteral("PageTab '%1'").arg(tab)),
                     qPrintable(AccessibilityAudit::focusedControl()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::qWait(500);
        }
        const QString button = QStringLiteral("Button '%1'").arg(create);
        QVERIFY2(tabTo(button), qPrintable(AccessibilityAudit::focusedControl()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        const QString field = QStringLiteral("EditableText '%1'").arg(firstField);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), field);
        QTRY_COMPARE(s_focusTold.value(s_focusTold.size() - 1), field);
        auto *page = qobject_cast<QQuickWidget *>(full.pages->currentWidget());
        QVERIFY(page);
        SECTION_NO_PROBLEMS(&full.window);

        m_server->clearFrames();
        s_focusTold.clear();
        if (!typed.isEmpty())
            QTest::keyClicks(page, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(page->source().toString().endsWith(QLatin1String("HelpPage.qml")));
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), button);
        QVERIFY(QApplication::focusWidget() == full.view);
        QTRY_COMPARE(s_focusTold.value(s_focusTold.size() - 1), button);
        // Nothing was saved; nothing later moves the keyboard, and Space
        // opens the page again.
        QTest::qWait(100);
        QCOMPARE(AccessibilityAudit::focusedControl(), button);
        QVERIFY(m_server->receivedFrames().isEmpty()
                || !AdminCommands::isAdminCommand(m_server->receivedFrames().last().command));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), field);
    }

    // A new user's page in the view the section shows, by keys alone: a
    // field left with an error says it as it appears (a notification named by
    // it comes into view, what Orca speaks), and Escape leaves the page with
    // the keyboard back on its button and nothing more said (the field left
    // for the button, and the page's items as it went, came into view again:
    // Orca said "notification." with no text).
    void newUserFieldErrorsAreSaid_data()
    {
        QTest::addColumn<int>("tabs"); // from the first field to the one typed in
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("name left empty") << 0 << QString() << QStringLiteral("Имя не может быть пустым");
        QTest::newRow("login refused (\"--\")")
            << 1 << QStringLiteral("pe--tr") << QStringLiteral("Логин должен быть только латиницей");
    }
    void newUserFieldErrorsAreSaid()
    {
        QFETCH(int, tabs);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        messagesClosed(section->rightPane()->currentWidget());
        const QString button = QStringLiteral("Button 'Создать пользователя'");
        tabInto(&window);
        QVERIFY2(tabTo(button), qPrintable(AccessibilityAudit::focusedControl()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("EditableText 'Отображаемое имя'"));
        auto *page = qobject_cast<QQuickWidget *>(section->rightPane()->currentWidget());
        QVERIFY(page);
        if (tabs > 0)
            QTest::keyClicks(page, QStringLiteral("Petr"));
        for (int press = 0; press < tabs; ++press)
            QTest::keyClick(page, Qt::Key_Tab);
        s_noticesShown.clear();
        QTest::keyClicks(page, typed);
        QTest::keyClick(page, Qt::Key_Tab);
        QTRY_COMPARE(s_noticesShown, QStringList {error});

        s_noticesShown.clear();
        s_focusTold.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), button);
        QTRY_COMPARE(s_focusTold.value(s_focusTold.size() - 1), button);
        QTRY_VERIFY(page->source().toString().endsWith(QLatin1String("HelpPage.qml")));
        QTest::qWait(300);
        QCOMPARE(s_noticesShown, QStringList());
    }

    // A login already taken, refused by the server on saving a new user, is
    // said as the client says other errors (its announcement).
    void takenLoginIsSaid()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        messagesClosed(section->rightPane()->currentWidget());
        tabInto(&window);
        QVERIFY(tabTo(QStringLiteral("Button 'Создать пользователя'")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("EditableText 'Отображаемое имя'"));
        auto *page = qobject_cast<QQuickWidget *>(section->rightPane()->currentWidget());
        QVERIFY(page);
        for (const QString &text : {QStringLiteral("Boris II"), QStringLiteral("bob"),
                                    QStringLiteral("bob2@demo.ru"), QStringLiteral("Bob2-orbit-lamp-42")}) {
            QTest::keyClicks(page, text);
            QTest::keyClick(page, Qt::Key_Tab);
        }
        QSignalSpy errors(section->director(), &logic::ou::Director::errorMessage);
        QVERIFY(tabTo(QStringLiteral("Button 'Сохранить'")));
        QTest::keyClick(page, Qt::Key_Space);
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        const QString refused = errors.first().first().toString();
        QVERIFY(!refused.isEmpty());
        QTRY_COMPARE(Announcer::lastAnnouncement(&window), refused);
    }

    // The full view: the three tabs, the unit tree, the group list.
    void fullView()
    {
        logic::ou::Director director;
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        AdministrationWidget view(&director, false, nullptr);
        view.resize(360, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);
        SECTION_NO_PROBLEMS(&view);
        for (const char *tab : {"Отделы", "Группы", "Пользователи"}) {
            SECTION_FIND(button, &view, QAccessible::PageTab, tab);
            Q_UNUSED(button)
        }
        SECTION_FIND(refresh, &view, QAccessible::Button, QStringLiteral("обновить"));
        SECTION_FIND(createUnit, &view, QAccessible::Button, QStringLiteral("Создать отдел"));
        Q_UNUSED(refresh)
        Q_UNUSED(createUnit)
        tabInto(&view);
        AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&view);
        SECTION_WALK_OK(walk);

        SECTION_FIND(groups, &view, QAccessible::PageTab, QStringLiteral("Группы"));
        act(groups, QAccessibleActionInterface::pressAction());
        QTest::qWait(500);
        SECTION_NO_PROBLEMS(&view);
        SECTION_FIND(createGroup, &view, QAccessible::Button, QStringLiteral("Создать группу"));
        SECTION_FIND(groupList, &view, QAccessible::List, QStringLiteral("Группы"));
        Q_UNUSED(createGroup)
        QVERIFY(groupList->childCount() > 0);
    }
};

QUORVEL_TEST_MAIN(TestAdminAccess)
#include "tst_admin_access.moc"
