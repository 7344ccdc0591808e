/*
 * Shows the sign-in pages, the lock page and the section bar in real windows and works them as a
 * keyboard or screen-reader user would. For each data row, pages() has makePage() build the page
 * and showPage() wait until it is usable, then judges it by an accessibility audit and a Tab walk
 * in both directions. The other two tests build their own windows and follow focus step by step.
 * Focus events collect in s_focusTold, which must be cleared before the span to be judged.
 * Settings live in a store made anew for each test, so a page must be gone before cleanup().
 */
#include "../sections/ApplicationEngineFixture.h"
#include "../sections/IconSection.h"
#include "../shell_signin/SignInTestSupport.h"
#include "AccessibilityAudit.h"
#include "AppSectionController.h"
#include "AppSectionPanel.h"
#include "ContactList.h"
#include "FocusMark.h"
#include "ServerEditor.h"
#include "ServerSelector.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "Wnd_Auth.h"
#include "Wnd_Loading.h"
#include "Wnd_PinCode.h"
#include "Wnd_Registration.h"
#include "Wnd_RegistrationCode.h"
#include "Wnd_ResetPwd.h"

#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

// The objects a screen reader was told had focus, in order (a QML page's
// widget told as its focused item). Installed before the bridge, so it gets
// what the bridge passes on.
QList<QPointer<QObject>> s_focusTold;

// Runs for accessibility updates of other types too and keeps just the focus ones. An object may
// be deleted before a test reads the list; its QPointer then reads as null instead of dangling.
void recordFocusTold(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus)
        s_focusTold << event->object();
}

// Builds the page without a parent, so the caller owns it and must delete it while the settings
// still exist.
QWidget *makePage(const QString &kind, QuorvelSettings::Settings *settings)
{
    if (kind == QLatin1String("login"))
        return new Wnd_Auth(nullptr, settings);
    if (kind == QLatin1String("server choice")) {
        // The server goes into the settings before the page is built, so the constructor already
        // finds it there.
        settings->addServer(QStringLiteral("demo.example:9443"));
        return new ServerSelector(nullptr, settings);
    }
    if (kind == QLatin1String("server list")) {
        settings->addServer(QStringLiteral("demo.example:9443"));
        return new ServerEditor(nullptr, settings);
    }
    if (kind == QLatin1String("password reset"))
        return new Wnd_ResetPwd;
    if (kind == QLatin1String("registration code"))
        return new Wnd_RegistrationCode;
    if (kind == QLatin1String("registration"))
        return new Wnd_Registration;
    if (kind == QLatin1String("loading"))
        return new Wnd_Loading(true, nullptr, settings);
    // The "lock" row arrives here, and so would a misspelt kind: a new page needs its own branch
    // above, or its row tests the lock page instead.
    return new Wnd_PinCode(nullptr, settings);
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Keeps order and duplicates, since callers compare the names position by position.
QStringList namesOf(const QList<AccessibilityAudit::Object> &objects)
{
    QStringList names;
    for (const AccessibilityAudit::Object &object : objects)
        names << object.name;
    return names;
}

// Whether a cycle of Tab stops, from some stop on, has the names expected
// ("*" for a name that is a value, like a combo box's current text).
bool sameCycle(const QStringList &names, const QStringList &expected)
{
    if (names.size() != expected.size())
        return false;
    // Tries each stop as the start and wraps round the end. With names B, C, A and A, B, C
    // expected, starts 0 and 1 fail on their first name; start 2 reads A, B, C and matches. Two
    // empty lists give false, as there is no start to try.
    for (int start = 0; start < names.size(); ++start) {
        bool same = true;
        for (int i = 0; i < names.size() && same; ++i) {
            const QString &want = expected.at(i);
            same = want == QLatin1String("*") || names.at((start + i) % names.size()) == want;
        }
        if (same)
            return true;
    }
    return false;
}

// Focus on a control again, as the keyboard would put it there.
void focusAgain(QObject *object)
{
    // A widget takes focus directly, but a QML item is no widget and needs the branch below. An
    // object of neither kind leaves focus where it was.
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        widget->setFocus(Qt::TabFocusReason);
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        // The item knows just the window of its scene, not the widget that shows it, so that
        // widget is found by comparing windows. It needs the focus first, or the item would be
        // focused in a scene that gets no keys.
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *quick = qobject_cast<QQuickWidget *>(widget);
            if (quick && quick->quickWindow() == item->window())
                quick->setFocus(Qt::TabFocusReason);
        }
        // Unlike setting the item's focus property, this also gives focus to the focus scopes
        // around it, so the item really gets the keys.
        item->forceActiveFocus(Qt::TabFocusReason);
    }
}

} // namespace

// What a keyboard and screen-reader user meets on the shell's pages: every
// control named, with its role and action; Tab and Shift+Tab reach them all,
// in reading order, and the focused one is seen.
class TestShellWalk : public QObject
{
    Q_OBJECT

private:
    // Kept for the whole run: the names expected below are the English ones, and a QTranslator
    // that is destroyed is taken out of the application.
    std::unique_ptr<QTranslator> m_english;
    // Pages hold a pointer to the settings in here. In the tests they are locals, so they are
    // destroyed on return, before cleanup() drops the store.
    std::unique_ptr<SignInTest::Store> m_store;

    void showPage(QWidget *page)
    {
        page->resize(900, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page));
        // A QML page may still be loading when its window is active, and an audit then would judge
        // an unfinished tree. Plain widget pages skip the wait.
        if (auto *quick = qobject_cast<QQuickWidget *>(page))
            QTRY_COMPARE(quick->status(), QQuickWidget::Ready);
        page->activateWindow();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(&recordFocusTold);
        AccessibilityAudit::activate();
        FocusMark::install();
        // The Quick Controls style must be chosen before the first QML that uses the controls is
        // loaded, so it is set here and not in a test.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_english = SignInTest::installEnglish();
        QVERIFY(m_english);
    }

    // Qt Test calls this before each test function and each data row, so a server added for one
    // row is not in the settings object of the next.
    void init() { m_store = std::make_unique<SignInTest::Store>(); }
    void cleanup() { m_store.reset(); }

    void pages_data()
    {
        QTest::addColumn<QString>("kind");
        // Stops in reading order, starting anywhere in the cycle. An empty list skips the order
        // check for that row; the audit and both walks still apply.
        QTest::addColumn<QStringList>("tabOrder");
        QTest::newRow("login") << QStringLiteral(
            "login") << QStringList {QStringLiteral("Login"),           QStringLiteral("Password"),
                                     QStringLiteral("Show password"),   QStringLiteral("Forgot password?"),
                                     QStringLiteral("Sign in"),         QStringLiteral("Registration"),
                                     QStringLiteral("Server selection")};
        // The "*" matches any name but still counts as a stop: this page must have exactly three.
        QTest::newRow("server choice")
            << QStringLiteral("server choice")
            << QStringList {QStringLiteral("*"), QStringLiteral("Edit server list"),
                            QStringLiteral("Connection")};
        QTest::newRow("server list") << QStringLiteral("server list") << QStringList();
        QTest::newRow("password reset") << QStringLiteral("password reset") << QStringList();
        QTest::newRow("registration code") << QStringLiteral("registration code") << QStringList();
        QTest::newRow("registration") << QStringLiteral("registration") << QStringList();
        QTest::newRow("loading") << QStringLiteral("loading") << QStringList {QStringLiteral("Disconnect")};
        QTest::newRow("lock") << QStringLiteral("lock")
                              << QStringList {QStringLiteral("Enter password"), QStringLiteral("Ok"),
                                              QStringLiteral("Exit")};
    }
    void pages()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, tabOrder);
        // Declared as a local so that an early return from a failed check deletes the page as
        // well.
        std::unique_ptr<QWidget> page(makePage(kind, &m_store->settings));
        showPage(page.get());

        const QStringList problems = AccessibilityAudit::problems(page.get());
        QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));

        const AccessibilityAudit::TabWalk forward = AccessibilityAudit::walkTab(page.get());
        // Besides proving that Tab reaches something, this guards the first() below: a failed
        // QVERIFY2 returns from the test, so an empty list never gets there.
        QVERIFY2(!forward.visited.isEmpty(), qPrintable(forward.report()));
        QVERIFY2(forward.missed.isEmpty(), qPrintable(forward.report()));
        QVERIFY2(forward.unmarked.isEmpty(), qPrintable(forward.report()));
        QVERIFY2(forward.unaccessible.isEmpty(), qPrintable(forward.report()));
        QVERIFY2(forward.cameBack, qPrintable(forward.report()));
        if (!tabOrder.isEmpty())
            QVERIFY2(sameCycle(namesOf(forward.visited), tabOrder), qPrintable(forward.report()));

        // Shift+Tab goes the same way back.
        focusAgain(forward.visited.first().object);
        const AccessibilityAudit::TabWalk backward
            = AccessibilityAudit::walkTab(page.get(), AccessibilityAudit::Direction::Backward);
        // The backward walk begins at the same stop as the forward one. For forward A, B, C it
        // gives A, C, B; moving the first name to the end makes C, B, A, and reversing that gives
        // A, B, C to compare.
        QStringList reversed = namesOf(backward.visited);
        if (!reversed.isEmpty())
            reversed.append(reversed.takeFirst());
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(reversed, namesOf(forward.visited));
    }

    // While the lock page waits for the server's answer to a password,
    // nothing on it has the keyboard: the answer that lets the user in takes
    // the page away at once, and a screen reader told of focus on the fresh
    // password field (or on the page as the field went) found it gone. A
    // refusal gives the keyboard back to the field.
    void lockPageWaitsWithoutTheKeyboard()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // A second widget that can take focus. Without it, focus passed on to a neighbour when the
        // page lets go would go unnoticed.
        auto *before = new QPushButton(QStringLiteral("Update"), &window);
        layout->addWidget(before);
        auto *page = new Wnd_PinCode(&window, &m_store->settings);
        layout->addWidget(page);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(page->status(), QQuickWidget::Ready);
        QQuickItem *loader = page->rootObject()->findChild<QQuickItem *>(QStringLiteral("passwordLoader"));
        QVERIFY(loader);
        // Asks the loader each time instead of keeping the pointer, because the field may be
        // replaced while the test runs. It gives null while nothing is loaded, hence the check
        // before hasActiveFocus() below.
        const auto field = [loader] { return loader->property("item").value<QQuickItem *>(); };
        page->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field() && field()->hasActiveFocus());
        QSignalSpy sent(page, &Wnd_PinCode::checkPassword);

        // Forgets the events from setting up the focus, so what is counted runs from the first key
        // to the end of processEvents().
        s_focusTold.clear();
        QTest::keyClicks(page, QStringLiteral("secret"));
        QTest::keyClick(page, Qt::Key_Return);
        QCOMPARE(sent.count(), 1);
        // Lets queued work run before the list is read, so a focus event that comes just after the
        // Return key is caught too.
        QCoreApplication::processEvents();
        // Class names go into the failure text; an object already deleted shows as "(gone)", the
        // very case this test is about.
        QStringList told;
        for (const QPointer<QObject> &object : qAsConst(s_focusTold))
            told << (object ? QString::fromLatin1(object->metaObject()->className())
                            : QStringLiteral("(gone)"));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral(", "))));
        QVERIFY(!page->hasFocus());
        QVERIFY(!before->hasFocus());

        // Emitting the page's own signal plays the part of a refusal, so no server is needed.
        Q_EMIT page->authFailed();
        QTRY_VERIFY(field()->hasActiveFocus());
        // Focus has two levels here: the application's focus widget is the whole QML page, while
        // the field has the active focus inside its scene.
        QCOMPARE(QApplication::focusWidget(), page);
        QVERIFY(!s_focusTold.isEmpty());
        // The event may name the field or an item inside it, so both are accepted. A deleted
        // object casts to null and fails the check.
        auto *toldLast = qobject_cast<QQuickItem *>(s_focusTold.last().data());
        QVERIFY(toldLast && (toldLast == field() || field()->isAncestorOf(toldLast)));
    }

    // The section bar: one Tab stop on the current section's tab, the other
    // tabs by the arrows, Enter opens the one with focus.
    void sectionBar()
    {
        ApplicationEngineFixture application;
        ContactList store;
        // The store, link and controller are declared before the window, so they outlive the
        // panel, which points to the controller.
        WSClient link(nullptr, nullptr, nullptr, &store);
        link.setFrameSink([](const QString &) {});
        AppSectionController controller(nullptr, &link);
        auto *contacts = new IconSection(
            QStringLiteral("image://icons/style/newStyle/pics/panel/contacts_new_active.png"),
            QStringLiteral("Contacts"));
        auto *chats
            = new IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/chats_new_active.png"),
                              QStringLiteral("Chats"));
        auto *notes = new IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/records.png"),
                                      QStringLiteral("Notes"));
        controller.append(contacts);
        controller.append(chats);
        controller.append(notes);
        // This text comes back below as the tab's description, "New: 3".
        chats->info()->setIndicatorText(QStringLiteral("3"));
        controller.setCurrent(contacts->id());

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *search = new QLineEdit(&window);
        // The audit covers the whole window, so the helper field needs a name as much as the tabs
        // do.
        search->setAccessibleName(QStringLiteral("Search"));
        layout->addWidget(search);
        auto *panel = new AppSectionPanel(&controller, &window);
        panel->setMinimumSize(400, 65);
        layout->addWidget(panel);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(panel->status(), QQuickWidget::Ready);

        const QStringList problems = AccessibilityAudit::problems(&window);
        QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));

        // A page tab list of three named tabs; the current one selected.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(panel)->child(0)->child(0);
        // The bar is found by position, two levels below the panel's interface; a change in the
        // nesting of the QML items changes this path.
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::PageTabList);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Sections"));
        // Checked before the children are read by index; the checks below use 0, 1 and 2.
        QCOMPARE(bar->childCount(), 3);
        QStringList titles;
        for (int i = 0; i < bar->childCount(); ++i) {
            QCOMPARE(bar->child(i)->role(), QAccessible::PageTab);
            titles << bar->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(
            titles,
            (QStringList {QStringLiteral("Contacts"), QStringLiteral("Chats"), QStringLiteral("Notes")}));
        QVERIFY(bar->child(0)->state().selected);
        QVERIFY(!bar->child(1)->state().selected);
        QCOMPARE(bar->child(1)->text(QAccessible::Description), QStringLiteral("New: 3"));

        // Tab: search, then the current tab, then back to the search.
        search->setFocus(Qt::OtherFocusReason);
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&window);
        // The walk starts at the search field, so the order is compared exactly, without rotation.
        // Chats and Notes must be neither visited nor reported as missed.
        QCOMPARE(namesOf(walk.visited), (QStringList {QStringLiteral("Search"), QStringLiteral("Contacts")}));
        QVERIFY2(walk.missed.isEmpty() && walk.unmarked.isEmpty() && walk.cameBack,
                 qPrintable(walk.report()));

        // The arrows move focus; Enter opens; a press action opens too.
        search->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(AccessibilityAudit::focusObject(&window), bar->child(0)->object());
        QTest::keyClick(panel, Qt::Key_Right);
        QCOMPARE(AccessibilityAudit::focusObject(&window), bar->child(1)->object());
        QVERIFY(AccessibilityAudit::focusIsVisible(&window, bar->child(1)->object()));
        // The arrow moved focus to Chats, but Contacts must stay current until Enter is pressed.
        QCOMPARE(controller.current(), contacts->id());
        QTest::keyClick(panel, Qt::Key_Return);
        QCOMPARE(controller.current(), chats->id());
        // The controller has changed by the time the key returns, while the tab's selected state
        // is given time to follow.
        QTRY_VERIFY(bar->child(1)->state().selected);
        // Acts on Notes without moving focus there first, as assistive tools can.
        bar->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(controller.current(), notes->id());
    }
};

QUORVEL_TEST_MAIN(TestShellWalk)
#include "tst_shellwalk.moc"
