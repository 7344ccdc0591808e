/*
 * Feeds server configuration messages and update files to Parameters and checks what its getters
 * then return. Server settings go in as JSON text, pass through the json helper into
 * setServerInfo, and come out of the getters either as sent or as a fallback. The update target
 * instead depends on the file whose path the constructor is given. Tables of rows drive the
 * length, field and update cases, and each test builds its own Parameters, so no state passes from
 * one row to the next.
 */
#include "Parameters.h"
#include "TestRunner.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using QuorvelSettings::Parameters;

namespace {

// Text that does not parse, or whose top level is not an object, comes back as an empty object
// without an error. A typo in a row's JSON therefore acts like "{}" and shows up only as
// unexpected fallback values.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestParameters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsBeforeServerInfo()
    {
        // The path names no file, so the update target checked below is the plain fallback. The
        // size limit expected here is 100 * 1024 * 1024 bytes, and the version is the four-letter
        // text "null", not a null string.
        Parameters parameters(QStringLiteral("/nonexistent/update"));
        QCOMPARE(parameters.getMaxFileSize(), 104857600);
        QCOMPARE(parameters.getServerVersiuon(), QStringLiteral("null"));
        QVERIFY(!parameters.getHiddenLogin());
        QVERIFY(!parameters.getHiddenCalls());
        QVERIFY(!parameters.getEnableAdminInvite());
        QVERIFY(!parameters.getAllowDisablingPasswordRequestOnMinimizing());
        QVERIFY(!parameters.isLoggedIn());
        QCOMPARE(parameters.getUpdateTarget(), QStringLiteral("zelkor_mac"));
    }

    // A missing login length takes the search length, and a missing name length takes the
    // resulting login length. With search 3 and login 5 the name length is 5, not 3.
    void lengthChains_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("search");
        QTest::addColumn<int>("login");
        QTest::addColumn<int>("name");
        QTest::newRow("search only") << QByteArray(R"({"SEARCH_LENGTH": 3})") << 3 << 3 << 3;
        QTest::newRow("search and login")
            << QByteArray(R"({"SEARCH_LENGTH": 3, "LOGIN_LENGTH": 5})") << 3 << 5 << 5;
        QTest::newRow("all three") << QByteArray(
            R"({"SEARCH_LENGTH": 3, "LOGIN_LENGTH": 5, "USERNAME_LENGTH": 2})")
                                   << 3 << 5 << 2;
        // The string "6" counts as missing, so login takes 4 from search and name takes that 4 in
        // turn.
        QTest::newRow("login as string falls back")
            << QByteArray(R"({"SEARCH_LENGTH": 4, "LOGIN_LENGTH": "6"})") << 4 << 4 << 4;
        // QJsonValue gives an integer only for a whole number, so 2.5 reads as 0 and the two
        // lengths that fall back to it are 0 as well.
        QTest::newRow("fraction is no number") << QByteArray(R"({"SEARCH_LENGTH": 2.5})") << 0 << 0 << 0;
        QTest::newRow("empty") << QByteArray("{}") << 0 << 0 << 0;
    }
    void lengthChains()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, search);
        QFETCH(int, login);
        QFETCH(int, name);
        Parameters parameters(QString {});
        parameters.setServerInfo(json(config));
        QCOMPARE(parameters.getSearchLength(), search);
        QCOMPARE(parameters.getMinLoginLength(), login);
        QCOMPARE(parameters.getMinNameLength(), name);
    }

    void serverInfoFields_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("maxFileSize");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("hiddenLogins");
        QTest::newRow("max size as string")
            << QByteArray(R"({"MAX_FILE_SIZE": "2048"})") << 104857600 << "null" << false;
        QTest::newRow("max size as number")
            << QByteArray(R"({"MAX_FILE_SIZE": 2048})") << 2048 << "null" << false;
        // 1e12 does not fit in an int, whose maximum is 2147483647, so the default is expected
        // rather than a truncated size.
        QTest::newRow("max size too big")
            << QByteArray(R"({"MAX_FILE_SIZE": 1e12})") << 104857600 << "null" << false;
        QTest::newRow("lower-case v dropped")
            << QByteArray(R"({"SERVER_VERSION": "v3.8.7"})") << 104857600 << "3.8.7" << false;
        QTest::newRow("upper-case V kept")
            << QByteArray(R"({"SERVER_VERSION": "V3.8.7"})") << 104857600 << "V3.8.7" << false;
        QTest::newRow("flag as string is false")
            << QByteArray(R"({"HIDDEN_LOGINS": "true"})") << 104857600 << "null" << false;
        QTest::newRow("flag true") << QByteArray(R"({"HIDDEN_LOGINS": true})") << 104857600 << "null" << true;
    }
    void serverInfoFields()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, maxFileSize);
        QFETCH(QString, version);
        QFETCH(bool, hiddenLogins);
        Parameters parameters(QString {});
        parameters.setServerInfo(json(config));
        QCOMPARE(parameters.getMaxFileSize(), maxFileSize);
        QCOMPARE(parameters.getServerVersiuon(), version);
        QCOMPARE(parameters.getHiddenLogin(), hiddenLogins);
    }

    // A message replaces the earlier settings instead of merging with them: a key it lacks returns
    // to its default.
    void laterMessageResetsMissingKeys()
    {
        Parameters parameters(QString {});
        parameters.setServerInfo(json("{\"FILES_URL\": \"https://files.example\", \"HIDDEN_CALLS\": true,"
                                      " \"ENABLE_ADMIN_INVITE\": true, \"MAX_FILE_SIZE\": 10,"
                                      " \"CLIENT_REMOTE_CONTROL_URL\": \"https://rc.example/https\"}"));
        QCOMPARE(parameters.getFilesUrl(), QStringLiteral("https://files.example"));
        QVERIFY(parameters.getHiddenCalls());
        // Both occurrences of "https" turn into "wss", the one in the path as well as the scheme.
        QCOMPARE(parameters.getRemoteControllProxy(), QStringLiteral("wss://rc.example/wss"));

        parameters.setServerInfo(json("{}"));
        QCOMPARE(parameters.getFilesUrl(), QString());
        QVERIFY(!parameters.getHiddenCalls());
        QVERIFY(!parameters.getEnableAdminInvite());
        QCOMPARE(parameters.getMaxFileSize(), 104857600);
        QCOMPARE(parameters.getRemoteControllProxy(), QString());
    }

    // Exactly "no" is returned as it is, while other non-empty text is appended to "zelkor_mac_".
    // The comparison is case-sensitive and nothing is trimmed, so "no\n" becomes a suffix with its
    // line break.
    void updateTarget_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << false << QStringLiteral("zelkor_mac");
        QTest::newRow("empty file") << QByteArray() << true << QStringLiteral("zelkor_mac");
        QTest::newRow("no") << QByteArray("no") << true << QStringLiteral("no");
        QTest::newRow("beta") << QByteArray("beta") << true << QStringLiteral("zelkor_mac_beta");
        QTest::newRow("no and line break") << QByteArray("no\n") << true << QStringLiteral("zelkor_mac_no\n");
        QTest::newRow("NO in capitals") << QByteArray("NO") << true << QStringLiteral("zelkor_mac_NO");
        // The explicit length 9 keeps the zero byte and "junk" in the array; without it QByteArray
        // would stop at the zero and the row would repeat "beta".
        QTest::newRow("text up to zero byte")
            << QByteArray("beta\0junk", 9) << true << QStringLiteral("zelkor_mac_beta");
        QTest::newRow("zero byte first") << QByteArray("\0beta", 5) << true << QStringLiteral("zelkor_mac");
    }
    void updateTarget()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, fileExists);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("update"));
        // A missing file and an empty one both have empty content, so the flag tells them apart.
        // Leaving this block destroys the QFile, which closes it and flushes the bytes before
        // Parameters is given the path.
        if (fileExists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        Parameters parameters(path);
        QCOMPARE(parameters.getUpdateFile(), path);
        QCOMPARE(parameters.getUpdateTarget(), expected);
    }

    void sessionValues()
    {
        Parameters parameters(QString {});
        parameters.setId(17);
        QVERIFY(parameters.hasValidID());
        parameters.clearId();
        QCOMPARE(parameters.getId(), 0);
        QVERIFY(!parameters.hasValidID());
        parameters.setPasswordHash1("secret");
        parameters.clearPasswordHash1();
        QVERIFY(parameters.getPasswordHash1().isEmpty());
    }
};

QUORVEL_TEST_APPLESS_MAIN(TestParameters)
#include "tst_parameters.moc"
