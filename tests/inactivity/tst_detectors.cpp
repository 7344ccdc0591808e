#include "CollapseTimer.h"
#include "CursorChecker.h"
#include "FakeInactivityEnvironment.h"
#include "TestRunner.h"
#include "UnixHibernationChecker.h"

#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <array>
#include <memory>

namespace {

std::unique_ptr<QEvent> makeEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return std::make_unique<QKeyEvent>(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    case QEvent::Wheel:
        return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120),
                                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    default:
        return std::make_unique<QMouseEvent>(type, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                             Qt::NoModifier);
    }
}

// Counts the events that reach it.
class EventCounter : public QObject
{
public:
    int received = 0;

protected:
    bool event(QEvent *event) override
    {
        ++received;
        return QObject::event(event);
    }
};

// Keeps every key press from the filters installed before it and from the
// receiver, as the accessibility bridge does with a key a screen reader acts on.
class KeyKeeper : public QObject
{
public:
    int kept = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        ++kept;
        return true;
    }
};

} // namespace

class TestDetectors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collapseTimerFiresOnceAtTimeout()
    {
        FakeInactivityEnvironment environment;
        CollapseTimer timer(30000, &environment);
        QSignalSpy triggered(&timer, &CollapseTimer::triggered);

        environment.advance(29999);
        QCOMPARE(triggered.count(), 0);
        environment.advance(1);
        QCOMPARE(triggered.count(), 1);
        environment.advance(10 * 60000);
        QCOMPARE(triggered.count(), 1);
    }

    void activityPostponesCollapse_data()
    {
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("postpones");
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true;
        QTest::newRow("key release") << int(QEvent::KeyRelease) << false;
        QTest::newRow("mouse click") << int(QEvent::MouseButtonPress) << false;
        QTest::newRow("mouse move") << int(QEvent::MouseMove) << false;
    }
    void activityPostponesCollapse()
    {
        QFETCH(int, eventType);
        QFETCH(bool, postpones);
        FakeInactivityEnvironment environment;
        CollapseTimer timer(30000, &environment);
        QSignalSpy triggered(&timer, &CollapseTimer::triggered);
        EventCounter receiver;

        environment.advance(29000);
        const std::unique_ptr<QEvent> event = makeEvent(QEvent::Type(eventType));
        QCoreApplication::sendEvent(&receiver, event.get());
        // The filter only looks: the event still reaches its receiver.
        QCOMPARE(receiver.received, 1);

        environment.advance(1000);
        QCOMPARE(triggered.count(), postpones ? 0 : 1);
        // A postponed trigger comes one full timeout after the event.
        environment.advance(28999);
        QCOMPARE(triggered.count(), postpones ? 0 : 1);
        environment.advance(1);
        QCOMPARE(triggered.count(), 1);
    }

    // Regression: with a screen reader on, the keys it acts on never reach
    // the application as key events (the accessibility bridge holds each key
    // until the screen reader says whether it keeps it), so a user reading
    // the client with them was taken for away and locked out. The keys as
    // the window system delivers them count.
    void keysAScreenReaderKeepsPostponeCollapse_data()
    {
        QTest::addColumn<quint8>("type");
        QTest::addColumn<bool>("postpones");
        QTest::newRow("key press") << quint8(2) << true;
        QTest::newRow("key press sent by a client") << quint8(0x82) << true;
        QTest::newRow("key release") << quint8(3) << false;
        QTest::newRow("pointer motion") << quint8(6) << false;
    }
    void keysAScreenReaderKeepsPostponeCollapse()
    {
        QFETCH(quint8, type);
        QFETCH(bool, postpones);
        FakeInactivityEnvironment environment;
        CollapseTimer timer(30000, &environment);
        QSignalSpy triggered(&timer, &CollapseTimer::triggered);
        // What the bridge does with a key the screen reader keeps: the
        // application's filters after it never see the key event.
        KeyKeeper keeper;
        QCoreApplication::instance()->installEventFilter(&keeper);
        QObject receiver;

        environment.advance(29000);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::KeypadModifier);
        QCoreApplication::sendEvent(&receiver, &key);
        QCOMPARE(keeper.kept, 1);
        // The key as the X server sent it (an xcb event of 32 bytes).
        std::array<quint8, 32> x {};
        x[0] = type;
        long result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", x.data(), &result);

        environment.advance(1000);
        QCOMPARE(triggered.count(), postpones ? 0 : 1);
        environment.advance(29000);
        QCOMPARE(triggered.count(), 1);
        QCoreApplication::instance()->removeEventFilter(&keeper);
    }

    void keyPressRestartsAfterTrigger()
    {
        FakeInactivityEnvironment environment;
        CollapseTimer timer(1000, &environment);
        QSignalSpy triggered(&timer, &CollapseTimer::triggered);
        QObject receiver;

        environment.advance(5000);
        QCOMPARE(triggered.count(), 1);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &key);
        environment.advance(1000);
        QCOMPARE(triggered.count(), 2);
    }

    void cursorPositions_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("reported");
        QTest::newRow("moved inside") << QPoint(20, 20) << true;
        QTest::newRow("left of the primary screen") << QPoint(-500, 10) << true;
        QTest::newRow("on the summed corner") << QPoint(1920, 1080) << true;
        QTest::newRow("beyond the summed width") << QPoint(1921, 10) << false;
        QTest::newRow("beyond the summed height") << QPoint(10, 1081) << false;
        QTest::newRow("not moved") << QPoint(10, 10) << false;
    }
    void cursorPositions()
    {
        QFETCH(QPoint, position);
        QFETCH(bool, reported);
        FakeInactivityEnvironment environment;
        environment.setCursor(QPoint(10, 10));
        CursorChecker checker(1000, nullptr, &environment);
        QSignalSpy moved(&checker, &CursorChecker::cursorPositionChanged);

        environment.advance(3000);
        QCOMPARE(moved.count(), 0);
        environment.setCursor(position);
        environment.advance(999);
        QCOMPARE(moved.count(), 0);
        environment.advance(1);
        QCOMPARE(moved.count(), reported ? 1 : 0);
        environment.advance(5000);
        QCOMPARE(moved.count(), reported ? 1 : 0);
    }

    void positionBeyondScreensIsNotRemembered()
    {
        FakeInactivityEnvironment environment;
        environment.setCursor(QPoint(10, 10));
        CursorChecker checker(1000, nullptr, &environment);
        QSignalSpy moved(&checker, &CursorChecker::cursorPositionChanged);

        environment.setCursor(QPoint(5000, 10));
        environment.advance(1000);
        environment.setCursor(QPoint(10, 10));
        environment.advance(1000);
        QCOMPARE(moved.count(), 0);
    }

    void hibernationGap_data()
    {
        QTest::addColumn<qint64>("jump");
        QTest::addColumn<bool>("detected");
        // The tick after the jump comes 1000 ms later: the gap is jump + 1000.
        QTest::newRow("regular tick") << qint64(0) << false;
        QTest::newRow("gap of exactly a minute") << qint64(59000) << false;
        QTest::newRow("gap just over a minute") << qint64(59001) << true;
        QTest::newRow("slept an hour") << qint64(3600000) << true;
        QTest::newRow("clock set back") << qint64(-3600000) << false;
    }
    void hibernationGap()
    {
        QFETCH(qint64, jump);
        QFETCH(bool, detected);
        FakeInactivityEnvironment environment;
        UnixHibernationChecker checker(nullptr, &environment);
        QSignalSpy spy(&checker, &UnixHibernationChecker::hibernationDetected);

        environment.advance(5000);
        QCOMPARE(spy.count(), 0);
        environment.moveWallClock(jump);
        environment.advance(1000);
        QCOMPARE(spy.count(), detected ? 1 : 0);
        // Ticking goes on from the new time without a second report.
        environment.advance(10000);
        QCOMPARE(spy.count(), detected ? 1 : 0);
    }

    void firstTickNeverDetects()
    {
        FakeInactivityEnvironment environment;
        // Even with the clock far from zero, there is no previous tick yet.
        environment.moveWallClock(24 * 3600000);
        UnixHibernationChecker checker(nullptr, &environment);
        QSignalSpy spy(&checker, &UnixHibernationChecker::hibernationDetected);
        environment.advance(1000);
        QCOMPARE(spy.count(), 0);
    }
};

QUORVEL_TEST_MAIN(TestDetectors)
#include "tst_detectors.moc"
