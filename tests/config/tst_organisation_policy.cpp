/*
 * Checks how an organisation's policy text turns into presets, locks and problems, and how the
 * settings store then obeys them. Most tests write a small policy into a temporary folder, read it
 * back through readFile(), or through readSystem() where drop-ins matter, and inspect the
 * resulting OrganisationPolicy. The later tests hand that policy to a Settings object and compare
 * what is in force with what the user stored. The store outlives each Settings object, so init()
 * empties it before every test and data row. Policy times are in seconds, while the store's getter
 * answers in milliseconds.
 */
#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TestRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using QuorvelSettings::OrganisationPolicy;
using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;
using Kind = OrganisationPolicy::Problem::Kind;

// Lets the enum travel in a QVariant, which the data tables need for their Kind columns. It has to
// stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(Kind)

namespace {

// The shipped example with every key given and locked.
QByteArray everyKey()
{
    // currentServer is the one key left wholly unlocked. autoCollapse is missing from the lock
    // list too, but the lock on collapseTimeout brings its lock along. Keys of [General] are
    // listed by bare name, the others as section/name.
    return "# every key\n"
           "[General]\n"
           "servers=chat.example.org, chat-reserve.example.org:8443\n"
           "currentServer=chat.example.org\n"
           "autoCollapse=true\n"
           "collapseTimeout=120\n"
           "passwordRequestOnMinimizing=false\n"
           "language=Russian\n"
           "notificationContent=sender\n"
           "isUpdate=false\n"
           "[search]\n"
           "indexEnabled=false\n"
           "[keys]\n"
           "requireVerified=true\n"
           "[password]\n"
           "minGuessesLog10=19.25\n"
           "requireChange=true\n"
           "stretch=moving\n"
           "stretchMemoryKiB=262144\n"
           "stretchIterations=4\n"
           "stretchLanes=4\n"
           "[Locked]\n"
           "keys=servers, collapseTimeout, passwordRequestOnMinimizing, language, notificationContent, "
           "isUpdate, search/indexEnabled, keys/requireVerified, password/minGuessesLog10, "
           "password/requireChange, "
           "password/stretch, password/stretchMemoryKiB, password/stretchIterations, password/stretchLanes\n";
}

} // namespace

// The tests share one temporary folder and one Parameters object, and both last for the whole run.
// Each test therefore relies on init() for a cleared id and an empty store, and on write() to
// replace the previous policy file.
class TestOrganisationPolicy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Settings objects are given a pointer to this, so it must outlive them. Tests that need a
    // particular user set the id here, and init() clears it again.
    Parameters m_parameters {QString()};

    // Unlike write(), takes a full path, for tests that lay out a folder of their own. True only
    // when every byte was accepted; a short write counts as a failure.
    static bool writeTo(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    // Returns the path so that the call can sit inside readFile(), or an empty string when the
    // file could not be written in full. The default name is reused, so a second call overwrites
    // the first policy: read one before writing the next.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("policy.conf"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // The keys with a safety side, and the values a failed one takes.
    static QList<QPair<QString, QVariant>> safeValues()
    {
        // servers, currentServer and language are absent because they have no safe value. The
        // password keys are absent too, so a row about one of them checks the reported problem and
        // that none of the keys below fell back with it.
        return {{QStringLiteral("autoCollapse"), true},
                {QStringLiteral("collapseTimeout"), OrganisationPolicy::kSafeCollapseTimeoutSeconds},
                {QStringLiteral("passwordRequestOnMinimizing"), true},
                {QStringLiteral("isUpdate"), false},
                {QStringLiteral("notificationContent"), QStringLiteral("nothing")},
                {OrganisationPolicy::kSearchIndexEnabled, false},
                {OrganisationPolicy::kRequireVerifiedKeys, true}};
    }

    // Every key with a safety side is either given by a good line or locked
    // at its safe value; what has no safe value is never taken from a bad line.
    static void verifySafeWhereNotGiven(const OrganisationPolicy &policy)
    {
        for (const auto &[key, value] : safeValues()) {
            // A value from a good line stands as it is, locked or not, so there is nothing to
            // compare. A fallback must not be skipped here, which is why presets() alone is not
            // enough to decide.
            if (policy.presets(key) && !policy.isSafeFallback(key))
                continue;
            QVERIFY2(policy.locks(key) && policy.isSafeFallback(key), qPrintable(key));
            QCOMPARE(policy.value(key), value);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // In Qt the default settings file is found from the organisation and application names, so
        // they are set before init() builds the first Settings.
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
    }

    // Runs before each data row as well as each plain test. Without it, choices stored by one row,
    // such as a language, would show up as the user's own in the next.
    void init()
    {
        m_parameters.clearId();
        Settings settings(&m_parameters);
        settings.clear();
    }

    void noFileIsNoPolicy()
    {
        // Nothing writes this name, so the file is truly missing. That gives the state None, while
        // a link pointing to nothing counts as a broken policy in refusedFile().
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
        // The list is split at the comma, the blank after it is dropped, and a port stays part of
        // its server's name.
        QCOMPARE(policy.value("servers").toStringList(),
                 (QStringList {"chat.example.org", "chat-reserve.example.org:8443"}));
        QCOMPARE(policy.value("currentServer").toString(), QStringLiteral("chat.example.org"));
        QCOMPARE(policy.value("collapseTimeout"), QVariant(120));
        QCOMPARE(policy.value("passwordRequestOnMinimizing"), QVariant(false));
        QCOMPARE(policy.value("language"), QVariant(QStringLiteral("Russian")));
        QCOMPARE(policy.value("notificationContent"), QVariant(QStringLiteral("sender")));
        QCOMPARE(policy.value("isUpdate"), QVariant(false));
        QCOMPARE(policy.value(OrganisationPolicy::kSearchIndexEnabled), QVariant(false));
        QCOMPARE(policy.value(OrganisationPolicy::kRequireVerifiedKeys), QVariant(true));
        // 19.25 has an exact binary form, so comparing it for equality does not depend on
        // rounding.
        QCOMPARE(policy.value(QStringLiteral("password/minGuessesLog10")), QVariant(19.25));
        QCOMPARE(policy.value(OrganisationPolicy::kPasswordChangeRequired), QVariant(true));
        QCOMPARE(policy.value(QStringLiteral("password/stretch")), QVariant(QStringLiteral("moving")));
        QCOMPARE(policy.value(QStringLiteral("password/stretchMemoryKiB")).toUInt(), 262144u);
        QCOMPARE(policy.value(QStringLiteral("password/stretchIterations")).toUInt(), 4u);
        QCOMPARE(policy.value(QStringLiteral("password/stretchLanes")).toUInt(), 4u);
        // Also proves the derived lock: autoCollapse is expected to be locked although the lock
        // list never names it. A newly known key fails here until everyKey() gives and locks it.
        for (const QString &key : OrganisationPolicy::knownKeys())
            QCOMPARE(policy.locks(key), key != QLatin1String("currentServer"));
        QVERIFY(policy.problemText().isEmpty());
    }

    // The example an administrator starts from: as shipped (all commented
    // out) it presets nothing; with every line uncommented it applies whole.
    void shippedExampleApplies()
    {
        // Read from the source tree, so a key added to the policy but not to the shipped example
        // makes the last loop fail and names the key.
        QFile example(QStringLiteral(QUORVEL_SOURCE_DIR "/packaging/policy.conf"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        const QByteArray shipped = example.readAll();
        const OrganisationPolicy asShipped = OrganisationPolicy::readFile(write(shipped));
        QCOMPARE(asShipped.state(), OrganisationPolicy::State::Applied);
        for (const QString &key : OrganisationPolicy::knownKeys())
            QVERIFY(!asShipped.presets(key));

        QByteArray uncommented;
        for (const QByteArray &line : shipped.split('\n')) {
            // A commented setting has its key right after the hash, as in "#isUpdate=false"; prose
            // has a blank there and stays a comment even if it contains an equals sign. The size
            // is tested before at(1) because a lone hash has no second character. A commented
            // section header has no equals sign, so it would not be uncommented.
            const bool setting
                = line.startsWith('#') && line.size() > 1 && line.at(1) != ' ' && line.contains('=');
            uncommented += (setting ? line.mid(1) : line) + '\n';
        }
        const OrganisationPolicy all = OrganisationPolicy::readFile(write(uncommented));
        // Every example value has to be valid and free of contradictions with the rest, since all
        // of them are now in force together.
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
        // Of a and b only b remains, and the list itself becomes locked although only
        // currentServer was named; otherwise the user could still add or pick another server.
        QTest::newRow("a locked server is the only one offered")
            << QByteArray("servers=a.example.org, b.example.org\ncurrentServer=b.example.org\n"
                          "[Locked]\nkeys=currentServer\n")
            << QStringList {"b.example.org"} << true << false;
        // A locked time would mean nothing if auto-lock could be switched off, so autoCollapse
        // becomes true and locked without being mentioned.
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
        // The other rows do not give autoCollapse at all, so there is no value to compare in them.
        if (autoCollapseLocked)
            QCOMPARE(policy.value("autoCollapse"), QVariant(true));
    }

    // A bad line fails only its own key: that key takes its safe value and
    // is locked, and every good line applies. A line whose key cannot be told
    // may have meant any key: the safety keys no good line gives fall back.
    void badLineFailsOnlyItsKey_data()
    {
        // The line column counts from 1 and covers every line, section headers included. For a
        // policy with several faults, the columns describe the one that problem() reports.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("key");
        // The keys that fall back; "*": every safety key no good line gives.
        QTest::addColumn<QStringList>("failed");
        const QByteArray good = "language=Russian\n";
        const QStringList any {"*"};
        QTest::newRow("a misspelt key") << good + "colapseTimeout=60\n"
                                        << Kind::UnknownKey << 2 << "colapseTimeout" << any;
        QTest::newRow("a misspelt lock") << good + "isUpdate=false\n[Locked]\nkeys=isUpdate, colapseTimeout\n"
                                         << Kind::UnknownKey << 4 << "colapseTimeout" << any;
        // The header is what gets reported, with the section's name in the key column, rather than
        // the line beneath it.
        QTest::newRow("an unknown section") << good + "[Lock]\nkeys=isUpdate\n"
                                            << Kind::UnknownSection << 2 << "Lock" << any;
        // Section names are matched with their case, so isUpdate below this header does not count
        // as given.
        QTest::newRow("a section in lower case") << good + "[general]\nisUpdate=false\n"
                                                 << Kind::UnknownSection << 2 << "general" << any;
        // The key exists, but under [keys]. It is reported with the section it was found in, so
        // the text shows the misplacement.
        QTest::newRow("a key of another section") << good + "[search]\nrequireVerified=true\n"
                                                  << Kind::UnknownKey << 3 << "search/requireVerified" << any;
        // Without an equals sign no key can be named, so the key column stays empty.
        QTest::newRow("a stray line") << good + "lock everything\n" << Kind::BadLine << 2 << "" << any;
        QTest::newRow("an unclosed section") << good + "[Locked\nkeys=isUpdate\n"
                                             << Kind::BadLine << 2 << "" << any;
        // The value ends in a backslash, the way some formats continue a line. That is refused
        // here and reported at the line with the backslash, and although the key can be read,
        // every safety key not given by a good line falls back.
        QTest::newRow("a continued value") << good + "servers=a.example.org, \\\n  b.example.org\n"
                                           << Kind::BadLine << 2 << "servers" << any;
        // Neither line wins. Taking the last one would turn updates on, and taking the first would
        // leave false unlocked; the fallback gives false and locks it.
        QTest::newRow("a key given twice, the second unlocking")
            << good + "isUpdate=false\nisUpdate=true\n"
            << Kind::Repeated << 3 << "isUpdate" << QStringList {"isUpdate"};
        // The second, empty list must not undo the first. As a lock list can name any key, the
        // doubt spreads to every safety key.
        QTest::newRow("a lock list given twice") << good + "isUpdate=false\n[Locked]\nkeys=isUpdate\nkeys=\n"
                                                 << Kind::Repeated << 5 << "Locked/keys" << any;
        QTest::newRow("a boolean that is not one")
            << good + "isUpdate=no\n[Locked]\nkeys=isUpdate\n"
            << Kind::BadValue << 2 << "isUpdate" << QStringList {"isUpdate"};
        QTest::newRow("a list where one value goes")
            << good + "autoCollapse=true, false\n"
            << Kind::BadValue << 2 << "autoCollapse" << QStringList {"autoCollapse"};
        // Five minutes in milliseconds would be more than three days in seconds, so it is refused
        // rather than taken as a very long time. For comparison, 900 is accepted in
        // dropInsInNameOrder().
        QTest::newRow("milliseconds where seconds go")
            << good + "collapseTimeout=300000\n"
            << Kind::BadValue << 2 << "collapseTimeout" << QStringList {"collapseTimeout"};
        QTest::newRow("a time below five seconds")
            << good + "collapseTimeout=0\n"
            << Kind::BadValue << 2 << "collapseTimeout" << QStringList {"collapseTimeout"};
        QTest::newRow("a time that is no number")
            << good + "collapseTimeout=5m\n"
            << Kind::BadValue << 2 << "collapseTimeout" << QStringList {"collapseTimeout"};
        QTest::newRow("a password minimum below the built-in one")
            << good + "[password]\nminGuessesLog10=12\n"
            << Kind::BadValue << 3 << "password/minGuessesLog10" << QStringList {"password/minGuessesLog10"};
        // Too high for a power of ten, while everyKey() shows that 19.25 is accepted.
        QTest::newRow("a password minimum in bits")
            << good + "[password]\nminGuessesLog10=60\n"
            << Kind::BadValue << 3 << "password/minGuessesLog10" << QStringList {"password/minGuessesLog10"};
        // The text is a readable number, so only the range check stops it: the key wants the
        // exponent, 18, and not the count itself.
        QTest::newRow("a password minimum as a power")
            << good + "[password]\nminGuessesLog10=1e18\n"
            << Kind::BadValue << 3 << "password/minGuessesLog10" << QStringList {"password/minGuessesLog10"};
        QTest::newRow("a stretch of another name")
            << good + "[password]\nstretch=argon2\n"
            << Kind::BadValue << 3 << "password/stretch" << QStringList {"password/stretch"};
        // 8 MiB is 8192 KiB, and 1024 KiB is only 1 MiB.
        QTest::newRow("a stretch memory below 8 MiB") << good + "[password]\nstretchMemoryKiB=1024\n"
                                                      << Kind::BadValue << 3 << "password/stretchMemoryKiB"
                                                      << QStringList {"password/stretchMemoryKiB"};
        // This is 2^32 + 1, which would wrap round to 1 if it were cut to 32 bits.
        QTest::newRow("a stretch memory past 32 bits") << good + "[password]\nstretchMemoryKiB=4294967297\n"
                                                       << Kind::BadValue << 3 << "password/stretchMemoryKiB"
                                                       << QStringList {"password/stretchMemoryKiB"};
        QTest::newRow("no passes of the stretch") << good + "[password]\nstretchIterations=0\n"
                                                  << Kind::BadValue << 3 << "password/stretchIterations"
                                                  << QStringList {"password/stretchIterations"};
        QTest::newRow("stretch lanes written as a word")
            << good + "[password]\nstretchLanes=two\n"
            << Kind::BadValue << 3 << "password/stretchLanes" << QStringList {"password/stretchLanes"};
        QTest::newRow("a notification choice that is not one")
            << good + "notificationContent=all\n"
            << Kind::BadValue << 2 << "notificationContent" << QStringList {"notificationContent"};
        // The store keeps this choice as a number, but a policy has to use the words, such as
        // sender or nothing.
        QTest::newRow("the store's number where a notification choice goes")
            << good + "notificationContent=2\n"
            << Kind::BadValue << 2 << "notificationContent" << QStringList {"notificationContent"};
        // The good line here gives servers, because language is the key that has to fail. The test
        // picks its check of the good line by this.
        QTest::newRow("an unknown language") << QByteArray("servers=good.example.org\nlanguage=System\n")
                                             << Kind::BadValue << 2 << "language" << QStringList {"language"};
        QTest::newRow("a server with a path") << good + "servers=chat.example.org/../x\n"
                                              << Kind::BadValue << 2 << "servers" << QStringList {"servers"};
        // A repeated server fails the whole list; it is not merged into one entry.
        QTest::newRow("a server twice") << good + "servers=a.example.org, a.example.org\n"
                                        << Kind::BadValue << 2 << "servers" << QStringList {"servers"};
        // An empty list is a bad value and does not mean "no servers", so it cannot take the
        // user's own servers away.
        QTest::newRow("an empty server list") << good + "servers=\n"
                                              << Kind::BadValue << 2 << "servers" << QStringList {"servers"};
        QTest::newRow("a port above 65535") << good + "servers=chat.example.org:99999\n"
                                            << Kind::BadValue << 2 << "servers" << QStringList {"servers"};
        QTest::newRow("port 0") << good + "currentServer=chat.example.org:0\n"
                                << Kind::BadValue << 2 << "currentServer" << QStringList {"currentServer"};
        // isUpdate has a value, so its lock is good and it does not fall back. Only the key locked
        // without a value does, and it becomes true.
        QTest::newRow("a lock without a value")
            << good + "isUpdate=false\n[Locked]\nkeys=isUpdate, passwordRequestOnMinimizing\n"
            << Kind::LockWithoutValue << 4 << "passwordRequestOnMinimizing"
            << QStringList {"passwordRequestOnMinimizing"};
        QTest::newRow("a selected server outside the list")
            << good + "servers=a.example.org\ncurrentServer=b.example.org\n"
            << Kind::Contradiction << 3 << "currentServer" << QStringList {"currentServer"};
        QTest::newRow("a locked time with auto-lock off")
            << good + "autoCollapse=false\ncollapseTimeout=60\n[Locked]\nkeys=collapseTimeout\n"
            << Kind::Contradiction << 2 << "autoCollapse" << QStringList {"autoCollapse", "collapseTimeout"};
        // The line is broken, but its key can still be read in front of the bad byte, so the fault
        // stays with that one key.
        QTest::newRow("a control character") << good + "isUpdate=true\x01\n"
                                             << Kind::BadLine << 2 << "isUpdate" << QStringList {"isUpdate"};
        // The length is given because a plain C string would end at the NUL. It counts 18 bytes
        // for the setting, 1 for the NUL, 4 for junk and 1 for the line end, 24 in all; change it
        // together with the text.
        QTest::newRow("a NUL in a value")
            << good + QByteArray("autoCollapse=false\0junk\n", 24) << Kind::BadLine << 2 << "autoCollapse"
            << QStringList {"autoCollapse"};
        // The byte 0xFF never occurs in UTF-8, so the line cannot be decoded, while the key before
        // it is plain ASCII.
        QTest::newRow("bytes that are no UTF-8")
            << good + "isUpdate=tru\xff\n"
            << Kind::BadLine << 2 << "isUpdate" << QStringList {"isUpdate"};
    }
    void badLineFailsOnlyItsKey()
    {
        QFETCH(QByteArray, content);
        QFETCH(Kind, kind);
        QFETCH(int, line);
        QFETCH(QString, key);
        QFETCH(QStringList, failed);
        const QString path = write(content);
        // Reading goes on after a fault: Broken means that at least one problem was met, not that
        // the policy was dropped.
        const OrganisationPolicy policy = OrganisationPolicy::readFile(path);
        QCOMPARE(policy.state(), OrganisationPolicy::State::Broken);
        QCOMPARE(policy.problem().kind, kind);
        QCOMPARE(policy.problem().file, path);
        QCOMPARE(policy.problem().line, line);
        QCOMPARE(policy.problem().key, key);
        QVERIFY(policy.problemText().contains(path));
        QVERIFY2(policy.problemForLog().startsWith(QStringLiteral("%1:%2: ").arg(path).arg(line)),
                 qPrintable(policy.problemForLog()));

        // The good line applies.
        if (failed.contains(QLatin1String("language")))
            QCOMPARE(policy.value("servers").toStringList(), QStringList {"good.example.org"});
        else
            QCOMPARE(policy.value("language"), QVariant(QStringLiteral("Russian")));

        // No single key is to blame in these rows, so the checks for each key below do not fit
        // them.
        if (failed == QStringList {"*"}) {
            verifySafeWhereNotGiven(policy);
            return;
        }
        // Checked in both directions: the failed key must be locked at its safe value, and every
        // other safety key must not have fallen back, so a fault that spreads is noticed as well.
        for (const auto &[safeKey, value] : safeValues()) {
            if (failed.contains(safeKey)) {
                QVERIFY2(policy.locks(safeKey) && policy.isSafeFallback(safeKey), qPrintable(safeKey));
                QCOMPARE(policy.value(safeKey), value);
            } else {
                QVERIFY2(!policy.isSafeFallback(safeKey), qPrintable(safeKey));
            }
        }
        // A key with no safe value is left to the user, not taken from the bad line.
        for (const QString &open :
             {QStringLiteral("servers"), QStringLiteral("currentServer"), QStringLiteral("language")}) {
            if (failed.contains(open)) {
                QVERIFY2(!policy.presets(open) && !policy.locks(open), qPrintable(open));
            }
        }
    }

    // Only a regular file of bounded size is read: a FIFO never holds up the
    // start. A file that is refused might have said anything: the safety
    // keys fall back, and the drop-ins' good lines still apply.
    void refusedFile_data()
    {
        // A word stands for each kind of file because the file itself can only be made once the
        // test has its own folder.
        QTest::addColumn<QString>("what");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("a FIFO") << "fifo" << Kind::NotAFile;
        QTest::newRow("a folder") << "folder" << Kind::NotAFile;
        QTest::newRow("a device") << "device" << Kind::NotAFile;
        // Something is there but cannot be opened, so it counts as a refused policy and not as an
        // absent one.
        QTest::newRow("a link to nothing") << "dangling" << Kind::Unreadable;
        QTest::newRow("far too large") << "large" << Kind::TooLarge;
    }
    void refusedFile()
    {
        QFETCH(QString, what);
        QFETCH(Kind, kind);
        QTemporaryDir etc;
        QVERIFY(etc.isValid());
        const QString path = etc.filePath(QStringLiteral("policy.conf"));
        // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
        // ends, so a careless read would hang in either case. The large file starts with a valid
        // setting and goes on with 71680 hash signs; that first line must not be taken.
        if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (what == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (what == QLatin1String("dangling"))
            QVERIFY(QFile::link(etc.filePath(QStringLiteral("gone.conf")), path));
        else
            QVERIFY(writeTo(path, "isUpdate=true\n" + QByteArray(70 * 1024, '#')));
        // Drop-ins are looked for in policy.d next to the given file, so the folder has to lie
        // beside the refused one.
        QVERIFY(QDir(etc.path()).mkpath(QStringLiteral("policy.d")));
        QVERIFY(writeTo(etc.filePath(QStringLiteral("policy.d/10-servers.conf")),
                        "servers=good.example.org\n[Locked]\nkeys=servers\n"));

        const OrganisationPolicy policy = OrganisationPolicy::readSystem(path);
        QCOMPARE(policy.state(), OrganisationPolicy::State::Broken);
        // Exactly one: the drop-in is good and adds no problem of its own.
        QCOMPARE(policy.problems().size(), 1);
        QCOMPARE(policy.problem().kind, kind);
        QCOMPARE(policy.problem().file, path);
        QCOMPARE(policy.value("servers").toStringList(), QStringList {"good.example.org"});
        QVERIFY(policy.locks("servers"));
        verifySafeWhereNotGiven(policy);
        // The check above skips a key that a good line gives, so it would miss isUpdate=true
        // slipping in from the large file. This line catches that.
        QVERIFY(!policy.presets("isUpdate") || policy.isSafeFallback("isUpdate"));
    }

    // Drop-ins beside the policy file, "*.conf" in name order: a later
    // file's value wins, locks add up, and each value says where it came from.
    void dropInsInNameOrder()
    {
        // A folder of its own, because a policy.d left in the shared one could be picked up by
        // other tests.
        QTemporaryDir etc;
        QVERIFY(etc.isValid());
        const QString path = etc.filePath(QStringLiteral("policy.conf"));
        QVERIFY(writeTo(path, "collapseTimeout=600\nlanguage=English\n"));
        QVERIFY(QDir(etc.path()).mkpath(QStringLiteral("policy.d")));
        const QString late = etc.filePath(QStringLiteral("policy.d/20-late.conf"));
        const QString early = etc.filePath(QStringLiteral("policy.d/10-early.conf"));
        // Written before the early file on purpose: the order must come from the names, not from
        // when the files were made.
        QVERIFY(writeTo(late, "# the last word\ncollapseTimeout=120\n[Locked]\nkeys=collapseTimeout\n"));
        QVERIFY(writeTo(early, "collapseTimeout=900\nlanguage=Russian\n[Locked]\nkeys=language\n"));
        // These three must be passed over for their ending or their leading dot. Each holds a
        // stray line, so reading even one would turn the state to Broken.
        QVERIFY(writeTo(etc.filePath(QStringLiteral("policy.d/notes.txt")), "not a policy\n"));
        QVERIFY(writeTo(etc.filePath(QStringLiteral("policy.d/.20-late.conf.swp")), "not a policy\n"));
        QVERIFY(writeTo(etc.filePath(QStringLiteral("policy.d/.hidden.conf")), "not a policy\n"));

        const OrganisationPolicy policy = OrganisationPolicy::readSystem(path);
        QVERIFY2(policy.state() == OrganisationPolicy::State::Applied, qPrintable(policy.problemForLog()));
        QCOMPARE(policy.filesRead(), (QStringList {path, early, late}));
        // The time goes from 600 to 900 to 120 as the files are applied in turn.
        QCOMPARE(policy.value("collapseTimeout"), QVariant(120));
        QVERIFY(policy.locks("collapseTimeout"));
        QCOMPARE(policy.sourceOf("collapseTimeout").file, late);
        QCOMPARE(policy.sourceOf("collapseTimeout").line, 2);
        // The early drop-in replaces English, and the late one does not mention the language, so
        // both the value and its lock stay.
        QCOMPARE(policy.value("language"), QVariant(QStringLiteral("Russian")));
        QVERIFY(policy.locks("language"));
        QCOMPARE(policy.sourceOf("language").file, early);
        // The file alone is read alone.
        QCOMPARE(OrganisationPolicy::readFile(path).value("collapseTimeout"), QVariant(600));
    }

    // A file written on another system, with CRLF line ends, is read as written.
    void windowsLineEndsAreRead()
    {
        // A carriage return left on the line would end up in the value or count as a control
        // character, and either would break the policy.
        const OrganisationPolicy policy = OrganisationPolicy::readFile(
            write("[General]\r\nisUpdate=false\r\n[Locked]\r\nkeys=isUpdate\r\n"));
        QVERIFY2(policy.state() == OrganisationPolicy::State::Applied, qPrintable(policy.problemForLog()));
        QVERIFY(policy.locks("isUpdate"));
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
            // The braces end this Settings before the next one opens the same store; what the user
            // chose in here stays behind for the second half.
            Settings settings(&m_parameters, presets);
            QCOMPARE(settings.servers(), (QStringList {"a.example.org", "b.example.org"}));
            QCOMPARE(settings.presetServer(), QStringLiteral("b.example.org"));
            QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
            QVERIFY(settings.getAutoCollapse());
            // The policy's 600 seconds come back as 600000 milliseconds. The setter further down
            // takes seconds too, so 20 becomes 20000.
            QCOMPARE(settings.getCollapseTimeout(), 600000);
            QVERIFY(!settings.getPasswordRequestOnMinimizing());
            QVERIFY(!settings.isUpdate());

            settings.addServer(QStringLiteral("c.example.org"));
            settings.setLanguage(QStringLiteral("English"));
            settings.setAutoCollapse(false);
            settings.setCollapseTimeout(20);
            settings.setPasswordRequestOnMinimizing(true);
            settings.setUpdate(true);
            // The user's server joins the preset ones at the end of the list and does not replace
            // them.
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
        // The stored c.example.org is not shown either: a locked list replaces what the user added
        // before.
        QCOMPARE(settings.servers(), QStringList {"z.example.org"});
        QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
        // The user had switched this off, and the policy does not mention it. The lock on
        // collapseTimeout alone turns it back on.
        QVERIFY(settings.getAutoCollapse());
        // The user's stored 20 seconds is above the locked 15, so 15 applies.
        QCOMPARE(settings.getCollapseTimeout(), 15000);
        QVERIFY(!settings.getPasswordRequestOnMinimizing());
        QVERIFY(!settings.isUpdate());

        // Adding, removing and renaming are each tried, since any one of them would be enough to
        // get round a locked list.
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
        // The locked time is a maximum: less may be chosen, more is refused,
        // never stored as another number.
        QVERIFY(settings.setCollapseTimeout(10));
        // 10 seconds is below the locked 15, so it is kept as chosen.
        QCOMPARE(settings.getCollapseTimeout(), 10000);
        QVERIFY(!settings.setCollapseTimeout(300));
        QCOMPARE(settings.getCollapseTimeout(), 10000);
        // Looks past the getter at the stored number itself. The getter could limit a stored 300
        // seconds to 15, which would hide that the refused value had been saved.
        QCOMPARE(settings.value(QStringLiteral("0collapseTimeout")).toInt(), 10000);
    }

    // The user's own choice of what a notification shows, under a preset, a
    // lock and a broken line.
    void notificationContentInTheStore_data()
    {
        // The user has chosen NotifySender before the policy arrives, so every row shows what the
        // policy does to an existing choice.
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<int>("inForce");
        QTest::addColumn<bool>("changeable");
        QTest::newRow("a preset: the user's earlier choice stays")
            << QByteArray("notificationContent=senderAndText\n") << int(Settings::NotifySender) << true;
        QTest::newRow("locked: the organisation's, whatever the user chose")
            << QByteArray("notificationContent=nothing\n[Locked]\nkeys=notificationContent\n")
            << int(Settings::NotifyNothing) << false;
        QTest::newRow("a broken line: nothing shown, locked")
            << QByteArray("notificationContent=Sender And Text\n") << int(Settings::NotifyNothing) << false;
        // The content is empty but the file is still written, so this row reads a policy with no
        // lines rather than a missing file.
        QTest::newRow("no policy") << QByteArray() << int(Settings::NotifySender) << true;
    }
    void notificationContentInTheStore()
    {
        QFETCH(QByteArray, policy);
        QFETCH(int, inForce);
        QFETCH(bool, changeable);
        // Set before either Settings is built, so the earlier choice and the policy meet under the
        // same id.
        m_parameters.setId(7);
        {
            Settings settings(&m_parameters);
            QVERIFY(settings.setNotificationContent(Settings::NotifySender));
        }
        Settings settings(&m_parameters, OrganisationPolicy::readFile(write(policy)));
        QCOMPARE(int(settings.getNotificationContent()), inForce);
        // The setter's answer tells whether the choice was taken. The value tried differs from the
        // one in force in every row, so a change that slipped through a lock would show in the
        // next check.
        QCOMPARE(settings.setNotificationContent(Settings::NotifySenderAndText), changeable);
        QCOMPARE(settings.getNotificationContent(),
                 changeable ? Settings::NotifySenderAndText : Settings::NotificationContent(inForce));
    }

    // A new user starts from the organisation's preset.
    void notificationContentPresetForANewUser()
    {
        // The store is empty after init(), so no earlier choice stands in the way and the preset
        // decides.
        m_parameters.setId(8);
        Settings settings(&m_parameters,
                          OrganisationPolicy::readFile(write("notificationContent=senderAndText\n")));
        QCOMPARE(settings.getNotificationContent(), Settings::NotifySenderAndText);
    }

    void brokenFileLocksTheStore()
    {
        {
            // Most of these choices go against the safe values, so that each fallback has
            // something to override.
            Settings settings(&m_parameters);
            settings.setAutoCollapse(false);
            settings.setPasswordRequestOnMinimizing(false);
            settings.setCollapseTimeout(250);
            settings.setUpdate(true);
            settings.setLanguage(QStringLiteral("Russian"));
        }
        // A typo in one key never takes the organisation's servers away.
        const OrganisationPolicy broken
            = OrganisationPolicy::readFile(write("servers=chat.example.org\n[Locked]\nkeys=servers\n"
                                                 "[General]\nautoColapse=false\n"));
        Settings settings(&m_parameters, broken);
        QVERIFY(settings.getAutoCollapse());
        QVERIFY(settings.getPasswordRequestOnMinimizing());
        // A locked time is a maximum, for a fallback as well, so the user's lower 250 seconds
        // stays.
        QCOMPARE(settings.getCollapseTimeout(), 250000);
        QVERIFY(!settings.isUpdate());
        // Language has no safe value, so the typo leaves the user's own choice alone.
        QCOMPARE(settings.getLanguage(), QStringLiteral("Russian"));
        // The servers and their lock stand on good lines ahead of the typo, so they hold although
        // the policy counts as broken.
        QCOMPARE(settings.servers(), QStringList {"chat.example.org"});
        QVERIFY(settings.isLocked(QStringLiteral("servers")));
    }
};

// The class has Q_OBJECT in a source file, so its generated moc code must be included after it;
// without that the test would not link.
QUORVEL_TEST_MAIN(TestOrganisationPolicy)
#include "tst_organisation_policy.moc"
