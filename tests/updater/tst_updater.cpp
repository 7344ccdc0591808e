/*
 * Drives an Updater against a test update service and checks three things: the signals and state
 * it shows, the requests the service recorded, and the files left on disk. QtTest calls init() and
 * cleanup() around every test and data row, so each starts with an empty installation and a
 * service that has listed nothing yet. A test first fills the service and the installation, then
 * builds the updater, attaches its spies and starts a check. With a key, a check asks for the
 * list, the statement and the signature in that order and then for the changed files, so request
 * index 3 is the first download. Tests that expect a version wait for readyToUpdate, and those
 * that expect a quiet end go through runCheck(). signatureKinds() works without an Updater and
 * checks statements signed by the openssl tool directly.
 */
#include "DemoOrganisation.h"
#include "FileService.h"
#include "InstalledVersion.h"
#include "SignedUpdate.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "UpdatePaths.h"
#include "UpdateService.h"
#include "UpdateSignature.h"
#include "Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::UpdateService;

namespace {

// Far above what a check needs on a slow, busy machine.
constexpr int kCheckWaitMs = 60000;

// toHex() gives lower-case digits, so "a" becomes 0cc175b9c0f1b6a831c399e269772661.
// upperCaseDigestNeverMatches() depends on that when it turns the text into upper case.
QByteArray md5Text(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// A file that cannot be opened reads as empty, just like an empty file. Comparing with non-empty
// bytes therefore proves that the file exists too, while a test about an empty file has to ask
// QFile::exists() as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because opening for writing creates a file but no folder. An
// existing file is replaced. A failing QVERIFY marks the test as failed but returns from this
// helper only, so the calling test goes on. The data is flushed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The folder comes from a macro set at build time. If the file is missing the key is empty, and an
// updater with an empty key announces versions without installing them, so tests that wait for
// readyToUpdate would time out.
QByteArray developmentKey()
{
    return readFile(QStringLiteral(QUORVEL_DEV_CERT_DIR "/update-signing.pub"));
}

// Runs the openssl tool; false when it fails.
bool openssl(const QStringList &arguments, const QByteArray &input = QByteArray(),
             QByteArray *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(kCheckWaitMs))
        return false;
    process.write(input);
    // Closing the channel gives the tool an end of file on its standard input; a command that
    // reads it would otherwise wait for more until the timeout.
    process.closeWriteChannel();
    // The exit code means something only after a normal exit, so a crash is tested for first. A
    // timeout counts as a failure too.
    if (!process.waitForFinished(kCheckWaitMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    // Written on success only; after a failure the caller's array keeps what it held.
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// The threads Qt's network access managers run their connections on.
int networkAccessThreads()
{
    // Linux shows one folder per thread of the process here, and its "comm" file holds the
    // thread's name. A system without this folder gives a count of 0.
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The kernel cuts thread names to 15 characters, so the test uses a prefix of 14 that
        // survives the cut. A thread that ends between the listing and the read gives empty text
        // and is not counted.
        if (readFile(tasks + QLatin1Char('/') + task + QStringLiteral("/comm")).startsWith("QNetworkAccess"))
            ++count;
    }
    return count;
}

} // namespace

// The installation looks like <root>/bin/quorvel: the executable's folder is
// <root>/bin, the update may write under <root>/bin and <root>/Resources,
// downloads wait in <root>/bin/temp. The file service is our test server's
// update service over HTTPS with the development certificate; it signs its
// lists with the development update key unless told otherwise.
class TestUpdater : public QObject
{
    Q_OBJECT

private:
    // Made in init() and deleted in cleanup(), as one test object serves all the tests. Deleting
    // it removes the whole installation from the disk.
    QTemporaryDir *m_dir = nullptr;
    // Also a child of this object, but cleanup() deletes it after each test, which takes it off
    // the parent's list, so it is not deleted twice.
    UpdateService *m_service = nullptr;
    QString root() const { return m_dir->path(); }
    QString appDir() const { return m_dir->path() + QStringLiteral("/bin"); }
    QString installed(const QString &fn) const { return m_dir->path() + QLatin1Char('/') + fn; }
    // Downloads keep their path from the root below the temp folder: "bin/quorvel" waits in
    // <root>/bin/temp/bin/quorvel and belongs in <root>/bin/quorvel, which installed() gives.
    QString downloaded(const QString &fn) const { return appDir() + QStringLiteral("/temp/") + fn; }

    // A null url selects the service made by init(). The callers hold the result in a
    // QScopedPointer, so the updater is gone before cleanup() deletes the service it talks to; the
    // parent is a second owner that is told of the deletion.
    Updater *makeUpdater(const QString &target, const QByteArray &key = developmentKey(),
                         QString url = QString())
    {
        auto *updater = new Updater(url.isNull() ? m_service->baseUrl() : url, target, key, this);
        updater->setApplicationDir(appDir());
        // No such program exists, so innerInstallUpdate() cannot set a real installer to work on
        // the folder. The tests look at installStarted and its arguments instead.
        updater->setInstallerProgram(QStringLiteral("/nonexistent/installer"));
        return updater;
    }

    // Runs one check and waits until the client has ended it one way or the other.
    void runCheck(Updater *updater)
    {
        // The spy has to exist before start(), or a request served early would be missed.
        QSignalSpy served(m_service, &UpdateService::requestServed);
        updater->start(true);
        // An updater that has not begun its check is not in Checking either, so the state alone
        // could end the wait too soon. Waiting for a served request first proves that the check is
        // under way. This needs a request to m_service, so tests in which no request may come
        // cannot use this method.
        QTRY_VERIFY_WITH_TIMEOUT(!served.isEmpty(), kCheckWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(updater->state() != Updater::Checking, kCheckWaitMs);
    }

    // The kinds of request in the order the service received them, read from the "type" header.
    // clearReceived() restarts the record when a test wants to see a second check alone.
    QStringList requestedTypes() const
    {
        QStringList types;
        for (const auto &request : m_service->received())
            types << QString::fromLatin1(request.headers.value("type"));
        return types;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = new QTemporaryDir;
        // Creates bin but not bin/temp, so a test can tell from the temp folder whether the
        // updater created it.
        QDir().mkpath(appDir());
        m_service = new UpdateService(this);
        QVERIFY(m_service->listen());
    }
    // QtTest runs this after a failed test too, so no files or recorded requests reach the next
    // one.
    void cleanup()
    {
        delete m_service;
        delete m_dir;
    }

    void signedUpdateInstallsOnlyAfterConfirmation()
    {
        // One file differs, one is the same and one is missing from the installation, so exactly
        // two of the three listed files need a download.
        writeFile(installed("bin/quorvel"), "old binary");
        writeFile(installed("bin/same.so"), "same");
        // The recorded version 4 has to be below the served version 5, or the check would offer
        // nothing.
        QVERIFY(InstalledVersion::write(appDir(), 4));
        m_service->setVersion("t", 5);
        // The service numbers files in the order they are added: same.so gets id 1, quorvel 2 and
        // data.txt 3. The ids 2 and 3 expected below depend on this order.
        m_service->addFile("t", "bin/same.so", "same");
        m_service->addFile("t", "bin/quorvel", "new binary");
        m_service->addFile("t", "Resources/new/data.txt", "new data");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QVERIFY(updater->installsUpdates());
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        QSignalSpy quit(updater.data(), &Updater::quitRequested);
        QSignalSpy started(updater.data(), &Updater::installStarted);
        updater->start(true);
        QVERIFY(ready.wait(kCheckWaitMs));
        QCOMPARE(updater->state(), int(Updater::Ready));
        QCOMPARE(updater->readyVersion(), QStringLiteral("5"));

        const auto received = m_service->received();
        QCOMPARE(requestedTypes(),
                 QStringList({"lastVersionData", "lastVersionStatement", "lastVersionSig", "versionFile",
                              "versionFile"}));
        QCOMPARE(received[0].target, QStringLiteral("/update?action=last_version_info&target=t"));
        QCOMPARE(received[1].target, QStringLiteral("/update?action=last_version_statement&target=t"));
        QCOMPARE(received[2].target, QStringLiteral("/update?action=last_version_sig&target=t"));
        // The two files come over parallel connections, in any order.
        QMap<QString, QByteArray> files;
        // Skips the three requests for the list, statement and signature. The map sorts by
        // address, so the comparison does not depend on which download arrived first.
        for (int i = 3; i < received.size(); ++i)
            files.insert(received[i].target, received[i].headers.value("filename"));
        const QMap<QString, QByteArray> expectedFiles {
            {QStringLiteral("/update?action=get_version_file&id=2"), QByteArray("bin/quorvel")},
            {QStringLiteral("/update?action=get_version_file&id=3"), QByteArray("Resources/new/data.txt")}};
        QCOMPARE(files, expectedFiles);
        QCOMPARE(readFile(downloaded("bin/quorvel")), QByteArray("new binary"));
        // The installed copy already matches the list, so the file is neither requested nor placed
        // among the downloads.
        QVERIFY(!QFile::exists(downloaded("bin/same.so")));

        // Quitting alone installs nothing.
        updater->innerInstallUpdate();
        // Installing takes two calls in order: installUpdate() asks the client to quit, and
        // innerInstallUpdate() starts the installer while it quits. Without the first call the
        // second does nothing and writes no log.
        QCOMPARE(started.count(), 0);
        QVERIFY(!QFile::exists(installed("Resources/log_upd.log")));

        updater->installUpdate();
        QCOMPARE(quit.count(), 1);
        updater->innerInstallUpdate();
        QCOMPARE(started.count(), 1);
        // The signal's second argument is the installer's argument list. It is copied here because
        // the test changes it before running the helper itself.
        QStringList arguments = started.at(0).at(1).toStringList();
        QCOMPARE(arguments.value(arguments.indexOf("--app-dir") + 1), appDir());
        QCOMPARE(arguments.value(arguments.indexOf("--version") + 1), updater->readyVersion());

        // The helper, as the quitting client starts it (here without a client to wait for).
        arguments[arguments.indexOf("--pid") + 1] = QStringLiteral("0");
        // Removes "--relaunch" and everything after it, so the helper is not told to start a
        // client at the end.
        arguments.erase(arguments.begin() + arguments.indexOf("--relaunch"), arguments.end());
        QProcess helper;
        helper.start(QStringLiteral(QUORVEL_INSTALLER), arguments);
        QVERIFY(helper.waitForFinished(kCheckWaitMs));
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(readFile(installed("bin/quorvel")), QByteArray("new binary"));
        QCOMPARE(readFile(installed("Resources/new/data.txt")), QByteArray("new data"));
        const QByteArray log = readFile(installed("Resources/log_upd.log"));
        QVERIFY2(log.contains("the client quits to install version " + updater->readyVersion().toLatin1()),
                 log);
        // The two files are quorvel and data.txt; the unchanged same.so is not part of the
        // installation step.
        QVERIFY2(log.contains("update installed: 2 files"), log);
        // The recorded version has moved from 4 to 5. Later checks compare a statement's version
        // with this record.
        QCOMPARE(InstalledVersion::read(appDir()), quint64(5));

        // The same signed statement served again offers nothing now.
        QScopedPointer<Updater> again(makeUpdater("t"));
        QSignalSpy readyAgain(again.data(), &Updater::readyToUpdate);
        // Forgets the first check's two downloads, which would otherwise make the search for
        // "versionFile" below find a match.
        m_service->clearReceived();
        runCheck(again.data());
        QCOMPARE(readyAgain.count(), 0);
        QVERIFY(!requestedTypes().contains("versionFile"));
    }

    void statementsThatDoNotVouchInstallNothing_data()
    {
        // The text picks the branches taken in the test. An empty one leaves the service's
        // statement as it is, valid and naming the default version.
        QTest::addColumn<QString>("fault");
        // Zero means that the test writes no version through InstalledVersion, which leaves the
        // record missing or in the broken form the row sets up.
        QTest::addColumn<quint64>("installedVersion");
        QTest::newRow("older statement replayed") << "replay" << quint64(UpdateService::kDefaultVersion);
        QTest::newRow("the installed version again") << "" << quint64(UpdateService::kDefaultVersion);
        QTest::newRow("another target's statement") << "target" << quint64(0);
        QTest::newRow("digest of another list") << "list" << quint64(0);
        // Nothing recorded, or a record that is no number, used to count as
        // version 0: any signed statement replayed installed over a newer build.
        QTest::newRow("the running build's release, nothing recorded") << "build" << quint64(0);
        QTest::newRow("the running build's release, v2 recorded") << "build v2" << quint64(0);
        QTest::newRow("the running build's release, a folder recorded") << "build folder" << quint64(0);
    }
    void statementsThatDoNotVouchInstallNothing()
    {
        // A validly signed statement that names an old version, another
        // target or another list used to pass: only the list's bytes were
        // signed, so an old signed list installed its old version again.
        QFETCH(QString, fault);
        QFETCH(quint64, installedVersion);
        // The file is not installed, so the list by itself would call for a download. If nothing
        // is fetched, it is the statement that stopped the check.
        m_service->addFile("t", "bin/quorvel", "version one");
        if (fault == QLatin1String("replay")) {
            // The order matters: the statement is taken while it still names the default version,
            // then the service moves on to 3, then the old statement is put back. The installed
            // record equals the default version, so the replayed statement offers nothing newer.
            const UpdateService::SignedStatement old = m_service->signedStatementOf("t");
            m_service->setVersion("t", 3);
            m_service->replayStatement("t", old);
        }
        if (fault == QLatin1String("target"))
            m_service->setStatement(UpdateService::Statement::OtherTarget);
        if (fault == QLatin1String("list"))
            m_service->setStatement(UpdateService::Statement::OtherList);
        // Covers all three "build" rows. The statement names the release this build already is, so
        // the check must refuse it even without a usable record.
        if (fault.startsWith(QLatin1String("build")))
            m_service->setVersion("t", InstalledVersion::buildRelease());
        if (fault == QLatin1String("build v2"))
            writeFile(root() + "/installed-version", "v2\n");
        // A folder in the record's place exists but cannot be read as a file, unlike the row where
        // nothing is there at all.
        if (fault == QLatin1String("build folder"))
            QVERIFY(QDir().mkpath(root() + "/installed-version"));
        if (installedVersion > 0)
            QVERIFY(InstalledVersion::write(appDir(), installedVersion));
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        // Three requests mean that the list, statement and signature were fetched and that the
        // refusal came before any download.
        QTRY_COMPARE(m_service->received().size(), 3);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(updater->state(), int(Updater::Idle));
        QVERIFY(!requestedTypes().contains("versionFile"));
        QVERIFY(!QFile::exists(UpdatePaths::manifestPath(appDir())));
        QVERIFY(!QFile::exists(downloaded("bin/quorvel")));
    }

    void downloadsNeverFollowLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("the download folder") << "bin/temp";
        QTest::newRow("a folder inside it") << "bin/temp/bin";
    }
    void downloadsNeverFollowLinks()
    {
        // The download folder or a folder in it pointing elsewhere used to
        // have the downloads written there (and the folder emptied later).
        QFETCH(QString, link);
        QTemporaryDir outside;
        // For "bin/temp/bin" this makes bin/temp a real folder, so the link sits inside it. For
        // "bin/temp" the parent is bin, which init() has already made.
        QDir().mkpath(QFileInfo(installed(link)).path());
        QVERIFY(QFile::link(outside.path(), installed(link)));
        m_service->addFile("t", "bin/quorvel", "new binary");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(updater->state(), int(Updater::Idle));
        // An empty folder outside shows that nothing was written through the link, and the next
        // line that the link itself was neither removed nor replaced by a folder.
        QVERIFY(QDir(outside.path()).isEmpty());
        QVERIFY(QFileInfo(installed(link)).isSymLink());
    }

    void fileNameHeaderIsEncoded()
    {
        // The listed name used to go into the "FileName" header as it came.
        m_service->addFile("t", QStringLiteral("Resources/na\u00efve file.txt"), "text");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(kCheckWaitMs));
        // The letter U+00EF is C3 AF in UTF-8 and becomes %C3%AF, and the space becomes %20, while
        // the slash stays. Index 3 is the first download after the list, statement and signature.
        QCOMPARE(m_service->received().value(3).headers.value("filename"),
                 QByteArray("Resources/na%C3%AFve%20file.txt"));
    }

    void hostileListsInstallNothing_data()
    {
        QTest::addColumn<QString>("fn");
        // Carried as an int and cast back to UpdateService::Signature in the test, so the enum
        // needs no metatype of its own.
        QTest::addColumn<int>("signature");
        QTest::addColumn<bool>("tampered");
        // Tells whether downloads are expected at all. Bad signatures and bad names are refused
        // before any file is requested; a wrong digest shows only once the bytes have arrived.
        QTest::addColumn<bool>("filesAsked");
        const int valid = int(UpdateService::Signature::Valid);
        QTest::newRow("unsigned list")
            << "bin/evil.so" << int(UpdateService::Signature::Missing) << false << false;
        QTest::newRow("signed with another key")
            << "bin/evil.so" << int(UpdateService::Signature::OtherKey) << false << false;
        QTest::newRow("signature of another list")
            << "bin/evil.so" << int(UpdateService::Signature::OtherList) << false << false;
        // Inside the root but in neither bin nor Resources, the two folders an update may write
        // to.
        QTest::newRow("beside the application") << "escape.txt" << valid << false << false;
        QTest::newRow("parent folder") << "../escape.txt" << valid << false << false;
        // Begins with an allowed folder and then climbs: bin, back to the root, then above it. A
        // look at the first part of the path alone would accept it.
        QTest::newRow("parent inside path") << "bin/../../escape.txt" << valid << false << false;
        QTest::newRow("absolute path") << "/tmp/escape.txt" << valid << false << false;
        QTest::newRow("dot file") << ".bashrc" << valid << false << false;
        QTest::newRow("dot folder") << "bin/.config/autostart.desktop" << valid << false << false;
        QTest::newRow("into the download folder")
            << "bin/temp/update-manifest.json" << valid << false << false;
        QTest::newRow("over the install log") << "Resources/log_upd.log" << valid << false << false;
        // Put unencoded into the "FileName" header, this name would end the line and begin a
        // header of its own. The loop over the received headers below looks for exactly that.
        QTest::newRow("line break in a name") << "bin/a.so\r\nX-Injected: yes" << valid << false << false;
        QTest::newRow("control character in a name") << "bin/a\x01.so" << valid << false << false;
        QTest::newRow("digest mismatch") << "bin/tampered.so" << valid << true << true;
    }
    void hostileListsInstallNothing()
    {
        // A server that names files outside the application, serves a list
        // its key did not sign, or serves other bytes gets nothing installed,
        // not even the good files of the same list.
        QFETCH(QString, fn);
        QFETCH(int, signature);
        QFETCH(bool, tampered);
        QFETCH(bool, filesAsked);
        m_service->setSignature(UpdateService::Signature(signature));
        // A valid file listed before the bad one. Since the test expects no manifest, it shows
        // that one bad entry refuses the whole list and not just itself.
        m_service->addFile("t", "bin/good.so", "good");
        m_service->addFile("t", fn, "payload");
        // Changes the bytes served but not the list, so the signature stays valid and only the
        // digest of the download fails.
        if (tampered)
            m_service->overrideFileBody(fn, "something else");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(updater->state(), int(Updater::Idle));
        QCOMPARE(requestedTypes().contains("versionFile"), filesAsked);
        QVERIFY(!QFile::exists(UpdatePaths::manifestPath(appDir())));
        // Here "escape.txt" would be installed, and the next line names the place where it would
        // wait as a download.
        QVERIFY(!QFile::exists(root() + "/escape.txt"));
        QVERIFY(!QFile::exists(appDir() + "/temp/escape.txt"));
        QVERIFY(!QFile::exists(downloaded(".bashrc")));
        QVERIFY(!QFile::exists(downloaded("bin/.config/autostart.desktop")));
        QVERIFY(!QFile::exists(downloaded("bin/tampered.so")));
        for (const auto &request : m_service->received())
            QVERIFY(!request.headers.contains("x-injected"));

        // The updater is Idle and not Ready, so even the full sequence of calls must neither ask
        // the client to quit nor start an installer.
        QSignalSpy quit(updater.data(), &Updater::quitRequested);
        QSignalSpy started(updater.data(), &Updater::installStarted);
        updater->installUpdate();
        updater->innerInstallUpdate();
        QCOMPARE(quit.count(), 0);
        QCOMPARE(started.count(), 0);
    }

    void plainHttpAddressTurnsUpdatesOff()
    {
        // A service of its own without TLS; the one made by init() stays unused here.
        UpdateService plain;
        QVERIFY(plain.listenPlain());
        plain.addFile("t", "bin/new.so", "new");
        // Has to come before the updater is made, as the warning is tied to its address. QtTest
        // also fails the test if the message never appears.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("updates are off: the file service address is not https"));
        QScopedPointer<Updater> updater(makeUpdater("t", developmentKey(), plain.baseUrl()));
        QVERIFY(!updater->hasClient());
        updater->start(true);
        // No request is expected, so there is nothing to wait for; the event loop gets 200 ms in
        // which a stray request would show up.
        QTest::qWait(200);
        QCOMPARE(plain.received().size(), 0);
        QCOMPARE(updater->remainingTime(), 0);
    }

    void withoutKeyOnlyAnnounces()
    {
        writeFile(installed("bin/quorvel"), "old binary");
        m_service->addFile("t", "bin/quorvel", "new binary");
        // An empty key leaves the client on but installing off. The check then ends after the
        // list, with newVersionAvailable instead of readyToUpdate.
        QScopedPointer<Updater> updater(makeUpdater("t", QByteArray()));
        QVERIFY(updater->hasClient());
        QVERIFY(!updater->installsUpdates());
        QSignalSpy announced(updater.data(), &Updater::newVersionAvailable);
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(announced.wait(kCheckWaitMs));
        QCOMPARE(requestedTypes(), QStringList({"lastVersionData"}));
        QCOMPARE(ready.count(), 0);
        // init() makes only bin, so a temp folder here could come only from the updater.
        QVERIFY(!QFileInfo::exists(appDir() + "/temp"));

        QSignalSpy quit(updater.data(), &Updater::quitRequested);
        QSignalSpy started(updater.data(), &Updater::installStarted);
        updater->installUpdate();
        updater->innerInstallUpdate();
        QCOMPARE(quit.count(), 0);
        QCOMPARE(started.count(), 0);
    }

    void oversizedDownloadIsCutOff()
    {
        // A file service that sends more than the list gives (to fill the
        // disk or the memory) is cut off at the listed size.
        constexpr qint64 kJunk = 32 * 1024 * 1024;
        m_service->addFile("t", "bin/big.so", "hello");
        // The list gives 5 bytes for "hello", and the body is those 5 bytes followed by 32 MiB of
        // x. The beginning is right, so the extra length is what has to stop the download.
        m_service->overrideFileBody("bin/big.so", "hello" + QByteArray(int(kJunk), 'x'));
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        QSignalSpy ended(m_service, &UpdateService::answerEnded);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QVERIFY(!QFile::exists(downloaded("bin/big.so")));
        // Hidden files are included so that a partial download under a temporary name would be
        // seen too.
        QVERIFY(QDir(appDir() + "/temp/bin").entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The fourth request is the download. Its bodySent turns non-negative when the answer is
        // over, so comparing earlier would use an unfinished count.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_service->received().size() == 4 && m_service->received().at(3).bodySent >= 0, kCheckWaitMs);
        const auto download = m_service->received().at(3);
        // The limit is half the body, about 16 MiB, and not 5 bytes, because the service may have
        // handed much data to the socket buffers before it notices that the client has closed the
        // connection.
        QVERIFY2(
            download.bodySent < download.bodySize / 2,
            qPrintable(QStringLiteral("%1 of %2 bytes sent").arg(download.bodySent).arg(download.bodySize)));
    }

    void sha256ReplacesTheMd5Check_data()
    {
        // The list's sha256 is that of "new" in both rows. The first row serves "new" with the MD5
        // of "other" and is accepted; the second serves "served" with its own MD5 and is refused.
        // The outcome follows the sha256 both times.
        QTest::addColumn<QString>("crc");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("sha256 right, crc of other bytes")
            << QString(md5Text("other")) << QByteArray("new") << true;
        QTest::newRow("crc right, sha256 of other bytes")
            << QString(md5Text("served")) << QByteArray("served") << false;
    }
    void sha256ReplacesTheMd5Check()
    {
        QFETCH(QString, crc);
        QFETCH(QByteArray, served);
        QFETCH(bool, accepted);
        m_service->addFile("t", "bin/lib.so", "new", {crc, false, true});
        m_service->overrideFileBody("bin/lib.so", served);
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), accepted ? 1 : 0);
        QCOMPARE(QFile::exists(downloaded("bin/lib.so")), accepted);
    }

    void installedCopyMatchingTheSha256IsKept()
    {
        writeFile(installed("bin/lib.so"), "same");
        // The crc given here is not the MD5 of "same". The installed copy is kept all the same, as
        // no download follows, so the sha256 also decides whether a file has changed.
        m_service->addFile("t", "bin/lib.so", "same",
                           {QStringLiteral("0123456789abcdef0123456789abcdef"), true, true});
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(requestedTypes(),
                 QStringList({"lastVersionData", "lastVersionStatement", "lastVersionSig"}));
    }

    void targetIsEscapedInTheUrl()
    {
        // Unescaped, the "&" would end the target and start another query parameter. Escaped, "a&b
        // c" becomes a%26b%20c and stays one value.
        QScopedPointer<Updater> updater(makeUpdater("zelkor_mac_a&b c"));
        runCheck(updater.data());
        QCOMPARE(m_service->received().value(0).target,
                 QStringLiteral("/update?action=last_version_info&target=zelkor_mac_a%26b%20c"));
    }

    void nothingChangedReportsNothing()
    {
        // One file in each of the two folders an update may write to, both equal to what the
        // service lists.
        writeFile(installed("bin/a.txt"), "a");
        writeFile(installed("Resources/b.txt"), "b");
        m_service->addFile("t", "bin/a.txt", "a");
        m_service->addFile("t", "Resources/b.txt", "b");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(requestedTypes(),
                 QStringList({"lastVersionData", "lastVersionStatement", "lastVersionSig"}));
        QCOMPARE(updater->state(), int(Updater::Idle));
    }

    void nonObjectEntryEndsTheScan()
    {
        m_service->addFile("t", "bin/first.txt", "1");
        // Valid JSON, but a number where a file entry belongs. Reading stops there: the entry
        // before it is still downloaded and made ready, the one after it is dropped.
        m_service->addRawEntry("t", "42");
        m_service->addFile("t", "bin/third.txt", "3");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(kCheckWaitMs));
        QVERIFY(QFile::exists(downloaded("bin/first.txt")));
        QVERIFY(!QFile::exists(downloaded("bin/third.txt")));
    }

    void largeAndEmptyFiles()
    {
        // 3145745 bytes, 17 more than three full MiB, so the end of the file does not fall on a
        // round block size.
        const QByteArray big(3 * 1048576 + 17, 'x');
        m_service->addFile("t", "bin/big.bin", big);
        m_service->addFile("t", "bin/unsized.bin", big, {QString(), false, false});
        m_service->addFile("t", "bin/empty.bin", QByteArray());
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(kCheckWaitMs));
        QCOMPARE(readFile(downloaded("bin/big.bin")), big);
        QCOMPARE(readFile(downloaded("bin/unsized.bin")), big);
        // readFile() gives the same empty result for a missing file, so existence and size are
        // tested instead.
        QVERIFY(QFile::exists(downloaded("bin/empty.bin")));
        QCOMPARE(QFileInfo(downloaded("bin/empty.bin")).size(), 0);
    }

    void upperCaseDigestNeverMatches()
    {
        writeFile(installed("bin/a.txt"), "a");
        // The file is installed with the very same content, yet it is requested, because digests
        // are compared with their case. The crc decides here, as no other options are given for
        // the entry.
        m_service->addFile("t", "bin/a.txt", "a", {QString::fromLatin1(md5Text("a").toUpper())});
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        // Requested, but the download cannot match an upper-case digest either.
        QCOMPARE(requestedTypes(),
                 QStringList({"lastVersionData", "lastVersionStatement", "lastVersionSig", "versionFile"}));
        QCOMPARE(ready.count(), 0);
    }

    void aCheckLetsItsNetworkAccessGo_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("a version ready") << "ready";
        QTest::newRow("nothing new") << "nothing";
        QTest::newRow("a list not vouched for") << "refused";
        QTest::newRow("announced only") << "announced";
    }
    void aCheckLetsItsNetworkAccessGo()
    {
        // Once a check had ended, its network access manager, with the
        // thread its connections ran on and their TLS state, stayed until
        // the next check two hours later: megabytes of a signed-in client.
        QFETCH(QString, ending);
        // Installed and listed with the same content, so "nothing" ends without a download.
        // "ready" and "announced" add a second file that is new.
        writeFile(installed("bin/same.txt"), "same");
        m_service->addFile("t", "bin/same.txt", "same");
        if (ending == QLatin1String("ready") || ending == QLatin1String("announced"))
            m_service->addFile("t", "bin/new.txt", "new");
        if (ending == QLatin1String("refused"))
            m_service->setStatement(UpdateService::Statement::OtherTarget);
        // Counted before the updater exists, so the comparison at the end is with this value and
        // not with zero, and threads that were already there do not matter.
        const int before = networkAccessThreads();
        QScopedPointer<Updater> updater(
            makeUpdater("t", ending == QLatin1String("announced") ? QByteArray() : developmentKey()));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        QSignalSpy announced(updater.data(), &Updater::newVersionAvailable);
        runCheck(updater.data());
        QCOMPARE(ready.count(), ending == QLatin1String("ready") ? 1 : 0);
        QCOMPARE(announced.count(), ending == QLatin1String("announced") ? 1 : 0);
        // The thread may end shortly after the state has changed, so the count is tried repeatedly
        // and not compared once.
        QTRY_COMPARE(networkAccessThreads(), before);
        // What was downloaded stays for the install.
        if (ending == QLatin1String("ready")) {
            QCOMPARE(readFile(downloaded("bin/new.txt")), QByteArray("new"));
            QVERIFY(QFile::exists(UpdatePaths::manifestPath(appDir())));
        }
    }

    void readyStaysReadyAfterAnEmptyCheck()
    {
        // Regression: a check that finds nothing used to leave the updater in
        // "checking" for good, so UPDATE could never install the ready files.
        m_service->addFile("t", "bin/new.txt", "new");
        QScopedPointer<Updater> updater(makeUpdater("t"));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(kCheckWaitMs));
        QCOMPARE(updater->state(), int(Updater::Ready));

        // The service now lists no files for the target, so the second check finds nothing new.
        m_service->clearTarget("t");
        m_service->clearReceived();
        QSignalSpy served(m_service, &UpdateService::requestServed);
        updater->start(true);
        // The state is Ready before the second check as well as after it, so the state cannot tell
        // whether that check has run. Its three requests can; the spy is new and does not count
        // those of the first check.
        QTRY_COMPARE_WITH_TIMEOUT(served.count(), 3, kCheckWaitMs);
        QTRY_COMPARE(updater->state(), int(Updater::Ready));

        QSignalSpy started(updater.data(), &Updater::installStarted);
        // Shows that the files from the first check can still be installed after the empty one.
        updater->installUpdate();
        updater->innerInstallUpdate();
        QCOMPARE(started.count(), 1);
    }

    void updatesOff()
    {
        // The target "no" switches the client off. A file is listed for it all the same, so the
        // lack of requests is not due to an empty list.
        m_service->addFile("no", "bin/x", "x");
        QScopedPointer<Updater> updater(makeUpdater("no"));
        QVERIFY(!updater->hasClient());
        updater->start(true);
        QTest::qWait(200);
        QCOMPARE(m_service->received().size(), 0);
        QCOMPARE(updater->remainingTime(), 0);
        QSignalSpy started(updater.data(), &Updater::installStarted);
        updater->installUpdate();
        updater->innerInstallUpdate();
        QCOMPARE(started.count(), 0);
    }

    void signatureKinds_data()
    {
        // The key kinds a product build may be given, signed the way the
        // docs/RELEASING.md tells the release to sign its lists.
        QTest::addColumn<QStringList>("generate");
        // KEY, LIST and SIG stand for paths that are known only once the test has its temporary
        // folder.
        QTest::addColumn<QStringList>("sign");
        QTest::addColumn<bool>("usable");
        // Ed25519 signs the message itself, hence pkeyutl with -rawin, while the RSA and EC rows
        // sign a SHA-256 digest through dgst.
        QTest::newRow("Ed25519") << QStringList {"genpkey", "-algorithm", "ed25519"}
                                 << QStringList {"pkeyutl", "-sign", "-rawin", "-inkey", "KEY",
                                                 "-in",     "LIST",  "-out",   "SIG"}
                                 << true;
        QTest::newRow("RSA 3072") << QStringList {"genpkey", "-algorithm", "RSA", "-pkeyopt",
                                                  "rsa_keygen_bits:3072"}
                                  << QStringList {"dgst", "-sha256", "-sign", "KEY", "-out", "SIG", "LIST"}
                                  << true;
        QTest::newRow("RSA 1024 is too short")
            << QStringList {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"}
            << QStringList {"dgst", "-sha256", "-sign", "KEY", "-out", "SIG", "LIST"} << false;
        QTest::newRow("EC P-256 is not taken")
            << QStringList {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}
            << QStringList {"dgst", "-sha256", "-sign", "KEY", "-out", "SIG", "LIST"} << false;
    }
    void signatureKinds()
    {
        QFETCH(QStringList, generate);
        QFETCH(QStringList, sign);
        QFETCH(bool, usable);
        const QString keyFile = m_dir->filePath("signing.key");
        QVERIFY(openssl(generate + QStringList {"-out", keyFile}));
        QByteArray publicKey;
        QVERIFY(openssl({"pkey", "-in", keyFile, "-pubout"}, QByteArray(), &publicKey));
        // The statement as docs/RELEASING.md writes it: the list's digest from openssl.
        const QByteArray list = R"([{"fn":"bin/quorvel","crc":"00","id":"1"}])";
        const QString listFile = m_dir->filePath("list.json");
        writeFile(listFile, list);
        QByteArray digest;
        QVERIFY(openssl({"dgst", "-sha256", "-r", listFile}, QByteArray(), &digest));
        // The -r form prints the digest, a space and then the file name, so the text before the
        // first space is the hex digest. The statement is three lines, each with a closing
        // newline; the signature covers these exact bytes.
        const QByteArray statement
            = "target=zelkor_mac\nversion=7\nsha256=" + digest.left(digest.indexOf(' ')) + '\n';
        const QString statementFile = m_dir->filePath("statement.txt");
        const QString signatureFile = m_dir->filePath("statement.sig");
        writeFile(statementFile, statement);
        // The anchors replace whole arguments only, so a temporary path that happens to contain
        // one of these words stays intact.
        sign.replaceInStrings(QRegularExpression("^KEY$"), keyFile);
        sign.replaceInStrings(QRegularExpression("^LIST$"), statementFile);
        sign.replaceInStrings(QRegularExpression("^SIG$"), signatureFile);
        QVERIFY(openssl(sign));
        const QByteArray signature = readFile(signatureFile);

        UpdateSignature verifier(publicKey);
        // A key that is too short or of another kind counts as no key, so its signature fails
        // although openssl made it correctly.
        QCOMPARE(verifier.hasKey(), usable);
        QCOMPARE(verifier.verify(statement, signature), usable);
        // One added space has to break the signature, and an empty signature must not pass. Both
        // hold for usable and unusable keys alike.
        QVERIFY(!verifier.verify(statement + ' ', signature));
        QVERIFY(!verifier.verify(statement, QByteArray()));
        UpdateStatement checked;
        QString error;
        const SignedUpdate release {list, statement, signature};
        // The statement names the target asked for, version 7 against the 6 passed in, and the
        // digest of this list, so the key alone decides the result.
        QCOMPARE(release.verify(verifier, "zelkor_mac", 6, &checked, &error), usable);
    }

    void demoServerAnswersUpdateChecks()
    {
        // The demo's update checks went to the file service, which answered
        // "Bad Request"; it now serves the demo's signed update.
        QString error;
        const auto server
            = TestSupport::TestServer::started(TestSupport::DemoOrganisation::fixture(), &error);
        QVERIFY2(server, qPrintable(error));
        // Has to come before the check, as it provides the update that the updater is to find.
        server->updates().seedDemo();
        // Uses the address of the demo's file service, not that of m_service, so this goes through
        // the server a demo client talks to.
        QScopedPointer<Updater> updater(
            makeUpdater("zelkor_mac", developmentKey(), server->files().baseUrl()));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(kCheckWaitMs));
        QVERIFY(readFile(downloaded("Resources/demo-update.txt")).startsWith("Quorvel demo update"));
        QCOMPARE(updater->readyVersion(), QStringLiteral("2"));
        // The list, the statement, the signature and one file.
        QCOMPARE(server->updates().received().size(), 4);
    }

    void builtInKeyIsTheDevelopmentKey()
    {
        // A development build (no product CA, no key given) verifies with the
        // key the test server signs with.
        QCOMPARE(UpdateSignature::builtInKey(), developmentKey());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included below; without it the test would not link.
QUORVEL_TEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
