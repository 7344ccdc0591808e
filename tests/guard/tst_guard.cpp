#include "SingleApplicationGuard.h"
#include "TestRunner.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The guard's files in its folder: none once every instance has ended.
QStringList filesOfGuards(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("quorvel-*")},
                                  QDir::AllEntries | QDir::System | QDir::Hidden);
}

// A local user of its own, made once on this machine (the tests run as root).
struct LocalUser
{
    uid_t uid = 0;
    gid_t gid = 0;
};

bool localUser(const QString &name, LocalUser *user)
{
    if (!::getpwnam(qPrintable(name))
        && QProcess::execute(QStringLiteral("useradd"),
                             {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                              QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), name})
            != 0)
        return false;
    const struct passwd *entry = ::getpwnam(qPrintable(name));
    if (!entry)
        return false;
    user->uid = entry->pw_uid;
    user->gid = entry->pw_gid;
    return true;
}

// A folder in folder owned by user that only user may enter.
QString privateFolderOf(const QString &folder, const QString &name, const LocalUser &user)
{
    const QString path = QDir(folder).filePath(name);
    if (!QDir().mkpath(path) || ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) != 0
        || ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return QString();
    return path;
}

// Runs process as user, with HOME, TMPDIR and XDG_RUNTIME_DIR (when given) of its own.
void runAs(QProcess &process, const LocalUser &user, const QString &home, const QString &temp,
           const QString &runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("TMPDIR"), temp);
    if (runtime.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral("setpriv"));
    process.setArguments({QStringLiteral("--reuid=%1").arg(user.uid),
                          QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--clear-groups"),
                          QStringLiteral("--"), QStringLiteral(QUORVEL_GUARD_HELPER)});
}

// Starts a prepared helper with arguments and waits for its first line.
QString startPrepared(QProcess &process, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setArguments(process.arguments() + arguments);
    process.start();
    if (!process.waitForStarted(kWait))
        return QStringLiteral("not started");
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kWait))
            return QStringLiteral("no answer");
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

void endHelper(QProcess &process)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(kWait)) {
        process.kill();
        process.waitForFinished(kWait);
    }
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
        // Each start asks once, however its request and the others' are
        // read; none asks again after it has ended.
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 3, kWait);
        QVERIFY(!raised.wait(1500));
        QCOMPARE(raised.count(), 3);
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
        QTest::newRow("SIGABRT") << int(SIGABRT);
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

        {
            SingleApplicationGuard guard(key);
            QVERIFY(guard.tryToRun());
            QSignalSpy raised(&guard, &SingleApplicationGuard::raiseAndShine);
            QVERIFY(runsAsSecond(key));
            QVERIFY(raised.wait(kWait));
        }
        QVERIFY(filesOfGuards(SingleApplicationGuard::privateFolder()).isEmpty());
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

        QVERIFY(!guard.isAnotherRunning());
        QVERIFY(guard.tryToRun());
        QVERIFY(runsAsSecond(key));
        guard.release();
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

    // SIGTERM ends an instance as a quit does: its lock file and socket go.
    void terminationEndsAsAQuit()
    {
        const QString key = uniqueKey();
        QProcess first;
        QCOMPARE(startHelper(first, key), QStringLiteral("first"));
        QVERIFY(!filesOfGuards(SingleApplicationGuard::privateFolder()).isEmpty());
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(kWait));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(filesOfGuards(SingleApplicationGuard::privateFolder()), QStringList());
    }

    // The guard's folder is one only its user can enter; a runtime folder
    // that is not (open to others, a link, a relative path) gives way to the
    // user's cache, and a cache others can write gives no guard at all.
    void privateFolderIsTheUsersAlone_data()
    {
        QTest::addColumn<QString>("runtimeMode");
        QTest::addColumn<bool>("cacheOpen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runtime folder") << "0700" << false << "runtime";
        QTest::newRow("runtime folder others may enter") << "0755" << false << "cache";
        QTest::newRow("runtime folder others may write") << "1777" << false << "cache";
        QTest::newRow("runtime folder through a link") << "link" << false << "cache";
        QTest::newRow("runtime folder relative") << "relative" << false << "cache";
        QTest::newRow("no runtime folder") << "" << false << "cache";
        QTest::newRow("no runtime folder, a cache others may write") << "" << true << "none";
    }
    void privateFolderIsTheUsersAlone()
    {
        QFETCH(QString, runtimeMode);
        QFETCH(bool, cacheOpen);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        const QString cache = dir.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cache));
        QVERIFY(::chmod(QFile::encodeName(cache).constData(), cacheOpen ? 01777 : 0700) == 0);
        QString given = runtime;
        if (runtimeMode == QLatin1String("link")) {
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
            given = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(runtime, given));
        } else if (runtimeMode == QLatin1String("relative")) {
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
            given = QDir::current().relativeFilePath(runtime);
        } else if (!runtimeMode.isEmpty()) {
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), runtimeMode.toUInt(nullptr, 8)) == 0);
        }
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        if (runtimeMode.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(given));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString folder = SingleApplicationGuard::privateFolder();
        SingleApplicationGuard guard(uniqueKey());
        const bool runs = guard.tryToRun();
        const QString lockPath = guard.lockPath();
        guard.release();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);

        QVERIFY(runs);
        if (expected == QLatin1String("runtime")) {
            QCOMPARE(folder, runtime);
        } else if (expected == QLatin1String("cache")) {
            QVERIFY2(folder.startsWith(cache + QLatin1Char('/')), qPrintable(folder));
            struct stat info
            {
            };
            QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        } else {
            QCOMPARE(folder, QString());
            QCOMPARE(lockPath, QString());
        }
        if (!folder.isEmpty())
            QVERIFY2(lockPath.startsWith(folder + QLatin1Char('/')), qPrintable(lockPath));
    }

    // Two local users of one machine. What the other one makes first in the
    // shared temporary folder (the objects of a guard of the same key, open
    // to all and taken), and its own instance of that key, neither block
    // this user's start nor reach this user's instance; and this user's
    // instance is no instance of the other's.
    void anotherUserNeitherBlocksNorReaches_data()
    {
        QTest::addColumn<bool>("withRuntimeFolder");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("no runtime folder") << false;
    }
    void anotherUserNeitherBlocksNorReaches()
    {
        QFETCH(bool, withRuntimeFolder);
        if (::geteuid() != 0)
            QSKIP("a second local user needs root to be made");
        LocalUser self;
        LocalUser other;
        QVERIFY(localUser(QStringLiteral("quorvel-guard-a"), &self));
        QVERIFY(localUser(QStringLiteral("quorvel-guard-b"), &other));
        // The machine's shared temporary folder, as both users see it.
        QTemporaryDir shared(QStringLiteral("/tmp/quorvel-guard-shared-XXXXXX"));
        QVERIFY(shared.isValid());
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString temp = privateFolderOf(shared.path(), QStringLiteral("tmp"), LocalUser());
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);
        const QString selfHome = privateFolderOf(shared.path(), QStringLiteral("home-a"), self);
        const QString otherHome = privateFolderOf(shared.path(), QStringLiteral("home-b"), other);
        const QString selfRuntime = privateFolderOf(shared.path(), QStringLiteral("run-a"), self);
        const QString otherRuntime = privateFolderOf(shared.path(), QStringLiteral("run-b"), other);
        QVERIFY(!selfHome.isEmpty() && !otherHome.isEmpty() && !selfRuntime.isEmpty()
                && !otherRuntime.isEmpty());
        const QString key = SingleApplicationGuard::scopedKey(SingleApplicationGuard::clientKey(),
                                                              QStringLiteral("/home/a/.config/q/Q.conf"));

        QProcess planted;
        runAs(planted, other, otherHome, temp, otherRuntime);
        QCOMPARE(startPrepared(planted, {QStringLiteral("--plant"), key}), QStringLiteral("planted"));
        // The other user's own instance, told this user's runtime folder.
        QProcess otherFirst;
        runAs(otherFirst, other, otherHome, temp, withRuntimeFolder ? selfRuntime : QString());
        QCOMPARE(startPrepared(otherFirst, {key}), QStringLiteral("first"));

        QProcess first;
        runAs(first, self, selfHome, temp, withRuntimeFolder ? selfRuntime : QString());
        const QString answer = startPrepared(first, {key});
        QProcess second;
        runAs(second, self, selfHome, temp, withRuntimeFolder ? selfRuntime : QString());
        const QString secondAnswer
            = answer == QLatin1String("first") ? startPrepared(second, {key}) : QString();
        const bool raised = answer == QLatin1String("first") && first.waitForReadyRead(kWait)
            && first.readLine().trimmed() == "raised";
        // The other user's instance was asked nothing.
        const bool otherRaised = otherFirst.waitForReadyRead(1000);
        endHelper(second);
        endHelper(first);
        endHelper(otherFirst);
        endHelper(planted);

        QCOMPARE(answer, QStringLiteral("first"));
        QCOMPARE(secondAnswer, QStringLiteral("second"));
        QVERIFY(raised);
        QVERIFY(!otherRaised);
        QCOMPARE(filesOfGuards(selfRuntime), QStringList());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
