// The demo server's hostile part, as README's demo tells it: SIGUSR1 hands
// out a key of the server's own for bob to every signed-in client at once,
// SIGUSR2 hands out bob's own key again.

#include "DemoOrganisation.h"
#include "RawClient.h"
#include "TestRunner.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <signal.h>
#include <sys/types.h>

// Runs the server as a child process, since process signals trigger the swap. Alice is the one
// client that watches the contact updates, while the server's standard output tells when it
// listens and when it has acted on a signal.
class TestDemoKeySwap : public QObject
{
    Q_OBJECT

private:
    // bob's key in a contact list or a contact update.
    static QString bobsKey(const QJsonObject &contact) { return contact.value("pub_key").toString(); }

private Q_SLOTS:
    void signalsSwapAndRestoreBobsKey()
    {
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With port 0 the test knows no port in advance and reads the address from the line the
        // server prints.
        server.start(QStringLiteral(QUORVEL_TESTSERVER_PATH),
                     {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray out;
        const auto waitForOutput = [&](const QByteArray &text) {
            // The output is gathered in out over all calls, so text that came along with an
            // earlier line is still found. A server that ends early stops the polling at once, and
            // the second contains() then decides between success and failure.
            return QTest::qWaitFor(
                       [&] {
                           out += server.readAllStandardOutput();
                           return out.contains(text) || server.state() == QProcess::NotRunning;
                       },
                       QuorvelTest::kEventWait)
                && out.contains(text);
        };
        QVERIFY2(waitForOutput("Listening on"), out.constData());
        // Group 1 is the part in parentheses: "Listening on A (B)" yields B.
        const QRegularExpressionMatch url
            = QRegularExpression(QStringLiteral("Listening on \\S+ \\((\\S+)\\)"))
                  .match(QString::fromUtf8(out));
        QVERIFY2(url.hasMatch(), out.constData());

        QString alicePassword;
        for (const auto &account : TestSupport::DemoOrganisation::accounts()) {
            if (account.first == QLatin1String("alice"))
                alicePassword = account.second;
        }
        RawClient alice;
        QVERIFY(alice.signIn(QUrl(url.captured(1)), QStringLiteral("demo-swap"), QStringLiteral("alice"),
                             alicePassword));
        alice.send("getContactList");
        // bob's own key (none until his first sign-in makes his pair).
        QString ownKey;
        // Tells a list without bob from one that shows him without a key, as ownKey is empty in
        // both cases.
        bool listed = false;
        for (const QJsonValue &user :
             alice.take("contact_list", QuorvelTest::kEventWait).value("users").toArray()) {
            if (user.toObject().value("login").toString() == QLatin1String("bob")) {
                ownKey = bobsKey(user.toObject());
                listed = true;
            }
        }
        QVERIFY(listed);

        // Sent after alice has her contact list, so ownKey holds the state before the swap and she
        // is connected to get the update.
        QCOMPARE(::kill(pid_t(server.processId()), SIGUSR1), 0);
        const QJsonObject swapped
            = alice.take("contact_update", QuorvelTest::kEventWait).value("contact").toObject();
        QCOMPARE(swapped.value("login").toString(), QStringLiteral("bob"));
        QVERIFY(bobsKey(swapped).startsWith(QLatin1String("-----BEGIN")));
        QVERIFY(bobsKey(swapped) != ownKey);
        QVERIFY2(waitForOutput("bob's key is swapped"), out.constData());

        QCOMPARE(::kill(pid_t(server.processId()), SIGUSR2), 0);
        // The first contact_update is already taken, so this waits for a second one. If bob had no
        // key at first, the expected value is the empty string.
        QCOMPARE(bobsKey(alice.take("contact_update", QuorvelTest::kEventWait).value("contact").toObject()),
                 ownKey);
        QVERIFY2(waitForOutput("bob's own key is handed out again"), out.constData());

        QCOMPARE(::kill(pid_t(server.processId()), SIGTERM), 0);
        // The exit code has a meaning only once the process has ended.
        QVERIFY(server.waitForFinished(QuorvelTest::kEventWait));
        QCOMPARE(server.exitCode(), 0);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestDemoKeySwap)
#include "tst_demo_key_swap.moc"
