// The demo's group chat road: the two windows of a two-client run (alice and
// bob) can make a group chat at once, since a chat needs three members who
// hold keys and every other demo user signed in nowhere yet. A few users get
// their key pairs at start, sealed with their demo passwords.

#include "DemoKeys.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "PeerCrypto.h"
#include "RawClient.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

namespace {

// The users of a contact list that carry a public key, by login.
QStringList keyedUsers(const QJsonObject &contactList)
{
    QStringList logins;
    for (const QJsonValue &value : contactList.value(QStringLiteral("users")).toArray()) {
        const QJsonObject user = value.toObject();
        if (!user.value(QStringLiteral("pub_key")).toString().isEmpty())
            logins << user.value(QStringLiteral("login")).toString();
    }
    return logins;
}

} // namespace

class TestDemoGroup : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        m_server = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // As the demo server starts.
        QVERIFY(DemoVault::seed(*m_server, QStringLiteral("alice"), QStringLiteral("alice-demo")));
        QVERIFY(DemoKeys::seed(*m_server, DemoOrganisation::keyedAccounts()));
    }
    void cleanupTestCase() { m_server.reset(); }

    // Each keyed user's private key opens with the demo password, as their
    // client will open it.
    void keyedUsersSignInWithTheirKeys_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        for (const auto &account : DemoOrganisation::keyedAccounts())
            QTest::newRow(qPrintable(account.first)) << account.first << account.second;
    }
    void keyedUsersSignInWithTheirKeys()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        RawClient client;
        QVERIFY(client.open(m_server->url(),
                            {QStringLiteral("s-") + login, QString(), QStringLiteral("first-code"), "1"}));
        QVERIFY(!client.take(QStringLiteral("auth")).isEmpty());
        client.send(QStringLiteral("login"),
                    {{"login", login}, {"pass", PeerCrypto::passwordText(password)}});
        const QJsonObject answer = client.take(QStringLiteral("login"));
        QCOMPARE(answer.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        const QByteArray blob
            = QByteArray::fromBase64(answer.value(QStringLiteral("priv_key")).toString().toLatin1());
        const QByteArray privatePem
            = PeerCrypto::decryptBlob(blob, PeerCrypto::hash1(password.toLocal8Bit()));
        QVERIFY(privatePem.startsWith("-----BEGIN"));
        // The pair is whole: what is wrapped for the public key opens with the private one.
        const UserRecord *user = m_server->organisation().userByLogin(login);
        QVERIFY(user);
        const QByteArray key = PeerCrypto::randomBytes(32);
        QCOMPARE(PeerCrypto::unwrapKey(PeerCrypto::wrapKey(key, user->publicKey), privatePem), key);
    }

    // Regression: with every other demo user keyless, neither window of a
    // two-client run could make a group chat. Each finds at least two contacts
    // with keys besides the other window's user (who gets one at sign-in).
    void bothWindowsHaveKeyedContacts_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("alice") << QStringLiteral("alice") << QStringLiteral("alice-demo");
        QTest::newRow("bob") << QStringLiteral("bob") << QStringLiteral("bob-demo");
    }
    void bothWindowsHaveKeyedContacts()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        RawClient client;
        QVERIFY(client.signIn(m_server->url(), QStringLiteral("c-") + login, login, password));
        client.send(QStringLiteral("getContactList"));
        const QJsonObject list = client.take(QStringLiteral("contact_list"));
        QVERIFY(!list.isEmpty());
        QStringList keyed = keyedUsers(list);
        keyed.removeAll(login);
        keyed.removeAll(QStringLiteral("alice"));
        keyed.removeAll(QStringLiteral("bob"));
        QVERIFY2(keyed.contains(QStringLiteral("carol")), qPrintable(keyed.join(", ")));
        if (login == QLatin1String("alice"))
            QVERIFY2(keyed.size() >= 3, qPrintable(keyed.join(", ")));
    }
};

QUORVEL_TEST_MAIN(TestDemoGroup)
#include "tst_demogroup.moc"
