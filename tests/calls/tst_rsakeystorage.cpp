#include "RsaKeyStorage.h"
#include "TestRunner.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

using Calls::RsaKeyStorage;

namespace {

// A slow generation that makes a pair nobody else has.
RsaKeyStorage::RsaKeyPair slowPair()
{
    static QAtomicInt counter;
    QThread::msleep(20);
    const QByteArray n = QByteArray::number(counter.fetchAndAddOrdered(1));
    return RsaKeyStorage::RsaKeyPair {"public " + n, "private " + n};
}

} // namespace

class TestRsaKeyStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // More requests than threads while the global pool is full: each gets its
    // own pair and the GUI thread keeps running.
    void manyRequestsNoStarvation()
    {
        QSemaphore release;
        QThreadPool *global = QThreadPool::globalInstance();
        for (int i = 0; i < global->maxThreadCount(); ++i)
            global->start([&release] { release.acquire(); });

        RsaKeyStorage pool(&slowPair, 2);
        pool.startOnce();
        pool.startOnce(); // only the first starts generations ahead
        QObject context;
        QSet<QByteArray> received;
        int answers = 0;
        constexpr int kRequests = 12;
        for (int i = 0; i < kRequests; ++i) {
            pool.getKeyPair(&context, [&](const RsaKeyStorage::RsaKeyPair &pair) {
                received.insert(pair.publicKey);
                ++answers;
            });
        }
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        QTRY_COMPARE_WITH_TIMEOUT(answers, kRequests, QuorvelTest::kEventWait);
        QCOMPARE(received.size(), kRequests);
        QVERIFY(ticks > 0);
        // Every pair taken was replaced: two ahead plus one per request.
        pool.waitForDone();
        QCOMPARE(pool.readyCount(), 2);
        release.release(global->maxThreadCount());
        global->waitForDone();
    }

    void readyPairIsTakenOldestFirst()
    {
        RsaKeyStorage pool(&slowPair, 1);
        pool.generateMore();
        pool.generateMore();
        QObject context;
        QList<QByteArray> got;
        pool.getKeyPair(&context,
                        [&got](const RsaKeyStorage::RsaKeyPair &pair) { got.append(pair.publicKey); });
        pool.getKeyPair(&context,
                        [&got](const RsaKeyStorage::RsaKeyPair &pair) { got.append(pair.publicKey); });
        QTRY_COMPARE(got.size(), 2);
        QVERIFY(got[0].mid(7).toInt() < got[1].mid(7).toInt());
        pool.waitForDone();
    }

    // A request whose object went away meanwhile is dropped.
    void goneContextGetsNothing()
    {
        RsaKeyStorage pool(&slowPair, 1);
        bool called = false;
        {
            QObject context;
            pool.getKeyPair(&context, [&called](const RsaKeyStorage::RsaKeyPair &) { called = true; });
        }
        pool.waitForDone();
        QTest::qWait(50);
        QVERIFY(!called);
        // The pair was not lost for the next request.
        QCOMPARE(pool.readyCount(), 1);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestRsaKeyStorage)
#include "tst_rsakeystorage.moc"
