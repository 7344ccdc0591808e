// Message search on a disk that fills, over the wire: the walk through the
// demo's history stops where the index is when a batch does not reach the
// disk, says so, and goes on once there is room; a disk full before the
// index's folder existed is said as such. The disk is a small tmpfs of the
// test's own.

#include "SearchWireRig.h"

#include "DemoHistory.h"
#include "SmallDisk.h"

#include <QtTest>

using namespace TestSupport;

namespace {

QString g_disk; // the small disk; empty when none could be made

} // namespace

class TestSearchFullDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;
    SearchWireRig m_rig;

    void start()
    {
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        QVERIFY(DemoHistory::seed(*m_rig.server, SearchWireRig::kChat, QStringLiteral("alice"),
                                  QStringLiteral("carol")));
        QVERIFY(m_rig.signInAlice());
        m_rig.search()->setRoomRetryDelay(200);
    }

    static QString incomplete() { return QStringLiteral("Поиск неполный: нет места на диске."); }

public:
    static void initMain()
    {
        // The index of the whole demo history takes a few MiB.
        g_disk = SmallDisk::mount(48 * 1024 * 1024);
        if (!g_disk.isEmpty())
            qputenv("XDG_DATA_HOME", QFile::encodeName(g_disk + QStringLiteral("/data")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (g_disk.isEmpty())
            QSKIP("needs root for a small file system of its own");
        TestKeys::prepare(3);
        m_application = std::make_unique<ApplicationEngineFixture>();
    }
    void cleanupTestCase() { m_application.reset(); }

    void cleanup()
    {
        m_rig.stop();
        SmallDisk::empty(g_disk);
        QDir(g_disk + QStringLiteral("/data")).removeRecursively();
    }

    void walkStopsOnAFullDiskAndGoesOn()
    {
        start();
        QTRY_VERIFY(m_rig.searchReady() && m_rig.search()->messageCount() > 300);
        QVERIFY(SmallDisk::fill(g_disk));

        // Stopped, and said: nothing claims the history is in.
        QTRY_COMPARE(m_rig.search()->stateText(), incomplete());
        QTest::qWait(1500);
        QCOMPARE(m_rig.search()->stateText(), incomplete());
        QVERIFY(m_rig.search()->messageCount() < 5900);

        // Room again: the walk goes on from where the index is, to the end.
        SmallDisk::empty(g_disk);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.walked() && m_rig.search()->messageCount() > 5900, 120000);
        QVERIFY(m_rig.search()->stateText() != incomplete());
        const QStringList decision = m_rig.foundTexts(DemoHistory::decisionWords());
        QCOMPARE(decision.size(), 1);
    }

    void fullBeforeTheFolderExisted()
    {
        QVERIFY(SmallDisk::fill(g_disk));
        start();
        QTRY_COMPARE(m_rig.search()->state(), MessageSearch::State::Unavailable);
        QVERIFY2(m_rig.search()->stateText().contains(QStringLiteral("нет места на диске")),
                 qPrintable(m_rig.search()->stateText()));
        QVERIFY(!m_rig.search()->stateText().contains(QStringLiteral("другим")));

        SmallDisk::empty(g_disk);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.walked() && m_rig.search()->messageCount() > 5900, 120000);
    }
};

QUORVEL_TEST_MAIN(TestSearchFullDisk)
#include "tst_search_full_disk.moc"
