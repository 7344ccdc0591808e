// A call leaves its rows in the dialog of the two users: each step the
// server announces carries the id of its history row, the caller's and the
// callee's copy of one step the same, and a later page brings the rows.

#include "DemoOrganisation.h"
#include "MessageStore.h"
#include "RawClient.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QtTest>

using namespace TestSupport;

class TestCallRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    int m_alice = 0;
    int m_bob = 0;

private Q_SLOTS:
    void init()
    {
        QString error;
        m_server = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = m_server->organisation().userByLogin(QStringLiteral("alice"))->id;
        m_bob = m_server->organisation().userByLogin(QStringLiteral("bob"))->id;
    }
    void cleanup() { m_server.reset(); }

    void callStepsAreDialogRows_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("answered, then hung up")
            << true << QStringList {"call_invite_id", "call_accept", "call_reject"};
        QTest::newRow("hung up while ringing") << false << QStringList {"call_invite_id", "call_reject"};
    }

    void callStepsAreDialogRows()
    {
        QFETCH(bool, answered);
        QFETCH(QStringList, rows);
        RawClient alice;
        RawClient bob;
        QVERIFY(alice.signIn(m_server->url(), "s-alice", "alice", "alice-demo"));
        QVERIFY(bob.signIn(m_server->url(), "s-bob", "bob", "bob-demo"));

        alice.send("callInvite", {{"to", m_bob}});
        const QJsonObject given = alice.take("call_invite_id");
        const QJsonObject ringing = bob.take("call_invite");
        const int inviteRow = given.value("msg_id").toInt();
        QVERIFY(inviteRow > 0);
        // Seconds since the epoch, as every message time on the wire.
        QVERIFY(given.value("receivedtime").isDouble());
        QVERIFY(qAbs(given.value("receivedtime").toDouble() - QDateTime::currentSecsSinceEpoch()) < 60);
        QCOMPARE(ringing.value("msg_id").toInt(), inviteRow);
        const QString inviteId = given.value("invite_id").toString();
        if (answered) {
            bob.send("callAccept", {{"request", inviteId}});
            const QJsonObject accepted = alice.take("call_accept");
            QVERIFY(accepted.value("msg_id").toInt() > inviteRow);
        }
        alice.send("callReject", {{"request", inviteId}});
        const QJsonObject endedForAlice = alice.take("call_reject");
        const QJsonObject endedForBob = bob.take("call_reject");
        QVERIFY(endedForAlice.value("msg_id").toInt() > inviteRow);
        QCOMPARE(endedForBob.value("msg_id").toInt(), endedForAlice.value("msg_id").toInt());

        // bob's next page of the dialog: the rows, newest first, from the caller.
        QStringList types;
        for (const StoredMessage &row : m_server->messages().dialogHistory(m_bob, m_alice, 0, 10)) {
            types.prepend(MessageStore::item(row, m_bob).value("type").toString());
            QVERIFY(row.from == m_alice || row.from == m_bob);
        }
        QCOMPARE(types, rows);
    }
};

QUORVEL_TEST_MAIN(TestCallRows)
#include "tst_callrows.moc"
