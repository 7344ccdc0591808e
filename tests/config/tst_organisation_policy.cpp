#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TestRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using QuorvelSettings::OrganisationPolicy;
using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;
using Kind = OrganisationPolicy::Problem::Kind;

Q_DECLARE_METATYPE(Kind)

namespace {

// The shipped example with every key given and locked.
QByteArray everyKey()
{
    return "# every key\n"
           "[General]\n"
           "servers=chat.example.org, chat-reserve.example.org:8443\n"
           "currentServer=chat.example.org\n"
           "autoCollapse=true\n"
           "collapseTimeout=120\n"
           "passwordRequestOnMinimizing=false\n"
           "language=Russian\n"
           "isUpdate=false\n"
           "[search]\n"
           "indexEnabled=false\n"
           "[keys]\n"
           "requireVerified=true\n"
           "[password]\n"
           "minGuessesLog10=19.25\n"
           "requireChange=true\n"
           "[Locked]\n"
           "keys=servers, collapseTimeout, passwordRequestOnMinimizing, language, isUpdate, "
           "search/indexEnabled, keys/requireVerified, password/minGuessesLog10, password/requireChange\n";
}

} // namespace

class TestOrganisationPolicy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Parameters m_parameters {QString()};

    QString write(const QByteArray &content, const QString &name = QStringLiteral("policy.conf"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // What every broken policy must hold, whatever the file meant.
    static void verifySafe(const OrganisationPolicy &policy)
    {
        QCOMPARE(policy.state(), OrganisationPolicy::State::Broken);
        const QList<QPair<QString, QVariant>> safe {
            {QStringLiteral("autoCollapse"), true},
            {QStringLiteral("collapseTimeout"), OrganisationPolicy::kSafeCollapseTimeoutSeconds},
            {QStringLiteral("passwordRequestOnMinimizing"), true},
            {QStringLiteral("isUpdate"), false},
            {OrganisationPolicy::kSearchIndexEnabled, false},
            {OrganisationPolicy::kRequireVerifiedKeys, true}};
        for (const auto &[key, value] : safe) {
            QVERIFY2(policy.locks(key), qPrintable(key));
            QCOMPARE(policy.value(key), value);
        }
        // What has no safe value is left to the user, not taken from the broken file.
        for (const QString &key :
             {QStringLiteral("servers"), QStringLiteral("currentServer"), QStringLiteral("language")}) {
            QVERIFY2(!policy.presets(key), qPrintable(key));
            QVERIFY2(!policy.locks(key), qPrintable(key));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
    }

    void init()
    {
        m_parameters.clearId();
        Settings settings(&m_parameters);
        settings.clear();
    }

    void noFileIsNoPolicy()
    {
        const OrganisationPolicy policy
            = OrganisationPolicy::readFile(m_dir.filePath(QStringLiteral("absent.conf")));
        QCOMPARE(policy.state(), OrganisationPolicy::State::None);
        for (const QString &key : OrganisationPolicy::knownKeys()) {
            QVERIFY(!policy.presets(key));
            QVERIFY(!policy.locks(key));
        }
        QVERIFY(policy.problemText().isEmpty());
    }

    void everyKeyIsRead()
    {
        const OrganisationPolicy policy = OrganisationPolicy::readFile(write(everyKey()));
        QCOMPARE(policy.state(), OrganisationPolicy::State::Applied);
        QCOMPARE(policy.value("servers").toStringList(),
                 (QStringList {"chat.example.org", "chat-reserve.example.org:8443"}));
        QCOMPARE(policy.value("currentServer").toString(), QStringLiteral("chat.example.org"));
        QCOMPARE(policy.value("collapseTimeout"), QVariant(120));
        QCOMPARE(policy.value("passwordRequestOnMinimizing"), QVariant(false));
        QCOMPARE(policy.value("language"), QVariant(QStringLiteral("Russian")));
        QCOMPARE(policy.value("isUpdate"), QVariant(false));
        QCOMPARE(policy.value(OrganisationPolicy::kSearchIndexEnabled), QVariant(false));
        QCOMPARE(policy.value(OrganisationPolicy::kRequireVerifiedKeys), QVariant(true));
        QCOMPARE(policy.value(QStringLiteral("password/minGuessesLog10")), QVariant(19.25));
        QCOMPARE(policy.value(OrganisationPolicy::kPasswordChangeRequired), QVariant(true));
        for (const QString &key : OrganisationPolicy::knownKeys())
            QCOMPARE(policy.locks(key), key != QLatin1String("currentServer"));
        QVERIFY(policy.problemText().isEmpty());
    }

    // The example an administrator starts from: as shipped (all commented
    // out) it presets nothing; with every line uncommented it applies whole.
    void shippedExampleApplies()
    {
        QFile example(QStringLiteral(QUORVEL_SOURCE_DIR "/packaging/policy.conf"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        const QByteArray shipped = example.readAll();
        const OrganisationPolicy asShipped = OrganisationPolicy::readFile(write(shipped));
        QCOMPARE(asShipped.state(), OrganisationPolicy::State::Applied);
        for (const QString &key : OrganisationPolicy::knownKeys())
            QVERIFY(!asShipped.presets(key));

        QByteArray uncommented;
        for (const QByteArray &line : shipped.split('\n')) {
            const bool setting
                = line.startsWith('#') && line.size() > 1 && line.at(1) != ' ' && line.contains('=');
            uncommented += (setting ? line.mid(1) : line) + '\n';
        }
        const OrganisationPolicy all = OrganisationPolicy::readFile(write(uncommented));
        QVERIFY2(all.state() == OrganisationPolicy::State::Applied, qPrintable(all.problemForLog()));
        for (const QString &key : OrganisationPolicy::knownKeys())
            QVERIFY2(all.presets(key), qPrintable(key));
    }

    void derivedKeys_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<bool>("serversLocked");
        QTest::addColumn<bool>("autoCollapseLocked");
        QTest::newRow("one server alone is the list") << QByteArray("currentServer=wss://chat.example.org\n")
                                                      << QStringList {"chat.example.org"} << false << false;
        QTest::newRow("a locked server is the only one offered")
            << QByteArray("servers=a.example.org, b.example.org\ncurrentServer=b.example.org\n"
                          "[Locked]\nkeys=currentServer\n")
            << QStringList {"b.example.org"} << true << false;
        QTest::newRow("a locked time keeps auto-lock on")
            << QByteArray("collapseTimeout=60\n[Locked]\nkeys=collapseTimeout\n") << QStringList() << false
            << true;
    }
    void derivedKeys()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, servers);
        QFETCH(bool, serversLocked);
        QFETCH(bool, autoCollapseLocked);
        const OrganisationPolicy policy = OrganisationPolicy::readFile(write(content));
        QCOMPARE(policy.state(), OrganisationPolicy::State::Applied);
        QCOMPARE(policy.value("servers").toStringList(), servers);
        QCOMPARE(policy.locks("servers"), serversLocked);
        QCOMPARE(policy.locks("autoCollapse"), autoCollapseLocked);
        if (autoCollapseLocked)
            QCOMPARE(policy.value("autoCollapse"), QVariant(true));
    }

    // A file that cannot be applied whole is never applied in part: what it
    // locked stays locked at the safe values, and the reason names the line.
    void brokenFileGivesTheSafePolicy_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("key");
        QTest::newRow("a misspelt key")
            << QByteArray("isUpdate=false\ncolapseTimeout=60\n") << Kind::UnknownKey << 2 << "colapseTimeout";
        QTest::newRow("a misspelt lock")
            << QByteArray("isUpdate=false\n[Locked]\nkeys=isUpdate, colapseTimeout\n") << Kind::UnknownKey
            << 3 << "colapseTimeout";
        QTest::newRow("an unknown section")
            << QByteArray("[General]\nisUpdate=false\n[Lock]\nkeys=isUpdate\n") << Kind::UnknownSection << 3
            << "Lock";
        QTest::newRow("a section in lower case")
            << QByteArray("[general]\nisUpdate=false\n") << Kind::UnknownSection << 1 << "general";
        QTest::newRow("a key of another section") << QByteArray("[search]\nrequireVerified=true\n")
                                                  << Kind::UnknownKey << 2 << "search/requireVerified";
        QTest::newRow("a stray line")
            << QByteArray("isUpdate=false\nlock everything\n") << Kind::BadLine << 2 << "";
        QTest::newRow("an unclosed section")
            << QByteArray("[Locked\nkeys=isUpdate\n") << Kind::BadLine << 1 << "";
        QTest::newRow("a continued value")
            << QByteArray("servers=a.example.org, \\\n  b.example.org\n") << Kind::BadLine << 1 << "";
        QTest::newRow("a key given twice, the second unlocking")
            << QByteArray("isUpdate=false\nisUpdate=true\n") << Kind::Repeated << 2 << "isUpdate";
        QTest::newRow("a lock list given twice")
            << QByteArray("isUpdate=false\n[Locked]\nkeys=isUpdate\nkeys=\n") << Kind::Repeated << 4
            << "Locked/keys";
        QTest::newRow("a boolean that is not one")
            << QByteArray("isUpdate=no\n[Locked]\nkeys=isUpdate\n") << Kind::BadValue << 1 << "isUpdate";
        QTest::newRow("a list where one value goes")
            << QByteArray("autoCollapse=true, false\n") << Kind::BadValue << 1 << "autoCollapse";
        QTest::newRow("milliseconds where seconds go")
            << QByteArray("collapseTimeout=300000\n") << Kind::BadValue << 1 << "collapseTimeout";
        QTest::newRow("a time below five seconds")
            << QByteArray("collapseTimeout=0\n") << Kind::BadValue << 1 << "collapseTimeout";
        QTest::newRow("a time that is no number")
            << QByteArray("collapseTimeout=5m\n") << Kind::BadValue << 1 << "collapseTimeout";
        QTest::newRow("a password minimum below the built-in one")
            << QByteArray("[password]\nminGuessesLog10=12\n") << Kind::BadValue << 2
            << "password/minGuessesLog10";
        QTest::newRow("a password minimum in bits") << QByteArray("[password]\nminGuessesLog10=60\n")
                                                    << Kind::BadValue << 2 << "password/minGuessesLog10";
        QTest::newRow("a password minimum as a power") << QByteArray("[password]\nminGuessesLog10=1e18\n")
                                                       << Kind::BadValue << 2 << "password/minGuessesLog10";
        QTest::newRow("an unknown language")
            << QByteArray("language=System\n") << Kind::BadValue << 1 << "language";
        QTest::newRow("a server with a path")
            << QByteArray("servers=chat.example.org/../x\n") << Kind::BadValue << 1 << "servers";
        QTest::newRow("a server twice")
            << QByteArray("servers=a.example.org, a.example.org\n") << Kind::BadValue << 1 << "servers";
        QTest::newRow("an empty server list") << QByteArray("servers=\n") << Kind::BadValue << 1 << "servers";
        QTest::newRow("a lock without a value")
            << QByteArray("isUpdate=false\n[Locked]\nkeys=isUpdate, language\n") << Kind::LockWithoutValue
            << 3 << "language";
        QTest::newRow("a selected server outside the list")
            << QByteArray("servers=a.example.org\ncurrentServer=b.example.org\n") << Kind::Contradiction << 2
            << "currentServer";
        QTest::newRow("a locked time with auto-lock off")
            << QByteArray("autoCollapse=false\ncollapseTimeout=60\n[Locked]\nkeys=collapseTimeout\n")
            << Kind::Contradiction << 1 << "autoCollapse";
        QTest::newRow("a control character")
            << QByteArray("isUpdate=false\x01\n") << Kind::BadLine << 1 << "";
        QTest::newRow("far too large")
            << (QByteArray("isUpdate=false\n") + QByteArray(70 * 1024, '#')) << Kind::Unreadable << 0 << "";
    }
    void brokenFileGivesTheSafePolicy()
    {
        QFETCH(QByteArray, content);
        QFETCH(Kind, kind);
        QFETCH(int, line);
        QFETCH(QString, key);
        const QString path = write(content);
        const OrganisationPolicy policy = OrganisationPolicy::readFile(path);
        verifySafe(policy);
        QCOMPARE(policy.problem().kind, kind);
        QCOMPARE(policy.problem().line, line);
        QCOMPARE(policy.problem().key, key);
        QVERIFY(policy.problemText().contains(path));
        QVERIFY(policy.problemForLog().startsWith(path));
        if (line > 0)
            QVERIFY2(policy.problemForLog().contains(QStringLiteral("line %1").arg(line)),
                     qPrintable(policy.problemForLog()));
    }

    // Files that are there and cannot be read (also when the tests run as root).
    void unreadableFileGivesTheSafePolicy()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.conf")));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone.conf")),
                            m_dir.filePath(QStringLiteral("link.conf"))));
        for (const QString &name : {QStringLiteral("folder.conf"), QStringLiteral("link.conf")}) {
            const OrganisationPolicy policy = OrganisationPolicy::readFile(m_dir.filePath(name));
            verifySafe(policy);
            QCOMPARE(policy.problem().kind, Kind::Unreadable);
        }
    }

    // The settings store applies the policy: a preset is a default the user
    // may change; a lock holds whatever the user stored before.
    void storeAppliesPresetsAndLocks()
    {
        const OrganisationPolicy presets = OrganisationPolicy::readFile(write(
            "servers=a.example.org, b.example.org\ncurrentServer=b.example.org\nlanguage=Russian\n"
            "autoCollapse=true\ncollapseTimeout=600\npasswordRequestOnMinimizing=false\nisUpdate=false\n"));
        QCOMPARE(presets.state(), OrganisationPolicy::State::Applied);
        {
            Settings settings(&m_parameters, presets);
            QCOMPARE(settings.servers(), (QStringList {"a.example.org", "b.example.org"}));
            QCOMPARE(settings.presetServer(), QStringLiteral("b.example.org"));
            QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
            QVERIFY(settings.getAutoCollapse());
            QCOMPARE(settings.getCollapseTimeout(), 600000);
            QVERIFY(!settings.getPasswordRequestOnMinimizing());
            QVERIFY(!settings.isUpdate());

            settings.addServer(QStringLiteral("c.example.org"));
            settings.setLanguage(QStringLiteral("English"));
            settings.setAutoCollapse(false);
            settings.setCollapseTimeout(20);
            settings.setPasswordRequestOnMinimizing(true);
            settings.setUpdate(true);
            QCOMPARE(settings.servers(), (QStringList {"a.example.org", "b.example.org", "c.example.org"}));
            QCOMPARE(settings.getLanguage(), QStringLiteral("English"));
            QVERIFY(!settings.getAutoCollapse());
            QCOMPARE(settings.getCollapseTimeout(), 20000);
            QVERIFY(settings.getPasswordRequestOnMinimizing());
            QVERIFY(settings.isUpdate());
        }

        // The same user's choices, now under locks.
        const OrganisationPolicy locks = OrganisationPolicy::readFile(write(
            "servers=z.example.org\nlanguage=Russian\ncollapseTimeout=15\npasswordRequestOnMinimizing=false\n"
            "isUpdate=false\n[Locked]\nkeys=servers, language, collapseTimeout, passwordRequestOnMinimizing, "
            "isUpdate\n"));
        QCOMPARE(locks.state(), OrganisationPolicy::State::Applied);
        Settings settings(&m_parameters, locks);
        QCOMPARE(settings.servers(), QStringList {"z.example.org"});
        QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
        QVERIFY(settings.getAutoCollapse());
        QCOMPARE(settings.getCollapseTimeout(), 15000);
        QVERIFY(!settings.getPasswordRequestOnMinimizing());
        QVERIFY(!settings.isUpdate());

        settings.addServer(QStringLiteral("evil.example.org"));
        settings.removeServer(QStringLiteral("z.example.org"));
        settings.updateServer(QStringLiteral("z.example.org"), QStringLiteral("evil.example.org"));
        settings.setLanguage(QStringLiteral("English"));
        settings.setAutoCollapse(false);
        settings.setPasswordRequestOnMinimizing(true);
        settings.setUpdate(true);
        QCOMPARE(settings.servers(), QStringList {"z.example.org"});
        QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
        QVERIFY(settings.getAutoCollapse());
        QVERIFY(!settings.getPasswordRequestOnMinimizing());
        QVERIFY(!settings.isUpdate());
        // The locked time is a maximum: less may be chosen, more is cut to it.
        settings.setCollapseTimeout(10);
        QCOMPARE(settings.getCollapseTimeout(), 10000);
        settings.setCollapseTimeout(300);
        QCOMPARE(settings.getCollapseTimeout(), 15000);
        QCOMPARE(settings.value(QStringLiteral("0collapseTimeout")).toInt(), 15000);
    }

    void brokenFileLocksTheStore()
    {
        {
            Settings settings(&m_parameters);
            settings.setAutoCollapse(false);
            settings.setPasswordRequestOnMinimizing(false);
            settings.setCollapseTimeout(250);
            settings.setUpdate(true);
            settings.setLanguage(QStringLiteral("Russian"));
        }
        const OrganisationPolicy broken = OrganisationPolicy::readFile(write("autoCollapse=maybe\n"));
        Settings settings(&m_parameters, broken);
        QVERIFY(settings.getAutoCollapse());
        QVERIFY(settings.getPasswordRequestOnMinimizing());
        QCOMPARE(settings.getCollapseTimeout(), 250000);
        QVERIFY(!settings.isUpdate());
        QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
        QCOMPARE(settings.servers(), SharedDefaults::kDefaultServers);
    }
};

QUORVEL_TEST_MAIN(TestOrganisationPolicy)
#include "tst_organisation_policy.moc"
