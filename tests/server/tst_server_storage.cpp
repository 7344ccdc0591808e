// quorvel-testserver as the run script and the benchmarks start it, in a
// process of its own: the files its file service stores go when it is ended
// the ordinary way. They once stayed in TMPDIR (about 1 GiB per benchmark run).

#include "TestRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/types.h>

class TestServerStorage : public QObject
{
    Q_OBJECT

private:
    // Every file below the folder.
    static QStringList filesIn(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

private Q_SLOTS:
    void storageGoesWithTheServer_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void storageGoesWithTheServer()
    {
        QFETCH(int, number);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcess server;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmp.path());
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The demo organisation comes with stored files.
        server.start(QStringLiteral(QUORVEL_TESTSERVER_PATH), {QStringLiteral("--demo")});
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += server.readAllStandardOutput();
                return out.contains("Listening on") || server.state() == QProcess::NotRunning;
            },
            QuorvelTest::kEventWait));
        QVERIFY2(out.contains("Listening on"), out.constData());
        QVERIFY(!filesIn(tmp.path()).isEmpty());

        QCOMPARE(::kill(pid_t(server.processId()), number), 0);
        QVERIFY(server.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        QCOMPARE(filesIn(tmp.path()), QStringList());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestServerStorage)
#include "tst_server_storage.moc"
