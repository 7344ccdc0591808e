/*
 * Puts a connection banner into an alert strip in a real window, shows the alert by its key and
 * compares what was announced for the window with the banner's own spoken text. Hiding the alert
 * again must end its showing state.
 */
#include "AlertsWidget.h"
#include "Announcer.h"
#include "ConnectionAlertWidget.h"
#include "TestRunner.h"

#include <QVBoxLayout>
#include <QtTest>

// Guards a banner that comes to the front being spoken to a screen reader.
class TestBanners : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionBannerIsAnnounced()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *strip = new AlertsWidget(&window);
        layout->addWidget(strip);
        auto *banner = new ConnectionAlertWidget;
        strip->addAlert(QStringLiteral("connection"), banner, QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Nothing may be spoken for merely adding the banner or showing the window, so the text
        // read below can only come from showAlert.
        QVERIFY(Announcer::lastAnnouncement(&window).isEmpty());

        strip->showAlert(QStringLiteral("connection"), QStringLiteral("The server does not answer"));
        const QString spoken = Announcer::lastAnnouncement(&window);
        QVERIFY2(spoken.contains(QLatin1String("The server does not answer")), qPrintable(spoken));
        QCOMPARE(spoken, banner->spokenText());
        QVERIFY(strip->isShowing(QStringLiteral("connection")));
        strip->hideAlert(QStringLiteral("connection"));
        QVERIFY(!strip->isShowing(QStringLiteral("connection")));
    }
};

QUORVEL_TEST_MAIN(TestBanners)
#include "tst_banners.moc"
