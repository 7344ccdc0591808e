/*
 * Runs the inactivity monitor on simulated time against settings stored for a user, and counts how
 * often it asks for a lock. storeUserSettings() writes through m_parameters, then the test opens
 * its own Settings on the same parameters and hands it to the monitor with a fake environment.
 * advance() fires the due timers before it returns, so the signal counts can be compared straight
 * after it, with no event loop or real waiting. The tests share m_parameters, whose id decides
 * which user's settings are written and read, so the order of setId() and storing matters.
 */
#include "FakeInactivityEnvironment.h"
#include "InactivityMonitor.h"
#include "Parameters.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TestRunner.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;

class TestMonitor : public QObject
{
    Q_OBJECT

private:
    Parameters m_parameters {QString()};

    // Clears first so that nothing stored by an earlier test or data row carries over. A
    // timeoutSeconds of 0 or less stores no timeout, which is how a row asks for the default.
    void storeUserSettings(bool autoCollapse, int timeoutSeconds)
    {
        Settings settings(&m_parameters);
        settings.clear();
        settings.setAutoCollapse(autoCollapse);
        if (timeoutSeconds > 0)
            settings.setCollapseTimeout(timeoutSeconds);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        m_parameters.setId(12);
    }

    // Guards against a sleep that locked and hid the window of a user who
    // had switched auto-collapse off.
    void sleepTriggersOnlyWithAutoCollapse_data()
    {
        QTest::addColumn<bool>("autoCollapse");
        QTest::addColumn<int>("timers");
        QTest::addColumn<int>("triggers");
        // On: the collapse timer, the cursor poll and the sleep check.
        QTest::newRow("auto-collapse on: a sleep locks") << true << 3 << 1;
        // With the setting off the monitor is expected to create no timers at all, so neither the
        // cursor poll nor the sleep check can lead to a lock.
        QTest::newRow("auto-collapse off: nothing locks") << false << 0 << 0;
    }
    void sleepTriggersOnlyWithAutoCollapse()
    {
        QFETCH(bool, autoCollapse);
        QFETCH(int, timers);
        QFETCH(int, triggers);
        storeUserSettings(autoCollapse, 300);
        Settings settings(&m_parameters);
        // Declared before the monitor so that it is destroyed after it: the fake timers read the
        // elapsed time through a pointer into this object.
        FakeInactivityEnvironment environment;
        InactivityMonitor monitor(&settings, &environment);
        QSignalSpy triggered(&monitor, &InactivityMonitor::triggered);
        // Counts timers that exist, running or not, so a timer created and merely stopped would
        // fail the "off" row.
        QCOMPARE(environment.liveTimers(), timers);

        // A minute and more asleep, well before the idle timeout.
        environment.advance(10000);
        // Only the wall clock jumps; the timers' own count stays at 10000 ms. The next one-second
        // tick therefore sees a gap of 121000 ms, over the minute that counts as sleep, while just
        // 11000 of the 300000 ms idle timeout have run.
        environment.moveWallClock(120000);
        environment.advance(1000);
        QCOMPARE(triggered.count(), triggers);
        if (!autoCollapse) {
            // An hour is twelve times the stored 300 s, so an idle lock would show here too.
            environment.advance(60 * 60000);
            QCOMPARE(triggered.count(), 0);
        }
    }

    void idleUserTriggersOnceAtStoredTimeout_data()
    {
        QTest::addColumn<int>("storedSeconds");
        QTest::addColumn<qint64>("timeout");
        QTest::newRow("default timeout") << 0 << qint64(30000);
        QTest::newRow("five seconds") << 5 << qint64(5000);
    }
    void idleUserTriggersOnceAtStoredTimeout()
    {
        QFETCH(int, storedSeconds);
        QFETCH(qint64, timeout);
        storeUserSettings(true, storedSeconds);
        Settings settings(&m_parameters);
        FakeInactivityEnvironment environment;
        InactivityMonitor monitor(&settings, &environment);
        QSignalSpy triggered(&monitor, &InactivityMonitor::triggered);

        environment.advance(timeout - 1);
        QCOMPARE(triggered.count(), 0);
        environment.advance(1);
        QCOMPARE(triggered.count(), 1);
        // Without activity the count must stay at one: the fake cursor never moves and no key is
        // sent, so nothing restarts the timeout.
        environment.advance(10 * 60000);
        QCOMPARE(triggered.count(), 1);
    }

    void activityPostponesByFullTimeout_data()
    {
        QTest::addColumn<bool>("byKey");
        // Key press at 44000 ms; the cursor moves at 43500 ms and is seen by
        // the poll at 44000 ms. Either way the lock comes 45 s later.
        QTest::newRow("key press") << true;
        QTest::newRow("cursor over another program") << false;
    }
    void activityPostponesByFullTimeout()
    {
        QFETCH(bool, byKey);
        const qint64 expectedAt = 44000 + 45000;
        storeUserSettings(true, 45);
        Settings settings(&m_parameters);
        FakeInactivityEnvironment environment;
        InactivityMonitor monitor(&settings, &environment);
        QSignalSpy triggered(&monitor, &InactivityMonitor::triggered);

        QObject receiver;
        // Stops halfway between two cursor polls and 1500 ms before the lock that would come at
        // 45000 ms.
        environment.advance(43500);
        if (!byKey)
            environment.setCursor(QPoint(300, 200));
        environment.advance(500);
        if (byKey) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(&receiver, &key);
        }
        // Time stands at 44000 ms, so this adds 44999 ms and stops at 88999, one short of the
        // expected 89000.
        environment.advance(expectedAt - 44000 - 1);
        QCOMPARE(triggered.count(), 0);
        environment.advance(1);
        QCOMPARE(triggered.count(), 1);
    }

    // User 12 has auto-collapse on with 5 s, yet ten minutes as user 13 must bring no lock. This
    // also relies on auto-collapse being off for a user who has stored nothing.
    void settingsOfOtherUserAreNotUsed()
    {
        storeUserSettings(true, 5);
        m_parameters.setId(13);
        Settings settings(&m_parameters);
        FakeInactivityEnvironment environment;
        InactivityMonitor monitor(&settings, &environment);
        QSignalSpy triggered(&monitor, &InactivityMonitor::triggered);
        environment.advance(10 * 60000);
        QCOMPARE(triggered.count(), 0);
        m_parameters.setId(12);
    }
};

QUORVEL_TEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
