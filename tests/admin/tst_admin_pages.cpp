#include "AdminCommands.h"
#include "AdminQmlTypes.h"
#include "AdminRig.h"
#include "AdminSection.h"
#include "AdministrationWidget.h"
#include "AppModule.h"
#include "AppSectionInfo.h"
#include "DemoOrganisation.h"
#include "Director.h"
#include "FixtureEditor.h"
#include "GroupWidget.h"
#include "Invite.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "Storage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UnitWidget.h"
#include "User.h"
#include "UserWidget.h"

#include <QDirIterator>
#include <QHBoxLayout>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStackedWidget>

using namespace TestSupport;

namespace {

QStringList g_messages;

void collectMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
}

QJsonObject pagesFixture()
{
    return FixtureEditor(DemoOrganisation::fixture()).withKeyPair("alice", TestKeys::pair(0)).fixture();
}

QQuickItem *child(QQuickWidget *widget, const char *name)
{
    return widget->rootObject() ? widget->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name))
                                : nullptr;
}

void click(QQuickWidget *widget, QQuickItem *item, QPointF at = QPointF(-1, -1))
{
    QVERIFY(item);
    if (at.x() < 0)
        at = QPointF(item->width() / 2, item->height() / 2);
    const QPointF scene = item->mapToScene(at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, scene.toPoint());
}

// Lets popups finish and the views render (the load's OK popup is modal).
// Gives a text field the keyboard focus, as a click into its input does.
void focus(QQuickItem *item)
{
    QVERIFY(item);
    item->forceActiveFocus();
}

void settle()
{
    QTest::qWait(900);
}

void save(QWidget *widget, const QString &name)
{
    settle();
    widget->grab().save(QStringLiteral("/tmp/admin_%1.png").arg(name));
}

} // namespace

// The administration section and its QML pages, offscreen.
class TestAdminPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<AdminRig> m_alice;

    QStringList adminCommands() const
    {
        QStringList commands;
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            if (AdminCommands::isAdminCommand(frame.command))
                commands << frame.command;
        }
        return commands;
    }

    // The section shown as the workspace shows it, activated and loaded.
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
        settle();
        return section;
    }

private slots:
    void initTestCase()
    {
        TestKeys::prepare(1);
        Quorvel::AppModule::registerQmlTypes();
        AdminQmlTypes::registerQmlTypes();
    }

    void init()
    {
        QString error;
        m_server = TestServer::started(pagesFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<AdminRig>("alice");
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-demo"));
    }
    void cleanup()
    {
        m_alice.reset();
        m_server.reset();
    }

    void filesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *folder : {":/qml/AdminMenu", ":/qml/ItemDialog", ":/qml/UserDialog",
                                   ":/qml/UnitDialog", ":/qml/GroupDialog"}) {
            QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*.qml")}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                QTest::newRow(qPrintable(path.mid(6))) << path;
            }
        }
    }
    void filesLoadWithoutWarnings()
    {
        QFETCH(QString, path);
        logic::ou::Director director;
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        QQmlEngine engine;
        QQmlContext *context = engine.rootContext();
        context->setContextProperty(QStringLiteral("Director"), &director);
        context->setContextProperty(QStringLiteral("Presenter"), director.presenter());
        context->setContextProperty(QStringLiteral("isSimple"), true);
        context->setContextProperty(QStringLiteral("isCreate"), false);
        context->setContextProperty(QStringLiteral("currentUser"),
                                    QVariant::fromValue(director.storage()->findUser(2)));
        context->setContextProperty(QStringLiteral("currentUnit"),
                                    QVariant::fromValue(director.storage()->findUnit(2)));
        context->setContextProperty(QStringLiteral("currentGroup"),
                                    QVariant::fromValue(director.storage()->findGroup(2)));
        QQuickWindow window;
        window.resize(900, 700);
        QQmlComponent pageComponent(&engine, QUrl(QStringLiteral("qrc:/qml/Utils/MainItem.qml")));
        std::unique_ptr<QObject> pageObject(pageComponent.create());
        auto *page = qobject_cast<QQuickItem *>(pageObject.get());
        page->setSize(QSizeF(900, 700));
        page->setParentItem(window.contentItem());

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
        std::unique_ptr<QObject> object(component.beginCreate(qmlContext(page)));
        if (auto *item = qobject_cast<QQuickItem *>(object.get()))
            item->setParentItem(page);
        if (object)
            component.completeCreate();
        window.show();
        QTest::qWait(50);
        object.reset();
        qInstallMessageHandler(previous);
        QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
    }

    void simpleSectionEditsAUser()
    {
        QWidget window;
        m_server->clearFrames();
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        QCOMPARE(adminCommands(), QStringList {"admin.getAllList"});
        QCOMPARE(section->info()->title(), QStringLiteral("Админ"));
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QVERIFY(userPage);
        QTRY_VERIFY(child(view, "userList"));
        save(&window, "user_list");

        // Each activation reloads.
        section->setActive(false);
        section->setActive(true);
        QTRY_COMPARE(adminCommands().count(QStringLiteral("admin.getAllList")), 2);
        QTest::qWait(200);

        QSignalSpy selected(view, &AdministrationWidget::selectUser);
        QQuickItem *list = child(view, "userList");
        click(view, list, QPointF(list->width() / 2, 68 * 1 + 34));
        QCOMPARE(selected.count(), 1);
        auto *user = selected.first().first().value<logic::ou::User *>();
        QVERIFY(user);
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        QQuickItem *saveButton = child(userPage, "saveButton");
        QVERIFY(saveButton);
        QVERIFY(!saveButton->isEnabled());
        QVERIFY(child(userPage, "activeBox")->isEnabled() != user->isCurrentUser());
        save(&window, "user_page_existing");

        QQuickItem *name = child(userPage, "nameField");
        focus(name);
        QTest::keyClicks(userPage, QStringLiteral("X"));
        QTRY_VERIFY(saveButton->isEnabled());
        m_server->clearFrames();
        click(userPage, saveButton);
        QTRY_COMPARE(adminCommands(), QStringList {"admin.ChangeUser"});
        QTRY_VERIFY(user->name().value().endsWith(QLatin1Char('X')));
        QTRY_COMPARE_WITH_TIMEOUT(userPage->source(),
                                  QUrl(QStringLiteral("qrc:/qml/UserDialog/HelpPage.qml")),
                                  QuorvelTest::kEventWait);
        QCOMPARE(m_server->organisation().userById(user->id())->name, user->name().value());
    }

    void ownAccountBoxesAreDisabled()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(1));
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "activeBox"));
        QVERIFY(!child(userPage, "activeBox")->isEnabled());
        QVERIFY(!child(userPage, "adminBox")->isEnabled());
        QVERIFY(!child(userPage, "loginField")->isEnabled());
    }

    // The user page names the day of the last sign-in; a user who never
    // signed in gets no date (the record would say 1970).
    void lastOnlineIsTheLastSignIn_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("signed in today") << 1
                                         << QStringLiteral("Последний вход: ")
                + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("never signed in") << 3 << QString();
    }

    void lastOnlineIsTheLastSignIn()
    {
        QFETCH(int, userId);
        QFETCH(QString, shown);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(userId));
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "lastOnline"));
        QQuickItem *lastOnline = child(userPage, "lastOnline");
        QTRY_COMPARE(lastOnline->property("text").toString(), shown);
        QCOMPARE(lastOnline->isVisible(), !shown.isEmpty());
    }

    void errorKeepsThePageOpen()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(3));
        userPage->setMainPage();
        m_server->script(
            "admin.ChangeUser",
            CommandScript::replyWith({{"status", "error"}, {"error_code", 100006}, {"error", "No"}}, 1, 500));
        focus(child(userPage, "nameField"));
        QTest::keyClicks(userPage, QStringLiteral("Y"));
        QTRY_VERIFY(child(userPage, "saveButton")->isEnabled());
        click(userPage, child(userPage, "saveButton"));
        QObject *error = userPage->rootObject()->findChild<QObject *>(QStringLiteral("errorPopup"));
        QVERIFY(error);
        QTRY_VERIFY_WITH_TIMEOUT(error->property("opened").toBool(), QuorvelTest::kEventWait);
        QTest::qWait(1700);
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
    }

    void newUserPage()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        click(view, child(view, "createButton"));
        QTRY_COMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        save(&window, "user_page_new");
        const QList<QPair<const char *, QString>> fields {{"nameField", QStringLiteral("Petr Novy")},
                                                          {"loginField", QStringLiteral("petr")},
                                                          {"emailField", QStringLiteral("petr@demo.ru")},
                                                          {"passwordField", QStringLiteral("petr-pass-1")}};
        for (const auto &field : fields) {
            focus(child(userPage, field.first));
            QTest::keyClicks(userPage, field.second);
        }
        m_server->clearFrames();
        save(&window, "user_page_new_filled");
        click(userPage, child(userPage, "saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(adminCommands(), QStringList {"admin.CreateUser"}, QuorvelTest::kEventWait);
        QTRY_VERIFY(m_server->organisation().userByLogin(QStringLiteral("petr")));
        QCOMPARE(m_server->organisation().userByLogin(QStringLiteral("petr"))->unitId, 1);
        QTest::qWait(1800);
        // Creating leaves the page open.
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
    }

    void invitationFlow()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QSignalSpy code(section->director()->invite(), &logic::Invite::codeChanged);
        click(view, child(view, "inviteButton"));
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        QCOMPARE(section->director()->invite()->unit(), section->director()->firstUnit());
        QQuickItem *dialog = userPage->rootObject()->findChild<QQuickItem *>(QStringLiteral("inviteDialog"));
        QTest::qWait(400);
        QObject *popup = userPage->rootObject()->findChild<QObject *>(QStringLiteral("inviteDialog"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        Q_UNUSED(dialog)
        QQuickItem *send = userPage->rootObject()->findChild<QQuickItem *>(QStringLiteral("sendButton"));
        QVERIFY(send);
        QVERIFY(!send->isEnabled());
        save(&window, "invite_dialog");
        QQuickItem *email
            = userPage->rootObject()->findChild<QQuickItem *>(QStringLiteral("inviteEmailField"));
        focus(email);
        QTest::keyClicks(userPage, QStringLiteral("new@example.com"));
        QTRY_VERIFY(send->isEnabled());
        save(&window, "invite_dialog_filled");
        click(userPage, send);
        QTRY_COMPARE(m_server->admin().sentInvites().size(), 1);
        QCOMPARE(m_server->admin().sentInvites().first().first, QStringLiteral("new@example.com"));
    }

    void fullConfiguration()
    {
        logic::ou::Director director;
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        settle();
        AdministrationWidget view(&director, false, nullptr);
        view.resize(360, 700);
        view.show();
        QVERIFY(view.rootObject());
        UnitWidget unitPage(&director, nullptr);
        unitPage.resize(900, 700);
        unitPage.show();
        unitPage.setEmptyUnit();
        unitPage.setMainPage();
        QTRY_VERIFY(child(&unitPage, "nameField"));
        save(&view, "full_view");
        focus(child(&unitPage, "nameField"));
        QTest::keyClicks(&unitPage, QStringLiteral("Store"));
        // The new unit goes below the top unit, as choosing it in the picker does.
        QQuickItem *parentField = child(&unitPage, "parentField");
        QVERIFY(parentField);
        parentField->setProperty("unit", QVariant::fromValue<QObject *>(director.firstUnit()));
        parentField->setProperty("isChange", true);
        click(&unitPage, child(&unitPage, "closedBox"));
        QVERIFY(!child(&unitPage, "inviteButton")->isEnabled());
        save(&unitPage, "unit_page_new");
        m_server->clearFrames();
        click(&unitPage, child(&unitPage, "saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(adminCommands().size(), 4, QuorvelTest::kEventWait);
        QCOMPARE(adminCommands().first(), QStringLiteral("admin.CreateOrgUnit"));

        GroupWidget groupPage(&director, nullptr);
        groupPage.resize(900, 700);
        groupPage.show();
        groupPage.setGroup(director.storage()->findGroup(6));
        groupPage.setMainPage();
        QTRY_VERIFY(child(&groupPage, "mainPage"));
        QCOMPARE(director.presenter()->linkItemModel()->rowCount(), 4);
        save(&groupPage, "group_page");
    }
};

QUORVEL_TEST_MAIN(TestAdminPages)
#include "tst_admin_pages.moc"
