#include "ProcessSetup.h"
#include "TrustedTls.h"

#include <QApplication>
#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QtTest>

#include <dlfcn.h>
#include <stdlib.h>

// The process is set up as main sets it up, with every change to the
// environment recorded: a change made while another thread runs may free the
// table that thread's getenv is reading.
namespace {

QMutex s_changesLock;
QStringList s_lateChanges;
int s_threadsAtStart = 0;

int runningThreads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

void record(const char *call, const char *name)
{
    if (s_threadsAtStart == 0)
        return;
    const int threads = runningThreads();
    if (threads > s_threadsAtStart) {
        const QMutexLocker locker(&s_changesLock);
        s_lateChanges << QStringLiteral("%1(%2) with %3 threads")
                             .arg(QLatin1String(call), QString::fromLocal8Bit(name))
                             .arg(threads);
    }
}

template<typename Function> Function next(const char *symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

// The program's own definitions come before the C library's for every caller.
extern "C" int setenv(const char *name, const char *value, int replace) __THROW
{
    record("setenv", name);
    static const auto real = next<int (*)(const char *, const char *, int)>("setenv");
    return real(name, value, replace);
}

extern "C" int unsetenv(const char *name) __THROW
{
    record("unsetenv", name);
    static const auto real = next<int (*)(const char *)>("unsetenv");
    return real(name);
}

extern "C" int putenv(char *assignment) __THROW
{
    record("putenv", assignment);
    static const auto real = next<int (*)(char *)>("putenv");
    return real(assignment);
}

class TestEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingChangesTheEnvironmentOnceThreadsRun()
    {
        const QMutexLocker locker(&s_changesLock);
        QVERIFY2(s_lateChanges.isEmpty(), qPrintable(s_lateChanges.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    s_threadsAtStart = runningThreads();
    QuorvelApp::ProcessSetup::beforeApplication();
    TrustedTls::startLibrary();
    QApplication app(argc, argv);
    QuorvelApp::ProcessSetup::afterApplication();
    // What the test library itself sets is not the client's.
    s_threadsAtStart = 0;
    TestEnvironment test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_environment.moc"
