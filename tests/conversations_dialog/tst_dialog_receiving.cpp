// Receiving in the dialog pane over a real link: history requests, read
// marks of what the user has seen, the key retry of a live message and the
// deleted history.

#include "DialogRig.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "DemoDialog.h"
#include "SystemUndecryptedMessage.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "ZK_User.h"

#include <QApplication>
#include <QtTest>

#include <algorithm>

using namespace TestSupport;

class TestDialogReceiving : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<DialogRig::ClientRig> m_bob;
    std::unique_ptr<UserMessageWidget> m_pane;
    std::unique_ptr<DialogRig::Wiring> m_wiring;
    bool m_seen = false;

    WSClient *link() const { return WSClient::getInstance(); }
    ZK_User *bob() const { return ContactList::getInstance()->findUserById(2); }
    ZK_User *aliceAtBob() const { return m_bob->contacts->findUserById(1); }

    QList<QJsonObject> sent(const QString &command) const { return DialogRig::sent(*m_server, command); }
    QStringList records() const { return DialogRig::recordTexts(m_pane->model()); }

    // bob's live texts to alice; their ids, once alice's pane has their rows.
    QList<int> bobSends(const QStringList &texts, const QByteArray &key, int version)
    {
        const int before = records().size();
        for (const QString &text : texts)
            m_bob->client->sendMessage(1, DialogRig::seal(text, key), version);
        if (!QTest::qWaitFor([&] { return records().size() >= before + texts.size(); },
                             QuorvelTest::kEventWait))
            return {};
        QList<int> ids;
        for (const StoredMessage &message : m_server->messages().dialogHistory(1, 2, 0, texts.size()))
            ids.prepend(message.id);
        return ids;
    }

    // Every id sent as read, in order.
    QList<int> marked() const
    {
        QList<int> ids;
        for (const QList<int> &batch : readBatches())
            ids += batch;
        return ids;
    }

    // The pane on screen in the active window.
    void look()
    {
        m_pane->show();
        QApplication::setActiveWindow(m_pane.get());
        QVERIFY(QTest::qWaitForWindowActive(m_pane.get()));
    }

    QList<QList<int>> readBatches() const
    {
        QList<QList<int>> batches;
        for (const QJsonObject &frame : sent("sendReaded")) {
            QList<int> ids;
            for (const QJsonValue &id : frame.value("msg_ids").toArray())
                ids.append(id.toInt());
            batches.append(ids);
        }
        return batches;
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        m_seen = false;
        QString error;
        m_server = TestServer::started(DialogRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        QVERIFY(
            DialogRig::await([this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bob(), done, this); }));
        m_bob = std::make_unique<DialogRig::ClientRig>("bob");
        QVERIFY(DialogRig::signIn(m_bob->client.get(), *m_server, "bob", "bob-pass"));
        QVERIFY(DialogRig::await([this](auto done) { m_bob->crypt->getGroupKey(aliceAtBob(), done, this); }));

        m_pane = std::make_unique<UserMessageWidget>(bob());
        m_wiring = std::make_unique<DialogRig::Wiring>(m_pane.get(), link(), 1, [this] { return m_seen; });
        m_pane->resize(700, 500);
        QTRY_COMPARE(sent("historyLoad").size(), 1);
        QTRY_VERIFY(!m_pane->model()->isLoading());
    }

    void cleanup()
    {
        m_wiring.reset();
        m_pane.reset();
        m_bob.reset();
        link()->stop();
        m_server.reset();
    }

    void historyRequests()
    {
        // The first page of a dialog is asked for without an id.
        const QJsonObject first = sent("historyLoad").first();
        QCOMPARE(first.value("user_id").toInt(), 2);
        QCOMPARE(first.value("count").toInt(), 10);
        QVERIFY(!first.contains("msg_id"));

        for (int i = 0; i < 15; ++i)
            m_server->messages().addDialogMessage(2, 1, "msg",
                                                  DialogRig::seal(QString::number(i), bob()->lastGroupKey()),
                                                  bob()->maxKeyVersion());
        m_pane->clearHistory();
        m_pane->resetView();
        m_pane->loadHistory();
        QTRY_VERIFY(sent("historyLoad").size() >= 2);
        QTRY_VERIFY(records().size() >= 10);

        // Two reaches of the top before the page comes (the view may reach it
        // by itself too): the older page is asked for once.
        emit m_pane->view()->needToLoadMoreMessages();
        emit m_pane->view()->needToLoadMoreMessages();
        const auto older = [this] {
            int count = 0;
            for (const QJsonObject &frame : sent("historyLoad"))
                count += frame.value("msg_id").toString() == QLatin1String("6");
            return count;
        };
        QTRY_VERIFY(older() >= 1);
        QTest::qWait(500);
        QCOMPARE(older(), 1);
        QTRY_COMPARE(records().size(), 15);
    }

    // Read marks follow what alice has seen: unseen while the pane is
    // hidden, the ones in sight once it shows in the active window, the rest
    // when she goes to the newest; in batches of at most twenty.
    void readMarksFollowWhatIsSeen()
    {
        QApplication::setActiveWindow(nullptr);
        const QStringList texts = [] {
            QStringList out;
            for (int i = 0; i < 45; ++i)
                out.append(QStringLiteral("сообщение %1").arg(i));
            return out;
        }();
        const QList<int> ids = bobSends(texts, aliceAtBob()->lastGroupKey(), aliceAtBob()->maxKeyVersion());
        QCOMPARE(ids.size(), 45);
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        QTest::qWait(200);
        QVERIFY(sent("sendReaded").isEmpty());

        look();
        QTRY_VERIFY(!marked().isEmpty());
        QTest::qWait(200);
        const QList<int> inSight = marked();
        QVERIFY2(inSight.size() < 45, qPrintable(QString::number(inSight.size())));
        QVERIFY(inSight.contains(ids.last()));
        for (const int id : inSight)
            QVERIFY(ids.contains(id));

        m_pane->view()->goToNewest();
        QTRY_COMPARE(marked().size(), 45);
        QList<int> all = marked();
        std::sort(all.begin(), all.end());
        QCOMPARE(all, ids);
        for (const QList<int> &batch : readBatches())
            QVERIFY(batch.size() <= UserMessageWidget::kReadMarkBatch);
        QVERIFY(m_pane->pendingReadIds().isEmpty());
        QVERIFY(records().last().contains(QStringLiteral("[сообщение 44]")));
    }

    // A key request is read, as the texts before it, once seen.
    void keyRequestIsReadWhenSeen()
    {
        look();
        const QList<int> ids
            = bobSends({"раз", "два"}, aliceAtBob()->lastGroupKey(), aliceAtBob()->maxKeyVersion());
        QCOMPARE(ids.size(), 2);
        m_seen = true;
        QSignalSpy request(link(), &WSClient::dialog_gk_request);
        m_bob->client->requestDialogGK(1);
        QVERIFY(request.wait(QuorvelTest::kEventWait));
        QTRY_COMPARE(marked().size(), 3);
        QCOMPARE(marked().mid(0, 2), ids);
        QVERIFY(marked().last() > ids.last());
        QVERIFY(records().last().startsWith(QStringLiteral("gkrequest")));
    }

    void liveMessageRetriesOnceAfterTheKeys()
    {
        look();
        // alice's client has lost the dialog's key; the server still has it.
        bob()->setGroupKeys({});
        m_server->clearFrames();
        const QList<int> ids
            = bobSends({"после ключа"}, aliceAtBob()->lastGroupKey(), aliceAtBob()->maxKeyVersion());
        QCOMPARE(ids.size(), 1);
        QTRY_VERIFY(!records().isEmpty() && records().last().contains(QStringLiteral("[после ключа]")));
        QCOMPARE(sent("getGroupKey").size(), 1);
        // Read once, however many times it was tried.
        QTRY_COMPARE(marked(), ids);
        QTest::qWait(200);
        QCOMPARE(marked(), ids);
    }

    // A message that cannot be decrypted shows as such and is read once seen.
    void undecryptableAfterTheRetryShowsAsSuch()
    {
        look();
        m_server->clearFrames();
        const QList<int> ids
            = bobSends({"чужим ключом"}, QByteArray(32, '\x11'), aliceAtBob()->maxKeyVersion());
        QCOMPARE(ids.size(), 1);
        QTRY_COMPARE(records().size(), 1);
        QCOMPARE(sent("getGroupKey").size(), 1);
        QVERIFY(dynamic_cast<const SystemUndecryptedMessage *>(
            m_pane->model()->messagesAt(m_pane->model()->rowCount() - 1).last()));
        QTRY_COMPARE(marked(), ids);
        QTRY_COMPARE(m_server->messages().unreadDialog(1, 2), 0);
    }

    void deletedHistoryIsGoneForTheRequesterOnly()
    {
        bobSends({"останется у боба"}, aliceAtBob()->lastGroupKey(), aliceAtBob()->maxKeyVersion());
        QTRY_COMPARE(records().size(), 1);
        emit m_pane->sgDeleteHistory(2); // what "Очистить переписку" sends once confirmed
        QTRY_COMPARE(records().size(), 0);
        QCOMPARE(m_server->messages().dialogHistory(1, 2, 0, 10).size(), 0);
        QCOMPARE(m_server->messages().dialogHistory(2, 1, 0, 10).size(), 1);
    }

    // A message that arrives while the first page is on its way, and is on
    // that page too, shows once.
    void liveMessageDuringTheFirstPageShowsOnce()
    {
        m_wiring.reset();
        m_pane.reset();
        m_server->script("historyLoad", CommandScript::delay(1000, 1));
        m_pane = std::make_unique<UserMessageWidget>(bob());
        m_wiring = std::make_unique<DialogRig::Wiring>(m_pane.get(), link(), 1, [this] { return m_seen; });
        QTRY_COMPARE(sent("historyLoad").size(), 2);
        bobSends({"пока страница в пути"}, aliceAtBob()->lastGroupKey(), aliceAtBob()->maxKeyVersion());
        QCOMPARE(records().size(), 1);
        QSignalSpy page(link(), &WSClient::historyReceived);
        QVERIFY(page.wait(QuorvelTest::kEventWait));
        QTest::qWait(200);
        QCOMPARE(records().size(), 1);
        QVERIFY(records().first().contains(QStringLiteral("[пока страница в пути]")));
    }

    // The demo's seeded dialog, made by the server's own crypto, reads in the pane.
    void demoDialogReads()
    {
        QVERIFY(DemoDialog::seed(*m_server, "alice", "bob"));
        QVERIFY(
            DialogRig::await([this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bob(), done, this); }));
        m_pane->clearHistory();
        m_pane->resetView();
        m_pane->loadHistory();
        QTRY_COMPARE(records().size(), 3);
        QVERIFY(records().first().contains(QStringLiteral("[Привет! Это наш диалог")));
        QVERIFY(records().last().startsWith(QStringLiteral("text")));
    }
};

QUORVEL_TEST_MAIN(TestDialogReceiving)
#include "tst_dialog_receiving.moc"
