// The allocator's free pages go back once a person's input has stopped: once
// for a spell of input, on a worker, and never for what is not input.

#include "HeapHandBack.h"
#include "TestRunner.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using QuorvelCommon::HeapHandBack;

namespace {

constexpr int kHandBackQuietMs = 20;
// Many quiet spells: a hand-back that was going to come has come.
constexpr int kSpellsOfQuietMs = 20 * kHandBackQuietMs;

enum class HandBackInput { Key, Click, Wheel };

void giveInput(QWidget *widget, HandBackInput input)
{
    switch (input) {
    case HandBackInput::Key:
        QTest::keyClick(widget, Qt::Key_A);
        break;
    case HandBackInput::Click:
        QTest::mouseClick(widget, Qt::LeftButton);
        break;
    case HandBackInput::Wheel: {
        QWheelEvent wheel(QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(HandBackInput)

class TestHeapHandBack : public QObject
{
    Q_OBJECT

private slots:
    void inputEndsInOneHandBackOnAWorker_data()
    {
        QTest::addColumn<HandBackInput>("input");
        QTest::newRow("keys") << HandBackInput::Key;
        QTest::newRow("clicks") << HandBackInput::Click;
        QTest::newRow("wheel") << HandBackInput::Wheel;
    }
    void inputEndsInOneHandBackOnAWorker()
    {
        QFETCH(HandBackInput, input);
        std::atomic<int> runs {0};
        std::atomic<QThread *> ranOn {nullptr};
        HeapHandBack handBack(
            nullptr,
            [&] {
                ranOn = QThread::currentThread();
                ++runs;
            },
            kHandBackQuietMs, 0);
        qApp->installEventFilter(&handBack);
        QLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy handedBack(&handBack, &HeapHandBack::handedBack);
        // One spell: the events come one after the other, the loop never
        // turns in between.
        for (int i = 0; i < 5; ++i)
            giveInput(&field, input);
        QVERIFY(handedBack.wait());
        QTest::qWait(kSpellsOfQuietMs);
        QCOMPARE(runs.load(), 1);
        QVERIFY(ranOn.load() != QThread::currentThread());

        // The next spell, the next hand-back.
        giveInput(&field, input);
        QVERIFY(handedBack.wait());
        QCOMPARE(runs.load(), 2);
    }

    void whatIsNotInputSetsNothingOff()
    {
        std::atomic<int> runs {0};
        HeapHandBack handBack(
            nullptr, [&] { ++runs; }, kHandBackQuietMs);
        qApp->installEventFilter(&handBack);
        QLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::qWait(kSpellsOfQuietMs);
        // Pointer moves, paints, focus, timers and a key held down: a window
        // that shows progress or follows the pointer hands back nothing.
        QTest::mouseMove(&field, QPoint(3, 3));
        QTest::mouseMove(&field, QPoint(8, 6));
        field.setText(QStringLiteral("progress"));
        field.repaint();
        field.setFocus();
        QTest::keyPress(&field, Qt::Key_Shift);
        QTest::qWait(kSpellsOfQuietMs);
        QCOMPARE(runs.load(), 0);
        // Letting go of the key is input.
        QTest::keyRelease(&field, Qt::Key_Shift);
        QTRY_COMPARE(runs.load(), 1);
        QTest::qWait(kSpellsOfQuietMs);
        QCOMPARE(runs.load(), 1);
    }

    void inputWhileHandingBackBringsOneMore()
    {
        std::mutex mutex;
        std::condition_variable released;
        bool mayFinish = false;
        std::atomic<int> runs {0};
        std::atomic<int> atOnce {0};
        std::atomic<int> mostAtOnce {0};
        HeapHandBack handBack(
            nullptr,
            [&] {
                mostAtOnce = std::max(mostAtOnce.load(), ++atOnce);
                ++runs;
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return mayFinish; });
                --atOnce;
            },
            kHandBackQuietMs, 0);
        qApp->installEventFilter(&handBack);
        QLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy handedBack(&handBack, &HeapHandBack::handedBack);
        giveInput(&field, HandBackInput::Key);
        QTRY_COMPARE(runs.load(), 1);
        // Input while the first runs: it waits for the first to end.
        giveInput(&field, HandBackInput::Click);
        QTest::qWait(kSpellsOfQuietMs);
        QCOMPARE(runs.load(), 1);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            mayFinish = true;
        }
        released.notify_all();
        QTRY_COMPARE(handedBack.count(), 2);
        QTest::qWait(kSpellsOfQuietMs);
        QCOMPARE(runs.load(), 2);
        QCOMPARE(mostAtOnce.load(), 1);
    }

    void handBacksComeNoCloserThanTheLeastGap()
    {
        // Each page handed back costs the next step a fault: a spell of
        // input soon after a hand-back waits for the gap, and is then
        // handed back without new input.
        constexpr int kGapMs = 1000;
        using Clock = std::chrono::steady_clock;
        std::mutex mutex;
        std::vector<Clock::time_point> starts;
        HeapHandBack handBack(
            nullptr,
            [&] {
                const std::lock_guard<std::mutex> lock(mutex);
                starts.push_back(Clock::now());
            },
            kHandBackQuietMs, kGapMs);
        qApp->installEventFilter(&handBack);
        QLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy handedBack(&handBack, &HeapHandBack::handedBack);
        giveInput(&field, HandBackInput::Key);
        QVERIFY(handedBack.wait());
        giveInput(&field, HandBackInput::Click);
        QTRY_COMPARE_WITH_TIMEOUT(handedBack.count(), 2, 10 * kGapMs);
        const std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(starts.size(), size_t(2));
        // Half the gap at least, whatever the load: the gap is counted from
        // just before the first hand-back was handed to its worker.
        QVERIFY(starts[1] - starts[0] >= std::chrono::milliseconds(kGapMs / 2));
    }
};

QUORVEL_TEST_MAIN(TestHeapHandBack)
#include "tst_heap_hand_back.moc"
