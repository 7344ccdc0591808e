#include "InstallJob.h"
#include "TestRunner.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeTestFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

} // namespace

class TestInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesAndAddsKeepingModes()
    {
        QTemporaryDir root;
        const QString install = root.filePath("install");
        const QString temp = root.filePath("install/bin/temp");
        writeTestFile(install + "/bin/quorvel", "old binary", kExecutable);
        writeTestFile(install + "/lib/libx.so", "old lib");
        writeTestFile(temp + "/bin/quorvel", "new binary", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        writeTestFile(temp + "/share/new/data.txt", "added");

        InstallJob job(temp, install);
        QVERIFY(job.run());
        QCOMPARE(readTestFile(install + "/bin/quorvel"), QByteArray("new binary"));
        QVERIFY(QFileInfo(install + "/bin/quorvel").permissions() & QFileDevice::ExeOwner);
        QCOMPARE(readTestFile(install + "/share/new/data.txt"), QByteArray("added"));
        QCOMPARE(readTestFile(install + "/lib/libx.so"), QByteArray("old lib"));
        QVERIFY(!QFile::exists(install + "/bin/quorvel.quorvel-backup"));
    }

    void rollsBackWhenACopyFailsMidway()
    {
        QTemporaryDir root;
        const QString install = root.filePath("install");
        const QString temp = root.filePath("temp");
        writeTestFile(install + "/a.txt", "old a");
        // "z" is a folder in the installation, so the file "z" cannot replace it.
        QDir().mkpath(install + "/z");
        writeTestFile(temp + "/a.txt", "new a");
        writeTestFile(temp + "/m/added.txt", "added");
        writeTestFile(temp + "/z", "not a folder");

        InstallJob job(temp, install);
        QVERIFY(!job.run());
        QCOMPARE(readTestFile(install + "/a.txt"), QByteArray("old a"));
        QVERIFY(!QFile::exists(install + "/m/added.txt"));
        QVERIFY(!QFileInfo::exists(install + "/m"));
        QVERIFY(QFileInfo(install + "/z").isDir());
        QVERIFY(!QFile::exists(install + "/a.txt.quorvel-backup"));
    }

    void refusesToWriteThroughALink()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString install = root.filePath("install");
        const QString temp = root.filePath("temp");
        QDir().mkpath(install);
        QVERIFY(QFile::link(outside.path(), install + "/linked"));
        writeTestFile(temp + "/linked/evil.txt", "evil");

        InstallJob job(temp, install);
        QVERIFY(!job.run());
        QVERIFY(!QFile::exists(outside.filePath("evil.txt")));
    }

    void helperInstallsLogsCleansAndRelaunches()
    {
        QTemporaryDir root;
        const QString install = root.filePath("install");
        const QString appDir = install + "/bin";
        const QString temp = appDir + "/temp";
        const QString log = install + "/Resources/log_upd.log";
        const QString marker = root.filePath("relaunched");
        writeTestFile(appDir + "/quorvel", "old", kExecutable);
        writeTestFile(temp + "/bin/quorvel", "new");

        // A process that is still running when the helper starts: it must wait.
        // The process runs until its input closes.
        QProcess client;
        client.start(QStringLiteral("cat"), QStringList());
        QVERIFY(client.waitForStarted(QuorvelTest::kEventWait));

        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_STUB_MARKER"), marker);
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(QUORVEL_INSTALLER),
                     {"--pid", QString::number(client.processId()), "--source", temp, "--target", install,
                      "--log", log, "--relaunch", QStringLiteral(QUORVEL_RELAUNCH_STUB)});
        QVERIFY(helper.waitForStarted(QuorvelTest::kEventWait));
        QTest::qWait(200);
        QCOMPARE(readTestFile(appDir + "/quorvel"), QByteArray("old"));
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(QuorvelTest::kEventWait));
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(helper.exitCode(), 0);

        QCOMPARE(readTestFile(appDir + "/quorvel"), QByteArray("new"));
        QVERIFY(QFileInfo(appDir + "/quorvel").permissions() & QFileDevice::ExeOwner);
        QVERIFY(!QFileInfo::exists(temp));
        QVERIFY(readTestFile(log).contains("update installed"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), QuorvelTest::kEventWait);
    }

    void helperKeepsTempWhenInstallFails()
    {
        QTemporaryDir root;
        const QString install = root.filePath("install");
        const QString temp = install + "/bin/temp";
        QDir().mkpath(install + "/z");
        writeTestFile(temp + "/z", "file over a folder");
        QProcess helper;
        helper.start(QStringLiteral(QUORVEL_INSTALLER),
                     {"--pid", "0", "--source", temp, "--target", install, "--log",
                      install + "/Resources/log_upd.log"});
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(helper.exitCode(), 1);
        QVERIFY(QFileInfo::exists(temp + "/z"));
        QVERIFY(readTestFile(install + "/Resources/log_upd.log").contains("update failed"));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
