// Calls as alice's dialog with bob keeps them, through our server with two
// real clients: how each call ended (declined, cancelled, nobody answered,
// talked and for how long) and the missed call she is told about until she
// has seen it.
//
// QUORVEL_SCREENSHOT_DIR, when set, receives a picture of the dialog with
// the rows of each call.

#include "CallCommands.h"
#include "HostE2eRig.h"
#include "MessageStore.h"
#include "SystemCallMessage.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

enum class CallOutcome { Declined, CallerHangsUp, NobodyAnswers, Talked };

// The texts of the call rows of a model, top to bottom.
QStringList callRowTexts(const ChatModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (const auto *call = dynamic_cast<const SystemCallMessage *>(message))
                texts << call->text();
        }
    }
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(CallOutcome)

class TestHostCalls : public QObject
{
    Q_OBJECT

private:
    HostE2eRig m_rig;

    void look(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        m_rig.host->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // alice's link hands her host the call events, as the messaging hub wires them.
    void wireCalls()
    {
        WSClient *link = m_rig.alice->client.get();
        Wnd_MsgHistory *host = m_rig.host.get();
        for (auto signal : {&WSClient::call_invite_id, &WSClient::call_invite, &WSClient::call_accept,
                            &WSClient::call_reject, &WSClient::missing_call})
            connect(link, signal, host, &Wnd_MsgHistory::messageReceived);
    }

    // caller calls callee (1 alice, 2 bob), and the call ends as asked; true
    // once both links have had the end.
    bool call(int caller, CallOutcome end)
    {
        SignedInClient &from = caller == 1 ? *m_rig.alice : *m_rig.bob;
        SignedInClient &to = caller == 1 ? *m_rig.bob : *m_rig.alice;
        QSignalSpy accepted(from.client.get(), &WSClient::call_accept);
        QSignalSpy endedFrom(from.client.get(), &WSClient::call_reject);
        QSignalSpy endedTo(to.client.get(), &WSClient::call_reject);
        QString inviteId;
        const QMetaObject::Connection invited
            = connect(to.client.get(), &WSClient::call_invite, this,
                      [&inviteId](QJsonObject *m) { inviteId = m->value("invite_id").toString(); });
        if (end == CallOutcome::NobodyAnswers)
            m_rig.server->calls().setRingTimeout(500);
        from.client->sendServerMessage("callInvite", {{"to", caller == 1 ? 2 : 1}});
        const bool rang = QTest::qWaitFor([&] { return !inviteId.isEmpty(); }, QuorvelTest::kEventWait);
        disconnect(invited);
        if (!rang)
            return false;
        switch (end) {
        case CallOutcome::Declined:
            to.client->sendServerMessage("callReject", {{"request", inviteId}});
            break;
        case CallOutcome::CallerHangsUp:
            from.client->sendServerMessage("callReject", {{"request", inviteId}});
            break;
        case CallOutcome::NobodyAnswers:
            break;
        case CallOutcome::Talked:
            to.client->sendServerMessage("callAccept", {{"request", inviteId}});
            if (!QTest::qWaitFor([&] { return !accepted.isEmpty(); }, QuorvelTest::kEventWait))
                return false;
            from.client->sendServerMessage("callReject", {{"request", inviteId}});
            break;
        }
        if (!QTest::qWaitFor([&] { return !endedFrom.isEmpty() && !endedTo.isEmpty(); },
                             QuorvelTest::kEventWait))
            return false;
        // Each link handles its messages a turn apart: what the server sent
        // about the call is handled before the answer to a later request.
        for (SignedInClient *client : {&from, &to}) {
            QSignalSpy answered(client->client.get(), &WSClient::setIceServers);
            client->client->sendServerMessage("getServerInfo", {});
            if (!answered.wait(QuorvelTest::kEventWait))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }
    void init()
    {
        QString error;
        QVERIFY2(m_rig.start(&error), qPrintable(error));
        wireCalls();
    }
    void cleanup()
    {
        QApplication::setActiveWindow(nullptr);
        m_rig.stop();
    }

    // Every end of a call read "…вызов отклонен" (declined), whether it was
    // declined, given up by the caller, never answered or talked. The rows
    // say how it went, live and in the pages of the dialog opened again;
    // a talked call says how long it lasted.
    void rowsSayHowTheCallWent_data()
    {
        QTest::addColumn<CallOutcome>("end");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("declined by bob")
            << CallOutcome::Declined << QStringList {"Исходящий вызов.", "Исходящий вызов отклонен."};
        QTest::newRow("alice gives up while it rings")
            << CallOutcome::CallerHangsUp << QStringList {"Исходящий вызов.", "Вызов отменён."};
        QTest::newRow("nobody answers")
            << CallOutcome::NobodyAnswers << QStringList {"Исходящий вызов.", "Вызов отменён."};
        QTest::newRow("talked") << CallOutcome::Talked
                                << QStringList {"Исходящий вызов.", "Исходящий вызов принят.",
                                                "Вызов завершён. Длительность: 1:05."};
    }

    void rowsSayHowTheCallWent()
    {
        QFETCH(CallOutcome, end);
        QFETCH(QStringList, texts);
        QApplication::setActiveWindow(m_rig.host.get());
        HostE2eRig::OpenPane pane = m_rig.openPane(false);
        QVERIFY(pane.dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);

        QVERIFY(call(1, end));
        QTRY_COMPARE_WITH_TIMEOUT(callRowTexts(pane.model()).size(), texts.size(), QuorvelTest::kEventWait);
        QStringList live = callRowTexts(pane.model());
        if (end == CallOutcome::Talked) {
            // Live, the call lasted as long as the test took: seconds.
            QVERIFY2(QRegularExpression(QStringLiteral("^Вызов завершён. Длительность: \\d+:\\d\\d\\.$"))
                         .match(live.last())
                         .hasMatch(),
                     qPrintable(live.last()));
            live.last() = texts.last();
        }
        QCOMPARE(live, texts);
        look(QStringLiteral("call-rows-live-%1").arg(QTest::currentDataTag()).replace(' ', '-'));

        // The server's clock for the talked call: 65 seconds from the accept to the end.
        if (end == CallOutcome::Talked) {
            const QList<StoredMessage> rows = m_rig.server->messages().dialogHistory(1, 2, 0, 2);
            QCOMPARE(rows.size(), 2);
            QVERIFY(m_rig.server->messages().setTime(rows.at(0).id, rows.at(1).time + 65));
        }
        // Opened again: the pages say the same.
        pane = m_rig.openPane(false);
        QVERIFY(pane.dialog);
        QTRY_COMPARE_WITH_TIMEOUT(callRowTexts(pane.model()), texts, QuorvelTest::kEventWait);
        look(QStringLiteral("call-rows-page-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    }

    // A ring alice never answered left nothing: no row said it was missed
    // and no badge told her. The missed call counts once, while she does
    // not see it; seen, it clears, at her client and at the server, and
    // stays cleared after her next sign-in.
    void missedCallCountsUntilSeen_data()
    {
        QTest::addColumn<CallOutcome>("end");
        QTest::addColumn<bool>("dialogOpen"); // open in a window that is not active
        QTest::newRow("bob gives up, dialog closed") << CallOutcome::CallerHangsUp << false;
        QTest::newRow("nobody answers, dialog closed") << CallOutcome::NobodyAnswers << false;
        QTest::newRow("bob gives up, dialog open elsewhere") << CallOutcome::CallerHangsUp << true;
    }

    void missedCallCountsUntilSeen()
    {
        QFETCH(CallOutcome, end);
        QFETCH(bool, dialogOpen);
        ZK_User *bobRecord = m_rig.alice->contacts->findUserById(2);
        QApplication::setActiveWindow(nullptr);
        HostE2eRig::OpenPane pane;
        if (dialogOpen) {
            pane = m_rig.openPane(false);
            QVERIFY(pane.dialog);
            QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        }

        QVERIFY(call(2, end));
        QTRY_COMPARE_WITH_TIMEOUT(bobRecord->unreadCount(), 1, QuorvelTest::kEventWait);
        // The invitation is no unread message of its own, at her client or at the server.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->messages().unreadDialog(1, 2), 1, QuorvelTest::kEventWait);
        QCOMPARE(bobRecord->unreadCount(), 1);

        // She looks: the row says she missed it, and the badge clears.
        QApplication::setActiveWindow(m_rig.host.get());
        pane = m_rig.openPane(false);
        QVERIFY(pane.dialog);
        QTRY_COMPARE_WITH_TIMEOUT(callRowTexts(pane.model()),
                                  QStringList({"Входящий вызов.", "Пропущенный вызов."}),
                                  QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(bobRecord->unreadCount(), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->messages().unreadDialog(1, 2), 0, QuorvelTest::kEventWait);
        look(QStringLiteral("missed-call-seen"));
        QVERIFY(m_rig.aliceComesBack());
        QCOMPARE(bobRecord->unreadCount(), 0);
    }
};

QUORVEL_TEST_MAIN(TestHostCalls)
#include "tst_host_calls.moc"
