// The contact key store's writes: the first one ended by a kill at each of
// its steps, and one on a disk that fills. The next start finds no store or
// a whole one, never an empty or a broken file (a false "damaged" that a
// person learns to ignore); a write that found no room lands once there is.
//
// The steps are the file calls the process makes; this program puts its own
// in front of the C library's (a fault-injecting shim) and, in a child
// process, ends at the n-th as a kill would: at once, nothing cleaned up.

#include "ContactKeys.h"
#include "SmallDisk.h"
#include "TestRunner.h"
#include "WriteProblems.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> g_stepsLeft {-1}; // -1: not counting
QString g_disk; // a small disk of the test's own; empty when none could be made

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether this process runs on its own thread and the test library's
// watchdog only. A thread that has just been joined may still be ending (its
// allocator caches handed back under the allocator's lock); a child forked
// then inherits that lock held and hangs at its first allocation on another
// thread. The children are forked only once those threads are gone.
bool noOtherThreads()
{
    // The watchdog that times test functions (absent under a debugger).
    constexpr int kOwnAndWatchdog = 2;
    return QTest::qWaitFor(
        [] {
            return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()
                <= kOwnAndWatchdog;
        },
        10000);
}

// Before the n-th step: the process ends where it stands.
void step()
{
    if (g_stepsLeft.load() < 0)
        return;
    if (g_stepsLeft.fetch_sub(1) == 0)
        ::_exit(77);
}

template<class Fn> Fn next(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    step();
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    step();
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

ssize_t write(int fd, const void *data, size_t size)
{
    if (fd > 2)
        step();
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return real(fd, data, size);
}

int fchmod(int fd, mode_t mode)
{
    step();
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

int fsync(int fd)
{
    step();
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int fdatasync(int fd)
{
    step();
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

int rename(const char *from, const char *to)
{
    step();
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

int close(int fd)
{
    if (fd > 2)
        step();
    static const auto real = next<int (*)(int)>("close");
    return real(fd);
}

} // extern "C"

class TestStoreKills : public QObject
{
    Q_OBJECT

public:
    static void initMain() { g_disk = SmallDisk::mount(256 * 1024); }

private Q_SLOTS:
    void storeStaysWhenTheDiskFills()
    {
        if (g_disk.isEmpty())
            QSKIP("needs root for a small file system of its own");
        WriteProblems::instance()->setRetryInterval(50);
        const QString path = g_disk + QStringLiteral("/keys/account.keys");
        ContactKeys keys;
        keys.open(path, false);
        keys.check(2, QByteArrayLiteral("the first contact's key"));
        keys.flush();
        const QByteArray before = fileBytes(path);
        QVERIFY(before.contains("first"));

        QSignalSpy problems(WriteProblems::instance(), &WriteProblems::problem);
        QVERIFY(SmallDisk::fill(g_disk, 4096));
        keys.check(3, QByteArray(20000, 'k'));
        keys.flush();
        QCOMPARE(fileBytes(path), before);
        QTRY_COMPARE(problems.count(), 1);

        SmallDisk::empty(g_disk);
        QTRY_VERIFY(fileBytes(path).contains(QByteArray(20000, 'k')));
        // What the next start reads.
        const QString copy = g_disk + QStringLiteral("/copy.keys");
        QVERIFY(QFile::copy(path, copy));
        ContactKeys reader;
        QCOMPARE(reader.open(copy, true), ContactKeys::StoreState::Loaded);
        QCOMPARE(reader.rememberedKey(3), QByteArray(20000, 'k'));
        reader.close();
        QTRY_VERIFY(!WriteProblems::instance()->waiting());
    }

    void killedAtEachStepOfTheFirstWrite()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        int killed = 0;
        for (int kill = 0; kill < 200; ++kill) {
            const QString path = folder.filePath(QStringLiteral("keys-%1/account.keys").arg(kill));
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(noOtherThreads());
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The first sign-in of the account: the store is written
                // with the first contact's key in it.
                ContactKeys keys;
                g_stepsLeft = kill;
                keys.open(path, false);
                keys.check(2, QByteArrayLiteral("the first contact's key"));
                keys.flush();
                g_stepsLeft = -1;
                ::_exit(0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            const bool endedByKill = WEXITSTATUS(status) == 77;
            QVERIFY2(endedByKill || WEXITSTATUS(status) == 0,
                     qPrintable(QString::number(WEXITSTATUS(status))));

            // What the next start finds.
            if (QFileInfo::exists(path))
                QVERIFY2(QFileInfo(path).size() > 0,
                         qPrintable(QStringLiteral("an empty store after kill %1").arg(kill)));
            ContactKeys next;
            const ContactKeys::StoreState state = next.open(path, QFileInfo::exists(path));
            QVERIFY2(state != ContactKeys::StoreState::Damaged,
                     qPrintable(QStringLiteral("a damaged store after kill %1").arg(kill)));
            next.close();
            if (!endedByKill)
                break;
            ++killed;
        }
        // The write took steps, and every one of them was tried.
        QVERIFY(killed > 3);
        QVERIFY(killed < 200);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestStoreKills)
#include "tst_store_kills.moc"
