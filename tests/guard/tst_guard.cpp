#include "SingleApplicationGuard.h"
#include "TestRunner.h"

#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

constexpr int kWait = QuorvelTest::kEventWait;

// A fresh key per test so no other guard on the machine (another test, a
// running client) shares the segment.
QString uniqueKey()
{
    return QStringLiteral("guard-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Starts the helper with the key and waits for its first line.
QString startHelper(QProcess &process, const QString &key)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(QUORVEL_GUARD_HELPER), {key});
    if (!process.waitForStarted(kWait))
        return QStringLiteral("not started");
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kWait))
            return QStringLiteral("no answer");
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Runs a helper that is expected to find another instance and end.
bool runsAsSecond(const QString &key)
{
    QProcess process;
    const QString answer = startHelper(process, key);
    return answer == QLatin1String("second") && process.waitForFinished(kWait)
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Whether a segment exists under the guard's name, without attaching to it
// (an attachment would count as a live holder). The segment's system key is
// made from its key file as the shared memory class of the library makes it.
bool segmentExists(const QString &key)
{
    const QSharedMemory memory(SingleApplicationGuard::generateKeyHash(key, QStringLiteral("_sharedMemKey")));
    const key_t systemKey = ::ftok(QFile::encodeName(memory.nativeKey()).constData(), 'Q');
    return systemKey != -1 && ::shmget(systemKey, 0, 0400) != -1;
}

// A killed process leaves its system semaphores behind; taking them over in
// Create mode removes them when the object goes, so test runs leak nothing.
void removeSemaphoresOf(const QString &key)
{
    for (const char *salt : {"_memLockKey", "_sharedMemKey"})
        QSystemSemaphore(SingleApplicationGuard::generateKeyHash(key, QLatin1String(salt)), 1,
                         QSystemSemaphore::Create);
}

} // namespace

class TestGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyHash_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("semaphore of the client")
            << QStringLiteral("BlulkgcRszhj") << QStringLiteral("_memLockKey")
            << QStringLiteral("cc411c397a5e30f67cd5e538176d52b8645acc8e");
        QTest::newRow("segment of the client")
            << QStringLiteral("BlulkgcRszhj") << QStringLiteral("_sharedMemKey")
            << QStringLiteral("2b70d1a26b14215c368baff737e137851bb8fde6");
        QTest::newRow("non-ASCII key is UTF-8") << QStringLiteral("ключ") << QStringLiteral("_salt")
                                                << QStringLiteral("4b0b1195e3694bacebfc58b5dd86bdd0f2bbe80d");
    }
    void keyHash()
    {
        QFETCH(QString, key);
        QFETCH(QString, salt);
        QFETCH(QString, expected);
        QCOMPARE(SingleApplicationGuard::generateKeyHash(key, salt), expected);
    }

    void secondStartEndsAndRaisesFirst()
    {
        const QString key = uniqueKey();
        SingleApplicationGuard guard(key);
        QVERIFY(guard.tryToRun());
        QSignalSpy raised(&guard, &SingleApplicationGuard::raiseAndShine);

        QVERIFY(runsAsSecond(key));
        QVERIFY(raised.wait(kWait));
    }

    void quickStartsNeverMakeAnotherInstance()
    {
        const QString key = uniqueKey();
        SingleApplicationGuard guard(key);
        QVERIFY(guard.tryToRun());
        QSignalSpy raised(&guard, &SingleApplicationGuard::raiseAndShine);

        for (int i = 0; i < 3; ++i)
            QVERIFY(runsAsSecond(key));
        QTRY_VERIFY_WITH_TIMEOUT(raised.count() >= 1, kWait);
        // The mark is cleared by the poll: no further raise without a new start.
        const int count = raised.count();
        QVERIFY(!raised.wait(1500));
        QCOMPARE(raised.count(), count);
    }

    void otherProcessFirstThenFreeAfterItQuits()
    {
        const QString key = uniqueKey();
        QProcess first;
        QCOMPARE(startHelper(first, key), QStringLiteral("first"));

        {
            SingleApplicationGuard guard(key);
            QVERIFY(!guard.tryToRun());
        }
        QVERIFY(first.waitForReadyRead(kWait));
        QCOMPARE(QString::fromUtf8(first.readLine()).trimmed(), QStringLiteral("raised"));

        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(kWait));
        QCOMPARE(first.exitCode(), 0);

        SingleApplicationGuard guard(key);
        QVERIFY(guard.tryToRun());
    }

    // A first instance ended without clean-up leaves its segment behind; it
    // must not lock out any later start, and the start after it is guarded.
    void killedFirstInstanceDoesNotBlock_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void killedFirstInstanceDoesNotBlock()
    {
        QFETCH(int, signal);
        const QString key = uniqueKey();
        QProcess first;
        QCOMPARE(startHelper(first, key), QStringLiteral("first"));
        ::kill(pid_t(first.processId()), signal);
        QVERIFY(first.waitForFinished(kWait));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        QVERIFY(segmentExists(key));

        {
            SingleApplicationGuard guard(key);
            QVERIFY(guard.tryToRun());
            QSignalSpy raised(&guard, &SingleApplicationGuard::raiseAndShine);
            QVERIFY(runsAsSecond(key));
            QVERIFY(raised.wait(kWait));
        }
        removeSemaphoresOf(key);
    }

    // The guard of this start was made while its predecessor still ran; the
    // predecessor is killed before this start asks: its segment, tag and all,
    // is no instance.
    void predecessorKilledAfterTheGuardWasMade()
    {
        const QString key = uniqueKey();
        QProcess first;
        QCOMPARE(startHelper(first, key), QStringLiteral("first"));
        SingleApplicationGuard guard(key);
        first.kill();
        QVERIFY(first.waitForFinished(kWait));
        QVERIFY(segmentExists(key));

        QVERIFY(!guard.isAnotherRunning());
        QVERIFY(guard.tryToRun());
        QVERIFY(runsAsSecond(key));
        guard.release();
        removeSemaphoresOf(key);
    }

    // The system names a segment by a few bits of a file's identity, so an
    // unrelated program's segment may carry the guard's name: it is no
    // instance of ours, and its memory stays untouched.
    void foreignSegmentUnderTheNameIsNoInstance()
    {
        const QString key = uniqueKey();
        QSharedMemory foreign(SingleApplicationGuard::generateKeyHash(key, QStringLiteral("_sharedMemKey")));
        QVERIFY(foreign.create(1));
        SingleApplicationGuard guard(key);
        QVERIFY(!guard.isAnotherRunning());
        QVERIFY(guard.tryToRun());
        QCOMPARE(*static_cast<const char *>(foreign.constData()), char(0));
    }

    void isAnotherRunningSeesOwnerOnly()
    {
        const QString key = uniqueKey();
        SingleApplicationGuard owner(key);
        QVERIFY(!owner.isAnotherRunning());
        QVERIFY(owner.tryToRun());
        QVERIFY(!owner.isAnotherRunning());

        SingleApplicationGuard other(key);
        QVERIFY(other.isAnotherRunning());
        owner.release();
        QVERIFY(!other.isAnotherRunning());
        QVERIFY(other.tryToRun());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
