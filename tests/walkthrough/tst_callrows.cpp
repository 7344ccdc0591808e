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
    // caller, so the caller read "Incoming call rejected."). A ring that
    // ends unanswered (the caller gives up, or nobody answers in time) is a
    // missed call, the caller's step (regression: it was recorded as the
    // callee's end like a declined call, and nothing counted it).
    void callStepsAreDialogRows_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("hangsUp"); // empty: nobody, the ring times out
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("answered, the caller hangs up")
            << true << "alice" << QStringList {"call_invite_id alice", "call_accept bob", "call_reject bob"};
        QTest::newRow("answered, the callee hangs up")
            << true << "bob" << QStringList {"call_invite_id alice", "call_accept bob", "call_reject bob"};
        QTest::newRow("the caller gives up while ringing")
            << false << "alice" << QStringList {"call_invite_id alice", "missing_call alice"};
        QTest::newRow("nobody answers")
            << false << "" << QStringList {"call_invite_id alice", "missing_call alice"};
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
        if (hangsUp.isEmpty())
            m_server->calls().setRingTimeout(300);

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
        if (!hangsUp.isEmpty())
            (hangsUp == QLatin1String("alice") ? alice : bob).send("callReject", {{"request", inviteId}});
        // Both programs stop; the end is the row the history keeps.
        const QJsonObject endedForAlice = alice.take("call_reject");
        const QJsonObject endedForBob = bob.take("call_reject");
        QCOMPARE(endedForAlice.value("invite_id").toString(), inviteId);
        QCOMPARE(endedForBob.value("invite_id").toString(), inviteId);
        const bool missed = rows.last().startsWith(QLatin1String("missing_call"));
        const QJsonObject rowForAlice = missed ? alice.take("missing_call") : endedForAlice;
        const QJsonObject rowForBob = missed ? bob.take("missing_call") : endedForBob;
        if (missed) {
            // Only the missed call is a row: the stop has none.
            QVERIFY(!endedForAlice.contains("msg_id"));
            QVERIFY(!endedForBob.contains("msg_id"));
            QCOMPARE(rowForAlice.value("from").toInt(), m_alice);
            QCOMPARE(rowForAlice.value("to").toInt(), m_bob);
        } else {
            QCOMPARE(rowForAlice.value("from").toInt(), m_bob);
        }
        QVERIFY(rowForAlice.value("msg_id").toInt() > inviteRow);
        QCOMPARE(rowForBob.value("msg_id").toInt(), rowForAlice.value("msg_id").toInt());
        QCOMPARE(rowForBob.value("from").toInt(), rowForAlice.value("from").toInt());
        QCOMPARE(m_server->calls().activeCalls(), 0);
        // The callee has two unread rows: the invitation (which a client
        // reports read as it comes) and the missed call.
        if (missed)
            QCOMPARE(m_server->messages().unreadDialog(m_bob, m_alice), 2);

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
