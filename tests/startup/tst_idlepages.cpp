// The wait picture of the loading and PIN pages turns only while something is
// in flight and the page can be seen; a page that waits for the user is still.

#include "../shell_signin/SignInTestSupport.h"
#include "LoadingPicture.h"
#include "TestRunner.h"
#include "Wnd_Loading.h"
#include "Wnd_PinCode.h"

#include <QQuickItem>
#include <QQuickStyle>

namespace {

QQuickItem *animation(QQuickWidget &page)
{
    return page.rootObject() ? page.rootObject()->findChild<QQuickItem *>(QStringLiteral("loadingAnimation"))
                             : nullptr;
}

bool turning(QQuickWidget &page)
{
    QQuickItem *picture = animation(page);
    return picture && picture->property("turning").toBool();
}

} // namespace

class TestIdlePages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SignInTest::Store> m_store;

    static void showAndWait(QQuickWidget &page)
    {
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.status(), QQuickWidget::Ready);
        QVERIFY(animation(page));
    }

private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void init() { m_store = std::make_unique<SignInTest::Store>(); }
    void cleanup() { m_store.reset(); }

    void loadingPageTurnsOnlyWhileShown()
    {
        Wnd_Loading page(false, nullptr, &m_store->settings);
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.picture()->isTurning());

        page.hide();
        QTRY_VERIFY(!page.picture()->isTurning());
        page.show();
        QTRY_VERIFY(page.picture()->isTurning());
    }

    void pinPageIsStillUntilPasswordIsSent()
    {
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QVERIFY(!turning(page));
        QSignalSpy check(&page, &Wnd_PinCode::checkPassword);
        QQuickItem *loader = page.rootObject()->findChild<QQuickItem *>(QStringLiteral("passwordLoader"));
        QVERIFY(loader);
        QTRY_VERIFY(loader->property("item").value<QQuickItem *>()
                    && loader->property("item").value<QQuickItem *>()->hasActiveFocus());
        QTest::keyClicks(&page, QStringLiteral("secret"));
        QTest::keyClick(&page, Qt::Key_Return);
        QCOMPARE(check.count(), 1);
        QTRY_VERIFY(turning(page));

        page.hide();
        QTRY_VERIFY(!turning(page));
        page.show();
        QTRY_VERIFY(turning(page));

        // A refused password puts the page back to waiting for the user.
        emit page.authFailed();
        QTRY_VERIFY(!turning(page));
    }

    void stillPictureDoesNotRepaint()
    {
        Wnd_PinCode page(nullptr, &m_store->settings);
        showAndWait(page);
        QQuickWindow *window = page.quickWindow();
        QVERIFY(window);
        QTest::qWait(300); // the first frames of the page
        int frames = 0;
        connect(
            window, &QQuickWindow::afterRendering, this, [&frames] { ++frames; }, Qt::DirectConnection);
        QTest::qWait(2000);
        // The text cursor blinks twice a second; nothing else redraws (a
        // turning picture would draw about 20 frames here, a screen-rate
        // animation over 100).
        QVERIFY2(frames <= 6, qPrintable(QString::number(frames)));
    }
};

QUORVEL_TEST_MAIN(TestIdlePages)
#include "tst_idlepages.moc"
