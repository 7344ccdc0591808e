#include "InstallJob.h"
#include "InstallLog.h"
#include "InstallRecovery.h"
#include "TestRunner.h"
#include "UpdateManifest.h"
#include "UpdatePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeInstallFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

QByteArray readInstallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// Every file under root with its content, the install's own leftovers included.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tree.insert(QDir(root).relativeFilePath(it.filePath()), readInstallFile(it.filePath()));
    }
    return tree;
}

} // namespace

// An installation looks like <root>/bin/quorvel: the executable's folder is
// <root>/bin, the downloads wait in <root>/bin/temp, the log is
// <root>/Resources/log_upd.log.
class TestInstaller : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;
    QString root() const { return m_dir->path(); }
    QString appDir() const { return root() + QStringLiteral("/bin"); }
    QString temp() const { return appDir() + QStringLiteral("/temp"); }
    QString logPath() const { return root() + QStringLiteral("/Resources/log_upd.log"); }

    // A verified download of path (relative to the root) waiting in "temp".
    void download(const QString &path, const QByteArray &content)
    {
        writeInstallFile(temp() + QLatin1Char('/') + path, content);
    }

    void writeManifest(const QString &version, const QStringList &paths)
    {
        UpdateManifest manifest;
        manifest.version = version;
        for (const QString &path : paths) {
            const QByteArray content = readInstallFile(temp() + QLatin1Char('/') + path);
            manifest.files.append({path, content.size(),
                                   QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()});
        }
        QVERIFY(manifest.write(UpdatePaths::manifestPath(appDir())));
    }

    // The old version installed and the new one downloaded: a replaced
    // executable, a replaced resource and a file that is new in a new folder.
    void prepareThreeFileUpdate()
    {
        writeInstallFile(appDir() + "/quorvel", "old binary", kExecutable);
        writeInstallFile(root() + "/Resources/data.txt", "old data");
        writeInstallFile(root() + "/Resources/log_upd.log", "earlier log\n");
        download("bin/quorvel", "new binary");
        download("Resources/data.txt", "new data");
        download("Resources/new/added.txt", "added");
        writeManifest("v2", {"bin/quorvel", "Resources/data.txt", "Resources/new/added.txt"});
    }

    QMap<QString, QByteArray> installedTree() const
    {
        QMap<QString, QByteArray> tree = treeOf(root());
        tree.remove(QStringLiteral("Resources/log_upd.log"));
        for (const QString &path : tree.keys()) {
            if (path.startsWith(QLatin1String("bin/temp/")))
                tree.remove(path);
        }
        return tree;
    }
    static QMap<QString, QByteArray> oldTree()
    {
        return {{"bin/quorvel", "old binary"}, {"Resources/data.txt", "old data"}};
    }
    static QMap<QString, QByteArray> newTree()
    {
        return {{"bin/quorvel", "new binary"},
                {"Resources/data.txt", "new data"},
                {"Resources/new/added.txt", "added"}};
    }

private Q_SLOTS:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void installsTheConfirmedVersionKeepingModes()
    {
        prepareThreeFileUpdate();
        writeInstallFile(appDir() + "/libx.so", "old lib");
        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY(job.run("v2"));

        QMap<QString, QByteArray> expected = newTree();
        expected.insert("bin/libx.so", "old lib");
        QCOMPARE(installedTree(), expected);
        QVERIFY(QFileInfo(appDir() + "/quorvel").permissions() & QFileDevice::ExeOwner);
        QVERIFY(!QFileInfo::exists(temp()));
        QVERIFY(log.lines().last().startsWith("update installed: 3 files"));
    }

    void refusedInstallsChangeNothing_data()
    {
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("logged");
        QTest::newRow("another version confirmed") << "v1"
                                                   << "bin/extra.so"
                                                   << ""
                                                   << "not the one confirmed";
        QTest::newRow("download changed since") << "v2"
                                                << "bin/extra.so"
                                                << "tamper"
                                                << "does not match";
        QTest::newRow("outside the application's folders") << "v2"
                                                           << "lib/extra.so"
                                                           << ""
                                                           << "not a file of the application";
        QTest::newRow("dot component") << "v2"
                                       << "bin/.config/extra.so"
                                       << ""
                                       << "not a file of the application";
        QTest::newRow("parent folder") << "v2"
                                       << "bin/../../extra.so"
                                       << ""
                                       << "not a file of the application";
        QTest::newRow("through a link") << "v2"
                                        << "bin/linked/extra.so"
                                        << "link"
                                        << "through a link";
        QTest::newRow("file over a folder") << "v2"
                                            << "bin/folder"
                                            << "folder"
                                            << "not a regular file";
    }
    void refusedInstallsChangeNothing()
    {
        // Guards the last line of defence: whatever reaches the install step,
        // it writes nothing that is not the confirmed, verified version inside
        // the application's own folders.
        QFETCH(QString, confirmed);
        QFETCH(QString, path);
        QFETCH(QString, setup);
        QFETCH(QString, logged);
        QTemporaryDir outside;
        prepareThreeFileUpdate();
        if (setup == QLatin1String("link"))
            QVERIFY(QFile::link(outside.path(), appDir() + "/linked"));
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(appDir() + "/folder"));
        download(path, "extra");
        writeManifest("v2", {"bin/quorvel", "Resources/data.txt", "Resources/new/added.txt", path});
        if (setup == QLatin1String("tamper"))
            writeInstallFile(temp() + QLatin1Char('/') + path, "tampered");
        const QMap<QString, QByteArray> before = treeOf(root());

        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY(!job.run(confirmed));
        QMap<QString, QByteArray> after = treeOf(root());
        QCOMPARE(after, before);
        QVERIFY(!QFile::exists(root() + "/../extra.so"));
        QVERIFY(QDir(outside.path()).isEmpty());
        QVERIFY2(log.lines().join('\n').contains(logged), qPrintable(log.lines().join('\n')));
        QVERIFY(!QFileInfo::exists(UpdatePaths::journalPath(appDir())));
    }

    void killedInstallIsWholeAfterTheNextStart_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("logged");
        QTest::newRow("journal written") << "journal" << false << "rolled back";
        QTest::newRow("first backup made") << "backup 1" << false << "rolled back";
        QTest::newRow("first file replaced") << "replace 1" << false << "rolled back";
        QTest::newRow("second backup made") << "backup 2" << false << "rolled back";
        QTest::newRow("second file replaced") << "replace 2" << false << "rolled back";
        QTest::newRow("new file written") << "replace 3" << false << "rolled back";
        QTest::newRow("every file in place") << "commit" << true << "interrupted install completed";
        QTest::newRow("backups dropped") << "installed" << true << "update installed";
    }
    void killedInstallIsWholeAfterTheNextStart()
    {
        // The install helper killed mid-install used to leave old and new
        // files side by side, and backups, with nothing to resume it.
        QFETCH(QString, killAt);
        QFETCH(bool, installed);
        QFETCH(QString, logged);
        prepareThreeFileUpdate();

        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_TEST_KILL_AT"), killAt);
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(QUORVEL_KILLABLE_INSTALLER),
                     {"--pid", "0", "--app-dir", appDir(), "--version", "v2"});
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        // The next start of the client.
        const InstallRecovery::Outcome outcome = InstallRecovery::recoverInterruptedInstall(appDir());
        QCOMPARE(installedTree(), installed ? newTree() : oldTree());
        QVERIFY(QFileInfo(appDir() + "/quorvel").permissions() & QFileDevice::ExeOwner);
        if (killAt == QLatin1String("installed"))
            QCOMPARE(outcome, InstallRecovery::Outcome::NothingToDo);
        else
            QCOMPARE(outcome,
                     installed ? InstallRecovery::Outcome::Completed : InstallRecovery::Outcome::RolledBack);
        const QByteArray log = readInstallFile(logPath());
        QVERIFY2(log.contains(logged.toUtf8()), log.constData());
        QVERIFY(!QFileInfo::exists(UpdatePaths::journalPath(appDir())));
        // A second start finds nothing left to do.
        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir()), InstallRecovery::Outcome::NothingToDo);

        // A rolled-back update can be installed again later.
        if (!installed) {
            InstallLog again;
            InstallJob job(appDir(), again);
            QVERIFY(job.run("v2"));
            QCOMPARE(installedTree(), newTree());
        }
    }

    void startWithoutJournalTouchesNothing()
    {
        writeInstallFile(appDir() + "/quorvel", "binary");
        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir()), InstallRecovery::Outcome::NothingToDo);
        QVERIFY(!QFileInfo::exists(temp()));
        QVERIFY(!QFileInfo::exists(logPath()));
    }

    void helperInstallsLogsCleansAndRelaunches()
    {
        prepareThreeFileUpdate();
        QTemporaryDir elsewhere;
        const QString marker = elsewhere.filePath("relaunched");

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
                     {"--pid", QString::number(client.processId()), "--app-dir", appDir(), "--version", "v2",
                      "--relaunch", QStringLiteral(QUORVEL_RELAUNCH_STUB)});
        QVERIFY(helper.waitForStarted(QuorvelTest::kEventWait));
        QTest::qWait(200);
        QCOMPARE(installedTree(), oldTree());
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(QuorvelTest::kEventWait));
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
                 readInstallFile(logPath()) + helper.readAllStandardError());

        QCOMPARE(installedTree(), newTree());
        QVERIFY(QFileInfo(appDir() + "/quorvel").permissions() & QFileDevice::ExeOwner);
        QVERIFY(!QFileInfo::exists(temp()));
        const QByteArray log = readInstallFile(logPath());
        QVERIFY2(log.contains("update installed: 3 files"), log.constData());
        QVERIFY(log.contains("relaunched"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), QuorvelTest::kEventWait);
    }

    void helperKeepsTempWhenInstallFails()
    {
        prepareThreeFileUpdate();
        writeInstallFile(temp() + "/Resources/data.txt", "changed after the check");
        QProcess helper;
        helper.start(QStringLiteral(QUORVEL_INSTALLER),
                     {"--pid", "0", "--app-dir", appDir(), "--version", "v2"});
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(helper.exitCode(), 1);
        QCOMPARE(installedTree(), oldTree());
        QVERIFY(QFileInfo::exists(temp() + "/bin/quorvel"));
        QVERIFY(readInstallFile(logPath()).contains("update failed"));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
