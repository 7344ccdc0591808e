// The settings on a disk that fills: the file as it was stays until a new one
// is written whole, the person hears of it once, and the write lands once
// there is room. Set up for real: a small tmpfs of the test's own.

#include "Parameters.h"
#include "SafeFiles.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "SmallDisk.h"
#include "TestRunner.h"
#include "WriteProblems.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;

namespace {

QString g_disk; // the small disk, empty when none could be made

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // 256 KiB: filled in a moment.
        g_disk = SmallDisk::mount(256 * 1024);
        if (!g_disk.isEmpty())
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_disk + QStringLiteral("/config")));
    }

private:
    Parameters m_parameters {QString()};

private Q_SLOTS:
    void initTestCase()
    {
        if (g_disk.isEmpty())
            QSKIP("needs root for a small file system of its own");
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        WriteProblems::instance()->setRetryInterval(50);
    }

    void init()
    {
        SmallDisk::empty(g_disk);
        Settings settings(&m_parameters);
        settings.clear();
        settings.sync();
        QTRY_VERIFY(!WriteProblems::instance()->waiting());
    }

    void cleanup() { SmallDisk::empty(g_disk); }

    // Left free: nothing; one page (the write's lock file takes it and the
    // new file gets nothing); a little, less than the new file needs.
    void settingsStayWhenTheDiskFills_data()
    {
        QTest::addColumn<qint64>("leave");
        QTest::newRow("nothing free") << qint64(0);
        QTest::newRow("one page free") << qint64(4096);
        QTest::newRow("two pages free") << qint64(8192);
    }

    void settingsStayWhenTheDiskFills()
    {
        QFETCH(qint64, leave);
        Settings settings(&m_parameters);
        const int preset = settings.servers().size();
        settings.addServer(QStringLiteral("chat.example.org"));
        settings.addServer(QStringLiteral("backup.example.org"));
        const QStringList servers = settings.servers();
        QCOMPARE(servers.size(), preset + 2);
        settings.setLastConnectedServer(QStringLiteral("before the disk filled"));
        const QString path = settings.fileName();
        const QByteArray before = fileBytes(path);
        QVERIFY(before.contains("before the disk filled"));

        QSignalSpy problems(WriteProblems::instance(), &WriteProblems::problem);
        QVERIFY(SmallDisk::fill(g_disk, leave));
        const QString big(12000, QLatin1Char('x'));
        settings.setCurrentServer(big);
        settings.setLastConnectedServer(QStringLiteral("while the disk was full"));

        // The file as it was, whole; said once, with the reason.
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.at(0).at(1).toBool(), true);
        QCOMPARE(settings.lastConnectedServer(), QStringLiteral("while the disk was full"));
        // Tried again while the disk is full: nothing changes, nothing more is said.
        QTest::qWait(300);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(problems.count(), 1);

        // Room again: the waiting write lands by itself.
        QSignalSpy solved(WriteProblems::instance(), &WriteProblems::solved);
        SmallDisk::empty(g_disk);
        QTRY_VERIFY(fileBytes(path).contains("while the disk was full"));
        QVERIFY(fileBytes(path).contains(big.toLatin1()));
        QTRY_COMPARE(solved.count(), 1);
        // Read as the next start reads it.
        const QString copy = path + QStringLiteral(".check");
        QVERIFY(QFile::copy(path, copy));
        {
            QSettings reread(copy, QSettings::IniFormat);
            QCOMPARE(reread.value(QStringLiteral("lastConnectedServer")).toString(),
                     QStringLiteral("while the disk was full"));
        }
        QFile::remove(copy);
        QCOMPARE(Settings(&m_parameters).servers(), servers);
    }

    // A process that ended between the write and its check: the next start
    // reads the file as it was before.
    void anUncheckedWriteIsUndoneAtStart()
    {
        const QString path = Settings(&m_parameters).fileName();
        {
            Settings settings(&m_parameters);
            settings.setLastConnectedServer(QStringLiteral("checked"));
        }
        // What a kill right after the rename leaves: the old file under its
        // second name, and the new one not whole.
        QVERIFY(QFile::copy(path, path + QStringLiteral(".kept")));
        {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        Settings settings(&m_parameters);
        QCOMPARE(settings.lastConnectedServer(), QStringLiteral("checked"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".kept")));
    }

    // Any file written whole: the old one stays when the new one does not fit.
    void aWholeFileStays()
    {
        const QString path = g_disk + QStringLiteral("/whole.bin");
        QVERIFY(QuorvelCommon::SafeFiles::writeWhole(path, QByteArray(3000, 'a')));
        QCOMPARE(QFileInfo(path).permissions() & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(SmallDisk::fill(g_disk, 4096));
        QString error;
        QVERIFY(!QuorvelCommon::SafeFiles::writeWhole(
            path, QByteArray(6000, 'b'), QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(path), QByteArray(3000, 'a'));
        QCOMPARE(QDir(g_disk).entryList({QStringLiteral("whole.bin*")}, QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("whole.bin")}));
        SmallDisk::empty(g_disk);
        QVERIFY(QuorvelCommon::SafeFiles::writeWhole(path, QByteArray(6000, 'b')));
        QCOMPARE(fileBytes(path), QByteArray(6000, 'b'));
        QFile::remove(path);
    }
};

QUORVEL_TEST_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
