/*
 * Drives the two Wnd_ pages with key and mouse events sent to the widget, then judges them by the
 * signals they emit and by properties read from named QML items. The text, state and enabling
 * checks need no access to the pages' C++ internals. One store of settings and parameters is built
 * for every test row and handed to the pages by pointer, so it has to outlive them. A message
 * handler installed for the whole run gathers warnings, and cleanup() turns any gathered text into
 * a failure of the row that caused it.
 */
#include "SignInTestSupport.h"
#include "TestRunner.h"
#include "VersionText.h"
#include "Wnd_Loading.h"
#include "Wnd_PinCode.h"
#include "ZK_Crypt.h"

#include <QQuickItem>
#include <QQuickStyle>

namespace {

// Warnings and worse since the last init(), read by cleanup().
QStringList g_messages;
// The handler that was active before ours; collectMessages() passes every message on to it.
QtMessageHandler g_previous = nullptr;

void collectMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // QML reports binding and type errors as warnings, so those count, while debug and info output
    // is let through without failing a test.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
    g_previous(type, context, message);
}

// Finds an item by its objectName anywhere below the root. The result is null when the page did
// not load or has no such item, so callers check it before use or rely on an earlier check.
QQuickItem *item(QQuickWidget &page, const char *name)
{
    return page.rootObject() ? page.rootObject()->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// The password field now on the page (the page builds a fresh one after each try).
QQuickItem *passwordField(QQuickWidget &page)
{
    // A Loader keeps what it built in its "item" property. The pointer is good only until the
    // Loader builds again, so tests fetch the field anew after each try instead of keeping the old
    // one.
    QQuickItem *loader = item(page, "passwordLoader");
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}

// The centre in scene coordinates, which are the widget's own: an item of 100 by 40 at scene
// position (10, 20) gives (60, 40).
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The click goes to the widget at that point, not to the item itself, so it also shows that the
// item can be hit there. The target must not be null.
void clickItem(QQuickWidget &page, QQuickItem *target)
{
    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, centreOf(target));
}

// The inner text input of the shared text field.
QQuickItem *textInput(QQuickItem *field)
{
    // The input is recognised by its properties, not by a name: a child that has echoMode but no
    // cursorPosition is passed over. property() gives an invalid QVariant for a name the object
    // lacks.
    for (QQuickItem *child : field->findChildren<QQuickItem *>())
        if (child->metaObject()->indexOfProperty("echoMode") >= 0
            && child->property("cursorPosition").isValid())
            return child;
    return nullptr;
}

} // namespace

class TestQmlPages : public QObject
{
    Q_OBJECT

private:
    // A QTranslator leaves the application when it is destroyed, so it is held here for the whole
    // run.
    std::unique_ptr<QTranslator> m_english;
    // Pages get pointers into the store. They are locals of the tests, so they are gone before
    // cleanup() resets it.
    std::unique_ptr<SignInTest::Store> m_store;

    // Focus and input events need an exposed window, and status Ready means the QML was loaded
    // without errors; a test that types or clicks calls this first.
    template<class Page> void showAndWait(Page &page)
    {
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.status(), QQuickWidget::Ready);
        QVERIFY(page.rootObject());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The style has to be chosen before the first QML that imports Qt Quick Controls is
        // loaded, so it comes ahead of any page.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_english = SignInTest::installEnglish();
        QVERIFY(m_english);
        g_previous = qInstallMessageHandler(collectMessages);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    // Runs before every data row, not just every test function, so neither settings nor messages
    // pass from one row to the next.
    void init()
    {
        m_store = std::make_unique<SignInTest::Store>();
        g_messages.clear();
    }

    // The page of the test is already destroyed here, so warnings from its teardown count as well.
    // If the check fails, the reset is skipped and the next init() replaces the store.
    void cleanup()
    {
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
        m_store.reset();
    }

    void sessionText_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none stored") << ""
                                     << "Unknown session";
        // Only the first five of the ten characters are shown.
        QTest::newRow("stored") << "7d2f01aa93"
                                << "7d2f0";
    }
    void sessionText()
    {
        QFETCH(QString, session);
        QFETCH(QString, expected);
        m_store->settings.setCurrentServer(QStringLiteral("wss://chat.example.com"));
        // For the row without a session setSession() is not called at all, which leaves the
        // settings as a new store has them.
        if (!session.isEmpty())
            m_store->settings.setSession(session);
        // Both pages are built after the settings are written. The same short text must then come
        // from each page, from the version text of one and from the QML root of the other.
        Wnd_Loading loading(false, nullptr, &m_store->settings);
        Wnd_PinCode pin(nullptr, &m_store->settings);
        QCOMPARE(loading.sessionShort(), expected);
        QCOMPARE(pin.sessionShort(), expected);
        QCOMPARE(loading.versionText()->session(), expected);
        QCOMPARE(pin.rootObject()->property("session").toString(), expected);
    }

    void pinPasswordGoesOutOnceAndFieldEmpties_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("Ok button") << false;
        QTest::newRow("Return key") << true;
    }
    void pinPasswordGoesOutOnceAndFieldEmpties()
    {
        QFETCH(bool, byReturn);
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QSignalSpy check(&page, &Wnd_PinCode::checkPassword);
        QQuickItem *field = passwordField(page);
        QVERIFY(field);
        // Focus arrives through the event loop, so it is waited for; keys typed earlier could miss
        // the field.
        QTRY_VERIFY(field->hasActiveFocus());
        QQuickItem *input = textInput(field);
        QVERIFY(input);
        QCOMPARE(input->property("echoMode").toInt(), 2); // TextInput.Password

        QTest::keyClicks(&page, QStringLiteral("c0rrect horse"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("c0rrect horse"));
        if (byReturn)
            QTest::keyClick(&page, Qt::Key_Return);
        else
            clickItem(page, item(page, "okButton"));

        QCOMPARE(check.count(), 1);
        QCOMPARE(check.at(0).at(0).toString(), QStringLiteral("c0rrect horse"));
        QCOMPARE(page.rootObject()->property("state").toString(), QStringLiteral("loading"));
        // Fetched again because the page has built a new field by now; the earlier field and input
        // pointers must not be used past this point.
        QQuickItem *emptied = passwordField(page);
        QVERIFY(emptied);
        QVERIFY(textInput(emptied)->property("text").toString().isEmpty());
        QVERIFY(emptied->property("dataText").toString().isEmpty());
        QVERIFY(!item(page, "okButton")->isEnabled());
        QVERIFY(!item(page, "exitButton")->isEnabled());

        // Nothing more goes out while the answer is awaited.
        QTest::keyClick(&page, Qt::Key_Return);
        QCOMPARE(check.count(), 1);
    }

    void pinWrongPasswordAllowsNewTry()
    {
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QSignalSpy check(&page, &Wnd_PinCode::checkPassword);
        QTRY_VERIFY(passwordField(page)->hasActiveFocus());
        QTest::keyClicks(&page, QStringLiteral("wrong"));
        QTest::keyClick(&page, Qt::Key_Return);
        QCOMPARE(check.count(), 1);

        // Stands in for a refusal from outside: the page reacts to its own signal by leaving
        // "loading". The base state of a QML item has an empty name, hence the comparison with
        // QString().
        emit page.authFailed();
        QCOMPARE(page.rootObject()->property("state").toString(), QString());
        QQuickItem *field = passwordField(page);
        QCOMPARE(field->property("currentError").toString(), QStringLiteral("Invalid login or password"));
        QVERIFY(textInput(field)->property("text").toString().isEmpty());
        QVERIFY(item(page, "okButton")->isEnabled());
        QVERIFY(item(page, "exitButton")->isEnabled());

        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClicks(&page, QStringLiteral("right"));
        clickItem(page, item(page, "okButton"));
        // The spy keeps counting over both tries, so the second password is at index 1.
        QCOMPARE(check.count(), 2);
        QCOMPARE(check.at(1).at(0).toString(), QStringLiteral("right"));
    }

    // In a signed-in session a password that is not the session's fails on
    // the page: nothing goes out, and the page takes a new try at once.
    void pinPasswordOfAnotherSessionStaysOnThePage()
    {
        // Login flag and hash are set before the page is built, and the page gets the parameters
        // as its third argument; the other tests leave that out and so have no local check.
        m_store->parameters.setLoggedIn(true);
        m_store->parameters.setPasswordHash1(ZK_Crypt::Hash1("right"));
        Wnd_PinCode page(nullptr, &m_store->settings, &m_store->parameters);
        showAndWait(page);
        QSignalSpy check(&page, &Wnd_PinCode::checkPassword);
        QSignalSpy failed(&page, &Wnd_PinCode::authFailed);
        QTRY_VERIFY(passwordField(page)->hasActiveFocus());
        QTest::keyClicks(&page, QStringLiteral("wrong"));
        QTest::keyClick(&page, Qt::Key_Return);
        // wait() sees only signals emitted after it starts, so this also requires that the failure
        // comes later through the event loop and not within the key press.
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(check.count(), 0);
        QCOMPARE(page.rootObject()->property("state").toString(), QString());
        QQuickItem *field = passwordField(page);
        QCOMPARE(field->property("currentError").toString(), QStringLiteral("Invalid login or password"));
        QVERIFY(item(page, "okButton")->isEnabled());

        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClicks(&page, QStringLiteral("right"));
        QTest::keyClick(&page, Qt::Key_Return);
        // The password that matches the stored hash does go out, and it is the first to do so.
        QCOMPARE(check.count(), 1);
        QCOMPARE(page.rootObject()->property("state").toString(), QStringLiteral("loading"));
    }

    void pinEmptyPasswordIsRefused()
    {
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QSignalSpy check(&page, &Wnd_PinCode::checkPassword);
        QTRY_VERIFY(passwordField(page)->hasActiveFocus());
        QTest::keyClick(&page, Qt::Key_Return);
        QCOMPARE(check.count(), 0);
        QQuickItem *field = passwordField(page);
        QCOMPARE(field->property("currentError").toString(), QStringLiteral("Password can not be empty"));
        // The error state belongs to the field alone; the page stays in its base state and never
        // enters "loading".
        QCOMPARE(field->property("state").toString(), QStringLiteral("Error"));
        QCOMPARE(page.rootObject()->property("state").toString(), QString());
    }

    void pinExitAndTabOrder()
    {
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QSignalSpy logout(&page, &Wnd_PinCode::logout);
        QQuickItem *field = passwordField(page);
        QTRY_VERIFY(field->hasActiveFocus());
        // The order is field, Ok, Exit. Return on the focused Exit button works like a click, and
        // the page does not lock itself after the first logout, so the mouse click makes the count
        // 2.
        QTest::keyClick(&page, Qt::Key_Tab);
        QVERIFY(item(page, "okButton")->hasActiveFocus());
        QTest::keyClick(&page, Qt::Key_Tab);
        QVERIFY(item(page, "exitButton")->hasActiveFocus());
        QTest::keyClick(&page, Qt::Key_Return);
        QCOMPARE(logout.count(), 1);
        clickItem(page, item(page, "exitButton"));
        QCOMPARE(logout.count(), 2);
    }

    // The window may be as low as 450 pixels, the update banner above the
    // page: the version text never lies over the buttons, and every control
    // can be reached (the page scrolls when it is lower than its content).
    void pinPageFitsLowWindows_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("600") << 600;
        QTest::newRow("475 (800 by 550 under the update banner)") << 475;
        QTest::newRow("420") << 420;
        QTest::newRow("360") << 360;
    }
    void pinPageFitsLowWindows()
    {
        QFETCH(int, height);
        Wnd_PinCode page(nullptr, &m_store->settings);
        // showAndWait() is not used because it would set the height to 600.
        page.resize(800, height);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QQuickItem *version = item(page, "versionText");
        QQuickItem *exit = item(page, "exitButton");
        QVERIFY(version && exit);
        // A height above zero shows that the layout has run; positions read before that would mean
        // nothing.
        QTRY_VERIFY(exit->height() > 0);
        const QRectF versionRect = version->mapRectToScene(version->boundingRect());
        for (const char *name : {"title", "passwordLoader", "okButton", "exitButton"}) {
            QQuickItem *control = item(page, name);
            QVERIFY(control);
            const QRectF rect = control->mapRectToScene(control->boundingRect());
            // Rectangles that only touch do not intersect: a button ending at 400 above a version
            // text starting at 400 passes.
            QVERIFY2(!rect.intersects(versionRect),
                     qPrintable(QStringLiteral("%1 at %2..%3, version at %4..%5")
                                    .arg(QLatin1String(name))
                                    .arg(rect.top())
                                    .arg(rect.bottom())
                                    .arg(versionRect.top())
                                    .arg(versionRect.bottom())));
        }
        // Tab to Exit: it comes into sight.
        QTRY_VERIFY(passwordField(page) && passwordField(page)->hasActiveFocus());
        QTest::keyClick(&page, Qt::Key_Tab);
        QTest::keyClick(&page, Qt::Key_Tab);
        QVERIFY(exit->hasActiveFocus());
        const QRectF shown(0, 0, page.width(), page.height());
        // Scrolling may take some frames, so the position is mapped afresh on each attempt, and
        // the whole button must lie within the widget.
        QTRY_VERIFY2(shown.contains(exit->mapRectToScene(exit->boundingRect())),
                     qPrintable(QString::number(exit->mapRectToScene(exit->boundingRect()).bottom())));
    }

    void pinTextsInEnglish()
    {
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QCOMPARE(item(page, "title")->property("text").toString(), QStringLiteral("Enter password"));
        QCOMPARE(item(page, "okButton")->property("text").toString(), QStringLiteral("Ok"));
        QCOMPARE(item(page, "exitButton")->property("text").toString(), QStringLiteral("Exit"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
QUORVEL_TEST_MAIN(TestQmlPages)
#include "tst_qmlpages.moc"
