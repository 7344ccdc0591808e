// Where the program's own code is loaded from: the call engine, the audio
// module and the search index module come only from the folder of the
// running executable, and only when nobody but their owner (the user or root) can change that folder or file.
// The program once also tried the absolute build paths compiled into it, and
// took a module from any folder: a library planted there ran in the client.
#include "TestRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kAudioModule = QStringLiteral("libquorvel_audio_qt.so");
const QString kCallEngine = QStringLiteral("libquorvelrtc.so");
const QString kSearchModule = QStringLiteral("libquorvel_search_index.so");
constexpr uid_t kNobody = 65534;

bool copyWithMode(const QString &from, const QString &to, mode_t mode)
{
    QFile::remove(to);
    return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), mode) == 0;
}

// A folder holding a copy of the probe program, as an installation holds the client.
class Installation
{
public:
    Installation()
        : m_folder(m_base.path() + QStringLiteral("/program"))
    {
    }

    bool make(mode_t folderMode = 0755)
    {
        return m_base.isValid() && QDir().mkpath(m_folder)
            && copyWithMode(QStringLiteral(QUORVEL_MODULE_PROBE), probe(), 0755)
            && ::chmod(QFile::encodeName(m_folder).constData(), folderMode) == 0;
    }
    QString folder() const { return m_folder; }
    QString probe() const { return m_folder + QStringLiteral("/module_probe"); }
    QString marker() const { return m_base.path() + QStringLiteral("/planted-ran"); }

    // What the probe said about the audio module ("audio"), the call engine
    // ("engine"), the search index module ("search"), the stem of "running"
    // ("stem") and a new index opened ("index").
    QMap<QString, QString> run() const
    {
        QProcess probeRun;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_PLANTED_MARKER"), marker());
        probeRun.setProcessEnvironment(environment);
        probeRun.start(probe(), QStringList());
        QMap<QString, QString> said;
        if (!probeRun.waitForFinished(QuorvelTest::kEventWait) || probeRun.exitCode() != 0)
            return said;
        const QStringList lines
            = QString::fromUtf8(probeRun.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const int colon = line.indexOf(QLatin1String(": "));
            if (colon > 0)
                said.insert(line.left(colon), line.mid(colon + 2));
        }
        return said;
    }
    bool plantedCodeRan() const { return QFile::exists(marker()); }

private:
    QTemporaryDir m_base;
    QString m_folder;
};

} // namespace

class TestModuleLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Libraries at the build paths earlier programs had compiled in (under
    // /tmp, anyone can make such a path) are never tried.
    void compileTimePathsAreNotLoaded()
    {
        QStringList planted;
        const auto removePlanted = qScopeGuard([&planted] {
            for (const QString &path : qAsConst(planted))
                QFile::remove(path);
        });
        for (const QString &path :
             {QStringLiteral(QUORVEL_OLD_AUDIO_MODULE), QStringLiteral(QUORVEL_OLD_CALL_ENGINE)}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(copyWithMode(QStringLiteral(QUORVEL_PLANTED_MODULE), path, 0755));
            planted << path;
        }
        Installation installation;
        QVERIFY(installation.make());

        const QMap<QString, QString> said = installation.run();
        QVERIFY(!installation.plantedCodeRan());
        QCOMPARE(said.value("audio"),
                 QStringLiteral("%1/%2 is not installed").arg(installation.folder(), kAudioModule));
        QCOMPARE(said.value("engine"),
                 QStringLiteral("%1/%2 is not installed").arg(installation.folder(), kCallEngine));
        QCOMPARE(said.value("search"),
                 QStringLiteral("%1/%2 is not installed").arg(installation.folder(), kSearchModule));
    }

    // Without the search index module the index does not open and a word is
    // its own stem; nothing else fails.
    void searchWithoutItsModule()
    {
        Installation installation;
        QVERIFY(installation.make());
        const QMap<QString, QString> said = installation.run();
        QVERIFY(said.value("search").endsWith(QLatin1String("is not installed")));
        QCOMPARE(said.value("stem"), QStringLiteral("running"));
        QCOMPARE(said.value("index"), QStringLiteral("failed"));
    }

    // The modules the build made, beside the program, load.
    void modulesBesideTheProgramLoad()
    {
        Installation installation;
        QVERIFY(installation.make());
        QVERIFY(copyWithMode(QStringLiteral(QUORVEL_AUDIO_MODULE_BUILT),
                             installation.folder() + '/' + kAudioModule, 0755));
        QVERIFY(copyWithMode(QStringLiteral(QUORVEL_SEARCH_MODULE_BUILT),
                             installation.folder() + '/' + kSearchModule, 0755));
#ifdef QUORVEL_PION_ENGINE_BUILT
        QVERIFY(copyWithMode(QStringLiteral(QUORVEL_PION_ENGINE_BUILT),
                             installation.folder() + '/' + kCallEngine, 0755));
#endif
        const QMap<QString, QString> said = installation.run();
        QCOMPARE(said.value("audio"), QStringLiteral("loaded"));
        // The module's stemmers and SQLite are the ones called.
        QCOMPARE(said.value("search"), QStringLiteral("loaded"));
        QCOMPARE(said.value("stem"), QStringLiteral("run"));
        QCOMPARE(said.value("index"), QStringLiteral("new"));
#ifdef QUORVEL_PION_ENGINE_BUILT
        QCOMPARE(said.value("engine"), QStringLiteral("loaded"));
#endif
    }

    // A module that someone else could have put or changed there is refused
    // before it is loaded: its code never runs.
    void modulesOthersCanChangeAreRefused_data()
    {
        QTest::addColumn<QString>("defect");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder writable by everyone") << "folder 0777"
                                                     << "is writable by others than its owner";
        QTest::newRow("folder writable by its group") << "folder 0775"
                                                      << "is writable by others than its owner";
        QTest::newRow("folder of another user") << "folder nobody"
                                                << "belongs to another user";
        QTest::newRow("module writable by everyone") << "module 0666"
                                                     << "is writable by others than its owner";
        QTest::newRow("module writable by its group") << "module 0664"
                                                      << "is writable by others than its owner";
        QTest::newRow("module of another user") << "module nobody"
                                                << "belongs to another user";
        QTest::newRow("module a link elsewhere") << "module link"
                                                 << "is not a regular file";
    }
    void modulesOthersCanChangeAreRefused()
    {
        QFETCH(QString, defect);
        QFETCH(QString, reason);
        if (defect.endsWith(QLatin1String("nobody")) && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        Installation installation;
        QVERIFY(installation.make());
        const QString elsewhere = installation.folder() + QStringLiteral("/../elsewhere.so");
        QVERIFY(copyWithMode(QStringLiteral(QUORVEL_PLANTED_MODULE), elsewhere, 0755));
        for (const QString &name : {kAudioModule, kCallEngine, kSearchModule}) {
            const QString path = installation.folder() + QLatin1Char('/') + name;
            if (defect == QLatin1String("module link")) {
                QVERIFY(QFile::link(elsewhere, path));
                continue;
            }
            const mode_t mode = defect == QLatin1String("module 0666") ? 0666
                : defect == QLatin1String("module 0664")               ? 0664
                                                                       : 0755;
            QVERIFY(copyWithMode(QStringLiteral(QUORVEL_PLANTED_MODULE), path, mode));
            if (defect == QLatin1String("module nobody"))
                QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        }
        const QByteArray folder = QFile::encodeName(installation.folder());
        if (defect == QLatin1String("folder 0777"))
            QCOMPARE(::chmod(folder.constData(), 0777), 0);
        else if (defect == QLatin1String("folder 0775"))
            QCOMPARE(::chmod(folder.constData(), 0775), 0);
        else if (defect == QLatin1String("folder nobody"))
            QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);

        const QMap<QString, QString> said = installation.run();
        QVERIFY(!installation.plantedCodeRan());
        QVERIFY2(said.value("audio").contains(reason), qPrintable(said.value("audio")));
        QVERIFY2(said.value("engine").contains(reason), qPrintable(said.value("engine")));
        QVERIFY2(said.value("search").contains(reason), qPrintable(said.value("search")));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestModuleLocation)
#include "tst_modulelocation.moc"
