// A call leaves its rows in the dialog of the two users: each step the
// server announces carries the id of its history row, the caller's and the
// callee's copy of one step the same, and a later page brings the rows.
// Each row names the side the step belongs to.

#include "CallCommands.h"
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

    // Each step is recorded with the side it belongs to: the invitation is
    // the caller's, the accept and the end of the call are the callee's,
    // whoever hung up (regression: an ended call was recorded from the
    // caller, so the caller read "Incoming call rejected.").
    void callStepsAreDialogRows_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("hangsUp");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("answered, the caller hangs up")
            << true << "alice" << QStringList {"call_invite_id alice", "call_accept bob", "call_reject bob"};
        QTest::newRow("answered, the callee hangs up")
            << true << "bob" << QStringList {"call_invite_id alice", "call_accept bob", "call_reject bob"};
        QTest::newRow("the caller gives up while ringing")
            << false << "alice" << QStringList {"call_invite_id alice", "call_reject bob"};
        QTest::newRow("the callee declines")
            << false << "bob" << QStringList {"call_invite_id alice", "call_reject bob"};
    }

    void callStepsAreDialogRows()
    {
        QFETCH(bool, answered);
        QFETCH(QString, hangsUp);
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
            QCOMPARE(accepted.value("from").toInt(), m_bob);
            // The callee's own program gets the row too, while the call goes on.
            const QJsonObject ownAccept = bob.take("call_accept");
            QCOMPARE(ownAccept.value("msg_id").toInt(), accepted.value("msg_id").toInt());
            QCOMPARE(ownAccept.value("from").toInt(), m_bob);
            QCOMPARE(ownAccept.value("to").toInt(), m_alice);
            QCOMPARE(m_server->calls().activeCalls(), 1);
        }
        (hangsUp == QLatin1String("alice") ? alice : bob).send("callReject", {{"request", inviteId}});
        const QJsonObject endedForAlice = alice.take("call_reject");
        const QJsonObject endedForBob = bob.take("call_reject");
        QVERIFY(endedForAlice.value("msg_id").toInt() > inviteRow);
        QCOMPARE(endedForBob.value("msg_id").toInt(), endedForAlice.value("msg_id").toInt());
        QCOMPARE(endedForAlice.value("from").toInt(), m_bob);
        QCOMPARE(endedForBob.value("from").toInt(), m_bob);

        // Either side's next page of the dialog: the rows, newest first.
        for (const int reader : {m_alice, m_bob}) {
            QStringList steps;
            for (const StoredMessage &row :
                 m_server->messages().dialogHistory(reader, reader == m_alice ? m_bob : m_alice, 0, 10)) {
                const QJsonObject item = MessageStore::item(row, reader);
                steps.prepend(item.value("type").toString() + QLatin1Char(' ')
                              + (item.value("from").toInt() == m_alice ? "alice" : "bob"));
            }
            QCOMPARE(steps, rows);
        }
    }
};

QUORVEL_TEST_MAIN(TestCallRows)
#include "tst_callrows.moc"
