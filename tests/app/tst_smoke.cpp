#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

#include "TestRunner.h"

// Starts the real executable offscreen and checks it runs and exits cleanly.
class TestSmoke : public QObject
{
    Q_OBJECT

private:
    static void prepare(QProcess *process, int quitAfterMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_QUIT_AFTER_MS"), QString::number(quitAfterMs));
        process->setProcessEnvironment(env);
    }

    // Starts the client with nothing to end it but the test, its start-up
    // time line in its log.
    static void startWithStartUpLog(QProcess &process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVEL_QUIT_AFTER_MS"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.startup.info=true"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVEL_EXECUTABLE), QStringList());
    }

    static int runClient(const QStringList &arguments, QByteArray *output, QByteArray *errors = nullptr)
    {
        QProcess process;
        prepare(&process, 500);
        process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
        if (!process.waitForStarted(QuorvelTest::kEventWait) || !process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        *output = process.readAllStandardOutput();
        const QByteArray log = process.readAllStandardError();
        if (errors)
            *errors = log;
        if (process.exitStatus() != QProcess::NormalExit) {
            // What the client said before it ended (a sanitizer's report).
            qWarning("the client ended abnormally; the end of its log:\n%s", log.right(8000).constData());
            return -2;
        }
        return process.exitCode();
    }

    // Reads the process's log until it holds text.
    static bool waitForLog(QProcess *process, QByteArray *log, const QByteArray &text)
    {
        return QTest::qWaitFor(
            [&] {
                *log += process->readAllStandardError();
                return log->contains(text);
            },
            QuorvelTest::kEventWait);
    }

    static void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void startsAndQuits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("unknown option") << QStringList {QStringLiteral("--frobnicate")};
    }
    void startsAndQuits()
    {
        QFETCH(QStringList, arguments);
        QByteArray output;
        QCOMPARE(runClient(arguments, &output), 0);
        QCOMPARE(output, QByteArray());
    }

    // --help, --version and --check-policy answer on the terminal and end,
    // with no display to open a window on.
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("help") << QStringList {"--help"} << QByteArray() << 0
                              << QByteArray("Usage: quorvel [--help | --version | --check-policy [FILE]]\n");
        QTest::newRow("version") << QStringList {"--version"} << QByteArray() << 0
                                 << QByteArray("quorvel " QUORVEL_PROJECT_VERSION "\n");
        QTest::newRow("a good policy") << QStringList {"--check-policy", "POLICY"}
                                       << QByteArray("isUpdate=false\n[Locked]\nkeys=isUpdate\n") << 0
                                       << QByteArray("  isUpdate = false (locked, POLICY:1)\n");
        QTest::newRow("a policy with a refused line")
            << QStringList {"--check-policy", "POLICY"}
            << QByteArray("language=Russian\nautoCollapse=maybe\n") << 1
            << QByteArray("  POLICY:2: invalid value of \"autoCollapse\"\n");
        QTest::newRow("no such policy file")
            << QStringList {"--check-policy", "POLICY"} << QByteArray() << 2 << QByteArray();
        QTest::newRow("two files") << QStringList {"--check-policy", "a", "b"} << QByteArray() << 2
                                   << QByteArray();
    }
    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, policy);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("policy.conf"));
        if (!policy.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(policy);
        }
        arguments.replaceInStrings(QStringLiteral("POLICY"), path);
        expected.replace("POLICY", QFile::encodeName(path));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QUORVEL_QUIT_AFTER_MS"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
        QVERIFY(process.waitForFinished(QuorvelTest::kEventWait));
        const QByteArray output = process.readAllStandardOutput();
        const QByteArray errors = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QVERIFY2(output.contains(expected), (output + errors).constData());
        if (status == 2)
            QVERIFY2(!errors.isEmpty() && output.isEmpty(), output.constData());
    }

    // Attributes set once the application object exists are ignored, and Qt says so.
    void attributesComeBeforeTheApplication()
    {
        QByteArray output;
        QByteArray errors;
        QCOMPARE(runClient({}, &output, &errors), 0);
        QVERIFY2(!errors.contains("must be set before QCoreApplication is created"), errors.constData());
    }

    void removesTemporaryFilesOfEarlierRuns()
    {
        const QDir temp(QDir::tempPath());
        touch(temp.filePath(QStringLiteral("Quorvel.aB3dE5")));
        touch(temp.filePath(QStringLiteral("QUORVEL.upper")));
        touch(temp.filePath(QStringLiteral("Other.keep")));
        QVERIFY(temp.mkpath(QStringLiteral("Quorvel.folder")));

        QByteArray output;
        QCOMPARE(runClient({}, &output), 0);
        QVERIFY(!temp.exists(QStringLiteral("Quorvel.aB3dE5")));
        QVERIFY(!temp.exists(QStringLiteral("QUORVEL.upper")));
        QVERIFY(temp.exists(QStringLiteral("Other.keep")));
        QVERIFY(temp.exists(QStringLiteral("Quorvel.folder")));
    }

    // A second start hands over to the first and ends before doing anything
    // else: it neither opens a window nor removes the first one's files.
    void secondStartRaisesTheFirst()
    {
        // The first runs until the test ends it: on a busy machine the steps
        // below take longer than any time after which it could quit by itself.
        QProcess first;
        // Its start-up time line says when it has removed the files of earlier runs.
        startWithStartUpLog(first);
        QVERIFY(first.waitForStarted(QuorvelTest::kEventWait));
        QByteArray firstLog;
        QVERIFY2(waitForLog(&first, &firstLog, "first instance: running"), firstLog.constData());
        QVERIFY2(waitForLog(&first, &firstLog, "temporary files removed"), firstLog.constData());

        const QString inUse = QDir(QDir::tempPath()).filePath(QStringLiteral("Quorvel.inUse"));
        touch(inUse);
        QByteArray output;
        QByteArray secondLog;
        QCOMPARE(runClient({}, &output, &secondLog), 0);
        QVERIFY2(secondLog.contains("another instance runs"), secondLog.constData());
        QVERIFY(!secondLog.contains("first instance: running"));
        QVERIFY(QFile::exists(inUse));

        QVERIFY(waitForLog(&first, &firstLog, "MainWindow::showApplication()"));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
        // The next start runs: the killed instance's lock went with it.
        QByteArray thirdLog;
        QCOMPARE(runClient({}, &output, &thirdLog), 0);
        QVERIFY2(thirdLog.contains("first instance: running"), thirdLog.constData());
    }

    // SIGTERM (the end of the desktop session) ends the client as its Quit
    // does: a clean exit, and nothing of it left in the runtime folder.
    void terminationEndsAsAQuit()
    {
        const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QVERIFY(runtime.exists());
        QProcess client;
        startWithStartUpLog(client);
        QVERIFY(client.waitForStarted(QuorvelTest::kEventWait));
        QByteArray log;
        QVERIFY2(waitForLog(&client, &log, "main window shown"), log.constData());
        QVERIFY(!runtime.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        ::kill(pid_t(client.processId()), SIGTERM);
        QVERIFY(client.waitForFinished(QuorvelTest::kEventWait));
        log += client.readAllStandardError();
        QVERIFY2(client.exitStatus() == QProcess::NormalExit, log.right(4000).constData());
        QCOMPARE(client.exitCode(), 0);
        QCOMPARE(runtime.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }

    // A package upgrade replaces the installation under a running client: it
    // keeps its own version's search module, says that another version was
    // installed, and a start of the new one is no second instance of it.
    void upgradeUnderTheRunningClient()
    {
        QTemporaryDir install;
        QVERIFY(install.isValid());
        QVERIFY(::chmod(QFile::encodeName(install.path()).constData(), 0755) == 0);
        const QString built = QFileInfo(QStringLiteral(QUORVEL_EXECUTABLE)).path();
        const QString client = install.filePath(QStringLiteral("quorvel"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_EXECUTABLE), client));
        QVERIFY(QFile::copy(built + QStringLiteral("/libquorvel_search_index.so"),
                            install.filePath(QStringLiteral("libquorvel_search_index.so"))));

        QProcess running;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVEL_QUIT_AFTER_MS"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.startup.info=true"));
        running.setProcessEnvironment(env);
        running.start(client, QStringList());
        QVERIFY(running.waitForStarted(QuorvelTest::kEventWait));
        QByteArray log;
        QVERIFY2(waitForLog(&running, &log, "main window shown"), log.constData());

        // As the package manager does: new files beside the old, renamed over them.
        for (const QString &name :
             {QStringLiteral("quorvel"), QStringLiteral("libquorvel_search_index.so")}) {
            const QString next = install.filePath(name + QStringLiteral(".dpkg-new"));
            QVERIFY(QFile::copy(install.filePath(name), next));
            QVERIFY(std::rename(QFile::encodeName(next).constData(),
                                QFile::encodeName(install.filePath(name)).constData())
                    == 0);
        }
        QVERIFY2(waitForLog(&running, &log, "another version was installed under this one"), log.constData());
        ::kill(pid_t(running.processId()), SIGTERM);
        QVERIFY(running.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    }

    // The window comes without what only calls and sounds need: Qt
    // Multimedia, the sound server's client and the call engine's library are
    // loaded when the first call or sound asks for them, not at the start.
    void startsWithoutCallsAndSound()
    {
        QProcess client;
        startWithStartUpLog(client);
        QVERIFY(client.waitForStarted(QuorvelTest::kEventWait));
        QByteArray log;
        QVERIFY2(waitForLog(&client, &log, "first paint of the main window"), log.constData());
        QFile maps(QStringLiteral("/proc/%1/maps").arg(client.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        client.kill();
        client.waitForFinished();
        QVERIFY(mapped.contains("/libQt5Widgets.so"));
        for (const QByteArray &name :
             {QByteArray("/libQt5Multimedia.so"), QByteArray("/libpulse.so"), QByteArray("/libquorvelrtc.so"),
              QByteArray("/libquorvel_audio_qt.so")})
            QVERIFY2(!mapped.contains(name), name.constData());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
