/*
 * Exercises the persistent settings store from the outside: a test writes through one Settings
 * object, then checks getters, raw keys, a second Settings object or the file itself. The tests
 * share one Parameters object whose id selects the prefix of per-user keys, so init() resets that
 * id and empties the store before a test function or data row runs. Several tests watch when data
 * reaches the disk: at once, a moment later, or at the end of a batch. Others check permission
 * bits, a leftover lock file and the separate note file for contact keys. The stat and utime calls
 * tie the code to Unix-like systems.
 */
#include "Parameters.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TestRunner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <utime.h>

using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;

namespace {

// Appended to the server address in serverKeyFor(). The session checks hold only while these bytes
// equal the salt that goes into Settings::serverHash().
const QByteArray kSalt = QByteArrayLiteral("vrn52ht8gzuebw1kxo");

// Computes the session key independently of Settings, so that a changed key scheme, which would
// orphan stored sessions, shows up as a failure. The salt follows the address; SHA-256 gives 32
// bytes, hence 64 lower-case hex digits.
QString serverKeyFor(const QByteArray &address)
{
    return QString::fromLatin1(QCryptographicHash::hash(address + kSalt, QCryptographicHash::Sha256).toHex());
}

// The permission bits of the file, as the system reports them.
int fileMode(const QString &path)
{
    // The empty braces zero the structure before stat() fills it.
    struct stat info
    {
    };
    // No real mode is -1, so a missing file fails a comparison with 0600 instead of passing for a
    // file without permissions.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type but keeps the set-uid, set-gid and sticky bits, so one of those
    // set would also break a comparison with 0600. For a regular file, 0100600 becomes 0600.
    return int(info.st_mode & 07777);
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. initTestCase() and
// init() are its hooks, and a slot ending in _data fills the table for the slot of the same name
// without that ending.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Settings objects get a pointer to this one, so it must outlive them, and a later setId()
    // changes what an existing Settings object reads and writes. The id carries over between tests
    // until init() clears it.
    Parameters m_parameters {QString()};

private Q_SLOTS:
    // Runs once, before init() builds the first Settings. QSettings takes the organisation and
    // application names from QCoreApplication when it is given none, so the names have to be in
    // place by then.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
    }

    // Runs before each test function and again before each data row, so rows cannot see what
    // earlier rows stored. With the id cleared, per-user keys begin with 0, as in 0autoCollapse.
    void init()
    {
        m_parameters.clearId();
        Settings settings(&m_parameters);
        settings.clear();
    }

    // The stored column separates a list that was never written from one that was. When it is
    // false the operation starts from the default servers and the initial column is not used. For
    // "update" the arguments are the old name, then the new one.
    void serverListOperations_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        const QStringList defaults = SharedDefaults::kDefaultServers;
        QTest::newRow("add to the default list")
            << false << QStringList() << "add" << QStringList {"m.example"}
            << (defaults + QStringList {"m.example"});
        // The server is already in the list, so the list keeps its length and order, yet the test
        // still expects it to be stored afterwards.
        QTest::newRow("add a default server")
            << false << QStringList() << "add" << QStringList {defaults.first()} << defaults;
        // Names are compared exactly: "A" is no duplicate of "a", so both stay.
        QTest::newRow("add compares case")
            << true << QStringList {"a"} << "add" << QStringList {"A"} << QStringList {"a", "A"};
        // Renaming a to b where b already exists must not leave b twice: the two entries merge
        // into one.
        QTest::newRow("rename onto an existing name")
            << true << QStringList {"a", "b"} << "update" << QStringList {"a", "b"} << QStringList {"b"};
        // The new name takes the position of the old one: [a, c] becomes [b, c], not [c, b].
        QTest::newRow("rename in place")
            << true << QStringList {"a", "c"} << "update" << QStringList {"a", "b"} << QStringList {"b", "c"};
        // With no entry a to replace, the new name b is not lost but goes to the end.
        QTest::newRow("rename an absent name appends")
            << true << QStringList {"c"} << "update" << QStringList {"a", "b"} << QStringList {"c", "b"};
        // Only the first match changes: [a, x, a] becomes [b, x, a], and the second a stays.
        QTest::newRow("rename the first of two") << true << QStringList {"a", "x", "a"} << "update"
                                                 << QStringList {"a", "b"} << QStringList {"b", "x", "a"};
        // Guards against an edit without change deleting the server.
        QTest::newRow("rename to the same name")
            << true << QStringList {"a", "c"} << "update" << QStringList {"a", "a"} << QStringList {"a", "c"};
        // Removal follows the same first-match rule, so the later a survives.
        QTest::newRow("remove the first equal")
            << true << QStringList {"a", "b", "a"} << "remove" << QStringList {"a"} << QStringList {"b", "a"};
        QTest::newRow("remove an absent name")
            << true << QStringList {"a"} << "remove" << QStringList {"z"} << QStringList {"a"};
        // Removing a default stores the remaining defaults as the user's own list; without that
        // the removed server would come back on the next read.
        QTest::newRow("remove a default server")
            << false << QStringList() << "remove" << QStringList {defaults.first()}
            << QStringList(defaults.mid(1));
    }
    void serverListOperations()
    {
        QFETCH(bool, stored);
        QFETCH(QStringList, initial);
        QFETCH(QString, operation);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        {
            // The inner scope destroys this object before the list is read back, so the check
            // cannot be satisfied by values held in it.
            Settings settings(&m_parameters);
            if (stored)
                settings.setValue(Settings::m_servers, initial);
            if (operation == QLatin1String("add"))
                settings.addServer(arguments.at(0));
            else if (operation == QLatin1String("update"))
                settings.updateServer(arguments.at(0), arguments.at(1));
            else
                settings.removeServer(arguments.at(0));
        }
        // Read back through a fresh object: the list is on disk.
        Settings settings(&m_parameters);
        // In rows that start without a stored list, the operation itself must have created the
        // key, even where adding a default server changes nothing.
        QVERIFY(settings.contains(Settings::m_servers));
        QCOMPARE(settings.servers(), expected);
    }

    // An absent key means the default servers, while a stored empty list means no servers.
    // Removing the defaults one by one must end in the second state and not fall back to the
    // first.
    void storedEmptyListStaysEmpty()
    {
        {
            Settings settings(&m_parameters);
            QCOMPARE(settings.servers(), SharedDefaults::kDefaultServers);
            for (const QString &server : SharedDefaults::kDefaultServers)
                settings.removeServer(server);
        }
        Settings settings(&m_parameters);
        QVERIFY(settings.contains(Settings::m_servers));
        QCOMPARE(settings.servers(), QStringList());
        // The addition starts from the stored empty list; had the defaults returned, the result
        // would hold more than this one name.
        settings.addServer(QStringLiteral("solo.example"));
        QCOMPARE(settings.servers(), QStringList {QStringLiteral("solo.example")});
    }

    // Per-user keys are the id in decimal followed by the setting's name, so one file serves
    // several users. The test walks through ids 0, 42 and 7 with the same Settings object.
    void perUserKeys()
    {
        Settings settings(&m_parameters);
        settings.setAutoCollapse(true);
        QVERIFY(settings.contains(QStringLiteral("0autoCollapse")));

        // The existing object follows the new id at once: the true stored as 0autoCollapse is
        // invisible to user 42, who gets the default false.
        m_parameters.setId(42);
        QVERIFY(!settings.getAutoCollapse());
        settings.setCollapseType(Settings::Minimize);
        settings.setAutoCollapse(true);
        // The setter takes seconds, but the store and the getter use milliseconds: 45 is kept and
        // returned as 45000.
        settings.setCollapseTimeout(45);
        settings.setPasswordRequestOnMinimizing(false);
        settings.setUsedStreamer(true);
        settings.setStreamerSharedDirPath(QStringLiteral("/srv/share"));

        // Comparing the complete key list also catches a setter that writes without the prefix or
        // under a second name. Sorting gives the list a fixed order to compare with.
        QStringList keys = settings.childKeys();
        keys.sort();
        QCOMPARE(
            keys,
            (QStringList {"0autoCollapse", "42autoCollapse", "42collapseTimeout", "42collapseType",
                          "42isUsedStreamer", "42passwordRequestOnMinimizing", "42streamerSharedDirPath"}));
        QCOMPARE(settings.value(QStringLiteral("42collapseTimeout")).toInt(), 45000);
        QCOMPARE(settings.getCollapseTimeout(), 45000);
        QCOMPARE(settings.getCollapseType(), Settings::Minimize);
        QVERIFY(settings.isUsedStreamer());
        QCOMPARE(settings.getStreamerSharedDirPath(), QStringLiteral("/srv/share"));
        QVERIFY(!settings.getPasswordRequestOnMinimizing());

        // User 7 has stored nothing, so the getters give their defaults, among them Hide and 30000
        // ms, and not the values of user 42.
        m_parameters.setId(7);
        QCOMPARE(settings.getCollapseType(), Settings::Hide);
        QCOMPARE(settings.getCollapseTimeout(), 30000);
        QVERIFY(!settings.isUsedStreamer());
        QVERIFY(settings.getPasswordRequestOnMinimizing());
    }

    // Session and one-time code live under the hash of the current server, the code with "otc"
    // added to the key. Switching servers therefore switches sessions, and switching back finds
    // the old ones.
    void sessionFollowsCurrentServer()
    {
        Settings settings(&m_parameters);
        settings.setCurrentServer(QStringLiteral("wss://example"));
        const QString key = serverKeyFor(QByteArrayLiteral("wss://example"));
        QCOMPARE(settings.serverHash(), key);
        QCOMPARE(key.size(), 64);

        settings.setSession(QStringLiteral("S1"));
        settings.setSessionOTC(QStringLiteral("C1"));
        QCOMPARE(settings.value(key).toString(), QStringLiteral("S1"));
        QCOMPARE(settings.value(key + QStringLiteral("otc")).toString(), QStringLiteral("C1"));

        // A server without a stored session must read as empty; a leftover from the previous
        // server would offer the session to the wrong one.
        settings.setCurrentServer(QStringLiteral("wss://other"));
        QCOMPARE(settings.session(), QString());
        QCOMPARE(settings.sessionOTC(), QString());
        settings.setSession(QStringLiteral("S2"));

        settings.setCurrentServer(QStringLiteral("wss://example"));
        QCOMPARE(settings.session(), QStringLiteral("S1"));
        QCOMPARE(settings.sessionOTC(), QStringLiteral("C1"));
        // Clearing works on the current server only, which the last check of this test confirms
        // for the other one.
        settings.clearSession();
        QCOMPARE(settings.session(), QString());
        QCOMPARE(settings.sessionOTC(), QString());
        // The key stays in the store after clearing, with an empty value, so contains() cannot be
        // used to tell whether a session exists.
        QVERIFY(settings.contains(key));

        settings.setCurrentServer(QStringLiteral("wss://other"));
        QCOMPARE(settings.session(), QStringLiteral("S2"));
    }

    // The session's one-time code is the value at once and reaches the file
    // a moment later; a write, a quit or an end that comes first takes it
    // along, and a clear that follows is not undone by it.
    void sessionCodeReachesTheFileLate()
    {
        Settings settings(&m_parameters);
        settings.setCurrentServer(QStringLiteral("wss://late"));
        const QString path = settings.fileName();
        // Looks at the raw bytes of the file, because a Settings getter would also return a value
        // that is still waiting to be written. The file is opened anew on each call, since a write
        // replaces it.
        const auto inFile = [&path](const char *code) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(code);
        };
        settings.setSessionOTC(QStringLiteral("code-one"));
        QCOMPARE(settings.sessionOTC(), QStringLiteral("code-one"));
        // Has to come before anything that runs the event loop, or the late write could already
        // have happened.
        QVERIFY(!inFile("code-one"));
        // Runs the event loop while it polls, which gives the late write its chance. The 5000 ms
        // are an upper limit, not the expected delay.
        QTRY_VERIFY_WITH_TIMEOUT(inFile("code-one"), 5000);

        settings.setSessionOTC(QStringLiteral("code-two"));
        // An unrelated setter that writes at once takes the waiting code along. It does write here
        // because init() emptied the store, so this value is a change; an unchanged server would
        // leave the file alone.
        settings.setLastConnectedServer(QStringLiteral("wss://late"));
        QVERIFY(inFile("code-two"));

        settings.setSessionOTC(QStringLiteral("code-three"));
        settings.clearSession();
        // Gives a late write that survived the clear time to run. Without this wait the next check
        // would pass before the stale code could reach the file.
        QTest::qWait(500);
        QVERIFY(!inFile("code-three"));
        QCOMPARE(settings.sessionOTC(), QString());

        // The shared instance is never destroyed: a quit writes it.
        settings.setSessionOTC(QStringLiteral("code-four"));
        // Calls the signal by name through the meta-object, so the application does not really
        // quit. The direct connection runs it before the call returns, and the file can be checked
        // on the next line.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(inFile("code-four"));

        {
            // The code is still waiting when the scope ends, so it is the destructor that has to
            // write it.
            Settings ending(&m_parameters);
            ending.setSessionOTC(QStringLiteral("code-five"));
        }
        QVERIFY(inFile("code-five"));
    }

    // The note that an account has a contact-keys store: in the small file
    // of its own that the store's writer writes, or in the settings file as
    // earlier versions wrote it; per server and account.
    void contactKeysNotedInEitherFile()
    {
        Settings settings(&m_parameters);
        settings.setCurrentServer(QStringLiteral("wss://example"));
        const QString noteFile = settings.contactKeysNoteFile();
        // The note is a file of its own, apart from the one init() empties, so one left by an
        // earlier run would make the first hasContactKeys(7) true.
        QFile::remove(noteFile);
        QVERIFY(noteFile != settings.fileName());
        QCOMPARE(QFileInfo(noteFile).absolutePath(), QFileInfo(settings.fileName()).absolutePath());
        QVERIFY(!settings.hasContactKeys(7));
        {
            // The scope matters: the QSettings destructor writes the note to disk before
            // hasContactKeys() looks for it.
            QSettings note(noteFile, QSettings::IniFormat);
            note.setValue(settings.contactKeysNoteKey(7), true);
        }
        QVERIFY(settings.hasContactKeys(7));
        QVERIFY(!settings.hasContactKeys(8));
        // Account 8 is noted in the settings file only, which shows that either place is enough on
        // its own.
        settings.setValue(settings.contactKeysNoteKey(8), true);
        QVERIFY(settings.hasContactKeys(8));
        // The note key depends on the server as well as the account, so accounts 7 and 8 are
        // unknown again once the server changes.
        settings.setCurrentServer(QStringLiteral("wss://other"));
        QVERIFY(!settings.hasContactKeys(7));
        QVERIFY(!settings.hasContactKeys(8));
        QFile::remove(noteFile);
    }

    // Each start and each connection set the current and the last server,
    // mostly to what they hold: that leaves the file alone (every write
    // replaces it and waits for the disk), and a change is still written.
    void unchangedServerLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::newRow("current server") << "current";
        QTest::newRow("last connected server") << "last";
    }
    void unchangedServerLeavesTheFileAlone()
    {
        QFETCH(QString, setter);
        Settings settings(&m_parameters);
        // Lets both rows run the same steps on the two setters, which must follow the same rule.
        const auto set = [&settings, setter](const QString &server) {
            if (setter == QLatin1String("current"))
                settings.setCurrentServer(server);
            else
                settings.setLastConnectedServer(server);
        };
        // A write that puts a new file in place changes the inode, and one in place changes the
        // modification time. The nanoseconds tell apart writes that fall within the same second.
        const auto fileIdentity = [&settings] {
            struct stat info
            {
            };
            if (::stat(QFile::encodeName(settings.fileName()).constData(), &info) != 0)
                return QPair<qint64, qint64>(-1, -1);
            return QPair<qint64, qint64>(qint64(info.st_ino), qint64(info.st_mtim.tv_nsec));
        };
        set(QStringLiteral("wss://example"));
        const QPair<qint64, qint64> written = fileIdentity();
        // Rules out the -1 pair of a failed stat(); two failures would compare equal and make the
        // next check meaningless.
        QVERIFY(written.first >= 0);

        set(QStringLiteral("wss://example"));
        QCOMPARE(fileIdentity(), written);

        set(QStringLiteral("wss://other"));
        QVERIFY(fileIdentity() != written);
        // An empty server is a value too: it replaces the stored one.
        set(QString());
        // A second object reads what was stored, independently of anything the first one holds.
        Settings reread(&m_parameters);
        const QString stored
            = setter == QLatin1String("current") ? reread.getCurrentServer() : reread.lastConnectedServer();
        QCOMPARE(stored, QString());
        // The getter alone could not tell a stored empty string from a missing key, so the key's
        // presence is checked too.
        QVERIFY(reread.contains(setter == QLatin1String("current") ? Settings::m_currentServer
                                                                   : Settings::m_lastConnectedServer));
    }

    // Inside write batches nothing reaches the file; when the last ends, all
    // of it does, in one replacement of the file.
    void writeBatchWritesOnceAtItsEnd()
    {
        Settings settings(&m_parameters);
        // Puts the file in place first, so that the identity taken below belongs to a real file
        // and can be compared.
        settings.setLastConnectedServer(QStringLiteral("wss://before"));
        const auto fileIdentity = [&settings] {
            struct stat info
            {
            };
            if (::stat(QFile::encodeName(settings.fileName()).constData(), &info) != 0)
                return QPair<qint64, qint64>(-1, -1);
            return QPair<qint64, qint64>(qint64(info.st_ino), qint64(info.st_mtim.tv_nsec));
        };
        const QPair<qint64, qint64> before = fileIdentity();
        QVERIFY(before.first >= 0);
        {
            const Settings::WriteBatch outer(&settings);
            settings.setCurrentServer(QStringLiteral("wss://batched"));
            {
                // Batches nest: the end of the inner one writes nothing while the outer one is
                // open, and that is why the file is compared only after the inner scope has
                // closed.
                const Settings::WriteBatch inner(&settings);
                settings.setSession(QStringLiteral("session-key"));
            }
            QCOMPARE(fileIdentity(), before);
            // What is held is read back at once, before it is written.
            QCOMPARE(settings.session(), QStringLiteral("session-key"));
        }
        QVERIFY(fileIdentity() != before);
        Settings reread(&m_parameters);
        QCOMPARE(reread.getCurrentServer(), QStringLiteral("wss://batched"));
        QCOMPARE(reread.session(), QStringLiteral("session-key"));
        // Without a batch every write goes at once again.
        const QPair<qint64, qint64> batched = fileIdentity();
        // Uses a new value on purpose, since setting the server it already holds would not write
        // even without a batch.
        settings.setLastConnectedServer(QStringLiteral("wss://after"));
        QVERIFY(fileIdentity() != batched);
    }

    // A batch that ends in a late write holds its values for a moment, then
    // writes them in one replacement of the file; a write, a quit or an
    // inner batch that comes first does not change that the outermost decides.
    void writeBatchCanEndInALateWrite_data()
    {
        // The column names the event that ends the waiting: time, another write, a quit, or the
        // end of a surrounding batch.
        QTest::addColumn<QString>("then");
        QTest::newRow("its time comes") << "wait";
        QTest::newRow("a write comes first") << "write";
        QTest::newRow("a quit comes first") << "quit";
        QTest::newRow("inside a batch that writes now") << "outer";
    }
    void writeBatchCanEndInALateWrite()
    {
        QFETCH(QString, then);
        Settings settings(&m_parameters);
        settings.setLastConnectedServer(QStringLiteral("wss://before"));
        const QString path = settings.fileName();
        const auto inFile = [&path](const char *text) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
        };
        // The batch ends when this lambda returns, so by then its two values are held and waiting,
        // not yet in the file.
        const auto lateBatch = [&settings] {
            const Settings::WriteBatch batch(&settings, Settings::WriteBatch::Ending::WriteLate);
            settings.setCurrentServer(QStringLiteral("wss://late-batch"));
            settings.setSession(QStringLiteral("late-session-key"));
        };
        if (then == QLatin1String("outer")) {
            {
                // This batch has no late ending, so its own end writes at once, including what the
                // late inner batch left behind. The inner end must not write by itself, hence the
                // check before the scope closes.
                const Settings::WriteBatch outer(&settings);
                lateBatch();
                QVERIFY(!inFile("late-batch"));
            }
            QVERIFY(inFile("late-batch"));
            QVERIFY(inFile("late-session-key"));
            // The remaining steps expect values that are still waiting, and here they have been
            // written already.
            return;
        }
        lateBatch();
        // Read back at once, not yet in the file.
        QCOMPARE(settings.getCurrentServer(), QStringLiteral("wss://late-batch"));
        QCOMPARE(settings.session(), QStringLiteral("late-session-key"));
        QVERIFY(!inFile("late-batch"));
        QVERIFY(!inFile("late-session-key"));
        if (then == QLatin1String("wait")) {
            QTRY_VERIFY_WITH_TIMEOUT(inFile("late-session-key"), 5000);
        } else if (then == QLatin1String("write")) {
            // An ordinary write that comes before the late one carries the held values with it, so
            // they are in the file as soon as the setter returns.
            settings.setLastConnectedServer(QStringLiteral("wss://after"));
            QVERIFY(inFile("late-session-key"));
        } else {
            QVERIFY(
                QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            QVERIFY(inFile("late-session-key"));
        }
        Settings reread(&m_parameters);
        QCOMPARE(reread.getCurrentServer(), QStringLiteral("wss://late-batch"));
        QCOMPARE(reread.session(), QStringLiteral("late-session-key"));
    }

    // The per-user keys are spelled with the prefix 0 because init() has cleared the id. Results
    // of different types share one int column; a bool appears as 1 or 0.
    void storedValuesAndFallbacks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<int>("expected");
        // An invalid QVariant marks a row whose key must not be stored at all.
        const QVariant absent;
        QTest::newRow("collapse type absent") << "0collapseType" << absent << "collapseType" << 0;
        QTest::newRow("collapse type 1") << "0collapseType" << QVariant(1) << "collapseType" << 1;
        // INI files hold text, so a number read back from disk arrives as a string and has to
        // convert.
        QTest::newRow("collapse type 1 as text") << "0collapseType" << QVariant("1") << "collapseType" << 1;
        // Only 0 and 1 are collapse types; a number beyond them falls back to 0 instead of being
        // passed on.
        QTest::newRow("collapse type 2") << "0collapseType" << QVariant(2) << "collapseType" << 0;
        QTest::newRow("collapse type text") << "0collapseType" << QVariant("min") << "collapseType" << 0;
        QTest::newRow("timeout absent") << "0collapseTimeout" << absent << "collapseTimeout" << 30000;
        QTest::newRow("timeout stored")
            << "0collapseTimeout" << QVariant(120000) << "collapseTimeout" << 120000;
        // Text that is no number converts to 0, and a timeout of 0 is refused in favour of 30000.
        QTest::newRow("timeout text") << "0collapseTimeout" << QVariant("soon") << "collapseTimeout" << 30000;
        // A zero or negative timeout would lock again right after each unlock.
        QTest::newRow("timeout zero") << "0collapseTimeout" << QVariant(0) << "collapseTimeout" << 30000;
        QTest::newRow("timeout negative")
            << "0collapseTimeout" << QVariant(-5000) << "collapseTimeout" << 30000;
        QTest::newRow("sdp absent") << "sdpSemantics" << absent << "sdp" << 2;
        QTest::newRow("sdp stored") << "sdpSemantics" << QVariant(1) << "sdp" << 1;
        // Text converts to 0 here as well, but 0 is an accepted value for this setting and is
        // returned as it is. The 7 in the next row is out of range and gives the default 2.
        QTest::newRow("sdp text") << "sdpSemantics" << QVariant("plan") << "sdp" << 0;
        QTest::newRow("sdp out of range") << "sdpSemantics" << QVariant(7) << "sdp" << 2;
        QTest::newRow("update absent") << "isUpdate" << absent << "update" << 1;
        QTest::newRow("update off") << "isUpdate" << QVariant(false) << "update" << 0;
    }
    void storedValuesAndFallbacks()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, getter);
        QFETCH(int, expected);
        Settings settings(&m_parameters);
        if (stored.isValid())
            settings.setValue(key, stored);
        int actual = -1;
        if (getter == QLatin1String("collapseType"))
            actual = settings.getCollapseType();
        else if (getter == QLatin1String("collapseTimeout"))
            actual = settings.getCollapseTimeout();
        else if (getter == QLatin1String("sdp"))
            actual = settings.sdpSemantics();
        else
            actual = settings.isUpdate() ? 1 : 0;
        QCOMPARE(actual, expected);
    }

    // Covers settings shared by all users, whose keys carry no id prefix, and the default language
    // for an empty store.
    void plainValues()
    {
        Settings settings(&m_parameters);
        QCOMPARE(settings.getLanguage(), QStringLiteral("English"));
        settings.setLanguage(QStringLiteral("System"));
        QCOMPARE(settings.getLanguage(), QStringLiteral("System"));
        settings.setLastConnectedServer(QStringLiteral("wss://a.example"));
        QCOMPARE(settings.lastConnectedServer(), QStringLiteral("wss://a.example"));
        settings.setSdpSemantics(Settings::OldVersion);
        QCOMPARE(settings.value(QStringLiteral("sdpSemantics")).toInt(), 1);
        m_parameters.setId(3);
        // Plain keys do not follow the user.
        QCOMPARE(settings.getLanguage(), QStringLiteral("System"));
        QCOMPARE(settings.sdpSemantics(), 1);
    }

    // Setting the same device again still sends the signal, so two equal calls count as 2. This
    // differs from the server setters, which skip an unchanged value.
    void audioDeviceSignalsEveryTime()
    {
        Settings settings(&m_parameters);
        QSignalSpy input(&settings, &Settings::preferredAudioInputChanged);
        QSignalSpy output(&settings, &Settings::preferredAudioOutputChanged);
        settings.setPreferredAudioInput(QStringLiteral("Mic"));
        settings.setPreferredAudioInput(QStringLiteral("Mic"));
        settings.setPreferredAudioOutput(QStringLiteral("Speakers"));
        QCOMPARE(input.count(), 2);
        QCOMPARE(input.at(1).at(0).toString(), QStringLiteral("Mic"));
        QCOMPARE(output.count(), 1);
        QCOMPARE(settings.preferredAudioInput(), QStringLiteral("Mic"));
        // The key has to be spelled exactly like this: it is part of the stored format, and
        // another spelling would no longer find choices already saved.
        QCOMPARE(settings.value(QStringLiteral("prefferedAudioOutput")).toString(),
                 QStringLiteral("Speakers"));
    }

    void fileIsOwnerOnly()
    {
        QString path;
        {
            Settings settings(&m_parameters);
            path = settings.fileName();
            // The constructor alone must leave the file closed to others, before this test has
            // written any value.
            QCOMPARE(fileMode(path), 0600);
            settings.setCurrentServer(QStringLiteral("wss://example"));
            settings.setSession(QStringLiteral("secret"));
            QCOMPARE(fileMode(path), 0600);
        }
        // A file left readable by others (an older version) is closed on the next start.
        QVERIFY(QFile::setPermissions(path,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        {
            Settings settings(&m_parameters);
            QCOMPARE(fileMode(path), 0600);
            settings.setValue(QStringLiteral("other"), 1);
            // Forces the write now, so that the mode of the newly written file is the one checked,
            // not that of the file before it.
            settings.sync();
            QCOMPARE(fileMode(path), 0600);
        }
        // A store made from scratch.
        QVERIFY(QFile::remove(path));
        // fileMode() gives -1 for a missing file, so the check below also requires that the file
        // exists again by then.
        Settings settings(&m_parameters);
        settings.setSessionOTC(QStringLiteral("code"));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(settings.sessionOTC(), QStringLiteral("code"));
    }

    // A client killed after creating the settings' lock file and before
    // writing its process id into it leaves an empty lock that nobody holds.
    // The next write must not wait for it to grow old: it ran on the window's
    // thread and held the window for 30 s.
    void ownerlessLockHoldsNoWrite()
    {
        QString path;
        {
            Settings settings(&m_parameters);
            settings.setCurrentServer(QStringLiteral("wss://before.kill"));
            path = settings.fileName();
        }
        // utime() needs the path as encoded bytes, while QFile takes a QString, so this form is
        // kept and decoded where QFile uses it.
        const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
        QFile lock(QFile::decodeName(lockPath));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();

        // Set on the writer thread and polled on this one, hence atomic.
        std::atomic_bool written {false};
        // The write gets its own thread so that this one can keep refreshing the lock meanwhile.
        // The Settings object is created inside the thread that uses it.
        std::unique_ptr<QThread> writer(QThread::create([this, &written] {
            Settings settings(&m_parameters);
            settings.setCurrentServer(QStringLiteral("wss://after.kill"));
            written = true;
        }));
        writer->start();
        // While the write is under way the lock looks as fresh as in the
        // seconds after the kill: only a lock without owner taken for stale
        // at once lets the write end.
        const bool done = QTest::qWaitFor(
            [&written, &lockPath] {
                // A null time argument sets the file's times to now, so the lock cannot be taken
                // for stale because of its age.
                if (!written)
                    ::utime(lockPath.constData(), nullptr);
                return written.load();
            },
            QuorvelTest::kEventWait);
        // The thread uses the local flag and must not be destroyed while it runs, so it is joined
        // before a failing check can leave the function.
        writer->wait();
        QVERIFY(done);
        // The writer must also have removed the lock, or the next write would meet it again.
        QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
        QCOMPARE(Settings(&m_parameters).getCurrentServer(), QStringLiteral("wss://after.kill"));
    }

    // The geometry is stored under the widget's object name, so a second widget with the same name
    // picks up what the first one saved. Widgets that share a name share one entry.
    void widgetGeometry()
    {
        Settings settings(&m_parameters);
        QWidget saved;
        saved.setObjectName(QStringLiteral("MainWindow"));
        saved.setGeometry(40, 50, 320, 240);
        settings.saveWidgetGeometry(&saved);
        QVERIFY(!settings.value(QStringLiteral("MainWindow")).toByteArray().isEmpty());

        QWidget restored;
        restored.setObjectName(QStringLiteral("MainWindow"));
        settings.restoreWidgetGeometry(&restored);
        QCOMPARE(restored.size(), QSize(320, 240));
    }

    void fileRecords()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        // Closing comes before QFileInfo is built, so that the five bytes are on disk when size
        // and date are read.
        file.close();
        const QFileInfo info(path);

        Settings settings(&m_parameters);
        settings.updateFileSettings(info);
        const Settings::FileRecord record = settings.getFileSettings(info);
        QCOMPARE(record.hash, QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
        QCOMPARE(record.size, qint64(5));
        // The date is kept as text from toString(), which has whole seconds only, so two changes
        // within one second look the same in the record.
        QCOMPARE(record.modified, info.lastModified().toString());
        // The group name is the MD5 of the file's path, not of its content: files/<hash>/size and
        // its neighbours stay in place when the content changes.
        const QString pathHash = QString::fromLatin1(
            QCryptographicHash::hash(path.toLocal8Bit(), QCryptographicHash::Md5).toHex());
        QCOMPARE(settings.value(QStringLiteral("files/") + pathHash + QStringLiteral("/size")).toInt(), 5);

        settings.clearFilesSettings();
        QCOMPARE(settings.getFileSettings(info).hash, QString());
        // Clearing removes the whole group rather than emptying its values; nothing else in this
        // test creates a group.
        QVERIFY(settings.childGroups().isEmpty());
    }

    // The mark that the account has a sealed store of contact keys is kept in
    // the settings too: removing the store and its note leaves it, so the
    // next sign-in finds the store missing rather than a first sign-in.
    void contactKeysMarkOutlivesTheNote()
    {
        m_parameters.setId(7);
        Settings settings(&m_parameters);
        QVERIFY(!settings.hasContactKeys(7));
        {
            // Writes the note as the store's writer would, with the value "sealed" in place of the
            // plain true used for accounts 7 and 8 above. The scope flushes it to disk.
            QSettings note(settings.contactKeysNoteFile(), QSettings::IniFormat);
            note.setValue(settings.contactKeysNoteKey(7), QStringLiteral("sealed"));
        }
        settings.keepContactKeysMark(7);
        // Builds a new Settings on each poll, because the mark may reach the file a little after
        // keepContactKeysMark() returns.
        QTRY_COMPARE(Settings(&m_parameters).value(settings.contactKeysNoteKey(7)).toString(),
                     QStringLiteral("sealed"));
        // Also proves that the note existed; from here on the copy in the settings is the only
        // source left.
        QVERIFY(QFile::remove(settings.contactKeysNoteFile()));
        Settings next(&m_parameters);
        QVERIFY(next.hasContactKeys(7));
        // The copy has to carry the value, not just the fact of a note, or the sealed state would
        // be lost along with the file.
        QVERIFY(next.contactKeysSealed(7));
    }
};

// widgetGeometry() creates widgets, which need a full GUI application, so the guiless variant of
// this macro would not do. The moc include below is required because a Q_OBJECT class is defined
// in a source file.
QUORVEL_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
