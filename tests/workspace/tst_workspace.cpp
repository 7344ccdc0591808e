/*
 * Exercises the main two-pane workspace through Qt Test: the order and ids of its sections, when
 * their pages get built, what a visit shows, and how sign-in, escape, notifications and signals
 * pass through it. A contact store and a client made once serve the whole run, while a fresh
 * workspace is made before each test row and destroyed after it. Tests drive the workspace through
 * its section controller, then compare the current widgets of the left and right layouts with what
 * the sections hand out. Where requests to the server matter, a gate records command names into a
 * local list. Section ids come from a counter that runs on across workspaces, so expected ids are
 * computed from its value just before construction.
 */
#include "AccountWidget.h"
#include "AdminSection.h"
#include "AdministrationWidget.h"
#include "AppSectionController.h"
#include "AppSectionPanel.h"
#include "ApplicationEngineFixture.h"
#include "ChatSection.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DoubleWidget.h"
#include "EntityWidget.h"
#include "NetworkGate.h"
#include "NoteListWidget.h"
#include "NoteSection.h"
#include "QmlPage.h"
#include "SecurityWidget.h"
#include "SettingsSection.h"
#include "SettingsWidget.h"
#include "TestRunner.h"
#include "UserWidget.h"
#include "WSClient.h"
#include "ZK_User.h"

#include <QAccessible>
#include <QJsonArray>
#include <QListView>
#include <QQuickItem>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Collects the ids in the order the controller holds its entries, which is the order they were
// appended and not the order the sections were created. The ids are copied, so the list can still
// be compared after the controller has changed.
QVariantList navigationIds(const AppSectionController &controller)
{
    QVariantList ids;
    for (int i = 0; i < controller.infos().count(); ++i)
        ids << controller.infos().at(i)->id();
    return ids;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies rows for the slot without the suffix, and init() and cleanup() run around each row, so
// the second row of a test starts from a new workspace and not from the one the first row left.
class TestWorkspace : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration, so the client goes before the store
    // whose raw pointer it was given, and a workspace goes before the client. Keep this order when
    // adding members.
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<WSClient> m_link;
    std::unique_ptr<ApplicationEngineFixture> m_application;
    std::unique_ptr<DoubleWidget> m_workspace;

    // Dereferences the workspace, so it may be called only while one exists: not between a reset()
    // and the construction that follows it.
    AppSectionController *controller() const { return m_workspace->controller(); }
    // Asking for the account page builds it if it was not built yet, so a call here is not a
    // passive look: tests that check that pages are absent do so before calling it. The block is
    // found by object name, and the result is null if the name changes.
    QWidget *searchCodeBlock() const
    {
        return m_workspace->settingsSection()->accountPage()->findChild<QWidget *>(
            QStringLiteral("searchCodeWidget"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_store = std::make_unique<ContactList>();
        m_link = std::make_unique<WSClient>(nullptr, nullptr, nullptr, m_store.get());
        // The sink drops each frame it is given, so nothing has to be connected. Tests that care
        // what is asked of the server add a NetworkGate of their own.
        m_link->setFrameSink([](const QString &) {});
        m_application = std::make_unique<ApplicationEngineFixture>();
    }

    // The last workspace is already gone, as cleanup() ran after the last test. The client and the
    // store stay until the test object itself is destroyed.
    void cleanupTestCase() { m_application.reset(); }

    void init() { m_workspace = std::make_unique<DoubleWidget>(nullptr, m_link.get()); }
    void cleanup() { m_workspace.reset(); }

    void sectionsInNavigationOrder()
    {
        // init() has already made a workspace, and its sections have taken ids. It is dropped and
        // the counter read again, so that base is the id the next section will get. Reading
        // nextId() does not advance the counter. With base 12, creation gives Chats 12,
        // Administration 13, Notes 14, Contacts 15, Settings 16 and Files 17, and the navigation
        // order reads 15, 12, 13, 17, 14, 16.
        m_workspace.reset();
        const int base = AppSection::nextId();
        m_workspace = std::make_unique<DoubleWidget>(nullptr, m_link.get());
        // Created as Chats, Administration, Notes, Contacts, Settings, Files;
        // appended as Contacts, Chats, Administration, Files, Notes, Settings.
        QCOMPARE(navigationIds(*controller()),
                 QVariantList({base + 3, base, base + 1, base + 5, base + 2, base + 4}));
        QStringList titles;
        for (int i = 0; i < controller()->infos().count(); ++i)
            titles << controller()->infos().at(i)->title();
        QCOMPARE(titles, QStringList({"Контакты", "Чаты", "Админ", "Файлы", "Заметки", "Настройки"}));
        QCOMPARE(controller()->infos().at(3)->icon(),
                 QStringLiteral("image://icons/style/newStyle/pics/panel/file_active.png"));

        // A second workspace continues the numbering.
        DoubleWidget second(nullptr, m_link.get());
        // The first workspace used base to base + 5, so the second starts at base + 6. Its first
        // entry is Contacts, the fourth section created, hence 3 more: with base 12 that is 21.
        QCOMPARE(navigationIds(*second.controller()).first(), QVariant(base + 6 + 3));
    }

    // The pages of the administration, notes and settings sections are built
    // when the section is first shown, not at sign-in; then they show what
    // the section always showed and the section asks the server what it
    // always asked.
    void sectionPagesWaitForTheFirstVisit_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("administration") << QStringLiteral("administration");
        QTest::newRow("notes") << QStringLiteral("notes");
        QTest::newRow("settings") << QStringLiteral("settings");
    }

    void sectionPagesWaitForTheFirstVisit()
    {
        QFETCH(QString, section);
        QStringList commands;
        // The gate is in place before the workspace is rebuilt, so commands sent during
        // construction and sign-in are recorded too. The list is declared before the gate because
        // the callback holds a reference to it and must not outlive it.
        NetworkGate gate([&commands](const QString &command, const QJsonObject &) { commands << command; });
        m_workspace.reset();
        m_workspace = std::make_unique<DoubleWidget>(nullptr, m_link.get());
        m_workspace->onLogin(true);
        m_workspace->resize(1000, 700);
        m_workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_workspace.get()));

        // Signed in: every entry is there, no page of the three.
        QCOMPARE(controller()->visibleCount(), 6);
        // Each layout already holds one entry per section although the pages are missing. That
        // keeps layout indexes equal to navigation indexes, which the position checks further down
        // rely on.
        QCOMPARE(controller()->leftLayout()->count(), 6);
        QCOMPARE(controller()->rightLayout()->count(), 6);
        QVERIFY(m_workspace->findChildren<AdministrationWidget *>().isEmpty());
        QVERIFY(m_workspace->findChildren<NoteListWidget *>().isEmpty());
        QVERIFY(m_workspace->findChildren<EntityWidget *>().isEmpty());
        QVERIFY(m_workspace->findChildren<SettingsWidget *>().isEmpty());
        QVERIFY(m_workspace->findChildren<AccountWidget *>().isEmpty());
        const QHash<QString, AppSection *> sections {{"administration", m_workspace->adminSection()},
                                                     {"notes", m_workspace->noteSection()},
                                                     {"settings", m_workspace->settingsSection()}};
        // Taking a section from the workspace does not build its pages, so the map above can be
        // filled without disturbing what is checked here.
        for (AppSection *each : sections)
            QVERIFY(!each->widgetsBuilt());
        QVERIFY(!commands.contains(QStringLiteral("admin.getAllList")));

        // Index of the section in the navigation order: 2 for administration, 4 for notes, 5 for
        // settings. The built pages must sit at the same index in both layouts.
        const int position = controller()->infos().indexOf(
            [&](AppSectionInfo *info) { return info->id() == sections.value(section)->id(); });
        controller()->setCurrent(sections.value(section)->id());
        QCoreApplication::processEvents();

        // The first visit builds this section's pages, in its place, and no other's.
        for (AppSection *each : sections)
            QCOMPARE(each->widgetsBuilt(), each == sections.value(section));
        QWidget *left = controller()->leftLayout()->currentWidget();
        QWidget *right = controller()->rightLayout()->currentWidget();
        QCOMPARE(controller()->leftLayout()->indexOf(left), position);
        QCOMPARE(controller()->rightLayout()->indexOf(right), position);
        // Still 6: the built page has replaced the entry that held its place. A page added beside
        // it would give 7 and shift the sections after it.
        QCOMPARE(controller()->leftLayout()->count(), 6);
        QVERIFY(left->isVisible() && right->isVisible());
        if (section == QLatin1String("administration")) {
            QCOMPARE(left, m_workspace->adminSection()->administrationView());
            QCOMPARE(right, m_workspace->adminSection()->rightPane());
            QVERIFY(qobject_cast<UserWidget *>(m_workspace->adminSection()->rightPane()->currentWidget()));
            // Exactly one request: none was sent before the visit, and the visit must not send it
            // twice.
            QCOMPARE(commands.count(QStringLiteral("admin.getAllList")), 1);
        } else if (section == QLatin1String("notes")) {
            QCOMPARE(left, m_workspace->noteSection()->listWidget());
            QCOMPARE(m_workspace->noteSection()->listWidget()->status(), QQuickWidget::Ready);
            QCOMPARE(qobject_cast<QStackedWidget *>(right)->currentWidget(),
                     m_workspace->noteSection()->entityWidget());
        } else {
            QCOMPARE(left, m_workspace->settingsSection()->menu());
            QCOMPARE(right, m_workspace->settingsSection()->pages());
            QCOMPARE(m_workspace->settingsSection()->pages()->currentWidget(),
                     m_workspace->settingsSection()->accountPage());
            // The administrator flag of the sign-in reached the page built after it.
            QVERIFY(!searchCodeBlock()->isHidden());
        }

        // Later visits show the same pages.
        controller()->setCurrent(m_workspace->chatsSection()->id());
        controller()->setCurrent(sections.value(section)->id());
        // The pointers taken on the first visit are compared, so a page that was rebuilt on return
        // would fail here even if it looked the same.
        QCOMPARE(controller()->leftLayout()->currentWidget(), left);
        QCOMPARE(controller()->rightLayout()->currentWidget(), right);
    }

    // In idle time after signing in, Administration is built ahead for an
    // administrator only, with the other sections; nothing is asked of the
    // server until it is visited. Its first visit then shows what was built:
    // the user list and the user's page.
    void administrationBuiltAheadOnlyForAnAdministrator_data()
    {
        QTest::addColumn<bool>("isAdmin");
        QTest::newRow("administrator") << true;
        QTest::newRow("not an administrator") << false;
    }

    void administrationBuiltAheadOnlyForAnAdministrator()
    {
        QFETCH(bool, isAdmin);
        QStringList commands;
        NetworkGate gate([&commands](const QString &command, const QJsonObject &) { commands << command; });
        m_workspace->onLogin(isAdmin);
        m_workspace->resize(1000, 700);
        m_workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_workspace.get()));
        // Building ahead is started by hand with a delay argument of 0, and the two waits below
        // turn the event loop until both other sections are built.
        controller()->buildAhead(0);
        QTRY_VERIFY(m_workspace->settingsSection()->widgetsBuilt());
        QTRY_VERIFY(m_workspace->noteSection()->widgetsBuilt());
        // That something does not happen cannot be polled for. The fixed wait leaves time for
        // Administration to be built, so the row without administrator rights fails if it is built
        // for that user as well.
        QTest::qWait(300);

        AdminSection *admin = m_workspace->adminSection();
        QCOMPARE(admin->widgetsBuilt(), isAdmin);
        QCOMPARE(m_workspace->findChildren<AdministrationWidget *>().count(), isAdmin ? 1 : 0);
        QCOMPARE(m_workspace->findChildren<UserWidget *>().count(), isAdmin ? 1 : 0);
        // Building the pages must not send the request. It is counted again after the visit, where
        // it has to appear once.
        QVERIFY(!commands.contains(QStringLiteral("admin.getAllList")));
        // Without administrator rights there are no pages to look at, so that row ends here.
        if (!isAdmin)
            return;

        AdministrationWidget *view = admin->administrationView();
        QTRY_COMPARE(view->status(), QQuickWidget::Ready);
        // The page has finished loading but is not on screen, which separates being built from
        // being visited.
        QVERIFY(!view->isVisible());
        controller()->setCurrent(admin->id());
        QCOMPARE(controller()->leftLayout()->currentWidget(), view);
        QCOMPARE(controller()->rightLayout()->currentWidget(), admin->rightPane());
        QVERIFY(view->isVisible() && admin->rightPane()->isVisible());
        // The cast gives null if the pane shows some other page, so the pointer is checked before
        // its status is read.
        auto *userPage = qobject_cast<UserWidget *>(admin->rightPane()->currentWidget());
        QVERIFY(userPage);
        QTRY_COMPARE(userPage->status(), QQuickWidget::Ready);
        QCOMPARE(m_workspace->findChildren<AdministrationWidget *>().count(), 1);
        QCOMPARE(commands.count(QStringLiteral("admin.getAllList")), 1);
    }

    // Settings is built ahead in parts, its menu first; a first visit after
    // any part shows the whole section: the menu and the profile page built
    // ahead, each once, the profile page on show with the administrator
    // blocks of the sign-in.
    void settingsVisitedWhileBuiltAheadShowsTheWholeSection_data()
    {
        QTest::addColumn<int>("partsAhead");
        QTest::newRow("the menu") << 1;
        QTest::newRow("the menu and the profile page") << 2;
        QTest::newRow("the menu, the profile page and its stack") << 3;
    }

    void settingsVisitedWhileBuiltAheadShowsTheWholeSection()
    {
        QFETCH(int, partsAhead);
        m_workspace->onLogin(true);
        m_workspace->resize(1000, 700);
        m_workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_workspace.get()));

        SettingsSection *settings = m_workspace->settingsSection();
        // Goes through all widgets of the application and not the children of the workspace, so a
        // page built ahead that has no parent yet is counted too. The class is matched by name,
        // subclasses included.
        const auto built = [](const char *className) {
            int count = 0;
            for (QWidget *widget : QApplication::allWidgets())
                count += widget->inherits(className) ? 1 : 0;
            return count;
        };
        const auto builtMenus = [&built] { return built("SettingsWidget"); };
        const auto builtProfiles = [&built] { return built("AccountWidget"); };
        // Widgets from elsewhere may be alive as well, so the counts are taken as a baseline and
        // only the difference from it is checked.
        const int menusBefore = builtMenus();
        const int profilesBefore = builtProfiles();
        for (int part = 0; part < partsAhead; ++part)
            QVERIFY(settings->buildAheadStep());
        // Even after three parts the section does not count as built, so in each row the visit
        // below has something left to finish.
        QVERIFY(!settings->widgetsBuilt());
        QCOMPARE(builtMenus(), menusBefore + 1);
        // The profile page is the second part: one part ahead adds 0 profile pages, two or three
        // parts add 1. After the visit the difference is 1 in every row, so a page built ahead is
        // taken over and not made again.
        QCOMPARE(builtProfiles(), profilesBefore + (partsAhead >= 2 ? 1 : 0));

        controller()->setCurrent(settings->id());
        QCOMPARE(builtMenus(), menusBefore + 1);
        QCOMPARE(builtProfiles(), profilesBefore + 1);
        QVERIFY(settings->widgetsBuilt());
        // With the section complete there is no part left, and the step says so by returning
        // false. The steps in the loop above each returned true.
        QVERIFY(!settings->buildAheadStep());
        QCOMPARE(controller()->leftLayout()->currentWidget(), settings->menu());
        QCOMPARE(controller()->rightLayout()->currentWidget(), settings->pages());
        QCOMPARE(settings->pages()->currentWidget(), settings->accountPage());
        QVERIFY(settings->menu()->isVisible() && settings->accountPage()->isVisible());
        QVERIFY(!searchCodeBlock()->isHidden());
        // The menu opens the other pages as it always did.
        Q_EMIT settings->menu()->openSecurityWidget();
        QCOMPARE(settings->pages()->currentWidget(), settings->securityPage());
    }

    // Notes visited while its list page is still being built ahead: the
    // visit shows the section at once and the page comes a slice at a time
    // after it; a key or a click on the page meanwhile finishes it at once,
    // so that the page is there to take it. Either way the whole page shows.
    void notesVisitedWhileItsPageIsBuiltAhead_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QStringLiteral("nothing");
        QTest::newRow("a key on the page") << QStringLiteral("key");
        QTest::newRow("a click on the page") << QStringLiteral("click");
    }

    void notesVisitedWhileItsPageIsBuiltAhead()
    {
        QFETCH(QString, meanwhile);
        m_workspace->resize(1000, 700);
        m_workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_workspace.get()));
        NoteSection *notes = m_workspace->noteSection();
        NoteListWidget *list = nullptr;
        {
            // The guard is alive only inside this block, and the list page has to be asked for
            // while it is. A page created under it comes back without its root object, which the
            // check after the block confirms.
            const QmlPage::Ahead ahead;
            list = notes->listWidget();
        }
        QVERIFY(!list->rootObject());

        controller()->setCurrent(notes->id());
        QCOMPARE(controller()->leftLayout()->currentWidget(), list);
        QVERIFY(list->isVisible());
        // The visit must not finish the page: the widget is current and visible while its content
        // is still missing.
        QVERIFY(!list->rootObject());
        if (meanwhile == QLatin1String("key")) {
            // The event is delivered before the call returns, so the next check does not wait. The
            // page has to be complete by the time the key has been handled.
            QTest::keyClick(list, Qt::Key_Down);
            QVERIFY(list->rootObject());
        } else if (meanwhile == QLatin1String("click")) {
            // The point is half way across and 10 pixels above the bottom edge: for a list of 300
            // by 600 it is (150, 590).
            QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() / 2, list->height() - 10));
            QVERIFY(list->rootObject());
        }
        // When nothing interrupts, this wait turns the event loop until the remaining slices are
        // done. In the other two rows the root object exists already and the wait ends at once.
        QTRY_VERIFY(list->rootObject());
        QCOMPARE(list->status(), QQuickWidget::Ready);
        QVERIFY(list->rootObject()->findChild<QQuickItem *>(QStringLiteral("nodeList")));
        QVERIFY(list->rootObject()->findChild<QQuickItem *>(QStringLiteral("addButton")));
        // A page finished late must still fill its widget, also when the widget got its size
        // before the root object existed.
        QCOMPARE(list->rootObject()->size(), QSizeF(list->size()));
    }

    // Built in parts, the workspace has its sections and bar on a later
    // turn; the sign-in's administrator flag given before them reaches them,
    // and asking for a section meanwhile builds them at once. Either way the
    // sections are those of a workspace built at once.
    void workspaceBuiltInParts_data()
    {
        QTest::addColumn<bool>("askedMeanwhile");
        QTest::newRow("left to its turns") << false;
        QTest::newRow("a section asked for meanwhile") << true;
    }

    void workspaceBuiltInParts()
    {
        QFETCH(bool, askedMeanwhile);
        m_workspace.reset();
        const int base = AppSection::nextId();
        m_workspace = std::make_unique<DoubleWidget>(nullptr, m_link.get(), DoubleWidget::Build::InParts);
        QSignalSpy built(m_workspace.get(), &DoubleWidget::built);
        // The sign-in comes while there are no sections to receive the flag, so the workspace has
        // to keep it until they exist. The visible count of 5 further down shows that it did.
        m_workspace->onLogin(false);
        QVERIFY(m_workspace->isBuilding());
        QCOMPARE(controller()->infos().count(), 0);
        // The counter has not moved, so no section has been created yet, and ids taken later still
        // start at base.
        QCOMPARE(AppSection::nextId(), base);

        if (askedMeanwhile) {
            // Asking for one section creates all six and not just that one, which keeps the
            // creation order and with it the ids.
            QVERIFY(m_workspace->adminSection());
            QCOMPARE(controller()->infos().count(), 6);
        }
        QTRY_COMPARE(built.count(), 1);
        QVERIFY(!m_workspace->isBuilding());
        QCOMPARE(navigationIds(*controller()),
                 QVariantList({base + 3, base, base + 1, base + 5, base + 2, base + 4}));
        QCOMPARE(controller()->current(), m_workspace->chatsSection()->id());
        QCOMPARE(controller()->visibleCount(), 5);
        QVERIFY(!m_workspace->adminSection()->info()->visible());
        QVERIFY(m_workspace->panel()->rootObject());
        QCOMPARE(m_workspace->findChild<QWidget *>(QStringLiteral("leftWidget"))->accessibleName(),
                 m_workspace->chatsSection()->info()->title());
        QCoreApplication::processEvents();
        // After one more pass of the event loop the signal has still come only once, so a turn
        // left over from building in parts must not announce it again.
        QCOMPARE(built.count(), 1);
    }

    void chatsIsCurrentAfterConstruction()
    {
        QCOMPARE(controller()->current(), m_workspace->chatsSection()->id());
        QVERIFY(m_workspace->chatsSection()->info()->active());
        QCOMPARE(m_workspace->findChild<QWidget *>(QStringLiteral("leftWidget"))->minimumWidth(), 300);
        QVERIFY(m_workspace->findChild<QWidget *>(QStringLiteral("rightWidget")));
        QVERIFY(!m_workspace->findChild<QSplitter *>()->childrenCollapsible());
    }

    // Regression: switching sections said nothing of which one is shown;
    // the panes, plain fillers a screen reader passes over, are panels
    // named by the section now.
    void panesSayTheSection()
    {
        QWidget *left = m_workspace->findChild<QWidget *>(QStringLiteral("leftWidget"));
        QWidget *right = m_workspace->findChild<QWidget *>(QStringLiteral("rightWidget"));
        for (QWidget *pane : {left, right}) {
            // Qt returns null for an object it has no interface for, so the pointer is checked
            // before the role and name are read.
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(pane);
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::Pane);
            QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Чаты"));
        }
        controller()->setCurrent(m_workspace->noteSection()->id());
        // The interface is queried again after the switch, so the name compared is the one a
        // screen reader would get now.
        QCOMPARE(QAccessible::queryAccessibleInterface(left)->text(QAccessible::Name),
                 QStringLiteral("Заметки"));
        QCOMPARE(QAccessible::queryAccessibleInterface(right)->text(QAccessible::Name),
                 QStringLiteral("Заметки"));
    }

    void administrationFollowsTheSignIn()
    {
        QSignalSpy count(controller(), &AppSectionController::visibleCountChanged);
        m_workspace->onLogin(false);
        QCOMPARE(controller()->visibleCount(), 5);
        QVERIFY(!m_workspace->adminSection()->info()->visible());
        // isHidden() tells whether the block itself was hidden and does not depend on its parents.
        // The workspace is not shown in this test, so isVisible() would be false in both cases and
        // prove nothing.
        QVERIFY(searchCodeBlock()->isHidden());

        m_workspace->onLogin(true);
        QCOMPARE(controller()->visibleCount(), 6);
        QVERIFY(!searchCodeBlock()->isHidden());
        m_workspace->onLogin(true);
        // Three sign-ins make two changes, to 5 visible entries and then to 6. Repeating the same
        // flag must not emit again.
        QCOMPARE(count.count(), 2);
        // Administration is back at index 2: hiding an entry does not take it out of the list, so
        // the others keep their positions.
        QCOMPARE(controller()->infos().at(2)->id(), m_workspace->adminSection()->id());
    }

    void escapeReachesTheHubOnlyForConversations_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("reached");
        QTest::newRow("notes") << QStringLiteral("notes") << false;
        QTest::newRow("settings") << QStringLiteral("settings") << false;
        QTest::newRow("contacts") << QStringLiteral("contacts") << true;
        QTest::newRow("chats") << QStringLiteral("chats") << true;
    }

    void escapeReachesTheHubOnlyForConversations()
    {
        QFETCH(QString, section);
        QFETCH(bool, reached);
        // Puts one contact in the store so that the list has a row to select. The store is shared
        // by all tests, so it is emptied again at the end.
        m_store->loadContactList(
            QJsonObject {
                {"users", QJsonArray {QJsonObject {{"id", 7}, {"name", "Гость"}, {"auth", "authed"}}}}},
            1);
        ContactListWidgetV2 *list = m_workspace->hub().listWidget();
        list->setData(m_store.get());
        const QHash<QString, QVariant> ids {{"notes", m_workspace->noteSection()->id()},
                                            {"settings", m_workspace->settingsSection()->id()},
                                            {"contacts", m_workspace->contactsSection()->id()},
                                            {"chats", m_workspace->chatsSection()->id()}};
        controller()->setCurrent(ids.value(section));
        // The list is put in the same mode for each row of the test, whichever section is current,
        // so each starts from the same selectable contact.
        list->setMode(ContactListWidgetV2::Contacts);
        QVERIFY(list->listView()->model()->rowCount() > 0);
        list->listView()->selectionModel()->select(list->listView()->model()->index(0, 0),
                                                   QItemSelectionModel::Select);
        QCOMPARE(list->listView()->selectionModel()->selectedIndexes().size(), 1);
        static_cast<IPressEscape *>(m_workspace.get())->onPressEscape();
        m_workspace->activeDoubleWidget();
        // The selection serves as the probe. In notes and settings it must survive, so isEmpty()
        // is false like reached; in contacts and chats the escape clears it and both are true. It
        // is read after both calls above, so neither may clear it in the first two sections.
        QCOMPARE(list->listView()->selectionModel()->selectedIndexes().isEmpty(), reached);
        m_store->clear(1);
    }

    void notificationClickMakesChatsCurrent()
    {
        ZK_User record(QJsonObject {{"id", 7}, {"auth", "authed"}});
        // Starts from another section, so that Chats being current afterwards is the work of the
        // click.
        controller()->setCurrent(m_workspace->settingsSection()->id());
        m_workspace->onNotificationMessageClicked(&record);
        QCOMPARE(controller()->current(), m_workspace->chatsSection()->id());
        QVERIFY(m_workspace->hub().chatShown);

        // The server's logout resets the sections.
        m_link->onTextMessageReceived(QStringLiteral(R"({"command":"logout"})"));
        QCOMPARE(controller()->current(), m_workspace->chatsSection()->id());
    }

    void relaysHubAndSettingsSignals()
    {
        // Built first: a settings page built later is itself a watched widget.
        SecurityWidget *security = m_workspace->settingsSection()->securityPage();
        QSignalSpy call(m_workspace.get(), &DoubleWidget::requestCall);
        QSignalSpy chatCall(m_workspace.get(), &DoubleWidget::requestChatCall);
        QSignalSpy watched(m_workspace.get(), &DoubleWidget::newWatchedWidget);
        QSignalSpy settings(m_workspace.get(), &DoubleWidget::settingsUpdated);
        Q_EMIT m_workspace->hub().requestCall(7);
        Q_EMIT m_workspace->hub().requestChatCall(100);
        Q_EMIT m_workspace->hub().widgetCreated(m_workspace.get());
        Q_EMIT security->settingsUpdated();
        // value() gives an empty default when the index is out of range, so a signal that never
        // came shows as 0 against 7 and not as an access out of bounds.
        QCOMPARE(call.value(0).value(0).toInt(), 7);
        QCOMPARE(chatCall.value(0).value(0).toInt(), 100);
        QCOMPARE(watched.count(), 1);
        QCOMPARE(settings.count(), 1);

        controller()->setCurrent(m_workspace->noteSection()->id());
        // One came from the hub's signal above. The first visit to Notes builds its pages, and
        // they report two more, 1 + 2 = 3.
        QCOMPARE(watched.count(), 3);
    }

    void navigationBarLoadsCleanly()
    {
        // The warnings are kept in one list for the whole run, so those left by earlier tests are
        // removed first.
        ApplicationEngineFixture::qmlWarnings().clear();
        m_workspace->resize(1000, 700);
        m_workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_workspace.get()));
        AppSectionPanel *panel = m_workspace->panel();
        QCOMPARE(panel->status(), QQuickWidget::Ready);
        QCOMPARE(panel->minimumHeight(), 65);
        QVERIFY(panel->errors().isEmpty());
        // Lets pending events run before the list is read, so that warnings raised just after
        // loading count too.
        QCoreApplication::processEvents();
        const QStringList &warnings = ApplicationEngineFixture::qmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc code has to be included here, after the
// full class definition.
QUORVEL_TEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
