// The waiting page: plain widgets drawn as the QML sign-in pages are.
#include "LoadingPicture.h"
#include "RippleButton.h"
#include "SignInTestSupport.h"
#include "TestRunner.h"
#include "VersionText.h"
#include "Wnd_Loading.h"

#include <QAccessible>

// Every test builds its own Wnd_Loading over settings from m_store, so what the tests share is the
// application itself, with its English translator and version. The translator and version are set
// once in initTestCase.
class TestLoadingPage : public QObject
{
    Q_OBJECT

private:
    // The application keeps only a plain pointer to an installed translator, so it is owned here
    // for as long as the tests run.
    std::unique_ptr<QTranslator> m_english;
    std::unique_ptr<SignInTest::Store> m_store;

    // A failed QVERIFY in this helper marks the test as failed but returns from the helper only,
    // so the calling test goes on.
    static void showAndWait(QWidget &page)
    {
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_english = SignInTest::installEnglish();
        QVERIFY(m_english);
        // versionNamesTheSession expects this exact text as the accessible name of the version
        // label.
        QCoreApplication::setApplicationVersion(QStringLiteral("v3.8.7"));
    }

    // QtTest calls this before each test function and each data row. The Store constructor clears
    // the settings, so a session stored by one test does not reach the next.
    void init() { m_store = std::make_unique<SignInTest::Store>(); }
    void cleanup() { m_store.reset(); }

    // The button that gives up the attempt is there only after a server was
    // chosen; it is named, takes the focus and asks for the disconnection.
    void disconnectButton_data()
    {
        QTest::addColumn<bool>("withButton");
        QTest::newRow("after choosing a server") << true;
        QTest::newRow("after sending data") << false;
    }
    void disconnectButton()
    {
        QFETCH(bool, withButton);
        Wnd_Loading page(withButton, nullptr, &m_store->settings);
        showAndWait(page);
        QCOMPARE(page.needShowDisconnectButton(), withButton);
        QVERIFY(page.picture()->isVisible());
        auto *button = page.findChild<RippleButton *>(QStringLiteral("disconnectButton"));
        QCOMPARE(button != nullptr, withButton);
        if (!withButton) {
            // Without the button the page has nothing to focus, so it must not take the focus
            // itself.
            QCOMPARE(page.focusPolicy(), Qt::NoFocus);
            return;
        }
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Disconnect"));
        // With the button there, focus given to the page is passed on to it.
        QCOMPARE(page.focusProxy(), button);
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Disconnect"));

        QSignalSpy disconnect(&page, &Wnd_Loading::requestDisconnect);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(disconnect.count(), 1);
        // The keyboard must work as the mouse does: Space on the focused button brings the count
        // from 1 to 2.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(disconnect.count(), 2);
    }

    // The press circle stays inside the button's rounded corners and fades
    // once the button is let go.
    void rippleStaysInsideItsCorners()
    {
        Wnd_Loading page(true, nullptr, &m_store->settings);
        showAndWait(page);
        // Whole pictures of the page are compared below, and a turning picture would make them
        // differ by itself.
        page.picture()->setRunning(false);
        RippleButton *button = page.disconnectButton();
        const QRect box = button->geometry();
        const QPoint press = button->rect().center();
        // The pointer is over the button before the first picture is taken, so a hover look cannot
        // pass for the press circle.
        QTest::mouseMove(button, press);
        const QImage before = page.grab().toImage();
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, press);
        const QPoint nearEdge = box.topLeft() + QPoint(20, 6);
        QImage pressed;
        // Each retry takes a new picture and keeps it in pressed. The loop ends once the circle
        // has reached nearEdge, so the corners below are checked when it is already wide.
        QTRY_VERIFY((pressed = page.grab().toImage()).pixel(nearEdge) != before.pixel(nearEdge));
        for (const QPoint inside : {box.topLeft() + press, nearEdge})
            QVERIFY(pressed.pixel(inside) != before.pixel(inside));
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            QCOMPARE(pressed.pixelColor(corner), before.pixelColor(corner));
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, press);
        // The last comparison is exact to the pixel, so the wave must have faded out fully first.
        QTRY_COMPARE(button->waveOpacity(), 0.0);
        QCOMPARE(page.grab().toImage(), before);
    }

    // After a second under the pointer the version names the stored session.
    void versionNamesTheSession()
    {
        m_store->settings.setCurrentServer(QStringLiteral("wss://chat.example.com"));
        m_store->settings.setSession(QStringLiteral("7d2f01aa93"));
        Wnd_Loading page(false, nullptr, &m_store->settings);
        showAndWait(page);
        VersionText *version = page.versionText();
        // Five characters of the stored session are kept: 7d2f01aa93 gives 7d2f0.
        QCOMPARE(version->session(), QStringLiteral("7d2f0"));
        QCOMPARE(version->accessibleName(), QStringLiteral("v3.8.7"));
        QVERIFY(!version->isToolTipShown());
        QTest::mouseMove(version, version->rect().center());
        QTRY_VERIFY(version->isToolTipShown());
        QTest::mouseMove(&page, QPoint(5, 5));
        QTRY_VERIFY(!version->isToolTipShown());
    }

    // The picture turns only while the page can be seen.
    void pictureTurnsOnlyWhileShown()
    {
        Wnd_Loading page(false, nullptr, &m_store->settings);
        showAndWait(page);
        LoadingPicture *picture = page.picture();
        QTRY_VERIFY(picture->isTurning());
        const int angle = picture->angle();
        // isTurning() could be true of a picture that stands still, so the angle itself must
        // change.
        QTRY_VERIFY(picture->angle() != angle);

        page.hide();
        // hide() and show() deliver their events before they return, so a plain check is enough.
        // Minimising goes through the window system and needs the waiting check.
        QVERIFY(!picture->isTurning());
        page.show();
        QVERIFY(picture->isTurning());
        page.showMinimized();
        QTRY_VERIFY(!picture->isTurning());
    }

    // The page and its picture say what they are in the interface language.
    void namedForScreenReaders()
    {
        // The page is not shown here: both names must be there once it is built.
        Wnd_Loading page(false, nullptr, &m_store->settings);
        QCOMPARE(page.accessibleName(), QStringLiteral("Connecting to the server"));
        QCOMPARE(page.picture()->accessibleName(), QStringLiteral("Waiting for the server"));
    }
};

QUORVEL_TEST_MAIN(TestLoadingPage)
#include "tst_loadingpage.moc"
