/*
 * Runs updates on a throwaway installation and compares the files on disk, the log, the recorded
 * version and the journal with what must be left. A typical test lays out the old files, puts
 * downloads in bin/temp and writes the manifest and the signed list for them. Then it runs
 * InstallJob in this process, lets InstallRecovery deal with a journal, or starts the installer as
 * a process of its own. Manifest and list hash the downloads as they are at that moment, so a test
 * that spoils a download does it after writing them.
 */
#include "InstallJob.h"
#include "InstallJournal.h"
#include "InstallLog.h"
#include "InstallRecovery.h"
#include "InstalledVersion.h"
#include "SignedUpdate.h"
#include "TestRunner.h"
#include "UpdateManifest.h"
#include "UpdatePaths.h"
#include "UpdateService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The target the statements are signed for. Install, recovery and helper get the same one; a
// statement for another target is refused.
const QString kTarget = QStringLiteral("t");

// Makes missing folders and replaces what the file held. Without permissions the file gets the
// default mode, so a download is not executable. A failed QVERIFY in here marks the test as failed
// but returns only from this function; the calling test goes on.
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

// A missing or unreadable file reads as empty, so where the difference matters the tests ask for
// the file's existence too.
QByteArray readInstallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On Unix the Owner and User flags set the same bits, so this is mode 0700.
const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// Every file under root with its content, the install's own leftovers included.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    // Keys are paths relative to root, which lets trees be compared with the short lists below.
    // Folders have no entry of their own and linked folders are not entered, so an empty folder or
    // a folder link that appears or goes is not seen here; the tests check those by name.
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
    // Made by init and deleted by cleanup, which also removes the folder from disk. Both run for
    // each data row, so no row sees what another left, and the path functions below work only in
    // between.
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

    // The manifest of the downloads of paths, and the signed version list
    // the updater keeps beside it (of the paths a list may name).
    void writeManifest(const QString &version, const QStringList &paths)
    {
        writeManifestOnly(version, paths);
        QJsonArray list;
        for (const QString &path : paths) {
            // Both digests are of the bytes waiting in temp now. The "crc" field carries an MD5 in
            // hex. A path that installablePath does not give back unchanged is left out of the
            // list, so "lib/extra.so" stands in the manifest alone.
            const QByteArray content = readInstallFile(temp() + QLatin1Char('/') + path);
            if (UpdatePaths::installablePath(path, appDir()) == path)
                list.append(QJsonObject {
                    {"fn", path},
                    {"crc",
                     QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())},
                    {"id", "1"},
                    {"size", double(content.size())},
                    {"sha256",
                     QString::fromLatin1(
                         QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())}});
        }
        SignedUpdate signedUpdate;
        // The order is fixed: the statement is made from these exact bytes of the list and the
        // signature from the statement. A change to one of the three afterwards breaks the chain,
        // which is what several rows of the refusal test do.
        signedUpdate.list = QJsonDocument(list).toJson(QJsonDocument::Compact);
        signedUpdate.statement
            = TestSupport::UpdateService::statementFor(kTarget, version.toULongLong(), signedUpdate.list);
        signedUpdate.signature = TestSupport::UpdateService::developmentSignature(signedUpdate.statement);
        QString error;
        QVERIFY2(signedUpdate.write(appDir(), &error), qPrintable(error));
    }

    // Writes the manifest and leaves the signed files as they are. Called again after a download
    // was changed, it gives a manifest that agrees with the changed bytes while the signed list
    // does not.
    void writeManifestOnly(const QString &version, const QStringList &paths)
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
        // Only the installed executable gets the execute bits; its download below is written
        // without them. oldTree and newTree repeat these contents and must change together with
        // them.
        writeInstallFile(appDir() + "/quorvel", "old binary", kExecutable);
        writeInstallFile(root() + "/Resources/data.txt", "old data");
        writeInstallFile(root() + "/Resources/log_upd.log", "earlier log\n");
        download("bin/quorvel", "new binary");
        download("Resources/data.txt", "new data");
        download("Resources/new/added.txt", "added");
        writeManifest("2", {"bin/quorvel", "Resources/data.txt", "Resources/new/added.txt"});
    }

    // Leaves out the log, the version record and the waiting downloads, which the tests check on
    // their own. Backups and half-written files stay in, so a tree equal to oldTree or newTree
    // also shows that none were left behind in the application's folders.
    QMap<QString, QByteArray> installedTree() const
    {
        QMap<QString, QByteArray> tree = treeOf(root());
        tree.remove(QStringLiteral("Resources/log_upd.log"));
        tree.remove(QStringLiteral("installed-version"));
        // keys() gives a list of its own, so entries can be removed from the map during the loop.
        for (const QString &path : tree.keys()) {
            if (path.startsWith(QLatin1String("bin/temp/")))
                tree.remove(path);
        }
        return tree;
    }
    // What prepareThreeFileUpdate installs, in the form of installedTree: the state expected after
    // a refusal or a roll-back.
    static QMap<QString, QByteArray> oldTree()
    {
        return {{"bin/quorvel", "old binary"}, {"Resources/data.txt", "old data"}};
    }
    // The state after a finished update: two files replaced and one added in a folder that did not
    // exist.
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
        // A file the update does not name. It has to come through unchanged.
        writeInstallFile(appDir() + "/libx.so", "old lib");
        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY(job.run("2", kTarget));

        QMap<QString, QByteArray> expected = newTree();
        expected.insert("bin/libx.so", "old lib");
        QCOMPARE(installedTree(), expected);
        // The download had no execute bit, so a plain copy of it would leave a program that cannot
        // be started.
        QVERIFY(QFileInfo(appDir() + "/quorvel").permissions() & QFileDevice::ExeOwner);
        // After success the downloads go, together with their folder; after a failure they stay.
        QVERIFY(!QFileInfo::exists(temp()));
        QVERIFY(log.lines().last().startsWith("update installed: 3 files"));
        QCOMPARE(InstalledVersion::read(appDir()), quint64(2));
    }

    void refusedInstallsChangeNothing_data()
    {
        // confirmed is the version handed to the install, path a fourth file added to the update,
        // setup names what is changed before the run, and logged is a piece of the reason expected
        // in the log. Checking the reason keeps a row from passing because of some other refusal.
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("logged");
        QTest::newRow("another version confirmed") << "1"
                                                   << "bin/extra.so"
                                                   << ""
                                                   << "not the one confirmed";
        QTest::newRow("download changed since") << "2"
                                                << "bin/extra.so"
                                                << "tamper"
                                                << "does not match";
        QTest::newRow("outside the application's folders") << "2"
                                                           << "lib/extra.so"
                                                           << ""
                                                           << "not a file of the application";
        QTest::newRow("dot component") << "2"
                                       << "bin/.config/extra.so"
                                       << ""
                                       << "not a file of the application";
        // Seen from the root this path ends one folder above it, where the test looks for extra.so
        // after the run.
        QTest::newRow("parent folder") << "2"
                                       << "bin/../../extra.so"
                                       << ""
                                       << "not a file of the application";
        // bin/linked is a link to a folder outside the root, so the path looks like one of the
        // application's while its file would land elsewhere.
        QTest::newRow("through a link") << "2"
                                        << "bin/linked/extra.so"
                                        << "link"
                                        << "through a link";
        // A folder already stands where the file should go.
        QTest::newRow("file over a folder") << "2"
                                            << "bin/folder"
                                            << "folder"
                                            << "not a regular file";
        // The signed list decides, whatever the manifest says.
        QTest::newRow("manifest rewritten for other bytes") << "2"
                                                            << "bin/extra.so"
                                                            << "rewrite"
                                                            << "does not match";
        QTest::newRow("not newer than the installed version") << "2"
                                                              << "bin/extra.so"
                                                              << "installed 3"
                                                              << "not newer";
        // A missing or mangled record never lowers the floor below the
        // running build: its own release replayed installs nothing.
        QTest::newRow("the running build's release, nothing recorded") << "build"
                                                                       << "bin/extra.so"
                                                                       << "build"
                                                                       << "not newer";
        QTest::newRow("the running build's release, v2 recorded") << "build"
                                                                  << "bin/extra.so"
                                                                  << "build v2"
                                                                  << "not newer";
        QTest::newRow("the running build's release, a folder recorded") << "build"
                                                                        << "bin/extra.so"
                                                                        << "build folder"
                                                                        << "not newer";
        // This statement is signed again after the change, so its signature holds and the target
        // is the only thing wrong.
        QTest::newRow("statement of another target") << "2"
                                                     << "bin/extra.so"
                                                     << "target"
                                                     << "not t";
        // The list becomes "[]" while statement and signature still belong to the full one.
        QTest::newRow("list changed after signing") << "2"
                                                    << "bin/extra.so"
                                                    << "list"
                                                    << "names another list";
        QTest::newRow("unsigned statement") << "2"
                                            << "bin/extra.so"
                                            << "unsigned"
                                            << "signature is not valid";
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
        // The version the manifest and the statement carry. In the "build" rows it equals the
        // confirmed one, so the two agree and the refusal can come only from the comparison with
        // the running build.
        QString listed = QStringLiteral("2");
        if (setup.startsWith(QLatin1String("build")))
            confirmed = listed = QString::number(InstalledVersion::buildRelease());
        if (setup == QLatin1String("build v2"))
            writeInstallFile(root() + "/installed-version", "v2\n");
        if (setup == QLatin1String("build folder"))
            QVERIFY(QDir().mkpath(root() + "/installed-version"));
        if (setup == QLatin1String("link"))
            QVERIFY(QFile::link(outside.path(), appDir() + "/linked"));
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(appDir() + "/folder"));
        // The extra file comes after three good ones, so a row also shows that the good ones are
        // not installed when one file is refused.
        download(path, "extra");
        writeManifest(listed, {"bin/quorvel", "Resources/data.txt", "Resources/new/added.txt", path});
        // From here on things are spoiled, so this has to follow writeManifest, which would
        // otherwise hash the changed bytes and find them in order. "tamper" changes the download
        // alone; "rewrite" makes the manifest agree with it as well, and only the signed list
        // still objects.
        if (setup == QLatin1String("tamper") || setup == QLatin1String("rewrite"))
            writeInstallFile(temp() + QLatin1Char('/') + path, "tampered");
        if (setup == QLatin1String("rewrite"))
            writeManifestOnly("2", {"bin/quorvel", "Resources/data.txt", "Resources/new/added.txt", path});
        if (setup == QLatin1String("installed 3"))
            QVERIFY(InstalledVersion::write(appDir(), 3));
        // The statement is made for the unchanged list and the same version 2; just the target
        // differs.
        if (setup == QLatin1String("target"))
            writeInstallFile(temp() + "/update-statement.txt",
                             TestSupport::UpdateService::statementFor(
                                 "other", 2, readInstallFile(temp() + "/update-list.json")));
        // Signs the statement that lies in temp now. For "target" that is the one just written, so
        // this must come after it. For "list" it is still the first one, and the list is swapped
        // only afterwards.
        if (setup == QLatin1String("target") || setup == QLatin1String("list"))
            writeInstallFile(temp() + "/update-statement.sig",
                             TestSupport::UpdateService::developmentSignature(
                                 readInstallFile(temp() + "/update-statement.txt")));
        if (setup == QLatin1String("list"))
            writeInstallFile(temp() + "/update-list.json", "[]");
        if (setup == QLatin1String("unsigned"))
            writeInstallFile(temp() + "/update-statement.sig", QByteArray(64, 'x'));
        // Taken after the set-up and over the whole root, downloads and log file included. A
        // refused install may therefore neither clean up nor leave a backup behind; its reasons
        // are read from the InstallLog object.
        const QMap<QString, QByteArray> before = treeOf(root());

        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY(!job.run(confirmed, kTarget));
        QMap<QString, QByteArray> after = treeOf(root());
        QCOMPARE(after, before);
        // These two places lie outside the root, where the comparison of the trees cannot see a
        // stray file.
        QVERIFY(!QFile::exists(root() + "/../extra.so"));
        QVERIFY(QDir(outside.path()).isEmpty());
        QVERIFY2(log.lines().join('\n').contains(logged), qPrintable(log.lines().join('\n')));
        QVERIFY(!QFileInfo::exists(UpdatePaths::journalPath(appDir())));
    }

    void downloadSwappedAfterTheCheckIsNotInstalled()
    {
        // The download was checked, then copied later by its name: a file
        // put in its place in between was installed.
        prepareThreeFileUpdate();
        InstallLog log;
        InstallJob job(appDir(), log);
        // The hook runs at the "journal" step, when the downloads have been checked but no file
        // has been replaced. "evil dat" has 8 bytes like "new data", so comparing sizes would not
        // notice the swap; the content has to be checked again as it is copied.
        job.setStepHook([this](const QString &step) {
            if (step == QLatin1String("journal"))
                writeInstallFile(temp() + "/Resources/data.txt", "evil dat");
        });
        QVERIFY(!job.run("2", kTarget));
        QCOMPARE(installedTree(), oldTree());
        QVERIFY2(log.lines().join('\n').contains("changed while it was installed"),
                 qPrintable(log.lines().join('\n')));
        // 0 means that no version is recorded: a failed install may not leave its number behind.
        QCOMPARE(InstalledVersion::read(appDir()), quint64(0));
    }

    void linkedDownloadFolderIsLeftAlone()
    {
        // A download folder that points elsewhere used to be installed from
        // and then emptied, whatever it pointed at.
        prepareThreeFileUpdate();
        QTemporaryDir outside;
        const QString moved = outside.filePath("downloads");
        // The downloads, the manifest and the signed files are moved as they are and still match
        // each other, so the link is the only thing that can cause the refusal.
        QVERIFY(QDir().rename(temp(), moved));
        QVERIFY(QFile::link(moved, temp()));
        const QMap<QString, QByteArray> outsideBefore = treeOf(outside.path());

        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY(!job.run("2", kTarget));
        QCOMPARE(installedTree(), oldTree());
        QCOMPARE(treeOf(outside.path()), outsideBefore);
        // The link itself has to stay as well, not just what it points at.
        QVERIFY(QFileInfo(temp()).isSymLink());
    }

    void versionRecordIsNeitherReadNorWrittenThroughALink_data()
    {
        // The two numbers lie on either side of version 2: the higher one would stop the update if
        // it were believed, the lower one would let it through.
        QTest::addColumn<QByteArray>("outsideVersion");
        // Read through the link, 9 refused version 2; written through it,
        // the outside file got the new number.
        QTest::newRow("outside says 9") << QByteArray("9\n");
        QTest::newRow("outside says 1") << QByteArray("1\n");
    }
    void versionRecordIsNeitherReadNorWrittenThroughALink()
    {
        QFETCH(QByteArray, outsideVersion);
        QTemporaryDir outside;
        writeInstallFile(outside.filePath("version"), outsideVersion);
        QVERIFY(QFile::link(outside.filePath("version"), root() + "/installed-version"));
        prepareThreeFileUpdate();
        // With a link in its place the record counts as absent, and the floor is the running
        // build's release, whatever number the outside file holds.
        QCOMPARE(InstalledVersion::floor(appDir()), InstalledVersion::buildRelease());

        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY2(job.run("2", kTarget), qPrintable(log.lines().join('\n')));
        QCOMPARE(installedTree(), newTree());
        // The outside file keeps its number, and a regular file with 2 takes the place of the
        // link.
        QCOMPARE(readInstallFile(outside.filePath("version")), outsideVersion);
        QVERIFY(!QFileInfo(root() + "/installed-version").isSymLink());
        QCOMPARE(InstalledVersion::read(appDir()), quint64(2));
    }

    void installThatCannotRecordItsVersionIsRolledBack()
    {
        // With a folder where the version is recorded, the install logged
        // "cannot write the installed version" and reported success: the
        // next older statement installed over it.
        prepareThreeFileUpdate();
        // A folder here counts as no record, so the version check passes. The failure comes when
        // the number is to be written, after the files were replaced, and all of them have to go
        // back.
        QVERIFY(QDir().mkpath(root() + "/installed-version"));
        InstallLog log;
        InstallJob job(appDir(), log);
        QVERIFY(!job.run("2", kTarget));
        const QString lines = log.lines().join('\n');
        QVERIFY2(lines.contains("cannot record the installed version 2"), qPrintable(lines));
        QVERIFY2(log.lines().last().contains("nothing changed"), qPrintable(lines));
        QCOMPARE(installedTree(), oldTree());
        QVERIFY(!QFileInfo::exists(UpdatePaths::journalPath(appDir())));
        QVERIFY(QFileInfo(root() + "/installed-version").isDir());
        // The downloads stay for another try.
        QVERIFY(QFileInfo::exists(temp() + "/bin/quorvel"));
    }

    void recoveryRecordsOnlyWhatTheSignedStatementSays_data()
    {
        // statement says what lies beside the journal: nothing, a bad signature, a good one with
        // the old files still in place ("signed"), a good one with the new files in place
        // ("installed"), or a good one for version 1 ("older"). recorded is the version read
        // afterwards, which is not the same as installed: in the "older" row a 2 was recorded
        // before and must survive the roll-back.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("journalVersion");
        QTest::addColumn<QStringList>("journalFiles");
        QTest::addColumn<quint64>("recorded");
        QTest::addColumn<quint64>("installed"); // 0: the journal's files are rolled back
        // A planted "committed" journal of version 999999999 was recorded as
        // installed and froze every later update; then one whose files no
        // signed list names was finished (its backups dropped), and beside a
        // valid older statement the log said "version 1 is installed" while
        // installed-version stayed 2. Only a verified statement that vouches
        // for the journal's files in place finishes it; otherwise it is rolled back.
        const QStringList binary {QStringLiteral("bin/quorvel")};
        QTest::newRow("no statement kept") << ""
                                           << "999999999" << binary << quint64(0) << quint64(0);
        QTest::newRow("unsigned statement") << "unsigned"
                                            << "2" << binary << quint64(0) << quint64(0);
        QTest::newRow("signed, but its files are not in place") << "signed"
                                                                << "2" << binary << quint64(0) << quint64(0);
        QTest::newRow("signed, its files in place, another version")
            << "installed"
            << "999999999" << binary << quint64(0) << quint64(0);
        QTest::newRow("signed, its files in place, a file the list does not name")
            << "installed"
            << "2" << QStringList {"bin/quorvel", "Resources/planted.txt"} << quint64(0) << quint64(0);
        // Statement, journal and files agree on version 1 here, but 2 is recorded already.
        // Finishing the journal would claim an older version, so it is rolled back and the record
        // stays 2.
        QTest::newRow("a valid older statement, version 2 installed")
            << "older"
            << "1" << binary << quint64(2) << quint64(0);
        // The one row that is finished: the signature holds, the versions agree, and the journal's
        // file is in the list with the bytes now in place.
        QTest::newRow("signed, its files in place") << "installed"
                                                    << "2" << binary << quint64(2) << quint64(2);
    }
    void recoveryRecordsOnlyWhatTheSignedStatementSays()
    {
        QFETCH(QString, statement);
        QFETCH(QString, journalVersion);
        QFETCH(QStringList, journalFiles);
        QFETCH(quint64, recorded);
        QFETCH(quint64, installed);
        prepareThreeFileUpdate();
        if (statement == QLatin1String("older")) {
            // Version 1 is what its statement names; version 2 went in since.
            writeManifest("1", {"bin/quorvel", "Resources/data.txt", "Resources/new/added.txt"});
            QVERIFY(InstalledVersion::write(appDir(), 2));
        }
        // The installed files get the bytes of the downloads, so they match the hashes in the
        // signed list, as after a complete copy.
        if (statement == QLatin1String("installed") || statement == QLatin1String("older")) {
            for (const QString &path : newTree().keys())
                writeInstallFile(root() + QLatin1Char('/') + path, newTree().value(path));
        }
        // Takes away all three signed files and leaves the downloads and the manifest.
        if (statement.isEmpty()) {
            for (const char *name : {"update-list.json", "update-statement.txt", "update-statement.sig"})
                QVERIFY(QFile::remove(temp() + QLatin1Char('/') + name));
        }
        if (statement == QLatin1String("unsigned"))
            writeInstallFile(temp() + "/update-statement.sig", QByteArray(64, 'x'));
        // The journal's backups: what rolling back puts in place.
        writeInstallFile(appDir() + "/quorvel" + UpdatePaths::kBackupSuffix, "backed-up binary");
        // The phase says that the files are all in place. In this test that is only a claim, which
        // recovery has to check against the signed statement.
        InstallJournal journal;
        journal.version = journalVersion;
        journal.phase = InstallJournal::Phase::Committed;
        // The second value tells whether the file replaced an older one. True means a backup to
        // put back, as for the executable; false means the file was new, so rolling back removes
        // it.
        for (const QString &path : journalFiles) {
            journal.files.append({path, path == QLatin1String("bin/quorvel")});
            if (path != QLatin1String("bin/quorvel"))
                writeInstallFile(root() + QLatin1Char('/') + path, "planted");
        }
        QVERIFY(journal.write(UpdatePaths::journalPath(appDir())));

        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir(), kTarget),
                 installed ? InstallRecovery::Outcome::Completed : InstallRecovery::Outcome::RolledBack);
        // Read after recovery: in the rows with 0 the journal's number, such as 999999999, must
        // not have become the record.
        QCOMPARE(InstalledVersion::read(appDir()), recorded);
        QVERIFY(!QFileInfo::exists(UpdatePaths::journalPath(appDir())));
        const QByteArray log = readInstallFile(logPath());
        if (installed) {
            QVERIFY2(log.contains("version 2 is installed"), log.constData());
            QCOMPARE(readInstallFile(appDir() + "/quorvel"), QByteArray("new binary"));
            // A finished install needs no backup any more, and a leftover one could be taken for
            // the original later.
            QVERIFY(!QFileInfo::exists(appDir() + "/quorvel" + UpdatePaths::kBackupSuffix));
        } else {
            QVERIFY2(!log.contains("interrupted install completed"), log.constData());
            QVERIFY2(log.contains("rolled back"), log.constData());
            // This text is neither the old nor the new content, so finding it shows that the
            // backup really was put back and the file not just left alone.
            QCOMPARE(readInstallFile(appDir() + "/quorvel"), QByteArray("backed-up binary"));
            for (const QString &path : journalFiles) {
                if (path != QLatin1String("bin/quorvel"))
                    QVERIFY(!QFileInfo::exists(root() + QLatin1Char('/') + path));
            }
        }
        // Had 999999999 been recorded, version 2 would now be refused as not newer. Rows with 2
        // recorded are left out because version 2 is not newer there.
        if (recorded == 0) {
            // Later updates still install.
            prepareThreeFileUpdate();
            InstallLog log;
            InstallJob job(appDir(), log);
            QVERIFY2(job.run("2", kTarget), qPrintable(log.lines().join('\n')));
            QCOMPARE(InstalledVersion::read(appDir()), quint64(2));
        }
    }

    void cutOffVersionWritesGoAtTheNextStart()
    {
        // A kill inside the save of installed-version left its temporary
        // file beside it for good.
        writeInstallFile(appDir() + "/quorvel", "binary");
        writeInstallFile(root() + "/installed-version", "4\n");
        // The three writes to remove: two with the suffix of new files, one of them with a number
        // before it, and one with six random characters, as QSaveFile names its temporary files.
        // The other two stay: "txt" does not look like such an ending, and "Folder" has six
        // letters but is a folder.
        writeInstallFile(root() + "/installed-version" + UpdatePaths::kNewSuffix, "5");
        writeInstallFile(root() + "/installed-version.4242" + UpdatePaths::kNewSuffix, "5");
        writeInstallFile(root() + "/installed-version.Ab12Cd", "5");
        writeInstallFile(root() + "/installed-version.txt", "mine");
        QVERIFY(QDir().mkpath(root() + "/installed-version.Folder"));
        // Cleaning up is not a recovery: without a journal the outcome is still NothingToDo, and
        // the downloads folder is not created.
        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir(), kTarget),
                 InstallRecovery::Outcome::NothingToDo);
        QCOMPARE(QDir(root()).entryList({"installed-version*"}, QDir::AllEntries | QDir::Hidden, QDir::Name),
                 QStringList({"installed-version", "installed-version.Folder", "installed-version.txt"}));
        QCOMPARE(InstalledVersion::read(appDir()), quint64(4));
        QVERIFY(!QFileInfo::exists(temp()));
        QVERIFY(readInstallFile(logPath()).contains("removed 3 cut-off writes"));
    }

    void plantedJournalTouchesNothingOutside_data()
    {
        // hadOriginal picks what recovery would do with the path: true puts a backup back over the
        // file, false removes the file as newly added.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hadOriginal");
        QTest::newRow("new file through a linked folder") << "Resources/sub/victim.txt" << false;
        QTest::newRow("restore through a linked folder") << "Resources/sub/victim.txt" << true;
        QTest::newRow("outside the application's folders") << "lib/keep.so" << false;
        // The file itself is an ordinary one inside the application; just its backup leads
        // outside.
        QTest::newRow("backup that is a link") << "Resources/data.txt" << true;
    }
    void plantedJournalTouchesNothingOutside()
    {
        // Recovery followed journal paths through links and beyond bin/ and
        // Resources/: it removed or overwrote files outside the tree.
        QFETCH(QString, path);
        QFETCH(bool, hadOriginal);
        QTemporaryDir outside;
        // Resources/sub will point at this folder, so Resources/sub/victim.txt is this very file.
        // It has a backup with other content beside it, so both removing the file and restoring it
        // would show in the comparison.
        writeInstallFile(outside.filePath("victim.txt"), "victim");
        writeInstallFile(outside.filePath("victim.txt") + UpdatePaths::kBackupSuffix, "planted");
        writeInstallFile(appDir() + "/quorvel", "old binary");
        writeInstallFile(root() + "/Resources/data.txt", "old data");
        writeInstallFile(root() + "/lib/keep.so", "keep");
        QVERIFY(QFile::link(outside.path(), root() + "/Resources/sub"));
        QVERIFY(QFile::link(outside.filePath("victim.txt"),
                            root() + "/Resources/data.txt" + UpdatePaths::kBackupSuffix));
        QDir().mkpath(temp());
        InstallJournal journal;
        journal.version = QStringLiteral("2");
        journal.files.append({path, hadOriginal});
        QVERIFY(journal.write(UpdatePaths::journalPath(appDir())));
        const QMap<QString, QByteArray> outsideBefore = treeOf(outside.path());
        const QMap<QString, QByteArray> before = installedTree();

        // Recovery has to give up rather than skip the entry. The journal stays in place, unlike
        // after a roll-back, where it is gone.
        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir(), kTarget),
                 InstallRecovery::Outcome::Failed);
        QCOMPARE(treeOf(outside.path()), outsideBefore);
        QCOMPARE(installedTree(), before);
        // Renaming the linked backup over data.txt would leave a link here with the outside file's
        // content.
        QVERIFY(!QFileInfo(root() + "/Resources/data.txt").isSymLink());
        QVERIFY(QFileInfo::exists(UpdatePaths::journalPath(appDir())));
    }

    void killedInstallIsWholeAfterTheNextStart_data()
    {
        // The steps in the order the install takes them. There are two backups for three files
        // because added.txt replaces nothing. "commit" is the turning point: a kill before it goes
        // back to the old files, a kill from there on ends with the new ones.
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
        QTest::newRow("version recorded") << "recorded" << true << "interrupted install completed";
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

        // A process of its own, since SIGKILL would end the test program as well.
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_TEST_KILL_AT"), killAt);
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(QUORVEL_KILLABLE_INSTALLER),
                     {"--pid", "0", "--app-dir", appDir(), "--version", "2", "--target", kTarget});
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        // Shows that the kill did happen: with a step name the install never reports, the helper
        // would finish normally and the rest would test a complete install.
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        // The next start of the client.
        const InstallRecovery::Outcome outcome
            = InstallRecovery::recoverInterruptedInstall(appDir(), kTarget);
        QCOMPARE(installedTree(), installed ? newTree() : oldTree());
        QVERIFY(QFileInfo(appDir() + "/quorvel").permissions() & QFileDevice::ExeOwner);
        // By then the journal is gone, so recovery has nothing to do, and the log line the row
        // expects was written by the helper itself.
        if (killAt == QLatin1String("installed"))
            QCOMPARE(outcome, InstallRecovery::Outcome::NothingToDo);
        else
            QCOMPARE(outcome,
                     installed ? InstallRecovery::Outcome::Completed : InstallRecovery::Outcome::RolledBack);
        const QByteArray log = readInstallFile(logPath());
        QVERIFY2(log.contains(logged.toUtf8()), log.constData());
        QVERIFY(!QFileInfo::exists(UpdatePaths::journalPath(appDir())));
        QCOMPARE(InstalledVersion::read(appDir()), quint64(installed ? 2 : 0));
        // A second start finds nothing left to do.
        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir(), kTarget),
                 InstallRecovery::Outcome::NothingToDo);

        // A rolled-back update can be installed again later.
        if (!installed) {
            InstallLog again;
            InstallJob job(appDir(), again);
            QVERIFY(job.run("2", kTarget));
            QCOMPARE(installedTree(), newTree());
        }
    }

    void startWithoutJournalTouchesNothing()
    {
        writeInstallFile(appDir() + "/quorvel", "binary");
        // An ordinary start may leave no trace: neither the downloads folder nor the log file is
        // created just by looking for a journal.
        QCOMPARE(InstallRecovery::recoverInterruptedInstall(appDir(), kTarget),
                 InstallRecovery::Outcome::NothingToDo);
        QVERIFY(!QFileInfo::exists(temp()));
        QVERIFY(!QFileInfo::exists(logPath()));
    }

    void helperInstallsLogsCleansAndRelaunches()
    {
        prepareThreeFileUpdate();
        // The marker lies outside the root, so it cannot turn up in the comparison of the
        // installed files.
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
                     {"--pid", QString::number(client.processId()), "--app-dir", appDir(), "--version", "2",
                      "--target", kTarget, "--relaunch", QStringLiteral(QUORVEL_RELAUNCH_STUB)});
        QVERIFY(helper.waitForStarted(QuorvelTest::kEventWait));
        // Gives a helper that does not wait the time to change files. On a slow machine the check
        // may pass too early, but it cannot fail a helper that does wait.
        QTest::qWait(200);
        QCOMPARE(installedTree(), oldTree());
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(QuorvelTest::kEventWait));
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        // The failure message carries the install log and the helper's error output, the only
        // traces of what went wrong in the other process.
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
                 readInstallFile(logPath()) + helper.readAllStandardError());

        QCOMPARE(installedTree(), newTree());
        QVERIFY(QFileInfo(appDir() + "/quorvel").permissions() & QFileDevice::ExeOwner);
        QVERIFY(!QFileInfo::exists(temp()));
        const QByteArray log = readInstallFile(logPath());
        QVERIFY2(log.contains("update installed: 3 files"), log.constData());
        QVERIFY(log.contains("relaunched"));
        // The relaunched program runs on its own and may write its marker after the helper has
        // ended, so this polls for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), QuorvelTest::kEventWait);
    }

    void helperKeepsTempWhenInstallFails()
    {
        prepareThreeFileUpdate();
        // Written after the manifest and the list, so the download no longer matches either.
        writeInstallFile(temp() + "/Resources/data.txt", "changed after the check");
        QProcess helper;
        helper.start(QStringLiteral(QUORVEL_INSTALLER),
                     {"--pid", "0", "--app-dir", appDir(), "--version", "2", "--target", kTarget});
        QVERIFY(helper.waitForFinished(QuorvelTest::kEventWait));
        // The failure must show in the exit code as well as in the log.
        QCOMPARE(helper.exitCode(), 1);
        QCOMPARE(installedTree(), oldTree());
        // The downloads stay where they are, unlike after a successful install, which removes the
        // folder.
        QVERIFY(QFileInfo::exists(temp() + "/bin/quorvel"));
        QVERIFY(readInstallFile(logPath()).contains("update failed"));
    }
};

// Runs under a QCoreApplication, without a display, and is started by the name "installer".
QUORVEL_TEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
