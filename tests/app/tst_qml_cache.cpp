#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "TestRunner.h"

namespace {

// The compiled pages under root, by path, with their modification times.
QMap<QString, QDateTime> compiledPages(const QString &root)
{
    QMap<QString, QDateTime> pages;
    QDirIterator it(root, {QStringLiteral("*.qmlc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        pages.insert(it.filePath(), it.fileInfo().lastModified());
    }
    return pages;
}

bool runClientWithCache(const QString &cacheHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Long enough for the window to prepare the workspace's QML after its first paint.
    env.insert(QStringLiteral("QUORVEL_QUIT_AFTER_MS"), QStringLiteral("6000"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    env.remove(QStringLiteral("QML_DISABLE_DISK_CACHE"));
    env.remove(QStringLiteral("QML_DISK_CACHE_PATH"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVEL_CACHE_TEST_EXECUTABLE), QStringList());
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The client keeps the QML pages it compiled for the next start, in a folder
// of its own build: what an older build left is never loaded.
class TestQmlCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesCompiledOncePerBuild()
    {
        QTemporaryDir cacheHome;
        QVERIFY(cacheHome.isValid());
        const QString root = cacheHome.filePath(QStringLiteral("quorvel.example/Quorvel/qmlcache"));
        // What an older build compiled.
        const QString older = root + QStringLiteral("/0123456789abcdef");
        QVERIFY(QDir().mkpath(older));
        QFile stale(older + QStringLiteral("/page.qmlc"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        QVERIFY(runClientWithCache(cacheHome.path()));
        QVERIFY(!QFileInfo::exists(older));
        const QStringList builds = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(builds.size(), 1);
        const QMap<QString, QDateTime> first = compiledPages(root);
        QVERIFY(!first.isEmpty());

        // The next start of the same build loads them instead of compiling again.
        QVERIFY(runClientWithCache(cacheHome.path()));
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), builds);
        QCOMPARE(compiledPages(root), first);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestQmlCache)
#include "tst_qml_cache.moc"
