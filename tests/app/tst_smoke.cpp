#include <QProcess>
#include <QtTest>

// Starts the real executable offscreen and checks it runs and exits cleanly.
class TestSmoke : public QObject
{
    Q_OBJECT

private:
    static int runClient(const QStringList &arguments, QByteArray *output)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_QUIT_AFTER_MS"), QStringLiteral("500"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
        if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        *output = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit)
            return -2;
        return process.exitCode();
    }

private Q_SLOTS:
    void startsAndQuits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("help") << QStringList {QStringLiteral("--help")};
        QTest::newRow("version") << QStringList {QStringLiteral("--version")};
        QTest::newRow("unknown option") << QStringList {QStringLiteral("--frobnicate")};
    }
    void startsAndQuits()
    {
        QFETCH(QStringList, arguments);
        QByteArray output;
        QCOMPARE(runClient(arguments, &output), 0);
        QCOMPARE(output, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
