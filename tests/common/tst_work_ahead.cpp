// Work started ahead runs once, on a worker, and can be waited for.

#include "TestRunner.h"
#include "WorkAhead.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using QuorvelCommon::WorkAhead;

class TestWorkAhead : public QObject
{
    Q_OBJECT

private slots:
    void neverStartedCountsAsDone()
    {
        const WorkAhead work;
        QVERIFY(!work.wasStarted());
        QVERIFY(work.isDone());
        // Must return at once: nothing will ever finish here, so a wait that blocked would hang
        // the test.
        work.wait();
    }

    void runsOnceOnAWorker()
    {
        static WorkAhead work;
        std::mutex mutex;
        std::condition_variable released;
        bool mayFinish = false;
        std::atomic<int> runs {0};
        std::atomic<QThread *> ranOn {nullptr};
        // The job parks on the condition, so the checks below find it unfinished however fast the
        // worker is.
        work.start([&] {
            ranOn = QThread::currentThread();
            ++runs;
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [&] { return mayFinish; });
        });
        // A second start while the first runs, and its work, are ignored.
        work.start([&] { ++runs; });
        QVERIFY(work.wasStarted());
        QVERIFY(!work.isDone());
        {
            // Set under the mutex: otherwise the worker could test the flag, miss both the change
            // and the notification, and sleep on.
            const std::lock_guard<std::mutex> lock(mutex);
            mayFinish = true;
        }
        released.notify_all();
        // The job refers to this function's locals, so it has to end before they go out of scope.
        work.wait();
        QVERIFY(work.isDone());
        work.start([&] { ++runs; });
        work.wait();
        QCOMPARE(runs.load(), 1);
        QVERIFY(ranOn.load() != QThread::currentThread());
    }
};

QUORVEL_TEST_MAIN(TestWorkAhead)
#include "tst_work_ahead.moc"
