#include "TestRunner.h"
#include "UpdateService.h"
#include "Updater.h"
#include "UpdaterHttpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString hexText(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// The installation looks like <root>/bin/quorvel: the executable's folder is
// <root>/bin, installed files live under <root>, downloads under <root>/bin/temp.
class TestUpdater : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_dir = nullptr;
    UpdateService *m_service = nullptr;
    QString appDir() const { return m_dir->path() + QStringLiteral("/bin"); }
    QString installed(const QString &fn) const { return m_dir->path() + QLatin1Char('/') + fn; }
    QString downloaded(const QString &fn) const { return appDir() + QStringLiteral("/temp/") + fn; }

    Updater *makeUpdater(const QString &target)
    {
        auto *updater = new Updater(m_service->baseUrl(), target, md5, hexText, this);
        updater->setApplicationDir(appDir());
        updater->setInstallerProgram(QStringLiteral("/nonexistent/installer"));
        return updater;
    }

    // Runs one check and waits until the client has answered it one way or the other.
    void runCheck(Updater *updater)
    {
        QSignalSpy served(m_service, &UpdateService::requestServed);
        updater->start(true);
        QTRY_VERIFY_WITH_TIMEOUT(!served.isEmpty(), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(updater->state() != Updater::Checking, QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = new QTemporaryDir;
        QDir().mkpath(appDir());
        m_service = new UpdateService(this);
        QVERIFY(m_service->listen());
    }
    void cleanup()
    {
        delete m_service;
        delete m_dir;
    }

    void requestsCarryUrlsAndHeaders()
    {
        writeFile(installed(QStringLiteral("lib/same.so")), "same");
        m_service->addFile(QStringLiteral("zelkor_mac_beta"), QStringLiteral("lib/same.so"), "same");
        m_service->addFile(QStringLiteral("zelkor_mac_beta"), QStringLiteral("lib/changed.so"),
                           "new content");
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("zelkor_mac_beta")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(QuorvelTest::kEventWait));
        QCOMPARE(updater->state(), int(Updater::Ready));

        const auto received = m_service->received();
        QCOMPARE(received.size(), 2);
        QCOMPARE(received[0].target,
                 QStringLiteral("/update?action=last_version_info&target=zelkor_mac_beta"));
        QCOMPARE(received[0].headers.value("type"), QByteArray("lastVersionData"));
        QVERIFY(!received[0].headers.contains("filename"));
        QCOMPARE(received[1].target, QStringLiteral("/update?action=get_version_file&id=2"));
        QCOMPARE(received[1].headers.value("type"), QByteArray("versionFile"));
        QCOMPARE(received[1].headers.value("filename"), QByteArray("lib/changed.so"));
        QCOMPARE(readFile(downloaded(QStringLiteral("lib/changed.so"))), QByteArray("new content"));
        QVERIFY(!QFile::exists(downloaded(QStringLiteral("lib/same.so"))));
    }

    void targetIsEscapedInTheUrl()
    {
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("zelkor_mac_a&b c")));
        runCheck(updater.data());
        QCOMPARE(m_service->received().value(0).target,
                 QStringLiteral("/update?action=last_version_info&target=zelkor_mac_a%26b%20c"));
    }

    void nothingChangedReportsNothing()
    {
        writeFile(installed(QStringLiteral("a.txt")), "a");
        writeFile(installed(QStringLiteral("b.txt")), "b");
        m_service->addFile(QStringLiteral("t"), QStringLiteral("a.txt"), "a");
        m_service->addFile(QStringLiteral("t"), QStringLiteral("b.txt"), "b");
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(m_service->received().size(), 1);
        QCOMPARE(updater->state(), int(Updater::Idle));
    }

    void refusedDownloads_data()
    {
        QTest::addColumn<QString>("fn");
        QTest::addColumn<bool>("tampered");
        QTest::newRow("parent folder") << QStringLiteral("../escape.txt") << false;
        QTest::newRow("parent inside path") << QStringLiteral("lib/../../escape.txt") << false;
        QTest::newRow("absolute path") << QStringLiteral("/tmp/escape.txt") << false;
        QTest::newRow("digest mismatch") << QStringLiteral("lib/tampered.so") << true;
    }
    void refusedDownloads()
    {
        // Guards against a version list or a download that could write outside
        // the installation or install bytes the list did not vouch for.
        QFETCH(QString, fn);
        QFETCH(bool, tampered);
        m_service->addFile(QStringLiteral("t"), fn, "payload");
        if (tampered)
            m_service->overrideFileBody(fn, "something else");
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        QCOMPARE(ready.count(), 0);
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/escape.txt")));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/escape.txt")));
        QVERIFY(!QFile::exists(downloaded(QStringLiteral("lib/tampered.so"))));
        QCOMPARE(updater->state(), int(Updater::Idle));
    }

    void nonObjectEntryEndsTheScan()
    {
        m_service->addFile(QStringLiteral("t"), QStringLiteral("first.txt"), "1");
        m_service->addRawEntry(QStringLiteral("t"), "42");
        m_service->addFile(QStringLiteral("t"), QStringLiteral("third.txt"), "3");
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(QuorvelTest::kEventWait));
        QVERIFY(QFile::exists(downloaded(QStringLiteral("first.txt"))));
        QVERIFY(!QFile::exists(downloaded(QStringLiteral("third.txt"))));
    }

    void exactlyOneMebibyteFile()
    {
        const QByteArray big(1048576, 'x');
        m_service->addFile(QStringLiteral("t"), QStringLiteral("big.bin"), big);
        m_service->addFile(QStringLiteral("t"), QStringLiteral("empty.bin"), QByteArray());
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(QuorvelTest::kEventWait));
        QCOMPARE(readFile(downloaded(QStringLiteral("big.bin"))), big);
        QVERIFY(QFile::exists(downloaded(QStringLiteral("empty.bin"))));
        QCOMPARE(QFileInfo(downloaded(QStringLiteral("empty.bin"))).size(), 0);
    }

    void upperCaseDigestNeverMatches()
    {
        writeFile(installed(QStringLiteral("a.txt")), "a");
        m_service->addFile(QStringLiteral("t"), QStringLiteral("a.txt"), "a", hexText(md5("a")).toUpper());
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        runCheck(updater.data());
        // Requested, but the download cannot match an upper-case digest either.
        QCOMPARE(m_service->received().size(), 2);
        QCOMPARE(ready.count(), 0);
    }

    void readyStaysReadyAfterAnEmptyCheck()
    {
        // Regression: a check that finds nothing used to leave the updater in
        // "checking" for good, so UPDATE could never install the ready files.
        m_service->addFile(QStringLiteral("t"), QStringLiteral("new.txt"), "new");
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy ready(updater.data(), &Updater::readyToUpdate);
        updater->start(true);
        QVERIFY(ready.wait(QuorvelTest::kEventWait));
        QCOMPARE(updater->state(), int(Updater::Ready));

        m_service->clearTarget(QStringLiteral("t"));
        m_service->clearReceived();
        QSignalSpy served(m_service, &UpdateService::requestServed);
        updater->start(true);
        QVERIFY(served.wait(QuorvelTest::kEventWait));
        QTRY_COMPARE(updater->state(), int(Updater::Ready));

        QSignalSpy installed(updater.data(), &Updater::installStarted);
        updater->innerInstallUpdate();
        QCOMPARE(installed.count(), 1);
        const QStringList arguments = installed.at(0).at(1).toStringList();
        QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("--source")) + 1),
                 appDir() + QStringLiteral("/temp"));
        QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("--target")) + 1), m_dir->path());
        QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("--log")) + 1),
                 m_dir->path() + QStringLiteral("/Resources/log_upd.log"));
    }

    void updatesOff()
    {
        m_service->addFile(QStringLiteral("no"), QStringLiteral("x"), "x");
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("no")));
        QVERIFY(!updater->hasClient());
        updater->start(true);
        QTest::qWait(200);
        QCOMPARE(m_service->received().size(), 0);
        QCOMPARE(updater->remainingTime(), 0);
        QSignalSpy installed(updater.data(), &Updater::installStarted);
        updater->innerInstallUpdate();
        QCOMPARE(installed.count(), 0);
    }

    void quittingWithoutUpdateInstallsNothing()
    {
        QScopedPointer<Updater> updater(makeUpdater(QStringLiteral("t")));
        QSignalSpy installed(updater.data(), &Updater::installStarted);
        updater->innerInstallUpdate();
        QCOMPARE(installed.count(), 0);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
